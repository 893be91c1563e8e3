#!/usr/bin/env bash
# The real program under a virtual X server, driven by synthetic mouse and key events: load a
# copy of the example item DB, with a record of more than 40,000 bytes added at its end, through
# the start-up dialog; select a record, change its Price and untick a class box, then select the
# long record; save through the save dialog under a new name, exit, and compare the saved file
# with the expected bytes. Leaves screenshots in the work folder.
#
# Usage: edit_and_save.sh TALLYFORGE ITEMS_TXT WORK_DIR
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
saved=$work/edited.txt
# The long record is in the editor's own form: selecting it must not change a byte of it,
# although its names pass the typing limit and its script Qt's default text limit.
long_record="39999,$(printf 'N%.0s' $(seq 30)),$(printf 'J%.0s' $(seq 40)),4,100,50,60,25,0,1,2,16514,0,2,34,1,10,1,3,{ $(head -c 40000 /dev/zero | tr '\0' s) }"
{ cat "$items"; printf '%s\r\n' "$long_record"; } >"$copy"
cp "$copy" "$work/loaded.txt"

"$exe" >"$work/tallyforge.log" 2>&1 &
app=$!

# The open dialog comes before the main window: type the path into its file name field.
dialog=$(window '^Open$') || fail "no open dialog"
if xdotool search --onlyvisible --name "^$caption\$" >/dev/null 2>&1; then
    fail "the main window appeared before the open dialog"
fi
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool type --delay 10 "$copy"
xdotool key Return

main=$(window "^$caption\$") || fail "no main window after the open dialog"
xdotool windowfocus --sync "$main" 2>/dev/null || true
settle
find_client_area "$main"

# Line 4 of the file (row 3) is the first record. The list starts at (456, 32), rows 13 high.
click_client 520 $((32 + 2 + 3 * 13 + 6))
# Price at (48, 96), 57 x 21: replace its text.
click_client 76 106
xdotool key ctrl+a
xdotool type --delay 20 777
settle
# "Novice", class bit 0, at (8, 37) in the class group at (215, 24): its check square.
click_client $((215 + 8 + 7)) $((24 + 37 + 8))
screenshot after-edit
# Back to the list (a click on the selected line reads it again), End selects the long record.
click_client 520 $((32 + 2 + 3 * 13 + 6))
xdotool key End
settle
screenshot long-record

# File menu, Save Item DB (the access letters), then the save dialog.
save_by_menu "$saved"
screenshot after-save

# File menu, Exit: the program ends with exit code 0.
exit_by_menu "$main"
expect_exit_zero

# Selecting the record changed nothing in it; the Price edit and unticking Novice (bit 0 of
# 0xFFFFFFFF, its form kept) give the line below. Every other line is saved as it was loaded,
# each ending in CR LF.
edited='30001,Moonpetal_Tonic,Moonpetal Tonic,0,777,20,7,,,,,0xFFFFFFFE,7,2,,,,,,{ restore hp,40,55; }'
expect_saved "$work/loaded.txt" "$saved" 4 "$edited"
cmp -s "$work/loaded.txt" "$copy" || fail "the loaded file was changed"
echo "PASS: the saved file holds the edit"
