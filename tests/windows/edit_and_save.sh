#!/usr/bin/env bash
# The real tallyforge.exe under Wine, with Qt's native Windows platform plugin, on a virtual X
# server, driven by synthetic mouse and key events: load an invented item DB through the
# start-up dialog, select a record, change its Price, save through the save dialog under a new
# name, exit, and compare the saved file with the expected bytes. Screenshots of the start-up
# dialog, the main window with the line selected and the saved state stay in the work folder.
#
# Usage: edit_and_save.sh TALLYFORGE_EXE ITEMS_TXT WORK_DIR [EDITED_LINE_FILE]
# (WINEPREFIX set by the caller). ITEMS_TXT has its first record in line 4; EDITED_LINE_FILE
# holds that line's bytes with the Price 777 (without it, the line of examples/items.txt).
set -euo pipefail

exe=$1
items=$2
work=$3
edited_file=${4:-}

. "$(dirname "$0")/../e2e/lib.sh"
require_tools xvfb-run xdotool wine winepath
run_under_xvfb "$work" "" -- "$@"

copy=$work/items.txt
saved=$work/edited.txt
cp "$items" "$copy"
cp "$copy" "$work/loaded.txt"

# Waits until the file exists and has stopped growing.
wait_for_file() {
    local size last=-1
    for _ in $(seq 100); do
        size=$(stat -c %s "$1" 2>/dev/null || echo -1)
        [ "$size" -ge 0 ] && [ "$size" = "$last" ] && return 0
        last=$size
        sleep 0.2
    done
    return 1
}

# Waits up to 30 s for a visible window other than the main window and Wine's desktop (the
# system's file dialogs have no name here), and prints its id and geometry as shell words.
dialog_window() {
    local id
    for _ in $(seq 150); do
        for id in $(xdotool search --onlyvisible --name '.*' 2>/dev/null); do
            [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$caption" ] && continue
            eval "$(xdotool getwindowgeometry --shell "$id" 2>/dev/null)" || continue
            if [ "$WIDTH" -ge 300 ] && [ "$WIDTH" -lt 1024 ] && [ "$HEIGHT" -ge 200 ]; then
                echo "WINDOW=$id X=$X Y=$Y WIDTH=$WIDTH HEIGHT=$HEIGHT"
                return 0
            fi
        done
        sleep 0.2
    done
    return 1
}

# Types a path into the file name field of the system's file dialog (left of its bottom
# right corner) and confirms it.
answer_dialog() {
    local geometry
    geometry=$(dialog_window) || fail "no $1 dialog"
    eval "$geometry"
    settle
    screenshot "$1-dialog"
    xdotool mousemove --sync $((X + WIDTH - 290)) $((Y + HEIGHT - 41)) click 1
    settle
    xdotool key ctrl+a
    xdotool type --delay 20 "$(winepath -w "$2")"
    xdotool key Return
}

# Wine passes on no variable named QT_*, only WINE-prefixed ones. The FreeType font engine:
# Wine's GDI drops the capital I of Liberation Sans at this size.
WINEQT_QPA_PLATFORM=windows:fontengine=freetype wine "$exe" >"$work/tallyforge.log" 2>&1 &
app=$!

# The open dialog comes before the main window.
dialog_window >/dev/null || fail "no open dialog"
xdotool search --onlyvisible --name "^$caption\$" >/dev/null 2>&1 &&
    fail "the main window appeared before the open dialog"
answer_dialog startup "$copy"

main=$(window "^$caption\$") || fail "no main window after the open dialog"
settle
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus "$main" || true
eval "$(xdotool getwindowgeometry --shell "$main")"
# The form's client area is 630 x 485 below the menu bar: click_client's points lie there.
left=$((X + (WIDTH - 630) / 2))
top=$((Y + HEIGHT - 485 - (WIDTH - 630) / 2))

# Line 4 of the file (row 3) is the first record. The list starts at (456, 32), rows 13 high.
click_client 520 $((32 + 2 + 3 * 13 + 6))
# Price at (48, 96), 57 x 21: replace its text.
click_client 76 106
xdotool key ctrl+a
xdotool type --delay 50 777
settle
screenshot line-selected

# File menu, Save Item DB (the access letters), then the save dialog.
xdotool key alt+f
settle
xdotool key s
answer_dialog save "$saved"
wait_for_file "$saved" || fail "nothing saved to $saved"
settle
screenshot after-save

# File menu, Exit: the program ends with exit code 0.
xdotool windowactivate --sync "$main" 2>/dev/null || xdotool windowfocus "$main" || true
xdotool key alt+f
settle
xdotool key x
expect_exit_zero

# The Price edit gives the line below, the rest of it as it was; every other line is saved as
# it was loaded, each ending in CR LF.
edited='30001,Moonpetal_Tonic,Moonpetal Tonic,0,777,20,7,,,,,0xFFFFFFFF,7,2,,,,,,{ restore hp,40,55; }'
[ -n "$edited_file" ] && edited=$(<"$edited_file")
expect_saved "$work/loaded.txt" "$saved" 4 "$edited"
cmp -s "$work/loaded.txt" "$copy" || fail "the loaded file was changed"
echo "PASS: the saved file holds the edit"
