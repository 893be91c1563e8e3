# Shared by the end-to-end scripts: source it, then call require_tools and run_under_xvfb (after
# run_under_dbus, where the script needs a session bus) before anything else.

# The main window's caption, and the application title that captions the error reports and the
# progress window.
caption='Tallyforge - Velmora DB Items Editor by Brannock v 1.1'
title='Tallyforge - Velmora ITEM DB Editor by Brannock'

# Where the AT-SPI accessibility bus is started from (at-spi2-core).
atspi_launcher=/usr/libexec/at-spi-bus-launcher

# Skips the test (exit 77) when one of the named tools is not installed.
require_tools() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "SKIP: $tool is not installed"
            exit 77
        fi
    done
}

# A screenshot of the whole screen into the work folder as $1.png, when imagemagick is there.
screenshot() {
    if command -v import >/dev/null; then
        import -window root "$work/$1.png" 2>/dev/null || true
    fi
}

# Says why the test failed, lists the windows on the screen, keeps a screenshot, and ends the
# program in $app and the window manager in $wm where they run.
fail() {
    echo "FAIL: $*"
    echo "-- windows:"
    xwininfo -root -tree 2>/dev/null | grep '"' || true
    screenshot failure
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
    [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null || true
    exit 1
}

# Skips the test (exit 77) without the AT-SPI accessibility bus or pyatspi, and otherwise runs
# the calling script again under a session bus of its own, so that nothing else on the machine
# answers or listens. Usage: run_under_dbus SCRIPT_ARGS...
run_under_dbus() {
    require_tools dbus-run-session
    if [ ! -x "$atspi_launcher" ] || ! /usr/bin/python3 -c 'import pyatspi' 2>/dev/null; then
        echo "SKIP: the AT-SPI bus (at-spi2-core) or pyatspi (python3-pyatspi) is not installed"
        exit 77
    fi
    if [ -z "${TF_E2E_ON_DBUS:-}" ]; then
        TF_E2E_ON_DBUS=1 exec dbus-run-session -- bash "$0" "$@"
    fi
}

# Starts the accessibility bus on the session bus, with its log in the work folder, as $bus, and
# waits up to 10 s for it to answer.
start_accessibility_bus() {
    "$atspi_launcher" --launch-immediately >"$work/at-spi.log" 2>&1 &
    bus=$!
    for _ in $(seq 50); do
        dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
            org.a11y.Bus.GetAddress >/dev/null 2>&1 && return 0
        sleep 0.2
    done
}

# Runs the calling script again under its own virtual X server, with a fresh work folder.
# Usage: run_under_xvfb WORK_DIR EXTRA_SERVER_ARGS -- SCRIPT_ARGS...
# -a looks for a free display from a random start, so parallel tests do not collide.
# -noreset: the server would otherwise reset when its last client goes, and a program started
# right after the one before it ended could not connect.
run_under_xvfb() {
    local work=$1 extra=$2
    shift 3
    if [ -n "${TF_E2E_ON_DISPLAY:-}" ]; then
        return 0
    fi
    rm -rf "$work"
    mkdir -p "$work"
    TF_E2E_ON_DISPLAY=1 exec xvfb-run -a -n $((100 + RANDOM % 400)) \
        -s "-screen 0 1024x768x24 -nolisten tcp -noreset $extra" "$0" "$@"
}

# Waits up to 20 s for a visible window whose title matches, and prints its id.
window() {
    local id
    for _ in $(seq 100); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1) || true
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.2
    done
    return 1
}

# Waits (up to 20 s) until the program in $app has handled what it was sent: its process sleeps
# and has used no processor time over two looks 50 ms apart. Returns at once when it has ended.
settle() {
    local now last=""
    for _ in $(seq 400); do
        now=$(awk '{ print $3, $14 + $15 }' "/proc/$app/stat" 2>/dev/null) || return 0
        case ${now%% *} in
        Z | X) return 0 ;; # ended
        S) [ "$now" = "$last" ] && return 0 ;;
        esac
        last=$now
        sleep 0.05
    done
}

# Chooses File > Exit in the window $1 by its access keys, as often as it takes (up to three
# times): keys that come while the program is still busy with a save are dropped with a beep.
exit_by_menu() {
    local attempt
    for attempt in 1 2 3; do
        xdotool windowfocus --sync "$1" 2>/dev/null || true
        xdotool key alt+f
        settle
        xdotool key x
        for _ in $(seq 25); do
            kill -0 "$app" 2>/dev/null || return 0
            sleep 0.2
        done
    done
}

# Sets $left and $top to the screen place of the main window $1's client area, the 630 x 485
# form below the menu bar at the bottom of the window's own area. xwininfo tells the absolute
# place inside any frame a window manager adds (xdotool's would count a title bar twice).
find_client_area() {
    local geometry y height
    geometry=$(xwininfo -id "$1") || fail "no geometry for window $1"
    left=$(awk '/Absolute upper-left X/ { print $NF }' <<<"$geometry")
    y=$(awk '/Absolute upper-left Y/ { print $NF }' <<<"$geometry")
    height=$(awk '/Height:/ { print $NF }' <<<"$geometry")
    top=$((y + height - 485))
}

# A click at a point of the main window's client area (see find_client_area), with mouse button
# $3 (default 1, the left one).
click_client() {
    xdotool mousemove --sync $((left + $1)) $((top + $2)) click "${3:-1}"
    settle
}

# File > Save Item DB by its access keys, then the save dialog given the path $1; waits up to
# 10 s for the file to hold something, and fails if it does not.
save_by_menu() {
    local dialog
    xdotool key alt+f
    settle
    xdotool key s
    dialog=$(window '^Save As$') || fail "no save dialog"
    xdotool windowfocus --sync "$dialog" 2>/dev/null || true
    xdotool type --delay 10 "$1"
    xdotool key Return
    for _ in $(seq 50); do
        [ -s "$1" ] && return 0
        sleep 0.2
    done
    fail "nothing saved to $1"
}

# Waits up to 20 s for the program in $app to end after it was told to exit, and fails unless it
# ended with exit code 0; the failure names what told it to, when given as $1.
expect_exit_zero() {
    local status=0 what=${1:+$1: }
    for _ in $(seq 100); do
        kill -0 "$app" 2>/dev/null || break
        sleep 0.2
    done
    kill -0 "$app" 2>/dev/null && fail "${what}the program did not exit"
    wait "$app" || status=$?
    app=
    [ "$status" -eq 0 ] || fail "${what}exit code $status"
}

# Fails unless SAVED holds the lines of LOADED with line NUMBER replaced by EDITED, each line
# ending in CR LF as it was loaded. Writes the expected bytes to expected.txt beside SAVED.
expect_saved() {
    local loaded=$1 saved=$2 number=$3 edited=$4
    local expected
    expected="$(dirname "$saved")/expected.txt"
    awk -v n="$number" -v line="$edited" 'NR == n { print line "\r"; next } { print }' \
        "$loaded" >"$expected"
    if ! cmp "$expected" "$saved"; then
        diff <(tr -d '\r' <"$expected") <(tr -d '\r' <"$saved") || true
        fail "the saved file differs from the expected one"
    fi
}
