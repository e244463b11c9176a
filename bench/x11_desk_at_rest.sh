#!/bin/bash
# The desk at rest on X11 against i3 and against the simulated desk, in one run: vorn --desk x11 as the
# window manager of a private Xvfb with 10 real xterms tiled and its chrome shown; i3 as the window
# manager of another private Xvfb with the same 10 xterms, the reference of a light tiling manager at
# rest; and vorn on its embedded simulated desk. Each round starts a fresh desk of each side (vorn from
# its own copy of the program, see fresh_program in running_vorn.sh), lets it settle, measures it for
# WINDOW seconds (default 18: one whole turn of the rails' 18 s accent fade, so every window holds the
# same share of it) and ends it, one desk at a time, the first side changing from round to round;
# ROUNDS rounds (default 3): some six minutes in all.
# Prints for each side, the median and range over the rounds: the window manager's share of one core
# (the scheduler's run time of all its threads) and its wake-ups a second (voluntary context switches of
# all its threads); on X11 the X server's share of a core over the same window (the xterms at rest ask
# nothing of it, so what it does it does for the window manager) and the window manager's resident
# memory at the end of the watch, split into its anonymous pages (heap, pictures), the files it maps
# (program, libraries, fonts) and shared memory; then the ratios vorn : i3 and X11 : simulated, round by
# round, and the machine's load.
# Given a second build folder (for example one of main), its vorn runs a second X11 side in the same
# rounds, and the ratios this build : that one are printed too (A/B).
# The goals: vorn at most 0.1 % of a core and 5 wake-ups a second on both desks, the X server at most
# 0.05 % on its behalf; with BENCH_BUSY=1 (one spinning process per core at normal priority for the
# whole run, as a build beside the desk) vorn at most 0.2 % on both desks.
#
# Usage: bench/x11_desk_at_rest.sh [build-dir [baseline-build-dir]]   (WINDOW=… ROUNDS=… CLIENTS=… BENCH_BUSY=1
# in the environment)
set -euo pipefail

build="${1:-$(cd "$(dirname "$0")/.." && pwd)/build}"
baseline="${2:-}"
vorn="$build/bin/vorn"
seconds="${WINDOW:-18}"
rounds="${ROUNDS:-3}"
clients="${CLIENTS:-10}"
[ -x "$vorn" ] || { echo "no $vorn (build first)" >&2; exit 2; }
[ -z "$baseline" ] || [ -x "$baseline/bin/vorn" ] || { echo "no $baseline/bin/vorn" >&2; exit 2; }
for tool in Xvfb xterm i3 xprop; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/setup installs it)" >&2; exit 2; }
done

. "$(cd "$(dirname "$0")" && pwd)/running_vorn.sh"
. "$(cd "$(dirname "$0")" && pwd)/x11_processes.sh"  # pids (the desk running now), end_desk, wait_for
work="$(mktemp -d /tmp/vorn-bench-x11-XXXXXX)"
cleanup() {
    end_desk
    stop_busy
    rm -rf "$work"
}
trap cleanup EXIT

# Time on a CPU of every thread, in nanoseconds, from the scheduler's own clock: user and system ticks
# are charged at the timer tick, which a desk waking on whole seconds meets running, so they overcharge
# it; and voluntary context switches of every thread.
ticks() { { cat /proc/"$1"/task/*/schedstat 2>/dev/null || true; } | awk '{n += $1} END {printf "%.0f\n", n}'; }
# A thread that ends between the listing and the read is skipped (and must not end the script).
switches() { { cat /proc/"$1"/task/*/status 2>/dev/null || true; } | awk '/^voluntary_ctxt_switches/ {n += $2} END {print n}'; }
# Resident memory in kB: the whole, its anonymous pages, the files it maps, shared memory.
resident() { awk '/^VmRSS/ {t = $2} /^RssAnon/ {a = $2} /^RssFile/ {f = $2} /^RssShmem/ {s = $2} END {print t + 0, a + 0, f + 0, s + 0}' "/proc/$1/status"; }

mkdir -p "$work/xdg"
chmod 700 "$work/xdg"
i3_config "$work/i3.config"
desk_pid="" server_pid=""

# An X11 desk in folder $1 under the window manager $2 (vorn, with the program copy $3, or i3): its own
# Xvfb, the window manager, the xterms.
start_x11() {
    local dir="$1" manager="$2" program="${3:-}" display
    mkdir -p "$dir/home"
    exec 3<>"$dir/displayfd"
    Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
    server_pid=$!
    pids+=($!)
    exec 3>&-
    wait_for "[ -s '$dir/displayfd' ]" 10 || { echo "Xvfb did not start" >&2; exit 1; }
    display=":$(head -1 "$dir/displayfd" | tr -d '[:space:]')"
    if [ "$manager" = i3 ]; then
        HOME="$dir/home" XDG_RUNTIME_DIR="$work/xdg" DISPLAY="$display" i3 -c "$work/i3.config" >"$dir/out" 2>&1 &
        desk_pid=$!
        pids+=($!)
        # A minute: with every core busy (BENCH_BUSY=1) half a minute was once too short.
        wait_for "DISPLAY='$display' xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 0x" 60 ||
            { echo "i3 did not start ($dir); it said:" >&2; tail -20 "$dir/out" >&2; exit 1; }
    else
        HOME="$dir/home" XDG_RUNTIME_DIR="$work/xdg" DISPLAY="$display" "$program/bin/vorn" --desk x11 >"$dir/out" 2>&1 &
        desk_pid=$!
        pids+=($!)
        wait_for "[ -S '$dir/home/Library/Application Support/Vorn/desk.sock' ]" 30 ||
            { echo "vorn --desk x11 ($dir) did not start" >&2; exit 1; }
    fi
    for i in $(seq "$clients"); do
        HOME="$dir/home" DISPLAY="$display" xterm -fn fixed -T "term $i" -e /bin/sh &
        pids+=($!)
    done
    # Every xterm managed (both managers list their clients on the root).
    managed() { DISPLAY="$display" xprop -root _NET_CLIENT_LIST 2>/dev/null | tr ',' '\n' | grep -c 0x || true; }
    wait_for '[ "$(managed)" -ge "$clients" ]' 60 || { echo "only $(managed) of $clients xterms were managed ($dir)" >&2; exit 1; }
}

# The simulated desk in folder $1 with the program copy $2.
start_sim() {
    local dir="$1" program="$2"
    mkdir -p "$dir/home"
    HOME="$dir/home" XDG_RUNTIME_DIR="$work/xdg" "$program/bin/vorn" >"$dir/out" 2>&1 &
    desk_pid=$!
    server_pid=""
    pids+=($!)
    wait_for '[ -S "$dir/home/Library/Application Support/Vorn/desk.sock" ]' 30 || { echo "vorn did not start" >&2; exit 1; }
}

sides=(x11)
[ -z "$baseline" ] || sides+=(baseline)
sides+=(i3 sim)
declare -A from=([x11]="$build" [baseline]="$baseline" [sim]="$build")
# One desk of side $1 in round $2: started, left to settle (launch work, first layouts, the power-up
# animation's paints, some ten seconds), measured and ended; appends "cpu-ns wake-ups server-ns rss anon
# file shmem" to $work/<side>.
run_desk() {
    local side="$1" dir="$work/$1.$2" program=""
    [ "$side" = i3 ] || program=$(fresh_program "${from[$side]}" "$work/program.$1.$2")
    case "$side" in
        sim) start_sim "$dir" "$program" ;;
        i3) start_x11 "$dir" i3 ;;
        *) start_x11 "$dir" vorn "$program" ;;
    esac
    sleep 15
    local t0 s0 x0=0 t1 s1 x1=0
    t0=$(ticks "$desk_pid") s0=$(switches "$desk_pid")
    [ -z "$server_pid" ] || x0=$(ticks "$server_pid")
    sleep "$seconds"
    t1=$(ticks "$desk_pid") s1=$(switches "$desk_pid")
    [ -z "$server_pid" ] || x1=$(ticks "$server_pid")
    echo "$((t1 - t0)) $((s1 - s0)) $((x1 - x0)) $(resident "$desk_pid")" >>"$work/$side"
    end_desk
    [ -z "$program" ] || rm -rf "$program"
}
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
start_busy
for ((r = 0; r < rounds; r++)); do
    order=("${sides[@]}")
    # The first side changes from round to round.
    for ((k = 0; k < r % ${#sides[@]}; k++)); do order=("${order[@]:1}" "${order[0]}"); done
    for side in "${order[@]}"; do run_desk "$side" "$r"; done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
stop_busy
python3 - "$work" "$seconds" "$rounds" "$load_before" "$load_after" "$(nproc)" "$(busy_label)" "${sides[@]}" <<'PY'
import statistics, sys
work, seconds, rounds, load0, load1, cores, busy, sides = (sys.argv[1], float(sys.argv[2]), int(sys.argv[3]),
                                                           sys.argv[4], sys.argv[5], sys.argv[6], sys.argv[7],
                                                           sys.argv[8:])
names = {"x11": "vorn x11", "baseline": "baseline", "i3": "i3", "sim": "simulated"}
rows = {side: [tuple(map(int, line.split())) for line in open(f"{work}/{side}")] for side in sides}
cpu = {side: [100 * r[0] / 1e9 / seconds for r in rows[side]] for side in sides}
wake = {side: [r[1] / seconds for r in rows[side]] for side in sides}
server = {side: [100 * r[2] / 1e9 / seconds for r in rows[side]] for side in sides}
rss = {side: [[r[k] / 1024 for r in rows[side]] for k in range(3, 7)] for side in sides}
def spread(vals, form="{:.3f}"):
    return f"{form.format(statistics.median(vals))} [{form.format(min(vals))}–{form.format(max(vals))}]"
print(f"{rounds} fresh desk(s) per side, one at a time, measured {seconds:.0f} s each; "
      f"load average {load0} before, {load1} after, on {cores} cores; {busy}")
for side in sides:
    line = f"{names[side]:<10} {spread(cpu[side])} % of a core  {spread(wake[side], '{:.1f}')} wake-ups/s"
    if side != "sim":
        line += f"  X server {spread(server[side])} %"
    print(line)
    total, anon, mapped, shared = (statistics.median(v) for v in rss[side])
    print(f"{'':<10} resident {spread(rss[side][0], '{:.1f}')} MB: anonymous {anon:.1f}, mapped files {mapped:.1f}, "
          f"shared {shared:.1f} (medians)")
def ratio(a, b, name):
    if a not in sides or b not in sides: return
    def per_round(table):
        rs = [x / y for x, y in zip(table[a], table[b]) if y > 0]
        return f"{statistics.median(rs):.2f} [{min(rs):.2f}–{max(rs):.2f}]" if rs else "n/a"
    line = f"ratio {name}  cpu {per_round(cpu)}  wake-ups {per_round(wake)}"
    if "sim" not in (a, b): line += f"  X server {per_round(server)}"
    resident = [x / y for x, y in zip(rss[a][0], rss[b][0]) if y > 0]
    if resident: line += f"  resident {statistics.median(resident):.2f}"
    print(line + " (per round, median)")
ratio("x11", "i3", "vorn:i3")
ratio("x11", "sim", "x11:simulated")
ratio("x11", "baseline", "x11:baseline-x11")
PY
