#!/usr/bin/env bash
# The real program as a screen reader sees it: under a private D-Bus session with the AT-SPI
# accessibility bus and a virtual X server, the start-up dialog is cancelled and
# accessible_names.py reads the main window's accessibility tree through AT-SPI, checking that
# every edit, drop-down, check box, the list and the figure carry their names.
#
# Usage: accessibility.sh TALLYFORGE WORK_DIR
# Exit 77 (skipped) when xvfb-run, xdotool, dbus-run-session, the AT-SPI bus or pyatspi is
# missing.
set -euo pipefail

exe=$1
work=$2

. "$(dirname "$0")/lib.sh"
require_tools xvfb-run xdotool
run_under_dbus "$@"
run_under_xvfb "$work" "" -- "$@"

export QT_QPA_PLATFORM=xcb
# Qt joins the accessibility bus only when it is running, or when told to always.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

cleanup() {
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
    [ -n "${bus:-}" ] && kill "$bus" 2>/dev/null || true
    true
}
trap cleanup EXIT

start_accessibility_bus

# Now and then the program, started right after the accessibility bus, cannot reach the new
# display and ends at once ("could not load the Qt platform plugin"): start it again then.
for try in 1 2 3; do
    "$exe" >"$work/tallyforge.log" 2>&1 &
    app=$!
    for _ in $(seq 100); do
        dialog=$(xdotool search --onlyvisible --name '^Open$' 2>/dev/null | head -n 1) || true
        [ -n "$dialog" ] && break 2
        kill -0 "$app" 2>/dev/null || break
        sleep 0.2
    done
    kill -0 "$app" 2>/dev/null && break
    echo "the program ended before its open dialog (try $try):"
    cat "$work/tallyforge.log"
done
[ -n "${dialog:-}" ] || fail "no open dialog at start"
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool key Escape
window "^$caption\$" >/dev/null || fail "no main window after cancelling the open dialog"
settle

/usr/bin/python3 "$(dirname "$0")/accessible_names.py"
