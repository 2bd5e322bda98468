#!/bin/sh
# The tie tool on a long result list without ties: wall time against cp of the same file, side by
# side, and the tool's peak resident memory. Usage: bench/ties_bench.sh [lines] [runs] [block]
# (default 1000000 lines, 9 runs each; block "one" makes the whole list one block, with no closing
# lines). Needs build/ties, bash, bc, script(1) and GNU time.
# Like for like: both programs write a file that does not exist yet (deleting a 50 MB file costs
# about as much as copying it, for cp over an old copy as for the tool over an old RESULT.FIN),
# and the time is that of the tool's own process, not of the terminal around it.
set -eu
lines=${1:-1000000}
runs=${2:-9}
shape=${3:-blocks}
root=$(cd "$(dirname "$0")/.." && pwd)
tool="$root/build/ties"
[ -x "$tool" ] || { echo "build/ties is missing: run make first" >&2; exit 1; }
work=$(mktemp -d /tmp/ties_bench_XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

# Blocks of 99 ranked lines, each block closed by a heading: no two neighbours share a rank.
awk -v lines="$lines" -v shape="$shape" 'BEGIN {
    for (n = 0; n < lines; n++) {
        if (n % 100 == 99 && shape != "one") printf "Group %d of the list, unranked line closing the block\r\n", n / 100
        else printf "%3d Competitor %-8d Club %-12s %6d\r\n", n % 100 + 1, n, "Northfield", 600 - n % 100
    }
}' >RESULT.TXT
printf 'Parameters: \r\n#1:h:Inner tens ___\r\n#0:\r\n' >RULES.TIE
size=$(wc -c <RESULT.TXT)

best() { sort -n | head -1; }

# Both start from a folder without their output, as on a first run; the two are timed in turns so
# that both see the same load on the machine. The tool needs a terminal: script(1) gives it one,
# and the time taken is that of the tool's own process inside it.
: >cp.times
: >ties.times
i=0
# Each starts after sync, so that neither pays for writing back what an earlier run left dirty.
while [ "$i" -lt "$runs" ]; do
    rm -f copy.txt
    sync
    bash -c 'TIMEFORMAT=%R; time cp RESULT.TXT copy.txt' 2>>cp.times
    rm -f RESULT.FIN
    sync
    script -qec "bash -c 'TIMEFORMAT=%R; { time $tool >/dev/null; } 2>>ties.times'" /dev/null >/dev/null
    cmp -s RESULT.TXT RESULT.FIN || { echo "RESULT.FIN differs from RESULT.TXT" >&2; exit 1; }
    i=$((i + 1))
done
# Peak memory from one more run, measured apart so that the timing has nothing around the tool.
rm -f RESULT.FIN
script -qec "/usr/bin/time -f %M -o rss.txt $tool >/dev/null" /dev/null >/dev/null

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
cpBest=$(best <cp.times)
tiesBest=$(best <ties.times)
ratio=$(echo "scale=2; $tiesBest / $cpBest" | bc)
medianRatio=$(echo "scale=2; $(median <ties.times) / $(median <cp.times)" | bc)
echo "lines: $lines ($size bytes), best of $runs"
echo "cp:    ${cpBest} s (all: $(sort -n cp.times | paste -sd' '))"
echo "ties:  ${tiesBest} s (all: $(sort -n ties.times | paste -sd' '))"
echo "ratio of the best times: ${ratio}, of the medians: ${medianRatio} (goal 1.25, 2.00 for one block)"
echo "peak RSS of ties: $(cat rss.txt) KB (budget 8192 KB)"
