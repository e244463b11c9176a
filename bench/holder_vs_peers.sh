#!/usr/bin/env bash
# The session holder against its peers dtach and tmux, on this machine, in this run, each through its
# own attach client on a pseudo-terminal (quon-hold attach, dtach -a, tmux attach), read by
# bench_holder_viewer as the user's terminal would read it:
#  - output throughput: a program prints BENCH_MIB MiB (default 128) of text; timed from the moment it
#    starts printing until the client has drawn its last line. BENCH_ROUNDS rounds (default 9); each
#    round runs every tool once, in an order that turns from round to round, and the figures are
#    medians over the rounds (the ratios: medians of each round's own ratio). The same program run
#    straight on the pseudo-terminal ("pty") is the ceiling.
#  - the session server's CPU time per MiB in the same runs (the holder, the dtach master, the tmux
#    server).
#  - idle memory of one session: resident (VmRSS, which counts mapped pages of shared libraries),
#    private anonymous (RssAnon) and proportional (Pss) for the holder, the dtach master and the tmux
#    server.
#  - BENCH_IDLE idle sessions (default 50) of the holder against as many dtach masters: the sum of
#    their proportional set sizes.
# Prints absolute figures and the ratios holder/peer.
# Usage: bench/holder_vs_peers.sh   (after scripts/setup; VORN_BUILD_DIR selects another build)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${VORN_BUILD_DIR:-$root/build}
holder=$build/bin/quon-hold
viewer=$build/bin/bench_holder_viewer
mib=${BENCH_MIB:-128}
rounds=${BENCH_ROUNDS:-9}
idle_count=${BENCH_IDLE:-50}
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
  for f in "$work"/s/*.sock; do [ -e "$f" ] && rm -f "$f"; done
  sleep 1.5  # holders notice their socket is gone at their next rate tick
  rm -rf "$work"
}
trap cleanup EXIT
export VORN_SESSIONS_DIR=$work/s SHELL=/bin/sh
mkdir -p -m 0700 "$VORN_SESSIONS_DIR"

{ yes 'The quick brown fox jumps over the lazy dog; 0123456789 abcdefghijklmnopqrstuvwxyz.' || true; } |
  head -c $((mib << 20)) >"$work/data"
marker=ZZ-BENCH-DONE
# The session's program: note its pid, wait for the go file, print the data and the marker (written
# in two pieces so that the command line itself never shows it), then stay.
program() { # $1 = run name
  echo "echo \$\$ > $work/$1.pid; while [ ! -e $work/$1.go ]; do sleep 0.01; done; cat $work/data; echo ZZ-BENCH'-'DONE; exec sleep 600"
}
stop_program() { kill -KILL "$(cat "$work/$1.pid")" 2>/dev/null || true; rm -f "$work/$1.pid"; }
wait_for() { # $1 = path; up to 5 s
  local i
  for i in $(seq 1 500); do [ -e "$1" ] && return 0; sleep 0.01; done
  return 1
}
# User plus system CPU time of a process, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
# The holder's process id as its record gives it (the process started may hand over to another).
holder_pid_of() { # $1 = id
  wait_for "$VORN_SESSIONS_DIR/$1.json"
  grep -o '"holder_pid":[0-9]*' "$VORN_SESSIONS_DIR/$1.json" | cut -d: -f2
}

# Each run prints "seconds bytes server-ticks".
run_pty() {
  "$viewer" pty "$work/$1.go" "$marker" -- sh -c "$(program "$1")" | tr '\n' ' '
  echo 0
  stop_program "$1"
}
run_holder() {
  local id; id=$(printf '%x' $((RANDOM * 32768 + RANDOM)))
  "$holder" --id "$id" -- sh -c "$(program "$1")" </dev/null >/dev/null 2>&1 &
  wait_for "$VORN_SESSIONS_DIR/$id.sock"
  # The record appears once the holder's first-viewer wait is over; the client ends that wait.
  "$viewer" pty "$work/$1.go" "$marker" -- "$holder" attach "$id" >"$work/$1.out" &
  local vp=$!
  local hp; hp=$(holder_pid_of "$id")
  local before; before=$(cpu_ticks "$hp")
  wait "$vp" || true
  tr '\n' ' ' <"$work/$1.out"
  echo $(( $(cpu_ticks "$hp") - before ))
  stop_program "$1"
  # The holder outlives its program until its socket is gone.
  rm -f "$VORN_SESSIONS_DIR/$id.sock"
  wait 2>/dev/null || true
}
run_dtach() {
  dtach -n "$work/$1.dtach" -E -r none sh -c "$(program "$1")" </dev/null >/dev/null 2>&1
  wait_for "$work/$1.pid"
  local master; master=$(ps -o ppid= -p "$(cat "$work/$1.pid")" | tr -d ' ')
  local before; before=$(cpu_ticks "$master")
  "$viewer" pty "$work/$1.go" "$marker" -- dtach -a "$work/$1.dtach" -E -r none | tr '\n' ' '
  echo $(( $(cpu_ticks "$master") - before ))
  stop_program "$1"
}
run_tmux() {
  tmux -L "$tmux_sock" -f /dev/null new-session -d -s "$1" -x 120 -y 36 "sh -c '$(program "$1")'"
  local server; server=$(tmux -L "$tmux_sock" display-message -p -t "$1" '#{pid}')
  local before; before=$(cpu_ticks "$server")
  "$viewer" pty "$work/$1.go" "$marker" -- tmux -L "$tmux_sock" attach -t "$1" | tr '\n' ' '
  echo $(( $(cpu_ticks "$server") - before ))
  stop_program "$1"
  tmux -L "$tmux_sock" kill-session -t "$1" 2>/dev/null || true
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
tools=(holder dtach tmux pty)
declare -A secs ticks
for tool in "${tools[@]}"; do secs[$tool]=""; ticks[$tool]=""; done
holder_dtach=(); holder_tmux=(); holder_pty=(); cpu_dtach=()
for round in $(seq 1 "$rounds"); do
  # Turn the order every round, so that no tool always runs first or after the same neighbour.
  shift_by=$(( (round - 1) % ${#tools[@]} ))
  order=("${tools[@]:$shift_by}" "${tools[@]:0:$shift_by}")
  declare -A this
  declare -A this_ticks
  for tool in "${order[@]}"; do
    read -r s bytes t < <(run_$tool "$tool$round")
    this[$tool]=$s; this_ticks[$tool]=$t
    secs[$tool]+="$s "; ticks[$tool]+="$t "
    echo "  round $round $tool: $s s ($bytes bytes at the client, server $t ticks)" >&2
  done
  holder_dtach+=("$(awk -v a="${this[dtach]}" -v b="${this[holder]}" 'BEGIN { print a / b }')")
  holder_tmux+=("$(awk -v a="${this[tmux]}" -v b="${this[holder]}" 'BEGIN { print a / b }')")
  holder_pty+=("$(awk -v a="${this[pty]}" -v b="${this[holder]}" 'BEGIN { print a / b }')")
  if [ "${this_ticks[dtach]}" -gt 0 ]; then
    cpu_dtach+=("$(awk -v a="${this_ticks[holder]}" -v b="${this_ticks[dtach]}" 'BEGIN { print a / b }')")
  fi
done

# Idle memory of one session, and of many.
rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }
anon_kib() { awk '/^RssAnon:/ {print $2}' "/proc/$1/status"; }
pss_kib() { awk '/^Pss:/ {print $2}' "/proc/$1/smaps_rollup"; }
idle_program() { echo "echo \$\$ > $work/$1.pid; exec sleep 600"; }
holder_pids=(); dtach_pids=()
for i in $(seq 1 "$idle_count"); do
  "$holder" --id "$(printf 'fe%04x' "$i")" -- sh -c "$(idle_program "idleh$i")" </dev/null >/dev/null 2>&1 &
  dtach -n "$work/idle$i.dtach" -E -r none sh -c "$(idle_program "idled$i")"
done
tmux -L "$tmux_sock" -f /dev/null new-session -d -s idle -x 120 -y 36 "sh -c '$(idle_program idlet)'"
# Settled: every holder's first-viewer wait is over and its program runs.
for i in $(seq 1 "$idle_count"); do wait_for "$work/idleh$i.pid"; wait_for "$work/idled$i.pid"; done
sleep 1
for i in $(seq 1 "$idle_count"); do holder_pids+=("$(holder_pid_of "$(printf 'fe%04x' "$i")")"); done
for i in $(seq 1 "$idle_count"); do dtach_pids+=("$(ps -o ppid= -p "$(cat "$work/idled$i.pid")" | tr -d ' ')"); done
tmux_pid=$(tmux -L "$tmux_sock" display-message -p -t idle '#{pid}')
holder_pid=${holder_pids[0]}; dtach_pid=${dtach_pids[0]}
holder_rss=$(rss_kib "$holder_pid"); holder_anon=$(anon_kib "$holder_pid"); holder_pss=$(pss_kib "$holder_pid")
dtach_rss=$(rss_kib "$dtach_pid"); dtach_anon=$(anon_kib "$dtach_pid"); dtach_pss=$(pss_kib "$dtach_pid")
tmux_rss=$(rss_kib "$tmux_pid"); tmux_anon=$(anon_kib "$tmux_pid")
holder_sum=0; dtach_sum=0
for pid in "${holder_pids[@]}"; do holder_sum=$(( holder_sum + $(pss_kib "$pid") )); done
for pid in "${dtach_pids[@]}"; do dtach_sum=$(( dtach_sum + $(pss_kib "$pid") )); done

rate() { awk -v m="$mib" -v s="$1" 'BEGIN { printf "%.1f", m / s }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
per_mib() { awk -v t="$1" -v m="$mib" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f", t / hz * 1000 / m }'; }
echo "output throughput, $mib MiB through each tool's attach client on a pty (medians of $rounds rounds):"
for tool in "${tools[@]}"; do
  s=$(printf '%s\n' ${secs[$tool]} | median)
  t=$(printf '%s\n' ${ticks[$tool]} | median)
  if [ "$tool" = pty ]; then
    printf '  %-6s %8.3f s  %8s MiB/s  (the program straight on the pty: the ceiling)\n' "$tool" "$s" "$(rate "$s")"
  else
    printf '  %-6s %8.3f s  %8s MiB/s  server CPU %s ms/MiB\n' "$tool" "$s" "$(rate "$s")" "$(per_mib "$t")"
  fi
done
printf '  ratio holder/dtach: %.2fx the throughput\n' "$(printf '%s\n' "${holder_dtach[@]}" | median)"
printf '  ratio holder/tmux:  %.2fx the throughput\n' "$(printf '%s\n' "${holder_tmux[@]}" | median)"
printf '  ratio holder/pty:   %.2fx the ceiling\n' "$(printf '%s\n' "${holder_pty[@]}" | median)"
[ ${#cpu_dtach[@]} -gt 0 ] && printf '  server CPU holder/dtach: %.2fx\n' "$(printf '%s\n' "${cpu_dtach[@]}" | median)"
echo "idle memory of one session (VmRSS; private anonymous RssAnon and Pss in brackets):"
echo "  holder ${holder_rss} KiB (${holder_anon}, ${holder_pss}), dtach ${dtach_rss} KiB (${dtach_anon}, ${dtach_pss}), tmux ${tmux_rss} KiB (${tmux_anon})"
echo "  ratio holder/dtach: $(ratio "$holder_rss" "$dtach_rss") ($(ratio "$holder_anon" "$dtach_anon")), holder/tmux: $(ratio "$holder_rss" "$tmux_rss") ($(ratio "$holder_anon" "$tmux_anon"))"
echo "$idle_count idle sessions, sum of Pss:"
echo "  holder $holder_sum KiB, dtach $dtach_sum KiB; ratio holder/dtach: $(ratio "$holder_sum" "$dtach_sum")"
