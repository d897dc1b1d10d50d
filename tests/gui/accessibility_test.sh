#!/usr/bin/env bash
# Runs a script of the accessibility tests (accessibility_test.py and those built on it)
# as a person with a screen reader would meet the program: a virtual X display (see
# with_xvfb.sh), a private D-Bus session with the accessibility bus in it, and a real
# window manager (started by the script). Skips (status 77) only where no X server can
# be started.
set -euo pipefail
python=$1 script=$2 program=$3
shift 3 # what else the script is given
exec "$(dirname "$0")/with_xvfb.sh" dbus-run-session -- "$python" "$script" "$program" "$@"
