#!/usr/bin/env bash
# The files drawer's walk and filter against peers on one generated tree: bench_project_tree's own
# ratios, then `git ls-files --others --exclude-standard` and `fzf --filter` on the same tree, as
# ratios to the drawer's whole walk and filter. Build first: cmake -DVORN_BENCH=ON build &&
# cmake --build build --target bench_project_tree
set -euo pipefail
build=${VORN_BUILD_DIR:-$(cd "$(dirname "$0")/.." && pwd)/build}
tree=$(mktemp -d /tmp/vorn-bench-tree-XXXXXX)
trap 'rm -rf "$tree"' EXIT
words=(alpha beta gamma delta render parse view model store queue)
for i in $(seq 0 49); do
  if (( i % 2 )); then echo "*.tmp$i"; else echo "gen$i/"; fi
done >"$tree/.gitignore"
for d in $(seq 0 999); do
  folder="$tree/${words[d % 10]}/${words[(d / 10) % 10]}$d"
  mkdir -p "$folder"
  (cd "$folder" && for f in $(seq 0 99); do
     if (( f % 3 )); then ext=swift; else ext=md; fi
     : >"${words[(f + d) % 10]}_$f.$ext"
   done)
done
out=$(VORN_BENCH_TREE="$tree" "$build/bin/bench_project_tree" --benchmark_min_time=0.5 | sed "s/\x1b\[[0-9;]*m//g")
echo "$out"
ms() { echo "$out" | awk -v n="$1" '$1 == n { print $2 }'; }
seconds() { local s e; s=$(date +%s%N); "$@" >/dev/null; e=$(date +%s%N); echo $(( (e - s) / 1000 )); }
git -C "$tree" init -q
git_us=$(seconds git -C "$tree" ls-files --others --exclude-standard)
walk_ms=$(ms WalkWhole)
printf '%-52s %8.2f×\n' "drawer walk of all / git ls-files --others" "$(echo "$walk_ms * 1000 / $git_us" | bc -l)"
if command -v fzf >/dev/null; then
  git -C "$tree" ls-files --others --exclude-standard >"$tree.list"
  fzf_us=$(seconds sh -c "fzf --filter 'alpha view' <'$tree.list'")
  printf '%-52s %8.2f×\n' "drawer 2-word filter / fzf --filter" "$(echo "$(ms Filter/1) * 1000 / $fzf_us" | bc -l)"
  rm -f "$tree.list"
fi
