#!/usr/bin/env bash
# The real program under a virtual X server keeps nothing between runs: with a home and XDG
# configuration, data, state and cache folders of its own, all empty, it loads a small item DB
# through the open dialog, saves it through the save dialog under a new name and exits; then
# none of those folders holds anything new but what system libraries cache in the cache folder
# (fontconfig, mesa). Qt's file dialog would leave its own settings there (QtProject.conf).
#
# Usage: keeps_nothing.sh TALLYFORGE WORK_DIR
# Exit 77 (skipped) when xvfb-run or xdotool is missing.
set -euo pipefail

exe=$1
work=$2

. "$(dirname "$0")/lib.sh"
require_tools xvfb-run xdotool xwininfo
run_under_xvfb "$work" "" -- "$@"

export QT_QPA_PLATFORM=xcb
# Nothing of the machine's own user: every folder the program could keep something in is new
# and empty.
watched=(home config data state cache)
for name in "${watched[@]}"; do
    mkdir -p "$work/$name"
done
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
export XDG_STATE_HOME=$work/state XDG_CACHE_HOME=$work/cache

# The item DB lives outside the watched folders; the save goes beside it, so no backup is made.
mkdir -p "$work/files"
loaded=$work/files/items.txt
saved=$work/files/saved.txt
printf '%s\r\n' '// invented items, two of them' \
    '41001,Ashen_Quill,Ashen Quill,3,15,7,10,,,,,0xFFFFFFFF,7,2,,,,,,{}' \
    '41002,Tin_Lantern,Tin Lantern,3,40,20,30,,,,,0xFFFFFFFF,7,2,,,,,,{ bonus luk,1; }' \
    >"$loaded"
cp "$loaded" "$work/original.txt"

"$exe" >"$work/tallyforge.log" 2>&1 &
app=$!

dialog=$(window '^Open$') || fail "no open dialog"
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool type --delay 10 "$loaded"
xdotool key Return
main=$(window "^$caption\$") || fail "no main window after the open dialog"
xdotool windowfocus --sync "$main" 2>/dev/null || true
settle

save_by_menu "$saved"
exit_by_menu "$main"
expect_exit_zero

cmp -s "$work/original.txt" "$saved" || fail "the saved file is not the loaded one"
cmp -s "$work/original.txt" "$loaded" || fail "the loaded file was changed"

# Whatever the run left in the watched folders, but the caches of system libraries.
found=$(cd "$work" && find "${watched[@]}" -mindepth 1 |
    grep -Ev '^(cache|home/\.cache)(/(fontconfig|mesa_shader_cache[^/]*)(/.*)?)?$' || true)
if [ -n "$found" ]; then
    echo "-- left behind:"
    echo "$found"
    fail "the run left files in the home, configuration, data, state or cache folders"
fi
echo "PASS: nothing left behind in the home and XDG folders"
