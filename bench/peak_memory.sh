# Sourced by the benchmarks: peak_kb_of REPORT COMMAND... runs a command in
# the current folder, with standard input empty (a run that needs an answer
# fails), and writes its peak resident memory in KB to the file REPORT. GNU
# time measures the program alone; Python's figure, where GNU time is
# missing, also counts the pages Python held before it started the program.
peak_kb_of() {
  local report=$1
  shift
  if /usr/bin/time --version 2>&1 | grep -q GNU; then
    /usr/bin/time -f '%M' -o "$report" "$@" </dev/null
  else
    /usr/bin/python3 -c "$peak_from_rusage" "$report" "$@" </dev/null
  fi
}
peak_from_rusage='
import resource, subprocess, sys
status = subprocess.call(sys.argv[2:])
with open(sys.argv[1], "w") as report:
    report.write("%d\n" % resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)
sys.exit(status)
'
