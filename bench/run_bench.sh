#!/usr/bin/env bash
# Whole-run benchmark: converts generated exports of 20,000 and 200,000
# documents (or the sizes given as arguments) and compares the wall time of
# each run with the time `cp` takes to copy the files that run wrote, on the
# same file system, twice: right after the run ("cp s"), and again after the
# write-back has settled ("settled s"). Nothing timed includes a sync. Prints
# one row per size and checks the targets at the largest: a peak memory under
# 64 MB, and, from 200,000 documents on, where the disk's work outweighs the
# run's own, a run under twice the copy time.
#
#   bench/run_bench.sh [DOCS...]
#
# The release build is configured if build/release is missing. The export
# and the outputs live in a fresh folder under TMPDIR when it is set, else
# under /work or /tmp, whichever has more room (200,000 documents hold about
# 11.4 GB at once with the copy); the folders are removed on exit.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

sizes=("$@")
[[ ${#sizes[@]} -gt 0 ]] || sizes=(20000 200000)

if [[ ! -f build/release/build.ninja ]]; then
  cmake --preset release >/dev/null
fi
# Only what the benchmark runs: the tests may be mid-change.
cmake --build --preset release --target talvoren make_export >/dev/null
talvoren=$root/build/release/talvoren
make_export=$root/build/release/make_export

# About 28 KB of files per document (most of it one 20,705-byte record of
# "line" per line), twice over with the copy, plus room to spare.
bytes_needed() { echo $(( $1 * 60 * 1024 + 1024 * 1024 * 1024 )); }

available_bytes() { df -P -B1 "$1" 2>/dev/null | awk 'NR == 2 { print $4 }'; }

base=
best=0
candidates=(/work /tmp)
[[ -z ${TMPDIR:-} ]] || candidates=("$TMPDIR")
for candidate in "${candidates[@]}"; do
  [[ -d $candidate && -w $candidate ]] || continue
  free=$(available_bytes "$candidate")
  if [[ -n $free && $free -gt $best ]]; then
    best=$free
    base=$candidate
  fi
done
[[ -n $base ]] || { echo "run_bench: no writable folder among ${candidates[*]}" >&2; exit 2; }

folders=()
# shellcheck disable=SC2317  # called by the trap
cleanup() {
  local folder
  for folder in "${folders[@]}"; do rm -rf -- "$folder"; done
}
trap cleanup EXIT
trap 'exit 130' INT TERM

now() { date +%s.%N; }
seconds_between() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }

# shellcheck source=bench/peak_memory.sh
source "$root/bench/peak_memory.sh"

ratio_of() {
  awk -v r="$1" -v c="$2" 'BEGIN { if (c > 0) printf "%.2f", r / c; else print "inf" }'
}
row() { printf '%9s %15s %9s %9s %7s %10s %7s %9s\n' "$@"; }

rows=()
last_ratio=
last_settled_ratio=
last_peak=
failed=0
for docs in "${sizes[@]}"; do
  free=$(available_bytes "$base")
  if (( free < $(bytes_needed "$docs") )); then
    echo "run_bench: skipping $docs documents: $base has $((free / 1024 / 1024)) MB free" >&2
    failed=1
    continue
  fi
  folder=$(mktemp -d "$base/talvoren-bench.XXXXXX")
  folders+=("$folder")
  mkdir "$folder/run" "$folder/copy"
  "$make_export" "$docs" "$folder/run/scopus.csv"
  # Untimed: the run starts with nothing of the export left to write back.
  sync

  start=$(now)
  status=0
  (cd "$folder/run" && peak_kb_of "$folder/peak" "$talvoren" >"$folder/out" 2>"$folder/err") ||
    status=$?
  end=$(now)
  run_seconds=$(seconds_between "$start" "$end")
  if (( status != 0 )); then
    echo "run_bench: talvoren failed on $docs documents (status $status):" >&2
    tail -n 5 "$folder/err" >&2
    failed=1
    rm -rf -- "$folder"
    continue
  fi
  peak_kb=$(tail -n 1 "$folder/peak")

  # Every file the run wrote: all but the export itself.
  written=()
  while IFS= read -r -d '' file; do written+=("$file"); done < <(
    find "$folder/run" -maxdepth 1 -type f ! -name scopus.csv -print0 | sort -z)
  output_bytes=0
  for file in "${written[@]}"; do
    output_bytes=$(( output_bytes + $(stat -c %s "$file") ))
  done

  # Right after the run, as a user would copy its results: the copy then
  # shares the disk with the write-back of what the run left dirty, which
  # makes this figure vary from run to run by a factor of two or more.
  start=$(now)
  cp -- "${written[@]}" "$folder/copy/"
  end=$(now)
  cp_seconds=$(seconds_between "$start" "$end")

  # Settled: from the same clean state the run started from, so the two
  # times compare like with like.
  rm -f -- "$folder"/copy/*
  sync
  start=$(now)
  cp -- "${written[@]}" "$folder/copy/"
  end=$(now)
  settled_seconds=$(seconds_between "$start" "$end")

  ratio=$(ratio_of "$run_seconds" "$cp_seconds")
  settled_ratio=$(ratio_of "$run_seconds" "$settled_seconds")
  peak_mb=$(awk -v k="$peak_kb" 'BEGIN { printf "%.1f", k / 1024 }')
  rows+=("$(row "$docs" "$output_bytes" "$run_seconds" \
    "$cp_seconds" "$ratio" "$settled_seconds" "$settled_ratio" "$peak_mb")")
  last_ratio=$ratio
  last_settled_ratio=$settled_ratio
  last_peak=$peak_mb
  last_docs=$docs
  rm -rf -- "$folder"
done

row documents "output bytes" "run s" "cp s" ratio "settled s" \
  "ratio" "peak MB"
for row in "${rows[@]}"; do echo "$row"; done

ratio_target_from=200000
if [[ -n $last_ratio ]]; then
  verdict() { if [[ $1 == 1 ]]; then echo met; else echo MISSED; fi; }
  if (( last_docs >= ratio_target_from )); then
    ratio_ok=$(awk -v r="$last_ratio" 'BEGIN { print (r != "inf" && r < 2) ? 1 : 0 }')
    ratio_verdict="target under 2: $(verdict "$ratio_ok")"
  else
    ratio_ok=1
    ratio_verdict="no target below $ratio_target_from documents"
  fi
  peak_ok=$(awk -v p="$last_peak" 'BEGIN { print (p < 64) ? 1 : 0 }')
  echo "at $last_docs documents: ratio $last_ratio ($ratio_verdict)," \
    "peak $last_peak MB (target under 64: $(verdict "$peak_ok"));" \
    "against a settled copy the ratio is $last_settled_ratio"
  [[ $ratio_ok == 1 && $peak_ok == 1 ]] || failed=1
fi
exit $failed
