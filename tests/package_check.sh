#!/usr/bin/env bash
# Makes the Debian package from a build with CPack and checks it: every file a user
# needs is in it, shlibdeps found the libraries it links, and lintian reports no errors
# (warnings are shown, and left to the reader).
set -euo pipefail
build=$1 out=$2 appstream_id=$3

rm -rf "$out"
mkdir -p "$out"
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
    cat "$out/cpack.log"
    exit 1
fi
deb=$(ls "$out"/orvanta_*.deb)
dpkg-deb -c "$deb" | awk '{print $6}' >"$out/contents"
for path in ./usr/bin/orvanta ./usr/bin/orvanta-sum \
    ./usr/share/man/man1/orvanta.1.gz ./usr/share/man/man1/orvanta-sum.1.gz \
    ./usr/share/applications/orvanta.desktop "./usr/share/metainfo/$appstream_id.metainfo.xml" \
    ./usr/share/icons/hicolor/16x16/apps/orvanta.png ./usr/share/icons/hicolor/32x32/apps/orvanta.png \
    ./usr/share/icons/hicolor/128x128/apps/orvanta.png \
    ./usr/share/doc/orvanta/copyright ./usr/share/doc/orvanta/changelog.gz; do
    if ! grep -qxF "$path" "$out/contents"; then
        echo "the package lacks $path"
        cat "$out/contents"
        exit 1
    fi
done
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6widgets6 libstdc++6 libc6 gpgv; do
    if [[ "$depends" != *"$library"* ]]; then
        echo "Depends lacks $library: $depends"
        exit 1
    fi
done
echo "Depends: $depends"
lintian --fail-on error --display-level '>=warning' --tag-display-limit 0 "$deb"
echo "lintian: no errors in $(basename "$deb")"
