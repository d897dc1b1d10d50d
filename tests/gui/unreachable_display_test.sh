#!/usr/bin/env bash
# The window's program with a display it cannot reach: one line on standard error, exit
# status 1, whatever the toolkit would have said before aborting. Each case runs in an
# environment of its own, without the caller's display.
set -uo pipefail
program=$1

if [ -e /tmp/.X11-unix/X999 ]; then
    echo "SKIP: an X server answers on :999 here"
    exit 77
fi

failures=0
# Name | environment | what the line must name
cases=(
    "no display at all||DISPLAY is not set"
    "X display nobody serves|DISPLAY=:999|the display :999"
    "X display, platform named|DISPLAY=:999 QT_QPA_PLATFORM=xcb|the display :999"
    "Wayland platform named, bogus socket|WAYLAND_DISPLAY=bogus QT_QPA_PLATFORM=wayland|the Wayland display bogus"
    "Wayland session, bogus socket|WAYLAND_DISPLAY=bogus XDG_SESSION_TYPE=wayland|the Wayland display bogus"
)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for case in "${cases[@]}"; do
    IFS='|' read -r name settings expected <<<"$case"
    # shellcheck disable=SC2086 # the settings are words on purpose
    env -i PATH="$PATH" HOME="$work" XDG_RUNTIME_DIR="$work" $settings \
        timeout 60 "$program" >"$work/out" 2>"$work/err" </dev/null
    status=$?
    lines=$(wc -l <"$work/err")
    if [ "$status" -ne 1 ] || [ "$lines" -ne 1 ] || ! grep -qF "$expected" "$work/err" \
        || [ -s "$work/out" ]; then
        echo "FAIL: $name: exit status $status, $lines lines on stderr, want 1 and 1 naming '$expected':"
        cat "$work/err" "$work/out"
        failures=$((failures + 1))
    else
        echo "ok: $name: $(cat "$work/err")"
    fi
done
exit $((failures > 0))
