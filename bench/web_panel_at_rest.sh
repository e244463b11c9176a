#!/usr/bin/env bash
# What a web panel open on an idle page adds to the desk at rest: `vorn` on a simulated desk of one
# display (two pixels a point) with a web panel configured on a still page served from loopback, with
# the panel closed ("bare") and open ("panel"), the two sides alternated in one run, each round a
# fresh desk of each from its own copy of the program (see fresh_program in running_vorn.sh), left to
# settle, then watched for BENCH_SECONDS (default 30). What is counted is the desk and everything it
# runs: every thread of vorn and of its descendants (the web engine's browser, renderer, GPU and
# utility processes), their run time from the scheduler (/proc/<pid>/task/<tid>/schedstat) and their
# context switches (each a wake-up), read at the start and the end of the watch. Prints each side's
# median and range over BENCH_ROUNDS rounds (default 3), per process, and the difference panel - bare
# round by round. Goal: the panel adds at most 0.05 % of one core.
# The watch begins BENCH_SETTLE seconds (default 90) after the page showed: a user's panel at rest is
# minutes after its load, and for about the first minute the page's renderer still collects the
# garbage of the load, which is not what an idle panel costs. (For its first 16 minutes a renderer
# also samples its memory once a second, for Chromium's own memory histograms; no switch turns that
# off, so a watch within them counts one wake-up a second more than a panel at rest for longer.)
# With BENCH_ENGINE_B set to another engine program (a wrapper giving other switches, say), a third
# side "panel-b" runs the panel on it, alternated with the other two, and is compared the same way.
# Usage: bench/web_panel_at_rest.sh   (after building vorn and its helper; VORN_BUILD_DIR selects
# another build)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/running_vorn.sh"
build=${VORN_BUILD_DIR:-$root/build}
seconds=${BENCH_SECONDS:-30}
settle=${BENCH_SETTLE:-90}
engine_b=${BENCH_ENGINE_B:-}
rounds=${BENCH_ROUNDS:-3}
[ -x "$build/bin/vorn" ] && [ -x "$build/Helpers/vorn" ] || { echo "build vorn and its helper first ($build)" >&2; exit 1; }
command -v chromium-headless-shell >/dev/null || { echo "the web engine is not installed (scripts/setup installs it)" >&2; exit 1; }

work=$(mktemp -d /tmp/vorn-webrest-XXXXXX)
desk_pid="" server_pid=""
cleanup() {
  stop_vorn "$desk_pid"
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The still page: text, a styled box, a picture drawn once; nothing moves.
mkdir -p "$work/site"
cat >"$work/site/index.html" <<'HTML'
<html><head><title>Still page</title><style>body{font:16px sans-serif;margin:40px;background:#f4f4f8}
.box{width:300px;height:120px;border-radius:12px;background:linear-gradient(#8ad,#468);color:#fff;padding:16px}</style></head>
<body><h1>A page at rest</h1><p>Nothing on this page changes once it is drawn.</p><div class=box>A box</div>
<canvas id=c width=200 height=100></canvas><script>const g=c.getContext('2d');g.fillStyle='#c33';g.fillRect(10,10,180,80);</script>
</body></html>
HTML
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server "$port" --bind 127.0.0.1 --directory "$work/site" >/dev/null 2>&1 &
server_pid=$!
for _ in $(seq 1 100); do python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2>/dev/null && break; sleep 0.1; done

cat >"$work/desk.json" <<'JSON'
{"trusted": true, "menuBarHeight": 25, "mouse": [1400, 900],
 "displays": [{"id": 1, "frame": [0, 0, 1512, 982], "name": "Built-in Retina Display", "builtin": true, "scale": 2}],
 "applications": []}
JSON

# The process and its descendants, by their parents in /proc.
tree() {
  local pids=("$1") i=0 p
  while [ $i -lt ${#pids[@]} ]; do
    for p in $(cat /proc/"${pids[$i]}"/task/*/children 2>/dev/null); do pids+=("$p"); done
    i=$((i + 1))
  done
  echo "${pids[@]}"
}
# One line per process: pid, name, run time of all its threads in ns, context switches of all its threads.
# (Printed as "%.0f": Debian's awk caps "%d" at 2^31 - 1, which would read every process past 2.1 s of
# run time, vorn and the engine's browser among them, as the same figure at both ends of the watch.)
measure() {
  local pid
  for pid in $(tree "$1"); do
    local ns sw name
    ns=$(cat /proc/"$pid"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%.0f", n }')
    sw=$(cat /proc/"$pid"/task/*/status 2>/dev/null | awk '/^(non)?voluntary_ctxt_switches:/ { n += $2 } END { printf "%.0f", n }')
    name=$(tr '\0' ' ' </proc/"$pid"/cmdline 2>/dev/null | awk '{ n = $1; sub(/.*\//, "", n); t = ""; for (i = 2; i <= NF; i++) if ($i ~ /^--type=/) t = substr($i, 8); print n (t != "" ? ":" t : "") }')
    echo "$pid ${name:-?} ${ns:-0} ${sw:-0}"
  done
}

run_desk() {
  local side=$1 round=$2 out=$work/$1.$2 home program
  home=$work/home.$side.$round
  program=$(fresh_program "$build" "$work/program.$side.$round")
  mkdir -p "$home/.config/vorn"
  printf '[[panel]]\nname = "IDLE"\nurl = "http://127.0.0.1:%s/"\n' "$port" >"$home/.config/vorn/vorn.toml"
  if [ "$side" = panel-b ]; then
    VORN_WEB_ENGINE=$engine_b start_vorn "$program/bin/vorn" "$home" "$work/desk.json"
  else
    start_vorn "$program/bin/vorn" "$home" "$work/desk.json"
  fi
  desk_pid=$vorn_pid
  if [ "$side" != bare ]; then
    HOME=$home "$program/Helpers/vorn" panel open IDLE >/dev/null
    # Until the page is drawn: the engine's renderer runs and the panel has shown a frame.
    local shown=""
    for _ in $(seq 1 300); do
      shown=$(printf '{"cmd":"web","do":"list"}\n' | HOME=$home python3 -c '
import json, os, socket, sys
s = socket.socket(socket.AF_UNIX); s.connect(os.path.expanduser("~/Library/Application Support/Vorn/desk.sock"))
s.sendall(sys.stdin.buffer.read()); data = b""
while not data.endswith(b"\n"): data += s.recv(65536)
views = json.loads(data).get("views", [])
print("yes" if views and views[0].get("frames", 0) > 0 else "")' 2>/dev/null || true)
      [ -n "$shown" ] && break
      sleep 0.1
    done
    [ -n "$shown" ] || { echo "the panel showed no page" >&2; cat "$vorn_log" >&2; exit 1; }
  fi
  sleep "$settle"
  measure "$desk_pid" >"$out.before"
  local t0 t1
  t0=$(date +%s.%N)
  sleep "$seconds"
  measure "$desk_pid" >"$out.after"
  t1=$(date +%s.%N)
  echo "$t0 $t1" >"$out.span"
  stop_vorn "$desk_pid"
  desk_pid=""
  rm -rf "$program"
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for round in $(seq 1 "$rounds"); do
  order=(bare panel ${engine_b:+panel-b})
  [ $((round % 2)) -eq 0 ] && order=(${engine_b:+panel-b} panel bare)
  for side in "${order[@]}"; do run_desk "$side" "$round"; done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

python3 - "$work" "$rounds" "$seconds" "$load_before" "$load_after" "$settle" bare panel ${engine_b:+panel-b} <<'PY'
import statistics, sys
work, rounds, seconds, load0, load1, settle = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5], sys.argv[6]
sides = sys.argv[7:]
def read(path):
    rows = {}
    for line in open(path):
        pid, name, ns, sw = line.split()
        rows[pid] = (name, int(ns), int(sw))
    return rows
figures, per = {}, {}
for side in sides:
    figures[side] = []
    for r in range(1, rounds + 1):
        base = f"{work}/{side}.{r}"
        t0, t1 = map(float, open(base + ".span").read().split())
        b, a = read(base + ".before"), read(base + ".after")
        cpu = wakes = 0.0
        # Processes there at both ends (a desk at rest starts and ends none).
        for pid, (name, ns, sw) in a.items():
            if pid not in b: continue
            c = (ns - b[pid][1]) / 1e9 / (t1 - t0) * 100
            w = (sw - b[pid][2]) / (t1 - t0)
            cpu += c; wakes += w
            key = per.setdefault(side, {}).setdefault(name, [0.0, 0.0])
            key[0] += c / rounds; key[1] += w / rounds
        figures[side].append((cpu, wakes, len(a), len(set(a) ^ set(b))))
print(f"a web panel on a still page at rest: {rounds} round(s), each a fresh desk of each side from its own copy of the program, "
      f"watched {seconds} s from {settle} s after the page showed, the sides alternated (load average {load0} before, {load1} after)")
for side in sides:
    cpus = [f[0] for f in figures[side]]; wakes = [f[1] for f in figures[side]]
    print(f"  {side}: cpu {statistics.median(cpus):.3f} % of one core [{min(cpus):.3f}-{max(cpus):.3f}], "
          f"wake-ups {statistics.median(wakes):.2f}/s [{min(wakes):.2f}-{max(wakes):.2f}], "
          f"processes {figures[side][0][2]}, started or ended while watched: {sum(f[3] for f in figures[side])}")
    for name, (c, w) in sorted(per[side].items(), key=lambda e: -e[1][0]):
        print(f"      {name:<34} cpu {c:.3f} %  wake-ups {w:7.2f}/s")
for side in sides[1:]:
    diffs = [figures[side][i][0] - figures["bare"][i][0] for i in range(rounds)]
    wdiffs = [figures[side][i][1] - figures["bare"][i][1] for i in range(rounds)]
    print(f"  {side} - bare: cpu {statistics.median(diffs):+.3f} % of one core [{min(diffs):+.3f} to {max(diffs):+.3f}] (goal <= 0.05 %), "
          f"wake-ups {statistics.median(wdiffs):+.2f}/s (per round: " + ", ".join(f"{d:+.3f} %" for d in diffs) + ")")
PY
