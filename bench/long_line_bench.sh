#!/usr/bin/env bash
# Long-line benchmark: converts exports whose one document takes a line of
# about 50 MB (or the size given), far longer than a record of "line", in
# three shapes, and prints for each the wall time, the peak memory and how
# many affiliations the line gave. Such a line is split from the file a block
# at a time, so the peak must stay near that of a small export; the target
# is a peak under 8 MB.
#
#   bench/long_line_bench.sh [MEGABYTES]
#
# Shapes:
#   many      9,999 affiliations of about 5 KB each, in double quotes
#   abstract  two affiliations, then a column of 50 MB after them
#   unquoted  the whole line one affiliation: no double quote to split at
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
megabytes=${1:-50}

if [[ ! -f build/release/build.ninja ]]; then
  cmake --preset release >/dev/null
fi
cmake --build --preset release --target talvoren >/dev/null
talvoren=$root/build/release/talvoren

folder=$(mktemp -d "${TMPDIR:-/tmp}/talvoren-long.XXXXXX")
trap 'rm -rf -- "$folder"' EXIT

/usr/bin/python3 - "$folder" "$megabytes" <<'EOF'
import os, sys
folder, size = sys.argv[1], int(sys.argv[2]) * 1000 * 1000

def write(shape, line):
    os.mkdir(os.path.join(folder, shape))
    with open(os.path.join(folder, shape, "scopus.csv"), "wb") as export:
        export.write(b"EID,Affiliations,Abstract\r\n" + line +
                     b'\r\nB,"Lab B, Rome, Italy",x\r\n')

padding = b"x" * (size // 9999 - 40)
write("many", b'A,"' + b"; ".join(
    b"Dept %s %d, City%d, Country%d" % (padding, k, k % 13, k % 7)
    for k in range(1, 10000)) + b'"')
write("abstract", b'A,"Lab 1, Oslo, Norway; Lab 2, Rome, Italy",' + b"word " * (size // 5))
write("unquoted", b"A," + b"; ".join(
    b"Lab %d, City%d, Country%d" % (k, k % 13, k % 7) for k in range(1, size // 30)))
EOF

# shellcheck source=bench/peak_memory.sh
source "$root/bench/peak_memory.sh"
now() { date +%s.%N; }
row() { printf '%9s %12s %8s %8s %13s\n' "$@"; }
row shape "export bytes" "run s" "peak MB" affiliations
failed=0
for shape in many abstract unquoted; do
  dir=$folder/$shape
  start=$(now)
  if ! (cd "$dir" && peak_kb_of "$folder/peak" "$talvoren" >/dev/null 2>"$folder/err"); then
    echo "long_line_bench: talvoren failed on $shape:" >&2
    cat "$folder/err" >&2
    failed=1
    continue
  fi
  end=$(now)
  peak_mb=$(awk -v k="$(tail -n 1 "$folder/peak")" 'BEGIN { printf "%.1f", k / 1024 }')
  # The affiliations kept: the record count of "cs2", a copy of "cs" made
  # once the blank ones are gone.
  affiliations=$(od -An -tu4 -j4 -N4 "$dir/cs2.dbf" | tr -d ' ')
  row "$shape" "$(stat -c %s "$dir/scopus.csv")" \
    "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')" \
    "$peak_mb" "$affiliations"
  awk -v p="$peak_mb" 'BEGIN { exit !(p < 8) }' || {
    echo "long_line_bench: $shape peaked at $peak_mb MB (target under 8)" >&2
    failed=1
  }
done
exit $failed
