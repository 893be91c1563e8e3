#!/usr/bin/env bash
# The real program on a 1280 x 1024 screen at 100 %, 150 % and 200 % (QT_SCALE_FACTOR): at each
# scale the whole main window lies on the screen (at 100 % at its designed place, 226, 122), and
# a screenshot is saved (main-100.png, main-150.png, main-200.png, and at 200 % one with the
# Type list open, type-list-200.png). Given another screen and other scales, the same for those;
# from 250 % on also a close-up of the place boxes over the figure (places-250.png, ...).
#
# Usage: scales.sh TALLYFORGE WORK_DIR [WIDTHxHEIGHT "PERCENT..."]
# Exit 77 (skipped) when xvfb-run, xdotool or import is missing.
set -euo pipefail

exe=$1
work=$2

. "$(dirname "$0")/lib.sh"
require_tools xvfb-run xdotool import
screen=${3:-1280x1024}
percents=${4:-100 150 200}
run_under_xvfb "$work" "-screen 0 ${screen}x24" -- "$@"

export QT_QPA_PLATFORM=xcb
screen_width=${screen%x*}
screen_height=${screen#*x}

for percent in $percents; do
    factor=$(awk -v p="$percent" 'BEGIN { print p / 100 }')
    QT_SCALE_FACTOR=$factor "$exe" >"$work/tallyforge-$percent.log" 2>&1 &
    app=$!
    dialog=$(window '^Open$') || fail "$percent %: no open dialog"
    xdotool windowfocus --sync "$dialog" 2>/dev/null || true
    xdotool key Escape
    main=$(window "^$caption\$") || fail "$percent %: no main window"
    settle
    eval "$(xdotool getwindowgeometry --shell "$main")"
    echo "$percent %: main window at $X, $Y, $WIDTH x $HEIGHT"
    if [ "$X" -lt 0 ] || [ "$Y" -lt 0 ] || [ $((X + WIDTH)) -gt $screen_width ] ||
        [ $((Y + HEIGHT)) -gt $screen_height ]; then
        fail "$percent %: the main window at $X, $Y, $WIDTH x $HEIGHT leaves the screen"
    fi
    # At 100 % it fits as designed: its place and its 630-pixel client width stay.
    if [ "$percent" -eq 100 ] && { [ "$X" -ne 226 ] || [ "$Y" -ne 122 ] || [ "$WIDTH" -ne 630 ]; }; then
        fail "100 %: the main window at $X, $Y, $WIDTH wide, not at 226, 122, 630 wide"
    fi
    import -window root "$work/main-$percent.png"
    echo "screenshot: $work/main-$percent.png"
    if [ "$percent" -ge 250 ]; then
        # The place group box at (17, 237), 185 x 145, in the client area below the menu bar.
        crop=$(awk -v f="$factor" -v x="$X" -v y="$Y" -v h="$HEIGHT" 'BEGIN {
            menu = (h - 485 * f) / f
            printf "%dx%d+%d+%d", 185 * f, 145 * f, x + 17 * f, y + (menu + 237) * f }')
        import -window root -crop "$crop" "$work/places-$percent.png"
        echo "screenshot: $work/places-$percent.png"
    fi

    if [ "$percent" -eq 200 ]; then
        # The Type list at (48, 72) in the client area, below the menu bar: open it.
        menu=$(((HEIGHT - 485 * 2) / 2))
        xdotool windowfocus --sync "$main" 2>/dev/null || true
        xdotool mousemove --sync $((X + (48 + 150) * 2)) $((Y + (menu + 72 + 10) * 2)) click 1
        settle
        import -window root "$work/type-list-200.png"
        echo "screenshot: $work/type-list-200.png"
        xdotool key Escape
    fi
    kill "$app"
    wait "$app" 2>/dev/null || true
    app=
done
echo "PASS: the main window lies on a $screen screen at $percents %"
