#!/usr/bin/env bash
# The real program's start and end under a virtual X server:
# 1. the open dialog is up before the main window shows; Escape cancels it; the main window
#    then appears at its design size; a screenshot is saved; File > Exit ends the program with
#    exit code 0;
# 2. a start-up load of a file that does not exist shows its error box, captioned with the
#    application title, while the main window is still hidden; after OK the window appears.
#
# Usage: startup.sh TALLYFORGE WORK_DIR
# Exit 77 (skipped) when xvfb-run, xdotool or import is missing.
set -euo pipefail

exe=$1
work=$2

. "$(dirname "$0")/lib.sh"
require_tools xvfb-run xdotool import
# -noreset keeps the server as it is between the two runs of the program.
run_under_xvfb "$work" -noreset -- "$@"

export QT_QPA_PLATFORM=xcb

main_visible() {
    xdotool search --onlyvisible --name "^$caption\$" >/dev/null 2>&1
}

# Gives the keyboard to a window; there is no window manager to do it.
focus() {
    xdotool windowfocus --sync "$1" 2>/dev/null || true
    settle
}

# --- 1. Cancel at start, then File > Exit.
"$exe" >"$work/cancel.log" 2>&1 &
app=$!

dialog=$(window '^Open$') || fail "no open dialog at start"
main_visible && fail "the main window is visible while the open dialog is up"
import -window root "$work/open-dialog.png"

focus "$dialog"
xdotool key Escape
main=$(window "^$caption\$") || fail "no main window after cancelling the open dialog"
xdotool search --onlyvisible --name '^Open$' >/dev/null 2>&1 && fail "the open dialog stayed"

# The client area is 630 x 485 below the menu bar; no window manager adds a frame.
eval "$(xdotool getwindowgeometry --shell "$main")"
[ "$WIDTH" -eq 630 ] || fail "main window $WIDTH pixels wide, not 630"
[ "$HEIGHT" -gt 485 ] && [ "$HEIGHT" -lt 530 ] || fail "main window $HEIGHT pixels high"
settle
import -window root "$work/main-window.png"
echo "screenshot: $work/main-window.png"

focus "$main"
xdotool key alt+f
settle
xdotool key x
expect_exit_zero "File > Exit"

# --- 2. A start-up load of a missing file: the report comes first, then the window.
missing=$work/no-such-items.txt
"$exe" >"$work/missing.log" 2>&1 &
app=$!

dialog=$(window '^Open$') || fail "no open dialog at the second start"
focus "$dialog"
xdotool type --delay 10 "$missing"
xdotool key Return
report=$(window "^$title\$") || fail "no error report for $missing"
main_visible && fail "the main window is visible while the error report is up"
import -window root "$work/error-report.png"

focus "$report"
xdotool key Return
window "^$caption\$" >/dev/null || fail "no main window after the error report"
kill "$app"
wait "$app" 2>/dev/null || true
app=

echo "PASS: the open dialog and the error report came before the main window; Exit ended with 0"
