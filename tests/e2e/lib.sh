# Shared by the end-to-end scripts: source it, then call these two before anything else.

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

# Says why the test failed, keeps a screenshot, and ends the program in $app and the window
# manager in $wm where they run.
fail() {
    echo "FAIL: $*"
    screenshot failure
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null
    [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null
    exit 1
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

# Waits up to 20 s for the program in $app to end after it was told to exit, and fails (through
# the script's own fail) unless it ended with exit code 0.
expect_exit_zero() {
    local status=0
    for _ in $(seq 100); do
        kill -0 "$app" 2>/dev/null || break
        sleep 0.2
    done
    kill -0 "$app" 2>/dev/null && fail "the program did not exit"
    wait "$app" || status=$?
    app=
    [ "$status" -eq 0 ] || fail "exit code $status"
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
