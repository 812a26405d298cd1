#!/usr/bin/env bash
# Shared by the end-to-end scripts: starts the program in the current X display and finds its window.
#   start_program PROGRAM   sets $app (pid) and $win (window id), fails after 20 s without a window
set -u
title="Quillory${QUILLORY_VERSION:?the project version}"

start_program() {
    QT_QPA_PLATFORM=xcb "$1" >"$workdir/program.log" 2>&1 &
    app=$!
    win=""
    for _ in $(seq 200); do
        win=$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -1)
        [ -n "$win" ] && return 0
        kill -0 "$app" 2>/dev/null || break
        sleep 0.1
    done
    echo "no window titled $title appeared" >&2
    cat "$workdir/program.log" >&2
    return 1
}

# Clicks at a point given in the window's client coordinates.
click_at() {
    xdotool mousemove --window "$win" "$1" "$2" click 1
}

# Waits until a command succeeds, for at most five seconds.
wait_for() {
    for _ in $(seq 50); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}
