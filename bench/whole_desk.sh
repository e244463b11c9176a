#!/usr/bin/env bash
# The whole desk side by side with its baselines, in one run on this machine:
#  - control socket: round trips of `status` to a running `vorn` on the default desk, against a
#    bare unix-socket echo server, both from the same client (one connection per request, as the
#    helper makes them);
#  - layout pass: the window manager's whole pass (arrange, then the frame writes through the actor)
#    for 10 and 100 windows, against the layout engine's arrange alone (bench_window_manager);
#  - agent-tile refresh: one tail read and parse of a 1 GB transcript against a 1 MB one
#    (bench_transcripts_tail; the inputs are written under VORN_BENCH_DIR and kept);
#  - the session holder against dtach and tmux (bench/holder_vs_peers.sh, shortened);
#  - idle memory of `vorn` on the default desk: proportional set size once the desk is tiled, and
#    again after a minute of idling.
# Prints ratios (and the absolute figures behind them).
# Usage: bench/whole_desk.sh   (configures the build with benchmarks on and builds what it runs)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/running_vorn.sh"
build=${VORN_BUILD_DIR:-$root/build}
requests=${BENCH_REQUESTS:-2000}
idle_seconds=${BENCH_IDLE_SECONDS:-60}

if [ ! -x "$build/bin/bench_window_manager" ] || [ ! -x "$build/bin/bench_transcripts_tail" ] ||
   [ ! -x "$build/bin/bench_holder_viewer" ]; then
  cmake -DVORN_BENCH=ON "$build" >/dev/null
  cmake --build "$build" -j"${VORN_JOBS:-2}" --target bench_window_manager bench_transcripts_tail bench_holder_viewer \
    vorn vorn_helper quon-hold >/dev/null
fi

work=$(mktemp -d /tmp/vorn-wd-XXXXXX)
vorn_pid=
echo_pid=
cleanup() {
  stop_vorn "$vorn_pid"
  [ -n "$echo_pid" ] && kill -TERM "$echo_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
pss_kib() { awk '/^Pss:/ { print $2 }' "/proc/$1/smaps_rollup"; }

# ---- vorn on the default desk, private home ----
start_vorn "$build/bin/vorn" "$work/home"
sock=$vorn_sock

# ---- control socket against a bare echo ----
echo_sock=$work/echo.sock
# The peer is a C server: a Python one is slower than C and so flatters the desk.
cc -O2 -o "$work/echo_server" "$root/bench/echo_server.c"
"$work/echo_server" "$echo_sock" &
echo_pid=$!
for _ in $(seq 1 100); do [ -S "$echo_sock" ] && break; sleep 0.05; done

round_trips() {
  python3 - "$1" "$requests" <<'PY'
import socket, sys, time
path, count = sys.argv[1], int(sys.argv[2])
request = b'{"cmd":"status","args":[]}\n'
times = []
for _ in range(count):
    t0 = time.perf_counter()
    s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    s.connect(path)
    s.sendall(request)
    got = b""
    while not got.endswith(b"\n"):
        chunk = s.recv(65536)
        if not chunk:
            break
        got += chunk
    s.close()
    times.append(time.perf_counter() - t0)
times.sort()
print(f"{times[len(times) // 2] * 1e6:.1f} {times[int((len(times) - 1) * 0.99)] * 1e6:.1f}")
PY
}
# Five rounds, the two servers alternated within each; the ratio is the median of the rounds' own.
requests=$(( requests / 5 ))
socket_ratios=()
for round in 1 2 3 4 5; do
  read -r vorn_median vorn_p99 < <(round_trips "$sock")
  read -r echo_median echo_p99 < <(round_trips "$echo_sock")
  socket_ratios+=("$(ratio "$vorn_median" "$echo_median")")
done
sorted_ratios=$(printf '%s\n' "${socket_ratios[@]}" | sort -g | tr '\n' ' ')
echo "control socket, 5 rounds of $requests round trips of status (last round's median / 99th percentile, µs):"
echo "  vorn $vorn_median / $vorn_p99, bare C echo $echo_median / $echo_p99"
echo "  ratio vorn/echo: $(printf '%s\n' "${socket_ratios[@]}" | sort -g | sed -n 3p)x (median of rounds; all: $sorted_ratios)"

# ---- idle memory of vorn ----
pss_early=$(pss_kib "$vorn_pid")
sleep "$idle_seconds"
pss_late=$(pss_kib "$vorn_pid")
echo "idle memory of vorn on the default desk (Pss):"
echo "  tiled: $pss_early KiB, after ${idle_seconds} s idle: $pss_late KiB; ratio later/tiled: $(ratio "$pss_late" "$pss_early")x"
stop_vorn "$vorn_pid"
vorn_pid=

# ---- layout pass against the layout engine alone ----
out=$work/layout.json
"$build/bin/bench_window_manager" --benchmark_filter='BM_(LayoutPass|Arrange)/1/(10|100)$' \
  --benchmark_out="$out" --benchmark_out_format=json >/dev/null
# ---- tile refresh on a 1 GB transcript against a 1 MB one ----
tail_out=$work/tail.json
"$build/bin/bench_transcripts_tail" --benchmark_filter='BM_TailRefresh/(1|1024)$' \
  --benchmark_out="$tail_out" --benchmark_out_format=json >/dev/null
python3 - "$out" "$tail_out" <<'PY'
import json, sys
def times(path):
    return {b["name"]: b["real_time"] for b in json.load(open(path))["benchmarks"]}
layout = times(sys.argv[1])
print("layout pass against the layout engine's arrange alone (1 display):")
for n in (10, 100):
    a, b = layout.get(f"BM_LayoutPass/1/{n}"), layout.get(f"BM_Arrange/1/{n}")
    if a and b:
        print(f"  {n} windows: pass {a:.1f} µs, arrange {b:.1f} µs; ratio {a / b:.2f}x")
if layout.get("BM_LayoutPass/1/100") and layout.get("BM_LayoutPass/1/10"):
    print(f"  pass 100 windows / pass 10 windows: {layout['BM_LayoutPass/1/100'] / layout['BM_LayoutPass/1/10']:.2f}x")
tail = times(sys.argv[2])
big, small = tail.get("BM_TailRefresh/1024"), tail.get("BM_TailRefresh/1")
print("agent-tile refresh of a transcript's tail:")
if big and small:
    print(f"  1 GB {big:.0f} µs, 1 MB {small:.0f} µs; ratio 1 GB/1 MB {big / small:.2f}x")
PY

# ---- the holder against dtach and tmux ----
echo "session holder against dtach and tmux:"
BENCH_MIB=${BENCH_MIB:-32} BENCH_ROUNDS=${BENCH_ROUNDS:-3} BENCH_IDLE=${BENCH_IDLE:-10} VORN_BUILD_DIR=$build \
  "$root/bench/holder_vs_peers.sh" 2>/dev/null | sed 's/^/  /'
