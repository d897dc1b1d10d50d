#!/usr/bin/env bash
# Takes the README's pictures of the real program on a virtual X display with a window
# manager: the start-up splash, the main window showing a digest, the hash field's
# context menu, the verdict of comparing with the clipboard, the Info dialog, a match
# found under another algorithm than the list showed, the progress of a big file, a
# checksum list checked whole, and a signed list's verdict. Writes docs/splash.png,
# docs/main-window.png, docs/context-menu.png, docs/verdict.png, docs/info.png,
# docs/other-algorithm.png, docs/progress.png, docs/check-list.png and docs/signed-list.png.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${ORVANTA_ON_VIRTUAL_DISPLAY:-}" ]; then
    source scripts/deps.sh
    orvanta_require_packages "${ORVANTA_BUILD_PACKAGES[@]}" "${ORVANTA_SCREENSHOT_PACKAGES[@]}"
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build build/release -j2 --target orvanta
    ORVANTA_ON_VIRTUAL_DISPLAY=1 exec xvfb-run -a -s "-screen 0 800x600x24" "$0"
fi

work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# Waits for a visible window whose title is exactly $1 and prints its id.
wait_window() {
    local id
    for _ in $(seq 1 100); do
        id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        sleep 0.05
    done
    echo "no window \"$1\" appeared" >&2
    return 1
}

# Compares the clipboard with the digest (Ctrl+V) and prints the verdict box's id.
compare() {
    xdotool key ctrl+v
    local id
    id=$(wait_window 'Compare with clipboard')
    sleep 0.5
    echo "$id"
}

# Clicks at x, y inside the client area of window $1.
click() {
    xdotool mousemove --window "$1" "$2" "$3" click 1
}

# Chooses file $1 through the real open dialog of the main window $main.
choose_file() {
    click "$main" 388 24
    local dialog
    dialog=$(wait_window 'Open')
    sleep 0.5
    xdotool windowactivate --sync "$dialog" 2>/dev/null || true
    xdotool type --delay 5 "$1"
    xdotool key Return
    sleep 0.5
}

export HOME="$work" XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=xcb
mkdir -p docs
printf 'abc' >"$work/abc.txt"

metacity --sm-disable >/dev/null 2>&1 &
pids+=($!)
sleep 1

build/release/app/orvanta &
pids+=($!)

# The splash is up for 1.5 s only: catch it first.
splash=$(wait_window Information)
sleep 0.2
import -window "$splash" docs/splash.png

main=$(wait_window Orvanta)
for _ in $(seq 1 60); do
    xdotool search --onlyvisible --name '^Information$' >/dev/null 2>&1 || break
    sleep 0.1
done

# Choose the file through the real open dialog, pick MD5, compute.
choose_file "$work/abc.txt"
click "$main" 57 112
sleep 0.3
xdotool key Down Return
sleep 0.3
click "$main" 141 111
sleep 0.5
xdotool mousemove --window "$main" 250 110 # no tooltip in the picture
sleep 1
import -frame -window "$main" docs/main-window.png

# The hash field's menu: a window of its own, so the picture is cut from the screen
# around the main window.
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool mousemove --window "$main" 150 66 click 3
sleep 0.8
import -window root -crop "470x260+$((X - 52))+$((Y - 104))" +repage docs/context-menu.png
xdotool key Escape
sleep 0.3

# Copy the digest, then compare it with the clipboard: the verdict box.
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key ctrl+c
sleep 0.3
verdict=$(compare)
import -frame -window "$verdict" docs/verdict.png
xdotool key Return
sleep 0.3

click "$main" 381 109
info=$(wait_window Information)
sleep 0.5
import -frame -window "$info" docs/info.png

xdotool key Escape
sleep 0.3

# A RIPEMD-128 digest on the clipboard while the list shows MD5: the match is found
# under RIPEMD-128, and the list moves there. The list takes the keys after Escape.
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key Escape Down Down Down Down Down F5
sleep 0.5
xdotool key ctrl+c Escape Up Up Up Up Up
sleep 0.3
verdict=$(compare)
# Both windows: the box stands over the main window, whose list moved. The screen is
# black around them.
import -window root png:- | convert - -trim +repage docs/other-algorithm.png
xdotool key Return
sleep 0.3

# A big file: progress where the digest will appear. Sparse, so it needs no disk.
truncate -s 3G "$work/dl.iso"
choose_file "$work/dl.iso"
xdotool key Escape Home Down Down Down Down Down # to the list, SHA-2 (512)
click "$main" 141 111
sleep 2
xdotool mousemove --window "$main" 250 110
sleep 0.5
import -frame -window "$main" docs/progress.png
xdotool key Escape

# A list checked whole: a download folder with one file changed, one gone and one name
# leading out of the folder, given as the argument.
mkdir -p "$work/release/images" "$work/elsewhere"
printf 'installer' >"$work/release/installer.iso"
printf 'netinst' >"$work/release/netinst.iso"
printf 'notes' >"$work/release/images/notes.txt"
printf 'boot' >"$work/release/images/boot.img"
printf 'key' >"$work/elsewhere/key.txt"
(cd "$work/release" && sha256sum installer.iso netinst.iso images/boot.img images/notes.txt ../elsewhere/key.txt \
    >SHA256SUMS && printf '%064d  live.iso\n' 0 >>SHA256SUMS)
printf 'netinst, changed' >"$work/release/netinst.iso"
build/release/app/orvanta "$work/release/SHA256SUMS" &
pids+=($!)
check=$(wait_window 'Check SHA256SUMS')
sleep 2
import -frame -window "$check" docs/check-list.png
xdotool windowactivate --sync "$check" 2>/dev/null || true
xdotool key Escape

# A clearsigned list and the signature's verdict, against a key made here for it.
export GNUPGHOME="$work/gnupg"
mkdir -m 700 "$GNUPGHOME"
gpg --batch --quiet --passphrase '' --quick-gen-key 'Example Release Team <release@example.org>' ed25519 sign never
gpg --batch --quiet --output "$work/release-keys.gpg" --export release@example.org
(cd "$work/release" && sha256sum installer.iso images/boot.img | gpg --batch --quiet --clearsign >CHECKSUM)
gpgconf --kill all
build/release/app/orvanta --keyring="$work/release-keys.gpg" "$work/release/CHECKSUM" &
pids+=($!)
signed=$(wait_window 'Check CHECKSUM')
sleep 2
import -frame -window "$signed" docs/signed-list.png

echo "Wrote docs/splash.png docs/main-window.png docs/context-menu.png docs/verdict.png docs/info.png"
echo "  docs/other-algorithm.png docs/progress.png docs/check-list.png docs/signed-list.png"
