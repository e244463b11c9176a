#!/bin/bash
# The desk at rest on X11 against the simulated desk, in one run: vorn --desk x11 as the window manager
# of a private Xvfb with 10 real xterms tiled and its chrome shown, and vorn on its embedded simulated
# desk. Each round starts a fresh desk of each side from its own copy of the program (see fresh_program
# in running_vorn.sh), lets it settle, measures it for WINDOW seconds (default 36: two whole turns of
# the rails' 18 s accent fade, so every window holds the same share of it) and ends it, one desk at a
# time, the first side changing from round to round; ROUNDS rounds (default 3).
# Prints each side's share of one core (the scheduler's run time of all its threads) and its wake-ups
# a second (voluntary context switches of all its threads), the median and range over the rounds, and
# the ratios X11 : simulated, round by round.
# Given a second build folder (for example one of main), its vorn runs a second X11 side in the same
# rounds, and the ratios this build : that one are printed too (A/B).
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

. "$(cd "$(dirname "$0")" && pwd)/running_vorn.sh"
. "$(cd "$(dirname "$0")" && pwd)/x11_processes.sh"  # pids (the desk running now), end_desk, wait_for
work="$(mktemp -d /tmp/vorn-bench-x11-XXXXXX)"
cleanup() {
    end_desk
    rm -rf "$work"
}
trap cleanup EXIT

# Time on a CPU of every thread, in nanoseconds, from the scheduler's own clock: user and system ticks
# are charged at the timer tick, which a desk waking on whole seconds meets running, so they overcharge
# it; and voluntary context switches of every thread.
ticks() { { cat /proc/"$1"/task/*/schedstat 2>/dev/null || true; } | awk '{n += $1} END {printf "%.0f\n", n}'; }
# A thread that ends between the listing and the read is skipped (and must not end the script).
switches() { { cat /proc/"$1"/task/*/status 2>/dev/null || true; } | awk '/^voluntary_ctxt_switches/ {n += $2} END {print n}'; }

mkdir -p "$work/xdg"
chmod 700 "$work/xdg"
desk_pid=""

# An X11 desk in folder $1 with the program copy $2: its own Xvfb, vorn as its window manager, the xterms.
start_x11() {
    local dir="$1" program="$2" display
    mkdir -p "$dir/home"
    exec 3<>"$dir/displayfd"
    Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
    pids+=($!)
    exec 3>&-
    wait_for "[ -s '$dir/displayfd' ]" 10 || { echo "Xvfb did not start" >&2; exit 1; }
    display=":$(head -1 "$dir/displayfd" | tr -d '[:space:]')"
    HOME="$dir/home" XDG_RUNTIME_DIR="$work/xdg" DISPLAY="$display" "$program/bin/vorn" --desk x11 >"$dir/out" 2>&1 &
    desk_pid=$!
    pids+=($!)
    wait_for "[ -S '$dir/home/Library/Application Support/Vorn/desk.sock' ]" 30 ||
        { echo "vorn --desk x11 ($dir) did not start" >&2; exit 1; }
    for i in $(seq "$clients"); do
        HOME="$dir/home" DISPLAY="$display" xterm -fn fixed -T "term $i" -e /bin/sh &
        pids+=($!)
    done
    # Every xterm managed.
    managed() { DISPLAY="$display" xprop -root _NET_CLIENT_LIST 2>/dev/null | tr ',' '\n' | grep -c 0x || true; }
    wait_for '[ "$(managed)" -ge "$clients" ]' 60 || { echo "only $(managed) of $clients xterms were managed ($dir)" >&2; exit 1; }
}

# The simulated desk in folder $1 with the program copy $2.
start_sim() {
    local dir="$1" program="$2"
    mkdir -p "$dir/home"
    HOME="$dir/home" XDG_RUNTIME_DIR="$work/xdg" "$program/bin/vorn" >"$dir/out" 2>&1 &
    desk_pid=$!
    pids+=($!)
    wait_for '[ -S "$dir/home/Library/Application Support/Vorn/desk.sock" ]' 30 || { echo "vorn did not start" >&2; exit 1; }
}

sides=(x11)
[ -z "$baseline" ] || sides+=(baseline)
sides+=(sim)
declare -A from=([x11]="$build" [baseline]="$baseline" [sim]="$build")
perSecond=1000000000  # the schedstat times are nanoseconds
# One desk of side $1 in round $2: started, left to settle (launch work, first layouts, the power-up
# animation's paints, some ten seconds), measured and ended; appends "cpu-ns wake-ups" to $work/<side>.
run_desk() {
    local side="$1" dir="$work/$1.$2" program
    program=$(fresh_program "${from[$side]}" "$work/program.$1.$2")
    if [ "$side" = sim ]; then start_sim "$dir" "$program"; else start_x11 "$dir" "$program"; fi
    sleep 15
    local t0 s0 t1 s1
    t0=$(ticks "$desk_pid") s0=$(switches "$desk_pid")
    sleep "$seconds"
    t1=$(ticks "$desk_pid") s1=$(switches "$desk_pid")
    echo "$((t1 - t0)) $((s1 - s0))" >>"$work/$side"
    end_desk
    rm -rf "$program"
}
for ((r = 0; r < rounds; r++)); do
    order=("${sides[@]}")
    # The first side changes from round to round.
    for ((k = 0; k < r % ${#sides[@]}; k++)); do order=("${order[@]:1}" "${order[0]}"); done
    for side in "${order[@]}"; do run_desk "$side" "$r"; done
done
python3 - "$work" "$seconds" "$rounds" "${sides[@]}" <<'PY'
import statistics, sys
work, seconds, rounds, sides = sys.argv[1], float(sys.argv[2]), int(sys.argv[3]), sys.argv[4:]
names = {"x11": "x11", "baseline": "baseline", "sim": "simulated"}
rows = {side: [tuple(map(int, line.split())) for line in open(f"{work}/{side}")] for side in sides}
cpu = {side: [100 * t / 1e9 / seconds for t, _ in rows[side]] for side in sides}
wake = {side: [w / seconds for _, w in rows[side]] for side in sides}
def spread(vals):
    return f"{statistics.median(vals):.3f} [{min(vals):.3f}–{max(vals):.3f}]"
print(f"{rounds} fresh desk(s) per side, one at a time, each from its own copy of the program, measured {seconds:.0f} s")
for side in sides:
    print(f"{names[side]:<10} {spread(cpu[side])} % of a core  {statistics.median(wake[side]):.1f} wake-ups/s "
          f"[{min(wake[side]):.1f}–{max(wake[side]):.1f}]")
def ratio(a, b, name):
    rs = [x / y for x, y in zip(cpu[a], cpu[b]) if y > 0]
    ws = [x / y for x, y in zip(wake[a], wake[b]) if y > 0]
    print(f"ratio {name}  cpu {statistics.median(rs):.2f} [{min(rs):.2f}–{max(rs):.2f}]  "
          f"wake-ups {statistics.median(ws):.2f} (per round, median)" if rs and ws else f"ratio {name}  n/a")
ratio("x11", "sim", "x11:simulated")
if "baseline" in sides: ratio("x11", "baseline", "x11:baseline-x11")
PY
