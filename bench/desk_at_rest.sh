#!/usr/bin/env bash
# What the running desk costs while nothing moves: `vorn` on a simulated desk of 20 windows with 5
# terminal tiles (each a shell in its own held session) on screen beside 5 of the windows, the other
# 15 windows parked on workspaces 2 to 4, left alone to settle, then watched for
# BENCH_SECONDS (default 60). Reads every thread's /proc/<pid>/task/<tid>/schedstat (its run time in
# nanoseconds), /proc/<pid>/stat (the time of the children it waited for) and every thread's
# /proc/<pid>/task/<tid>/status (voluntary and involuntary context switches: each is a wake-up)
# at the start and the end of the watch, and prints the share of one core used and the wake-ups a
# second, in all and per thread, and the share with the programs it ran during the watch (the
# children it waited for). Goal: at most 0.1 % of a core and 5 wake-ups a second.
#
# Each round starts a fresh desk from its own copy of the program (see fresh_program in
# running_vorn.sh), lets it settle, watches it and ends it, one desk at a time; BENCH_ROUNDS rounds
# (default 3), and the figures are the median and range over them.
#
# Given a second build (BENCH_BASE_BUILD, e.g. main's), each round runs one desk of each build in
# turn, the first of them changing from round to round (BENCH_SECONDS default 20 then); it prints each
# side's median and range and the ratios, round by round.
# Usage: bench/desk_at_rest.sh   (after building vorn, the helper and quon-hold; VORN_BUILD_DIR
# selects another build, BENCH_SECONDS the watch, BENCH_SETTLE the seconds left to settle, default 15;
# BENCH_DESK=crowded keeps all 25 on workspace 1, where the tiles get slots too thin to show and so
# paint nothing, as this bench measured before; BENCH_BUSY=1 keeps every core busy for the whole run,
# one spinning process per core at normal priority, where the goal is at most 0.2 %)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/running_vorn.sh"
build=${VORN_BUILD_DIR:-$root/build}
base=${BENCH_BASE_BUILD:-}
settle=${BENCH_SETTLE:-15}
desk_kind=${BENCH_DESK:-shown}
case "$desk_kind" in shown|crowded) ;; *) echo "BENCH_DESK is shown or crowded" >&2; exit 1;; esac
rounds=${BENCH_ROUNDS:-3}
if [ -n "$base" ]; then
  seconds=${BENCH_SECONDS:-20}
  sides=(base this)
else
  seconds=${BENCH_SECONDS:-60}
  sides=(this)
fi
declare -A builds=([this]=$build [base]=$base)
for side in "${sides[@]}"; do
  b=${builds[$side]}
  [ -x "$b/bin/vorn" ] && [ -x "$b/Helpers/vorn" ] || { echo "build vorn and its helper first ($b)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/vorn-rest-XXXXXX)
# The desk running now: its pid, home, program copy and terminal tiles, ended before it.
desk_pid="" desk_home="" desk_program="" ids=()
end_desk() {
  local id
  for id in "${ids[@]}"; do HOME=$desk_home "$desk_program/Helpers/vorn" term kill "$id" >/dev/null 2>&1 || true; done
  ids=()
  stop_vorn "$desk_pid"
  desk_pid=""
}
cleanup() {
  end_desk
  stop_busy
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

# Its own user and system ticks, then those of the programs it ran and waited for (the holder's
# recovery listing, say), which the kernel adds to the parent's figures once they end.
cpu_ticks() { awk '{ s = $0; sub(/.*\) /, "", s); split(s, f, " "); print f[12] + f[13], f[14] + f[15] }' "/proc/$1/stat"; }
# The run time of all its threads in nanoseconds (the scheduler's own count, far finer than the ticks
# of the stat file: a desk at rest runs a few clock ticks in half a minute).
run_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%d\n", n }'; }
# One line per thread: tid, name, voluntary + involuntary switches.
switches() {
  for task in /proc/"$1"/task/*; do
    awk -v tid="${task##*/}" '/^Name:/ { sub(/^Name:\t/, ""); name = $0 }
      /^voluntary_ctxt_switches:/ { v = $2 } /^nonvoluntary_ctxt_switches:/ { n = $2 }
      END { gsub(/ /, "_", name); print tid, name, v + n }' "$task/status" 2>/dev/null || true
  done
}

# One desk of <side> in <round>: started from a fresh copy of the side's program, settled, watched
# (writing $work/<side>.<round>.{before,after,span}) and ended.
run_desk() {
  local side=$1 round=$2 out=$work/$1.$2
  desk_home=$work/home.$side.$round
  desk_program=$(fresh_program "${builds[$side]}" "$work/program.$side.$round")
  start_vorn "$desk_program/bin/vorn" "$desk_home" "$work/desk.json"
  desk_pid=$vorn_pid
  if [ "$desk_kind" = shown ]; then
    # The first window of each application stays; the other 15 go to workspaces 2, 3 and 4, five each.
    plan=$(HOME=$desk_home "$desk_program/Helpers/vorn" windows | python3 -c '
import json, sys
rows = sorted(json.load(sys.stdin), key=lambda w: w["id"])
seen, park = set(), {}
for w in rows:
    if w["app"] in seen:
        park[str(w["id"])] = 2 + len(park) // 5
    seen.add(w["app"])
print(json.dumps({"park": park}))')
    HOME=$desk_home "$desk_program/Helpers/vorn" arrange "$plan" >/dev/null
  fi
  local k id out_json
  for k in 1 2 3 4 5; do
    out_json=$(HOME=$desk_home "$desk_program/Helpers/vorn" term new -- /usr/bin/env "PS1=$k\$ " /bin/sh)
    id=$(python3 -c 'import json,sys; print(json.loads(sys.argv[1]).get("id",""))' "$out_json")
    [ -n "$id" ] || { echo "no terminal tile ($side): $out_json" >&2; exit 1; }
    ids+=("$id")
  done
  for _ in $(seq 1 300); do
    [ "$(grep -c "term: + " "$vorn_log" 2>/dev/null || true)" -ge 5 ] && break
    sleep 0.1
  done
  sleep "$settle"
  local cpu0 cpu1 t0 t1
  cpu0=$(cpu_ticks "$desk_pid" | tr ' ' :):$(run_ns "$desk_pid")
  switches "$desk_pid" >"$out.before"
  t0=$(date +%s.%N)
  sleep "$seconds"
  cpu1=$(cpu_ticks "$desk_pid" | tr ' ' :):$(run_ns "$desk_pid")
  switches "$desk_pid" >"$out.after"
  t1=$(date +%s.%N)
  echo "$cpu0 $cpu1 $t0 $t1 $desk_pid" >"$out.span"
  end_desk
  rm -rf "$desk_program"
}

# The side run first changes from round to round, so that neither always runs in the other's wake.
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
start_busy
for round in $(seq 1 "$rounds"); do
  order=("${sides[@]}")
  if [ $((round % 2)) -eq 0 ] && [ "${#sides[@]}" -gt 1 ]; then order=("${sides[1]}" "${sides[0]}"); fi
  for side in "${order[@]}"; do run_desk "$side" "$round"; done
done

load_after=$(cut -d' ' -f1-3 /proc/loadavg)
stop_busy
python3 - "$work" "$(getconf CLK_TCK)" "$rounds" "$desk_kind" "$load_before" "$load_after" "$(busy_label)" "${sides[@]}" <<'PY'
import statistics, sys
work, hz, rounds, desk, load0, load1, busy, sides = (sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4],
                                                      sys.argv[5], sys.argv[6], sys.argv[7], sys.argv[8:])
def read(path):
    out = {}
    for line in open(path):
        tid, name, n = line.split()
        out[tid] = (name, int(n))
    return out
figures, threads = {}, {}
for side in sides:
    figures[side] = []
    per = threads.setdefault(side, {})
    for r in range(1, rounds + 1):
        base = f"{work}/{side}.{r}"
        cpu0, cpu1, t0, t1, pid = open(base + ".span").read().split()
        (cpu0, child0, ns0), (cpu1, child1, ns1) = cpu0.split(":"), cpu1.split(":")
        span = float(t1) - float(t0)
        b, a = read(base + ".before"), read(base + ".after")
        rows = [(name, tid, n - b.get(tid, (name, 0))[1]) for tid, (name, n) in a.items()]
        total = sum(row[2] for row in rows)
        main = next((row[2] for row in rows if row[1] == pid), 0)
        # The scheduler's nanoseconds where it keeps them, else the stat file's ticks.
        share = ((int(ns1) - int(ns0)) / 1e9 if int(ns0) > 0 else (int(cpu1) - int(cpu0)) / hz) / span * 100
        children = (int(child1) - int(child0)) / hz / span * 100
        figures[side].append((share, total / span, main / span, span, share + children))
        for name, tid, n in rows:
            key = "vorn (main)" if tid == pid else name
            per[key] = per.get(key, 0) + n / span / rounds
def med(side, k):
    vals = [f[k] for f in figures[side]]
    return statistics.median(vals), min(vals), max(vals)
span = figures[sides[-1]][0][3]
shown = desk == "shown"
print(f"desk at rest: 20 windows, 5 terminal tiles " +
      ("on screen beside 5 windows (15 parked on workspaces 2-4)" if shown else "squeezed off screen by 20 windows") +
      f", {rounds} fresh desk(s) per side, one at a time, each from its own copy of the program and watched {span:.0f} s" +
      (", the two sides alternated" if len(sides) > 1 else ""))
print(f"  (cpu from the scheduler's run time of every thread; the programs it ran in clock ticks of 1/{hz} s, "
      f"a floor of {100 / hz / span:.3f} %; load average {load0} before the watches, {load1} after; {busy})")
for side in sides:
    c, w, m, a = med(side, 0), med(side, 1), med(side, 2), med(side, 4)
    print(f"  {side}: cpu {c[0]:.3f} % of one core [{c[1]:.3f}–{c[2]:.3f}] (goal <= 0.1 %); "
          f"wake-ups {w[0]:.2f}/s [{w[1]:.2f}–{w[2]:.2f}] (goal <= 5), main thread {m[0]:.2f}/s"
          + (" (goal with every core busy <= 0.2 %)" if busy.startswith("every") else ""))
    print(f"      with the programs it ran: cpu {a[0]:.3f} % [{a[1]:.3f}–{a[2]:.3f}]")
    print("      cpu per desk: " + ", ".join(f"{f[0]:.3f} %" for f in figures[side]))
    for name, rate in sorted(threads[side].items(), key=lambda e: -e[1]):
        if rate >= 0.005:
            print(f"      {name:<18} {rate:8.2f} /s")
if len(sides) > 1:
    def ratio(k):
        rs = [figures["this"][i][k] / figures["base"][i][k] for i in range(rounds) if figures["base"][i][k] > 0]
        return (statistics.median(rs), min(rs), max(rs)) if rs else (float("nan"),) * 3
    c, w, a = ratio(0), ratio(1), ratio(4)
    print(f"  this / base: cpu {c[0]:.2f}x [{c[1]:.2f}–{c[2]:.2f}], wake-ups {w[0]:.2f}x [{w[1]:.2f}–{w[2]:.2f}], "
          f"with the programs it ran {a[0]:.2f}x [{a[1]:.2f}–{a[2]:.2f}] (per round, median)")
PY
