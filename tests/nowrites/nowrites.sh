#!/usr/bin/env bash
# Runs the program under strace through a session of letter choices, keys, wheel turns and page switches
# until Exit, then checks every file system call it made: the program keeps no state, so it may open
# nothing for writing and create, rename or remove nothing, except in the places listed below.
#   nowrites.sh PROGRAM      (run under xvfb-run)
set -u
program=$1
workdir=$(mktemp -d)
trap 'kill $app 2>/dev/null; rm -rf "$workdir"' EXIT
. "$(dirname "$0")/../e2e/run_in_x.sh"

# A fresh home and runtime directory, so that nothing the machine already holds hides a write.
export HOME="$workdir/home" XDG_RUNTIME_DIR="$workdir/runtime"
unset XDG_CACHE_HOME XDG_CONFIG_HOME XDG_DATA_HOME
mkdir -p "$HOME" && mkdir -m 700 "$XDG_RUNTIME_DIR"

# Where writes are the system's business, not the program's. An entry ending in / allows that directory
# and everything in it; any other entry allows exactly that path.
allowed=(
    "/dev/"                      # device nodes: /dev/null, X shared memory in /dev/shm, the GPU
    "/proc/"                     # kernel interfaces, not storage
    "/sys/"                      # the same
    "$HOME/.cache/fontconfig/"   # fontconfig's cache of the system's font list, made on first use
    "$HOME/.cache"               # ...and its parent, which fontconfig creates for it
    "/var/cache/fontconfig/"     # fontconfig's system-wide cache, when it is writable
    "$XDG_RUNTIME_DIR/"          # the session's runtime directory: the toolkit's sockets and locks
)

allowed_path() {
    local prefix
    for prefix in "${allowed[@]}"; do
        case "$prefix" in
        */) [[ "$1" == "$prefix"* || "$1" == "${prefix%/}" ]] && return 0 ;;
        *) [[ "$1" == "$prefix" ]] && return 0 ;;
        esac
    done
    return 1
}

log="$workdir/strace.log"
syscalls=open,openat,openat2,creat,rename,renameat,renameat2,mkdir,mkdirat,unlink,unlinkat,rmdir
syscalls+=,truncate,link,linkat,symlink,symlinkat,mknod,mknodat
# LeakSanitizer cannot work under a tracer; in the sanitized build the other tests look for leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
cat >"$workdir/traced" <<SH
#!/bin/sh
exec strace -f -qq -s 4096 -e signal=none -e trace=$syscalls -o "$log" "$program"
SH
chmod +x "$workdir/traced"
start_program "$workdir/traced" || exit 1

# Client coordinates of the window's controls at 96 DPI: a list entry's centre, the chart view, Exit.
entry() { click_at 37 $((161 + 23 * $1)); }
wheel_at() { xdotool mousemove --window "$win" "$1" "$2" click --repeat "$3" "$4"; }
entry 4             # E
entry 20            # Y
xdotool key Down Down End Home
xdotool type --delay 600 zse
wheel_at 471 391 5 5      # down over the chart
wheel_at 37 300 3 4       # up over the list
xdotool key ctrl+Tab      # the essay
wheel_at 400 300 2 5
xdotool key ctrl+Tab      # About
xdotool key ctrl+shift+Tab ctrl+shift+Tab
entry 21            # Z
click_at 825 659    # Exit

status=0
if ! wait_for sh -c "! kill -0 $app 2>/dev/null"; then
    echo "the program did not end after Exit" >&2
    exit 1
fi
wait "$app"
code=$?
if [ "$code" -ne 0 ]; then
    echo "the program ended with exit code $code" >&2
    cat "$workdir/program.log" >&2
    status=1
fi

# Every call that writes: an open with write access or creation, and every call of the other kinds.
# A call is listed whether it succeeded or not: trying is already keeping state.
opens='^[0-9]+ +(open|openat|openat2|creat)\('
others='^[0-9]+ +(rename|renameat|renameat2|mkdir|mkdirat|unlink|unlinkat|rmdir|truncate|link|linkat|symlink'
others+='|symlinkat|mknod|mknodat)\('
writes=$(grep -E "$opens" "$log" | grep -E 'O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|O_APPEND|creat\(' ;
         grep -E "$others" "$log")
calls=$(grep -cE '^[0-9]+ +[a-z0-9_]+\(' "$log")
denied=0
while IFS= read -r line; do
    [ -n "$line" ] || continue
    ok=1
    # Each quoted path of the call must lie in an allowed place.
    while IFS= read -r path; do
        allowed_path "$path" || ok=0
    done < <(grep -oE '"[^"]*"' <<<"$line" | tr -d '"')
    if [ $ok -eq 0 ]; then
        echo "writes outside the allowed places: $line" >&2
        denied=$((denied + 1))
    else
        echo "allowed: $line"
    fi
done <<<"$writes"

echo "$calls file system calls traced, $(grep -c . <<<"$writes") of them writing," \
    "$denied outside the allowed places"
[ "$calls" -gt 100 ] || { echo "too few calls traced: the trace did not work" >&2; status=1; }
[ $denied -eq 0 ] || status=1
[ $status -eq 0 ] && echo "no writes: passed"
exit $status
