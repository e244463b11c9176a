#!/usr/bin/env bash
# Control-socket round trips against a bare unix-socket echo server, in the same run: each round runs
# bench_control_socket's BM_ControlSocketAgainstEcho, which alternates the real server and the echo 50
# requests at a time and reports the real server's time over the echo's (`ax`, a refusal its words
# decide, and `status`). Prints each round, then the median and range over the rounds.
#
# Given a second build (BENCH_BASE_BUILD, e.g. main's), the two programs run in turn within each round,
# so that both meet the same load, and the ratio of their medians is printed as well.
# Usage: bench/control_socket.sh   (after building bench_control_socket; VORN_BUILD_DIR selects another
# build, BENCH_ROUNDS the rounds, default 5)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${VORN_BUILD_DIR:-$root/build}
base=${BENCH_BASE_BUILD:-}
rounds=${BENCH_ROUNDS:-5}
sides=(this)
[ -n "$base" ] && sides=(base this)
declare -A programs=([this]=$build/bin/bench_control_socket [base]=$base/bin/bench_control_socket)
for side in "${sides[@]}"; do
  [ -x "${programs[$side]}" ] || { echo "build bench_control_socket first (${programs[$side]})" >&2; exit 1; }
done

work=$(mktemp -d /tmp/vorn-sockbench-XXXXXX)
trap 'rm -rf "$work"' EXIT

for round in $(seq 1 "$rounds"); do
  for side in "${sides[@]}"; do
    "${programs[$side]}" --benchmark_filter='BM_ControlSocketAgainstEcho' --benchmark_format=json \
      >"$work/$side.$round.json" 2>/dev/null
    cut -d' ' -f1 /proc/loadavg >"$work/$side.$round.load"
  done
done

python3 - "$work" "$rounds" "${sides[@]}" <<'PY'
import json, statistics, sys
work, rounds, sides = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
def request_of(name):
    for arg, request in (("0", "ax"), ("1", "status")):
        if name.startswith(f"BM_ControlSocketAgainstEcho/{arg}/"):
            return request
got = {}  # (side, request) -> [median of each round]
for r in range(1, rounds + 1):
    for side in sides:
        load = open(f"{work}/{side}.{r}.load").read().strip()
        for b in json.load(open(f"{work}/{side}.{r}.json"))["benchmarks"]:
            request = request_of(b["name"])
            if not request:
                continue
            got.setdefault((side, request), []).append(b["vs_echo"])
            extra = f"  answered here {b['here']:.2f}" if "here" in b else ""
            print(f"round {r} {side:4} {request:6} x echo: median {b['vs_echo']:.2f} "
                  f"(rounds {b['lowest']:.2f}-{b['highest']:.2f}){extra}  load {load}")
print()
for request in ("ax", "status"):
    for side in sides:
        v = got.get((side, request), [])
        if v:
            print(f"{side:4} {request:6} x echo: median {statistics.median(v):.2f}, range {min(v):.2f}-{max(v):.2f}")
    if len(sides) == 2 and got.get(("base", request)) and got.get(("this", request)):
        ratio = statistics.median(got[("this", request)]) / statistics.median(got[("base", request)])
        print(f"     {request:6} this / base: {ratio:.2f}")
PY
