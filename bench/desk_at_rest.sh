#!/usr/bin/env bash
# What the running desk costs while nothing moves: `vorn` on a simulated desk of 20 windows with 5
# terminal tiles (each a shell in its own held session), left alone to settle, then watched for
# BENCH_SECONDS (default 60). Reads /proc/<pid>/stat (user and system time) and every thread's
# /proc/<pid>/task/<tid>/status (voluntary and involuntary context switches: each is a wake-up)
# at the start and the end of the watch, and prints the share of one core used and the wake-ups a
# second, in all and per thread. Goal: at most 0.1 % of a core and 5 wake-ups a second.
# Usage: bench/desk_at_rest.sh   (after building vorn, the helper and quon-hold; VORN_BUILD_DIR
# selects another build, BENCH_SECONDS the watch, BENCH_SETTLE the seconds left to settle, default 15)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${VORN_BUILD_DIR:-$root/build}
seconds=${BENCH_SECONDS:-60}
settle=${BENCH_SETTLE:-15}
helper=$build/Helpers/vorn
[ -x "$build/bin/vorn" ] && [ -x "$helper" ] || { echo "build vorn and its helper first" >&2; exit 1; }

work=$(mktemp -d /tmp/vorn-rest-XXXXXX)
home=$work/home
mkdir -p "$home"
vorn_pid=
ids=()
cleanup() {
  for id in "${ids[@]}"; do HOME=$home "$helper" term kill "$id" >/dev/null 2>&1 || true; done
  if [ -n "$vorn_pid" ]; then
    kill -TERM "$vorn_pid" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 "$vorn_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL -- "-$vorn_pid" 2>/dev/null || true
    wait "$vorn_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Twenty windows of five applications on one display.
python3 - "$work/desk.json" <<'PY'
import json, sys
apps = []
for a, name in enumerate(["Editor", "Browser", "Notes", "Mail", "Files"]):
    wins = [{"title": f"{name} {k + 1}", "frame": [100 + 30 * (4 * a + k), 80 + 20 * (4 * a + k), 700, 450]}
            for k in range(4)]
    apps.append({"name": name, "bundle": f"com.example.{name}", "windows": wins})
desk = {"trusted": True, "privateWindowCall": True, "systemWindows": True, "menuBarHeight": 25,
        "dock": {"orientation": "bottom", "autohide": False, "tilesize": 48}, "mouse": [756, 500],
        "displays": [{"id": 1, "frame": [0, 0, 1512, 982], "name": "Built-in Retina Display", "builtin": True,
                      "vendor": 1552, "model": 41237, "serial": 0, "uuid": "REST-1", "scale": 2}],
        "applications": [{"name": "Dock", "bundle": "com.apple.dock", "policy": "accessory"}] + apps,
        "frontmost": "com.example.Editor"}
json.dump(desk, open(sys.argv[1], "w"))
PY

# Its own process group, so that whatever it started ends with it.
HOME=$home VORN_DESK=$work/desk.json setsid "$build/bin/vorn" >/dev/null 2>&1 &
vorn_pid=$!
log=$home/Library/Logs/Vorn/vorn.log
sock=$home/Library/Application\ Support/Vorn/vorn.sock
for _ in $(seq 1 600); do
  [ -S "$sock" ] && grep -q "managing " "$log" 2>/dev/null && break
  sleep 0.1
done
[ -S "$sock" ] || { echo "vorn did not start; its log:" >&2; cat "$log" >&2; exit 1; }

for k in 1 2 3 4 5; do
  out=$(HOME=$home "$helper" term new -- /usr/bin/env "PS1=$k\$ " /bin/sh)
  id=$(python3 -c 'import json,sys; print(json.loads(sys.argv[1]).get("id",""))' "$out")
  [ -n "$id" ] || { echo "no terminal tile: $out" >&2; exit 1; }
  ids+=("$id")
done
for _ in $(seq 1 300); do
  [ "$(grep -c "term: + " "$log" 2>/dev/null || true)" -ge 5 ] && break
  sleep 0.1
done
sleep "$settle"

clock_ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ s = $0; sub(/.*\) /, "", s); split(s, f, " "); print f[12] + f[13] }' "/proc/$vorn_pid/stat"; }
# One line per thread: tid, name, voluntary + involuntary switches.
switches() {
  for task in /proc/"$vorn_pid"/task/*; do
    awk -v tid="${task##*/}" '/^Name:/ { sub(/^Name:\t/, ""); name = $0 }
      /^voluntary_ctxt_switches:/ { v = $2 } /^nonvoluntary_ctxt_switches:/ { n = $2 }
      END { gsub(/ /, "_", name); print tid, name, v + n }' "$task/status" 2>/dev/null || true
  done
}

cpu0=$(cpu_ticks)
switches >"$work/before"
t0=$(date +%s.%N)
sleep "$seconds"
cpu1=$(cpu_ticks)
switches >"$work/after"
t1=$(date +%s.%N)

python3 - "$work/before" "$work/after" "$cpu0" "$cpu1" "$clock_ticks" "$t0" "$t1" "$vorn_pid" <<'PY'
import sys
before, after, cpu0, cpu1, hz, t0, t1, pid = sys.argv[1:]
span = float(t1) - float(t0)
def read(path):
    out = {}
    for line in open(path):
        tid, name, n = line.split()
        out[tid] = (name, int(n))
    return out
b, a = read(before), read(after)
rows = []
for tid, (name, n) in a.items():
    rows.append((name, tid, n - b.get(tid, (name, 0))[1]))
total = sum(r[2] for r in rows)
share = (int(cpu1) - int(cpu0)) / int(hz) / span * 100
main = next((r[2] for r in rows if r[1] == pid), 0)
print(f"desk at rest: 20 windows, 5 terminal tiles, watched {span:.1f} s")
print(f"  cpu: {share:.3f} % of one core (goal <= 0.1 %; clock ticks of 1/{hz} s, so the floor of the figure is {100 / int(hz) / span:.3f} %)")
print(f"  wake-ups: {total / span:.2f} a second in all (goal <= 5), main thread {main / span:.2f}")
for name, tid, n in sorted(rows, key=lambda r: -r[2]):
    if n:
        print(f"    {name:<16} {tid:>8} {n / span:8.2f} /s")
PY
