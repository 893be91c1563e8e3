#!/usr/bin/env bash
# The real program under a virtual X server with a window manager (openbox), driven by synthetic
# mouse and key events: load a copy of the example item DB, change a field, close the window
# with the close button of its frame. The question about the unsaved change appears; Cancel
# keeps the window and the change, a second close answered Discard ends the program with exit
# code 0 and the file as it was. Leaves screenshots in the work folder.
#
# Usage: close_asks.sh TALLYFORGE ITEMS_TXT WORK_DIR
# Exit 77 (skipped) when xvfb-run, xdotool, xwininfo or openbox is missing.
set -euo pipefail

exe=$1
items=$2
work=$3

. "$(dirname "$0")/lib.sh"
require_tools xvfb-run xdotool xwininfo openbox
run_under_xvfb "$work" "" -- "$@"

export QT_QPA_PLATFORM=xcb
question='Save changes to the item DB before closing?'
copy=$work/items.txt
cp "$items" "$copy"

openbox >"$work/openbox.log" 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true' EXIT
sleep 1

"$exe" >"$work/tallyforge.log" 2>&1 &
app=$!

dialog=$(window '^Open$') || fail "no open dialog"
xdotool windowactivate --sync "$dialog" 2>/dev/null || true
xdotool type --delay 10 "$copy"
xdotool key Return

main=$(window "^$caption\$") || fail "no main window after the open dialog"
xdotool windowactivate --sync "$main" 2>/dev/null || true
settle
# The client area inside the frame openbox adds; the window's own area is as wide as it, and
# the frame's title bar lies above the menu bar.
find_client_area "$main"
geometry=$(xwininfo -id "$main")
frame_right=$((left + $(awk '/Width:/ { print $NF }' <<<"$geometry")))
frame_top=$(awk '/Absolute upper-left Y/ { print $NF }' <<<"$geometry")

# The close button at the right end of the frame's title bar, above the client area.
click_close_button() {
    local y
    for y in 10 12 8 14 6; do
        xdotool mousemove --sync $((frame_right - 12)) $((frame_top - y)) click 1
        settle
        xdotool search --onlyvisible --name "^Tallyforge" 2>/dev/null | while read -r id; do
            [ "$id" != "$main" ] && echo "$id"
        done | head -n 1 | grep -q . && return 0
    done
    return 1
}

# The first record (row 3), then its Price at (48, 96): a change not saved.
click_client 520 $((32 + 2 + 3 * 13 + 6))
click_client 76 106
xdotool key ctrl+a
xdotool type --delay 20 777
settle
screenshot edited

click_close_button || fail "no question after the close button"
screenshot question
asked=$(xdotool search --onlyvisible --name "^Tallyforge" | grep -v "^$main\$" | head -n 1)
xdotool windowactivate --sync "$asked" 2>/dev/null || true
# Cancel (Esc): the window stays, with the change.
xdotool key Escape
settle
kill -0 "$app" 2>/dev/null || fail "the program ended after Cancel"
xdotool search --onlyvisible --name "^$caption\$" >/dev/null || fail "the window closed after Cancel"
screenshot after-cancel

# Asked again, Discard (Alt+D) ends the program; the file is as it was.
xdotool windowactivate --sync "$main" 2>/dev/null || true
click_close_button || fail "no question after the second close"
asked=$(xdotool search --onlyvisible --name "^Tallyforge" | grep -v "^$main\$" | head -n 1)
xdotool windowactivate --sync "$asked" 2>/dev/null || true
xdotool key alt+d
expect_exit_zero
cmp -s "$items" "$copy" || fail "the file was changed"
echo "PASS: the close button asked, Cancel kept the window, Discard ended the program"
