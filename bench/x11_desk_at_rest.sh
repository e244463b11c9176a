#!/bin/bash
# The desk at rest on X11 against the simulated desk, in one run: vorn --desk x11 as the window manager
# of a private Xvfb with 10 real xterms tiled and its chrome shown, and vorn on its embedded simulated
# desk, each left alone and measured in alternated windows of WINDOW seconds (default 36: two whole turns
# of the rails' 18 s accent fade, so every window holds the same share of it), ROUNDS (default 3) times.
# Prints each side's share of one core (user + system time of the whole process) and its wake-ups a
# second (voluntary context switches of all its threads), and the ratios X11 : simulated.
# Given a second build folder (for example one of main), its vorn runs a second X11 desk of its own,
# measured in the same alternation, and the ratios this build : that one are printed too (A/B).
# The goal for both: at most 0.1 % of a core and 5 wake-ups a second.
#
# Usage: bench/x11_desk_at_rest.sh [build-dir [baseline-build-dir]]   (WINDOW=… ROUNDS=… CLIENTS=… in the environment)
set -euo pipefail

build="${1:-$(cd "$(dirname "$0")/.." && pwd)/build}"
baseline="${2:-}"
vorn="$build/bin/vorn"
seconds="${WINDOW:-36}"
rounds="${ROUNDS:-3}"
clients="${CLIENTS:-10}"
[ -x "$vorn" ] || { echo "no $vorn (build first)" >&2; exit 2; }
[ -z "$baseline" ] || [ -x "$baseline/bin/vorn" ] || { echo "no $baseline/bin/vorn" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "Xvfb is not installed (scripts/setup installs it)" >&2; exit 2; }
command -v xterm >/dev/null || { echo "xterm is not installed (scripts/setup installs it)" >&2; exit 2; }

work="$(mktemp -d /tmp/vorn-bench-x11-XXXXXX)"
pids=()
cleanup() {
    # Reverse start order: clients and vorn before the server they talk to.
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do wait "${pids[i]}" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# Waits up to $2 seconds for the command $1 to succeed.
wait_for() {
    local deadline=$((SECONDS + $2))
    until eval "$1"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# Time on a CPU of every thread, in nanoseconds, from the scheduler's own clock: user and system ticks
# are charged at the timer tick, which a desk waking on whole seconds meets running, so they overcharge
# it; and voluntary context switches of every thread.
ticks() { { cat /proc/"$1"/task/*/schedstat 2>/dev/null || true; } | awk '{n += $1} END {printf "%.0f\n", n}'; }
# A thread that ends between the listing and the read is skipped (and must not end the script).
switches() { { cat /proc/"$1"/task/*/status 2>/dev/null || true; } | awk '/^voluntary_ctxt_switches/ {n += $2} END {print n}'; }

mkdir -p "$work/xdg"
chmod 700 "$work/xdg"
declare -A pid

# An X11 side named $1 with the vorn program $2: its own Xvfb, vorn as its window manager, the xterms.
start_x11() {
    local side="$1" program="$2" display
    mkdir -p "$work/$side/home"
    exec 3<>"$work/$side/displayfd"
    Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp >"$work/$side/xvfb.log" 2>&1 &
    pids+=($!)
    exec 3>&-
    wait_for "[ -s '$work/$side/displayfd' ]" 10 || { echo "Xvfb did not start" >&2; exit 1; }
    display=":$(head -1 "$work/$side/displayfd" | tr -d '[:space:]')"
    HOME="$work/$side/home" XDG_RUNTIME_DIR="$work/xdg" DISPLAY="$display" "$program" --desk x11 >"$work/$side/out" 2>&1 &
    pid[$side]=$!
    pids+=($!)
    wait_for "[ -S '$work/$side/home/Library/Application Support/Vorn/desk.sock' ]" 30 ||
        { echo "vorn --desk x11 ($side) did not start" >&2; exit 1; }
    for i in $(seq "$clients"); do
        HOME="$work/$side/home" DISPLAY="$display" xterm -fn fixed -T "term $i" -e /bin/sh &
        pids+=($!)
    done
    # Every xterm managed.
    managed() { DISPLAY="$display" xprop -root _NET_CLIENT_LIST 2>/dev/null | tr ',' '\n' | grep -c 0x || true; }
    wait_for '[ "$(managed)" -ge "$clients" ]' 60 || { echo "only $(managed) of $clients xterms were managed ($side)" >&2; exit 1; }
}

sides=(x11)
start_x11 x11 "$vorn"
if [ -n "$baseline" ]; then
    sides+=(baseline)
    start_x11 baseline "$baseline/bin/vorn"
fi

# The simulated side.
mkdir -p "$work/sim/home"
HOME="$work/sim/home" XDG_RUNTIME_DIR="$work/xdg" "$vorn" >"$work/sim/out" 2>&1 &
pid[sim]=$!
pids+=($!)
sides+=(sim)
wait_for '[ -S "$work/sim/home/Library/Application Support/Vorn/desk.sock" ]' 30 || { echo "vorn did not start" >&2; exit 1; }

# Let every side settle (launch work, first layouts, the power-up animation's paints, some ten seconds)
# before measuring.
sleep 15
perSecond=1000000000  # the schedstat times are nanoseconds
declare -A cpu wake
for side in "${sides[@]}"; do cpu[$side]=0 wake[$side]=0; done
for ((r = 0; r < rounds; r++)); do
    for side in "${sides[@]}"; do
        p=${pid[$side]}
        t0=$(ticks "$p") s0=$(switches "$p")
        sleep "$seconds"
        t1=$(ticks "$p") s1=$(switches "$p")
        cpu[$side]=$((cpu[$side] + t1 - t0))
        wake[$side]=$((wake[$side] + s1 - s0))
    done
done
total=$((rounds * seconds))
report() {
    awk -v t="$2" -v w="$3" -v hz="$perSecond" -v total="$total" -v side="$1" \
        'BEGIN {printf "%-10s %.3f %% of a core  %.1f wake-ups/s\n", side, 100 * t / hz / total, w / total}'
}
ratio() {
    awk -v a="${cpu[$1]}" -v b="${cpu[$2]}" -v c="${wake[$1]}" -v d="${wake[$2]}" -v name="$3" \
        'BEGIN {printf "ratio %s  cpu %s  wake-ups %s\n", name, (b ? sprintf("%.2f", a / b) : "n/a (0 ticks)"), (d ? sprintf("%.2f", c / d) : "n/a")}'
}
report "x11" "${cpu[x11]}" "${wake[x11]}"
[ -z "$baseline" ] || report "baseline" "${cpu[baseline]}" "${wake[baseline]}"
report "simulated" "${cpu[sim]}" "${wake[sim]}"
ratio x11 sim "x11:simulated"
[ -z "$baseline" ] || ratio x11 baseline "x11:baseline-x11"
