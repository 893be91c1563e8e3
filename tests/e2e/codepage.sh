#!/usr/bin/env bash
# The real program under a Korean locale, on an item DB written in the Korean code page (949)
# with a Korean and a Cyrillic name and bytes that are no character of it: select the Korean
# record, change its Price, save under a new name and exit; every other byte comes back as it
# was. Leaves a screenshot of the selected record in the work folder.
#
# Usage: codepage.sh TALLYFORGE WORK_DIR
# Exit 77 (skipped) when xvfb-run or xdotool is missing.
set -euo pipefail

exe=$1
work=$2

. "$(dirname "$0")/lib.sh"
require_tools xvfb-run xdotool xwininfo
run_under_xvfb "$work" "" -- "$@"

export QT_QPA_PLATFORM=xcb LANG=ko_KR.UTF-8 LC_ALL=ko_KR.UTF-8
loaded=$work/items949.txt
saved=$work/saved.txt

# Invented lines, in bytes: a comment, a Korean record (수행_증명서), a Cyrillic one
# (Меч_героя) and one with a lone lead byte and 0xFF in its names and script.
korean='30001,\xbc\xf6\xc7\xe0_\xc1\xf5\xb8\xed\xbc\xad,\xbc\xf6\xc7\xe0,3,10,5,1,,,,,,0,2,,,,,,{}'
cyrillic='30002,\xac\xae\xac\xd6\xac\xe9_\xac\xd4\xac\xd6\xac\xe2\xac\xe0\xac\xf1,\xac\xae\xac\xd6\xac\xe9,4,1500,750,80,120,,1,2,16514,0,2,2,3,10,1,1,{ bonus bStr,2; }'
odd='30003,\xbc\xf6\xc7X\xff,\xc7,0,50,25,7,,,,,,0,2,,,,,,{ \xc7,\xff; }'
printf "// \xbe\xc6\xc0\xcc\xc5\xdb\r\n$korean\r\n$cyrillic\r\n$odd\r\n" >"$loaded"
printf "// \xbe\xc6\xc0\xcc\xc5\xdb\r\n${korean/,10,/,777,}\r\n$cyrillic\r\n$odd\r\n" \
    >"$work/expected.txt"
cp "$loaded" "$work/loaded-copy.txt"

"$exe" >"$work/tallyforge.log" 2>&1 &
app=$!

dialog=$(window '^Open$') || fail "no open dialog"
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool type --delay 10 "$loaded"
xdotool key Return

main=$(window "^$caption\$") || fail "no main window after the open dialog"
xdotool windowfocus --sync "$main" 2>/dev/null || true
settle
find_client_area "$main"

# The odd record first (row 3), then the Korean one (row 1); the list starts at (456, 32).
click_client 520 $((32 + 2 + 3 * 13 + 6))
click_client 520 $((32 + 2 + 1 * 13 + 6))
screenshot korean-record
# Price at (48, 96): replace its text.
click_client 76 106
xdotool key ctrl+a
xdotool type --delay 20 777
settle

save_by_menu "$saved"

exit_by_menu "$main"
expect_exit_zero

cmp "$work/expected.txt" "$saved" || fail "the saved file differs from the expected one"
cmp -s "$loaded" "$work/loaded-copy.txt" || fail "the loaded file was changed"
echo "PASS: every byte but the edited Price came back"
