#!/usr/bin/env bash
# The real program under a virtual X server: load the example item DB, find an item by its name
# with Ctrl+F, duplicate its line with Ctrl+D on the list, give the copy a new ID, save under a
# new name and exit; the saved file holds both lines. Leaves screenshots of the find window,
# the Edit menu and the list's context menu in the work folder.
#
# Usage: find_and_duplicate.sh TALLYFORGE ITEMS_TXT WORK_DIR
# Exit 77 (skipped) when xvfb-run or xdotool is missing.
set -euo pipefail

exe=$1
items=$2
work=$3

. "$(dirname "$0")/lib.sh"
require_tools xvfb-run xdotool xwininfo
run_under_xvfb "$work" "" -- "$@"

export QT_QPA_PLATFORM=xcb
copy=$work/items.txt
saved=$work/duplicated.txt
cp "$items" "$copy"

"$exe" >"$work/tallyforge.log" 2>&1 &
app=$!

dialog=$(window '^Open$') || fail "no open dialog"
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool type --delay 10 "$copy"
xdotool key Return

main=$(window "^$caption\$") || fail "no main window after the open dialog"
xdotool windowfocus --sync "$main" 2>/dev/null || true
settle
find_client_area "$main"

# Ctrl+F, a part of the name in other letters' case, Enter: Find Next.
xdotool key ctrl+f
find=$(window '^Find$') || fail "no find window after Ctrl+F"
xdotool windowfocus --sync "$find" 2>/dev/null || true
xdotool type --delay 20 moonpetal
xdotool key Return
settle
screenshot find-window
xdotool key Escape
settle
xdotool windowfocus --sync "$main" 2>/dev/null || true
settle

# The found line is row 3; a click there gives the list the focus (and reads the line again).
row3=$((32 + 2 + 3 * 13 + 6))
click_client 520 $row3
xdotool key ctrl+d
settle
# The copy, row 4, is selected: a new ID into the ID edit at (16, 0), 41 x 21.
click_client 36 10
xdotool key ctrl+a
xdotool type --delay 20 30100
settle

# The Edit menu and the list's context menu, for people to look at.
xdotool key alt+e
settle
screenshot edit-menu
xdotool key Escape Escape
settle
click_client 520 $((row3 + 13)) 3
screenshot context-menu
xdotool key Escape
settle

save_by_menu "$saved"

exit_by_menu "$main"
expect_exit_zero

# Finding the record changed nothing in it; its copy follows it with the new ID. Every other
# line is saved as it was loaded.
found='30001,Moonpetal_Tonic,Moonpetal Tonic,0,40,20,7,,,,,0xFFFFFFFF,7,2,,,,,,{ restore hp,40,55; }'
expected=$work/expected.txt
awk -v a="$found" -v b="30100${found#30001}" \
    'NR == 4 { print a "\r"; print b "\r"; next } { print }' "$items" >"$expected"
if ! cmp "$expected" "$saved"; then
    diff <(tr -d '\r' <"$expected") <(tr -d '\r' <"$saved") || true
    fail "the saved file differs from the expected one"
fi
echo "PASS: the saved file holds the found line and its copy"
