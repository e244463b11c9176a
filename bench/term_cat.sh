#!/usr/bin/env bash
# A 100 MB `cat` of coloured output in a held session (vorn-zire), shown by a terminal tile, by the
# same tile with its RAM gauge's process table left unread ("feed": what the output alone costs), by
# the fair peer (a viewer that feeds every read to bare libvterm's own screen) and by a plain socket
# viewer that drops the output, each on a main loop with a 10 ms timer (bench_terminal_tile --cat).
# The viewers alternate (tile feed libvterm plain, then the other way round) for REPS rounds. Prints
# each run's total time, the worst lateness of the timer (the longest main-loop stall as the clock
# saw it, a loaded machine's delays included), the most processor time the main thread itself spent
# between two ticks (the stall the viewer caused) and the peak resident memory, then each viewer's
# mean and the ratios of the tile to the other two.
# Usage: bench/term_cat.sh   (after building bench_terminal_tile and vorn-zire; VORN_BUILD_DIR
# selects another build, BENCH_MB the size in MB, default 100, REPS the rounds, default 2)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${VORN_BUILD_DIR:-$root/build}
bench=$build/bin/bench_terminal_tile
mb=${BENCH_MB:-100}
reps=${REPS:-2}
[ -x "$bench" ] && [ -x "$build/bin/vorn-zire" ] || { echo "build bench_terminal_tile and vorn-zire first" >&2; exit 1; }

work=$(mktemp -d /tmp/vorn-term-cat-XXXXXX)
trap 'rm -rf "$work"' EXIT
# Coloured lines as a build tool prints them: 256-colour and true-colour SGR, bold, faint text.
line=$'\e[38;5;33m[  42%]\e[0m \e[1mbuilding\e[22m \e[38;2;120;200;90mVorn/agents/TermTile.cpp\e[0m \e[2m(suggestion text)\e[0m'
{ yes "$line" || true; } | head -c $((mb * 1000 * 1000)) >"$work/data"

declare -A total stall rss work
viewers=(tile feed libvterm plain)
for ((round = 0; round < reps; round++)); do
  order=("${viewers[@]}")
  ((round % 2 == 1)) && order=(plain libvterm feed tile)
  for viewer in "${order[@]}"; do
    read -r t s r w < <("$bench" --cat "$work/data" --viewer "$viewer")
    total[$viewer]="${total[$viewer]:-} $t" stall[$viewer]="${stall[$viewer]:-} $s" rss[$viewer]="${rss[$viewer]:-} $r"
    work[$viewer]="${work[$viewer]:-} $w"
    printf '%-9s total %8.3f s   worst 10 ms timer lateness %8.1f ms   worst work between ticks %6.1f ms   peak RSS %8d KiB\n' \
      "$viewer" "$t" "$s" "$w" "$r"
  done
done

mean() { awk '{ s = 0; for (i = 1; i <= NF; i++) s += $i; printf "%.3f", s / NF }' <<<"$1"; }
most() { awk '{ m = 0; for (i = 1; i <= NF; i++) if ($i > m) m = $i; printf "%.1f", m }' <<<"$1"; }
echo
printf '%-9s %12s %18s %18s %14s\n' viewer "mean total" "longest stall" "longest work" "mean peak RSS"
for viewer in "${viewers[@]}"; do
  printf '%-9s %10s s %15s ms %15s ms %10s KiB\n' "$viewer" "$(mean "${total[$viewer]}")" "$(most "${stall[$viewer]}")" \
    "$(most "${work[$viewer]}")" "$(mean "${rss[$viewer]}")"
done
echo
echo "ratios of the means (the runs alternated):"
for peer in libvterm plain; do
  for shown in tile feed; do
    awk -v a="$(mean "${total[$shown]}")" -v b="$(mean "${total[$peer]}")" -v t="$shown" -v p="$peer" \
      'BEGIN { printf "  %-4s / %-9s total time %8.2f×\n", t, p, a / b }'
    awk -v a="$(mean "${rss[$shown]}")" -v b="$(mean "${rss[$peer]}")" -v t="$shown" -v p="$peer" \
      'BEGIN { printf "  %-4s / %-9s peak RSS   %8.2f×\n", t, p, a / b }'
  done
done
