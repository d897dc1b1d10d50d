#!/usr/bin/env bash
# Runs a command on a virtual X display of its own (DISPLAY set for it), the server
# stopped after. Skips (status 77) only where no X server can be started.
set -euo pipefail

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
# Not exec: the trap must stop the server after the command.
"$@"
