#!/usr/bin/env bash
# The session holder against its peers dtach and tmux, on this machine, in this run:
#  - output throughput: a program prints BENCH_MIB MiB (default 256) of text; timed from the moment it
#    starts printing until one attached client has received its last line. The holder's client reads
#    the session socket (bench_holder_viewer socket); the peers' own attach clients run on a
#    pseudo-terminal (bench_holder_viewer pty). Best of BENCH_RUNS runs (default 3) per tool.
#  - idle resident memory of one session: the holder process, the dtach master, the tmux server.
# Prints absolute figures and the ratios holder/peer.
# Usage: bench/holder_vs_peers.sh   (after scripts/setup; VORN_BUILD_DIR selects another build)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${VORN_BUILD_DIR:-$root/build}
holder=$build/bin/quon-hold
viewer=$build/bin/bench_holder_viewer
mib=${BENCH_MIB:-256}
runs=${BENCH_RUNS:-3}
[ -x "$holder" ] && [ -x "$viewer" ] || { echo "build first: scripts/setup" >&2; exit 1; }

missing=()
for tool in dtach tmux; do command -v "$tool" >/dev/null || missing+=("$tool"); done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

work=$(mktemp -d /tmp/qzb-XXXXXX)
tmux_sock=qzbench-$$
cleanup() {
  tmux -L "$tmux_sock" kill-server 2>/dev/null || true
  for f in "$work"/*.pid; do [ -e "$f" ] && kill -KILL "$(cat "$f")" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
export VORN_SESSIONS_DIR=$work/s SHELL=/bin/sh

{ yes 'The quick brown fox jumps over the lazy dog; 0123456789 abcdefghijklmnopqrstuvwxyz.' || true; } |
  head -c $((mib << 20)) >"$work/data"
marker=ZZ-BENCH-DONE
# The session's program: note its pid, wait for the go file, print the data and the marker (written
# in two pieces so that the command line itself never shows it), then stay.
program() { # $1 = run name
  echo "echo \$\$ > $work/$1.pid; while [ ! -e $work/$1.go ]; do sleep 0.01; done; cat $work/data; echo ZZ-BENCH'-'DONE; exec sleep 600"
}
stop_program() { kill -KILL "$(cat "$work/$1.pid")" 2>/dev/null || true; rm -f "$work/$1.pid"; }

run_holder() { # $1 = run name; prints "seconds bytes"
  local id; id=$(printf '%x' $((RANDOM * 32768 + RANDOM)))
  "$holder" --id "$id" -- sh -c "$(program "$1")" </dev/null >/dev/null 2>&1 &
  local hp=$!
  "$viewer" socket "$VORN_SESSIONS_DIR/$id.sock" "$work/$1.go" "$marker"
  stop_program "$1"
  # The holder outlives its program until its socket is gone.
  rm -f "$VORN_SESSIONS_DIR/$id.sock"
  wait "$hp" 2>/dev/null || true
}
run_dtach() {
  dtach -n "$work/$1.dtach" -E -r none sh -c "$(program "$1")" </dev/null >/dev/null 2>&1
  "$viewer" pty "$work/$1.go" "$marker" -- dtach -a "$work/$1.dtach" -E -r none
  stop_program "$1"
}
run_tmux() {
  tmux -L "$tmux_sock" -f /dev/null new-session -d -s "$1" -x 120 -y 36 "sh -c '$(program "$1")'"
  "$viewer" pty "$work/$1.go" "$marker" -- tmux -L "$tmux_sock" attach -t "$1"
  stop_program "$1"
  tmux -L "$tmux_sock" kill-session -t "$1" 2>/dev/null || true
}

best() { sort -n | head -1; }
declare -A seconds
for tool in holder dtach tmux; do
  times=()
  for i in $(seq 1 "$runs"); do
    out=$(run_$tool "$tool$i")
    times+=("${out%% *}")
    echo "  $tool run $i: ${out%% *} s (${out##* } bytes at the client)" >&2
  done
  seconds[$tool]=$(printf '%s\n' "${times[@]}" | best)
done

# Resident memory (VmRSS, which counts the mapped pages of shared libraries too) and its private
# anonymous part (RssAnon: what one more session really costs).
rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
anon_kib() { awk '/^RssAnon:/ {print $2}' "/proc/$1/status"; }
# Idle sessions: started, settled (the holder's first-viewer wait is over), nothing printed.
idle_program() { echo "echo \$\$ > $work/$1.pid; exec sleep 600"; }
"$holder" --id feed -- sh -c "$(idle_program idleh)" </dev/null >/dev/null 2>&1 &
holder_pid=$!
dtach -n "$work/idle.dtach" -E -r none sh -c "$(idle_program idled)"
tmux -L "$tmux_sock" -f /dev/null new-session -d -s idle -x 120 -y 36 "sh -c '$(idle_program idlet)'"
sleep 4
dtach_pid=$(ps -o ppid= -p "$(cat "$work/idled.pid")" | tr -d ' ')
tmux_pid=$(tmux -L "$tmux_sock" display-message -p -t idle '#{pid}')
holder_rss=$(rss_kib "$holder_pid"); holder_anon=$(anon_kib "$holder_pid")
dtach_rss=$(rss_kib "$dtach_pid"); dtach_anon=$(anon_kib "$dtach_pid")
tmux_rss=$(rss_kib "$tmux_pid"); tmux_anon=$(anon_kib "$tmux_pid")
stop_program idleh; stop_program idled
rm -f "$VORN_SESSIONS_DIR/feed.sock"
wait "$holder_pid" 2>/dev/null || true

rate() { awk -v m="$mib" -v s="$1" 'BEGIN { printf "%.1f", m / s }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "output throughput, $mib MiB to one attached client (best of $runs):"
for tool in holder dtach tmux; do
  printf '  %-6s %8.3f s  %8s MiB/s\n' "$tool" "${seconds[$tool]}" "$(rate "${seconds[$tool]}")"
done
echo "  ratio holder/dtach: $(ratio "${seconds[dtach]}" "${seconds[holder]}")x the throughput"
echo "  ratio holder/tmux:  $(ratio "${seconds[tmux]}" "${seconds[holder]}")x the throughput"
echo "idle resident memory of one session (VmRSS; private anonymous RssAnon in brackets):"
echo "  holder ${holder_rss} KiB (${holder_anon}), dtach ${dtach_rss} KiB (${dtach_anon}), tmux ${tmux_rss} KiB (${tmux_anon})"
echo "  ratio holder/dtach: $(ratio "$holder_rss" "$dtach_rss") ($(ratio "$holder_anon" "$dtach_anon")), holder/tmux: $(ratio "$holder_rss" "$tmux_rss") ($(ratio "$holder_anon" "$tmux_anon"))"
