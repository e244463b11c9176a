#!/bin/bash
# How fast a new window is tiled, and the others re-tiled when one closes: vorn --desk x11 against i3 on
# the same private Xvfb and the same client, in one run. Each round starts a fresh display and window
# manager of each side (the first side changing from round to round) and runs bench/x11_tiling_probe.c
# there: it maps WINDOWS windows one at a time, timing each from its map request to the window mapped
# where the manager put it (its tile, or the first frame of vorn's slide there), then closes one and
# times the re-tile of the others, begun (their first move) and done (their last; vorn's includes its
# 0.38 s slide) (see the probe).
# Prints, per side, the median and range of the map times (over every window of every round) and of
# the re-tiles (one per round), the ratios vorn : i3, and the machine's load.
# The goals: a map at most 50 ms and 3 times i3's; a re-tile no slower than i3's.
#
# Usage: bench/x11_map_and_close.sh [build-dir]   (ROUNDS=… WINDOWS=… in the environment)
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
rounds="${ROUNDS:-5}"
count="${WINDOWS:-20}"
[ -x "$build/bin/vorn" ] || { echo "no $build/bin/vorn (build first)" >&2; exit 2; }
for tool in Xvfb i3 cc; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/setup installs it)" >&2; exit 2; }
done

. "$root/bench/x11_processes.sh"  # pids (the display running now), end_desk, wait_for
work="$(mktemp -d /tmp/vorn-bench-tiling-XXXXXX)"
cleanup() {
    end_desk
    rm -rf "$work"
}
trap cleanup EXIT

cc -O2 -o "$work/probe" "$root/bench/x11_tiling_probe.c" -lxcb
mkdir -p "$work/xdg"
chmod 700 "$work/xdg"
i3_config "$work/i3.config"

# One round of side $1 (vorn or i3) in folder $2: prints the probe's lines.
run_side() {
    local side="$1" dir="$2" display
    mkdir -p "$dir/home"
    exec 3<>"$dir/displayfd"
    Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
    pids+=($!)
    exec 3>&-
    wait_for "[ -s '$dir/displayfd' ]" 10 || { echo "Xvfb did not start" >&2; exit 1; }
    display=":$(head -1 "$dir/displayfd" | tr -d '[:space:]')"
    if [ "$side" = vorn ]; then
        HOME="$dir/home" XDG_RUNTIME_DIR="$work/xdg" DISPLAY="$display" "$build/bin/vorn" --desk x11 >"$dir/out" 2>&1 &
        pids+=($!)
        wait_for "[ -S '$dir/home/Library/Application Support/Vorn/desk.sock' ]" 30 ||
            { echo "vorn --desk x11 did not start" >&2; exit 1; }
    else
        HOME="$dir/home" XDG_RUNTIME_DIR="$work/xdg" DISPLAY="$display" i3 -c "$work/i3.config" >"$dir/out" 2>&1 &
        pids+=($!)
        wait_for "DISPLAY='$display' xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 0x" 30 ||
            { echo "i3 did not start" >&2; exit 1; }
    fi
    # The manager's start-up work (vorn's discovery of what is there, its first layouts and chrome)
    # is over before the first map.
    [ "$side" = i3 ] || wait_for "grep -q 'managing ' '$dir/home/Library/Logs/Vorn/vorn.log' 2>/dev/null" 60 ||
        { echo "vorn --desk x11 did not finish starting" >&2; exit 1; }
    sleep 3
    DISPLAY="$display" timeout 120 "$work/probe" "$count" || { echo "the probe failed under $side ($dir/out)" >&2; cat "$dir/out" >&2; exit 1; }
    end_desk
}

sides=(vorn i3)
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for ((r = 0; r < rounds; r++)); do
    order=("${sides[@]}")
    ((r % 2)) && order=(i3 vorn)
    for side in "${order[@]}"; do
        # In this shell, not a pipe's, so that a failed round's processes are ended on exit.
        run_side "$side" "$work/$side.$r" >"$work/round"
        sed "s/^/$side /" "$work/round" >>"$work/lines"
    done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
python3 - "$work/lines" "$rounds" "$count" "$load_before" "$load_after" "$(nproc)" <<'PY'
import statistics, sys
path, rounds, count, before, after, cores = sys.argv[1:7]
maps = {"vorn": [], "i3": []}
begun = {"vorn": [], "i3": []}
done = {"vorn": [], "i3": []}
for line in open(path):
    side, kind, *rest = line.split()
    if kind == "map": maps[side].append(float(rest[0]))
    elif kind == "retile":
        begun[side].append(float(rest[0]))
        done[side].append(float(rest[1]))
def spread(vals):
    return f"{statistics.median(vals):7.2f} ms [{min(vals):.2f}–{max(vals):.2f}]" if vals else "    n/a"
def ratio(table):
    a, b = table["vorn"], table["i3"]
    return f"{statistics.median(a) / statistics.median(b):.2f}" if a and b and statistics.median(b) > 0 else "n/a"
print(f"{rounds} rounds a side, alternated; {count} windows a round; load {before} → {after} on {cores} cores")
for side in ("vorn", "i3"):
    print(f"{side:<5} map→placed {spread(maps[side])}")
    print(f"      re-tile of {int(count) - 1} on a close: begun {spread(begun[side])}  done {spread(done[side])}")
print(f"ratio vorn:i3 (medians)  map {ratio(maps)}  re-tile begun {ratio(begun)}  done {ratio(done)}")
PY
