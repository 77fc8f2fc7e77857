#!/usr/bin/env bash
# Long-affiliation benchmark: converts two exports of 100,000 documents (or
# the count given), each document with one affiliation, of about 400 bytes in
# one and 100 bytes in the other, with the same places, and prints the wall
# time and peak memory of each run. The place of an affiliation longer than
# the 254 bytes that "cs" keeps is made from the whole affiliation as it
# passes, so the longer export must give the same places ("cities.txt" the
# same bytes) and peak within 2 MB of the shorter one.
#
#   bench/long_affiliation_bench.sh [DOCS]
#
# TALVOREN names another build of the program to measure, such as that of an
# earlier commit; by default the release build is made and measured.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
docs=${1:-100000}

if [[ -z ${TALVOREN:-} ]]; then
  if [[ ! -f build/release/build.ninja ]]; then
    cmake --preset release >/dev/null
  fi
  cmake --build --preset release --target talvoren >/dev/null
fi
talvoren=${TALVOREN:-$root/build/release/talvoren}

folder=$(mktemp -d "${TMPDIR:-/tmp}/talvoren-affiliations.XXXXXX")
trap 'rm -rf -- "$folder"' EXIT

/usr/bin/python3 - "$folder" "$docs" <<'PYTHON'
import os, sys
folder, docs = sys.argv[1], int(sys.argv[2])

def write(shape, length):
    os.mkdir(os.path.join(folder, shape))
    with open(os.path.join(folder, shape, "scopus.csv"), "wb") as export:
        export.write(b"EID,Affiliations\r\n")
        for k in range(1, docs + 1):
            place = b", City%d, Country%d" % (k % 3000, k % 60)
            name = b"Department %d of " % k
            name += b"x" * (length - len(name) - len(place))
            export.write(b'2-s2.0-%d,"%s%s"\r\n' % (k, name, place))

write("short", 100)
write("long", 400)
PYTHON

# shellcheck source=bench/peak_memory.sh
source "$root/bench/peak_memory.sh"
now() { date +%s.%N; }
row() { printf '%7s %12s %8s %8s\n' "$@"; }
row export "export bytes" "run s" "peak MB"
declare -A peak
failed=0
for shape in short long; do
  dir=$folder/$shape
  # Untimed: each run starts with nothing left to write back.
  sync
  start=$(now)
  if ! (cd "$dir" && peak_kb_of "$folder/peak" "$talvoren" >/dev/null 2>"$folder/err"); then
    echo "long_affiliation_bench: talvoren failed on $shape:" >&2
    cat "$folder/err" >&2
    exit 1
  fi
  end=$(now)
  peak[$shape]=$(tail -n 1 "$folder/peak")
  row "$shape" "$(stat -c %s "$dir/scopus.csv")" \
    "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }')" \
    "$(awk -v k="${peak[$shape]}" 'BEGIN { printf "%.1f", k / 1024 }')"
done

if cmp -s "$folder/short/cities.txt" "$folder/long/cities.txt"; then
  echo "the same places: met"
else
  echo "the same places: MISSED (cities.txt differs)"
  failed=1
fi
difference=$(awk -v s="${peak[short]}" -v l="${peak[long]}" 'BEGIN { printf "%.1f", (l - s) / 1024 }')
if awk -v d="$difference" 'BEGIN { exit !(d < 2) }'; then
  echo "the long export peaks $difference MB above the short one (target under 2): met"
else
  echo "the long export peaks $difference MB above the short one (target under 2): MISSED"
  failed=1
fi
exit $failed
