# Sourced by the X11 bench scripts: the processes of the display running now (pids, in start order:
# the server, its window manager, its clients), ended in reverse start order by end_desk, and a wait
# for a condition with a deadline; and the configuration i3 runs with as the reference manager.
pids=()
end_desk() {
    # Reverse start order: clients and the window manager before the server they talk to.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do wait "${pids[i]}" 2>/dev/null || true; done
    pids=()
}

# Waits up to $2 seconds for the command $1 to succeed.
wait_for() {
    local deadline=$((SECONDS + $2))
    until eval "$1"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# Writes to $1 the configuration i3 runs with as the benches' reference: i3 as it comes, less what a
# bench has no use for (no bar, no borders, no start-up messages).
i3_config() {
    cat >"$1" <<'EOF'
font pango:monospace 8
default_border none
default_floating_border none
focus_follows_mouse no
EOF
}
