#!/usr/bin/env bash
# A 100 MB `cat` of coloured output in a held session (vorn-zire), read once by a shown terminal
# tile and once by a plain socket viewer that drops the output, each on a main loop with a 10 ms
# timer (bench_terminal_tile --cat). Prints each run's total time, the worst lateness of the timer
# (the longest main-loop stall) and the peak resident memory, then the ratios tile/plain.
# Usage: bench/term_cat.sh   (after configuring with -DVORN_BENCH=ON and building bench_terminal_tile;
# VORN_BUILD_DIR selects another build, BENCH_MB the size in MB, default 100)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${VORN_BUILD_DIR:-$root/build}
bench=$build/bin/bench_terminal_tile
mb=${BENCH_MB:-100}
[ -x "$bench" ] && [ -x "$build/bin/vorn-zire" ] || { echo "build bench_terminal_tile and vorn-zire first" >&2; exit 1; }

work=$(mktemp -d /tmp/vorn-term-cat-XXXXXX)
trap 'rm -rf "$work"' EXIT
# Coloured lines as a build tool prints them: 256-colour and true-colour SGR, bold, faint text.
line=$'\e[38;5;33m[  42%]\e[0m \e[1mbuilding\e[22m \e[38;2;120;200;90mVorn/agents/TermTile.cpp\e[0m \e[2m(suggestion text)\e[0m'
{ yes "$line" || true; } | head -c $((mb * 1000 * 1000)) >"$work/data"

declare -A total stall rss
for viewer in plain tile; do
  read -r t s r < <("$bench" --cat "$work/data" --viewer "$viewer")
  total[$viewer]=$t stall[$viewer]=$s rss[$viewer]=$r
  printf '%-6s total %8.3f s   worst 10 ms timer lateness %8.1f ms   peak RSS %8d KiB\n' "$viewer" "$t" "$s" "$r"
done
echo
echo "ratios tile/plain (one run):"
awk -v a="${total[tile]}" -v b="${total[plain]}" 'BEGIN { printf "  total time          %8.2f×\n", a / b }'
awk -v a="${stall[tile]}" -v b="${stall[plain]}" 'BEGIN { printf "  longest stall       %8.2f×\n", (b > 0 ? a / b : 0) }'
awk -v a="${rss[tile]}" -v b="${rss[plain]}" 'BEGIN { printf "  peak RSS            %8.2f×\n", a / b }'
