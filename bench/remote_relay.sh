#!/usr/bin/env bash
# The remote-session server's relay against a unix-socket viewer of the same holder, in one run:
# REMOTE_RELAY_MIB MiB (default 256) of session output read by a TCP peer through the relay on
# loopback, and by a viewer on the holder's own socket. Prints both times and the ratio relay/unix.
# Usage: bench/remote_relay.sh   (after scripts/setup; VORN_BUILD_DIR selects another build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VORN_BUILD_DIR:-$root/build}
bench=$build/bin/bench_remote_relay
[ -x "$bench" ] || bench=$build/bench/bench_remote_relay
[ -x "$bench" ] || { echo "build first: scripts/setup" >&2; exit 1; }
out=$(mktemp /tmp/vorn-rr-XXXXXX.json)
trap 'rm -f "$out"' EXIT
REMOTE_RELAY_HOLDER=$build/bin/quon-hold VORN_TAILSCALE=$root/tests/fixtures/remote/tailscale \
  "$bench" --benchmark_format=json --benchmark_out="$out" --benchmark_out_format=json >/dev/null
python3 - "$out" "${REMOTE_RELAY_MIB:-256}" <<'PY'
import json, sys
runs = {b["run_name"].split("/")[0]: b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type") == "iteration"}
mib = int(sys.argv[2])
unix, relay = runs["UnixViewer"]["real_time"], runs["RemoteRelay"]["real_time"]
print(f"{mib} MiB of session output, mean of 3 rounds each:")
print(f"  unix-socket viewer   {unix:9.1f} ms  ({mib / unix * 1000:7.1f} MiB/s)")
print(f"  relay to TCP peer    {relay:9.1f} ms  ({mib / relay * 1000:7.1f} MiB/s)")
print(f"  ratio relay/unix     {relay / unix:9.2f}")
PY
