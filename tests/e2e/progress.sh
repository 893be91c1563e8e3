#!/usr/bin/env bash
# The progress window of a long load under a real window manager (openbox), as a user and a
# screen reader meet it: an invented item DB large enough to take a few seconds is loaded at
# start; progress_watch.py takes screenshots of the progress window while the load runs and
# reads its figures through AT-SPI, then gives Esc. From 200 ms after the window was mapped
# its text and bar must be painted in every screenshot, the figures must grow, and Esc must
# stop the load: the main window then shows an empty list. A screenshot of the painted window
# is left as progress-shot.png in the work folder.
#
# Usage: progress.sh TALLYFORGE GEN_ITEMDB WORK_DIR [COPIES]
# The file is COPIES (default 32) copies of 250,000 generated lines, some 1 GB.
# Exit 77 (skipped) when xvfb-run, xdotool, import, openbox, dbus-run-session, the AT-SPI bus
# or pyatspi is missing.
set -euo pipefail

exe=$1
gen=$2
work=$3
copies=${4:-32}

. "$(dirname "$0")/lib.sh"
require_tools xvfb-run xdotool import convert openbox
run_under_dbus "$@"
run_under_xvfb "$work" "" -- "$@"

export QT_QPA_PLATFORM=xcb
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
items=$work/items.txt

cleanup() {
    # A process already gone is no fault of the program's: under set -e a failed kill, the last
    # command of its list, would end the script with status 1 after every check had passed.
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
    [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null || true
    [ -n "${bus:-}" ] && kill "$bus" 2>/dev/null || true
    rm -f "$items"
    true
}
trap cleanup EXIT

# Copies of one generated piece: the generator alone would take longer than the test.
"$gen" 250000 "$work/piece.txt" 26 || fail "cannot generate the item DB"
for _ in $(seq "$copies"); do cat "$work/piece.txt"; done >"$items"
rm -f "$work/piece.txt"

start_accessibility_bus
openbox >"$work/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.2
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
    fail "openbox did not start"

"$exe" >"$work/tallyforge.log" 2>&1 &
app=$!
dialog=$(window '^Open$') || fail "no open dialog"
xdotool windowactivate --sync "$dialog" 2>/dev/null || true
xdotool type --delay 10 "$items"
xdotool key Return

# The progress window carries the application's title; the main window shows only after the load.
progress=
for _ in $(seq 500); do
    progress=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1) || true
    [ -n "$progress" ] && break
    sleep 0.02
done
[ -n "$progress" ] || fail "no progress window while the file loads"
/usr/bin/python3 "$(dirname "$0")/progress_watch.py" "$progress" "$work" ||
    fail "the progress window, see the screenshots in $work"
cp "$work/painted.png" "$work/progress-shot.png"

# Esc stopped the load: the main window comes with no line loaded.
main=$(window "^$caption\$") || fail "no main window after the load was stopped"
settle
echo "PASS: painted, figures growing, stopped by Esc; the main window came after"
