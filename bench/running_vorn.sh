# Sourced by the bench scripts that measure a running `vorn`.
#
# start_vorn <vorn program> <home> [desk file]: starts it with that private HOME (created) on that
# simulated desk (none: the built-in default), in a process group of its own so that whatever it
# starts ends with it, and waits until it manages its desk and serves its control socket. Sets
# vorn_pid, vorn_log and vorn_sock; fails (showing its log) when it did not start within 60 s.
start_vorn() {
  local program=$1 home=$2 desk=${3:-}
  mkdir -p "$home"
  HOME=$home VORN_DESK=$desk setsid "$program" >/dev/null 2>&1 &
  vorn_pid=$!
  vorn_log=$home/Library/Logs/Vorn/vorn.log
  vorn_sock=$home/Library/Application\ Support/Vorn/vorn.sock
  for _ in $(seq 1 600); do
    [ -S "$vorn_sock" ] && grep -q "managing " "$vorn_log" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "vorn did not start; its log:" >&2
  cat "$vorn_log" >&2 2>/dev/null || true
  return 1
}

# stop_vorn <pid>: asks that vorn to quit, waits up to 10 s, then ends its whole process group.
stop_vorn() {
  local pid=$1
  [ -n "$pid" ] || return 0
  kill -TERM "$pid" 2>/dev/null || true
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL -- "-$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# fresh_program <build> <folder>: a private copy of the program files a desk runs (vorn and its helper,
# the holder, the resources), vorn without its debugging sections; prints the copy's build folder.
# Measured at rest, one program file read 0.07 % of a core from one copy and 0.12 % from another, the
# code byte for byte the same: on this kind of virtual machine a process at rest pays for where its
# program's pages happen to sit in memory. Each desk runs its own copy, and a side's figure is the
# median over several desks, so that no figure is one copy's luck.
fresh_program() {
  local build=$1 dest=$2
  mkdir -p "$dest/bin" "$dest/Helpers"
  objcopy --strip-debug "$build/bin/vorn" "$dest/bin/vorn"
  local f
  for f in bin/quon-hold bin/vorn-zire Helpers/vorn Info.json; do
    [ -e "$build/$f" ] && cp "$build/$f" "$dest/$f"
  done
  [ -d "$build/Resources" ] && cp -r "$build/Resources" "$dest/"
  echo "$dest"
}

# The busy machine (BENCH_BUSY=1): start_busy starts one spinning process per core at normal
# priority, as a build running beside the desk would keep them; stop_busy ends them. Under such load
# each wake-up costs more (its caches are cold, the scheduler moves it), so the figure shows what the
# desk's wake-ups cost a person compiling. busy_label says which kind of run it was.
busy_pids=()
start_busy() {
  [ "${BENCH_BUSY:-0}" = 1 ] || return 0
  local k
  for k in $(seq 1 "$(nproc)"); do
    sh -c 'while :; do :; done' &
    busy_pids+=($!)
  done
}
stop_busy() {
  local p
  for p in "${busy_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${busy_pids[@]}"; do wait "$p" 2>/dev/null || true; done
  busy_pids=()
}
busy_label() {
  if [ "${BENCH_BUSY:-0}" = 1 ]; then echo "every core busy ($(nproc) spinning processes at normal priority)"
  else echo "no added load"; fi
}
