#!/usr/bin/env bash
# Runs accessibility_test.py as a person with a screen reader would meet the program: a
# virtual X display, a private D-Bus session with the accessibility bus in it, and a
# real window manager (started by the script). Skips (status 77) only where no X server
# can be started.
set -euo pipefail
python=$1 script=$2 program=$3
shift 3 # what else the script is given

if ! command -v Xvfb >/dev/null; then
    echo "SKIP: Xvfb is not installed, so no X server can be started"
    exit 77
fi
work=$(mktemp -d)
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
server=$!
trap 'kill $server 2>/dev/null || true; wait $server 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 1 100); do
    [ -s "$work/display" ] && break
    kill -0 $server 2>/dev/null || break
    sleep 0.1
done
if [ ! -s "$work/display" ]; then
    echo "SKIP: no X server could be started:"
    cat "$work/xvfb.log"
    exit 77
fi
export DISPLAY=":$(head -n1 "$work/display")"
exec 5>&-
dbus-run-session -- "$python" "$script" "$program" "$@"
