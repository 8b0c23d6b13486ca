#!/bin/sh
# Side-by-side URL parse throughput: our parser (Google Benchmark) and Node's built-in URL
# on the same 10,000-address corpus, in the same run, in alternating rounds so that load
# from other processes hits both alike. Each side is reported by CPU time (what one parse
# costs, whatever else the machine is doing) and by wall-clock time; for each, the best
# round is the one least disturbed by that load.
# Usage: bench/url_compare.sh [BUILD_DIR] [ROUNDS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
rounds=${2:-5}
bench="$build/bench/url_bench"
[ -x "$bench" ] || { echo "url_compare: build $bench first (cmake --build build --target url_bench)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --dump-corpus="$work/corpus.txt"
i=0
while [ "$i" -lt "$rounds" ]; do
  "$bench" --benchmark_filter='^BM_ParseCorpus' --benchmark_min_time=1 \
    --benchmark_format=json > "$work/ours-$i.json"
  node "$here/url_bench_node.mjs" "$work/corpus.txt" 1 > "$work/node-$i.json"
  i=$((i + 1))
done

node - "$work" "$rounds" <<'JS'
const fs = require('fs');
const [dir, rounds] = [process.argv[2], Number(process.argv[3])];
const ours = { cpu: [], wall: [] };
const theirs = { cpu: [], wall: [] };
let info;
for (let i = 0; i < rounds; ++i) {
  const run = JSON.parse(fs.readFileSync(`${dir}/ours-${i}.json`, 'utf8')).benchmarks[0];
  if (!run || run.error_occurred) throw new Error('BM_ParseCorpus did not run: ' + JSON.stringify(run));
  const scale = { ns: 1e-9, us: 1e-6, ms: 1e-3, s: 1 }[run.time_unit];
  ours.cpu.push(run.cpu_time * scale);
  ours.wall.push(run.real_time * scale);
  info = JSON.parse(fs.readFileSync(`${dir}/node-${i}.json`, 'utf8'));
  theirs.cpu.push(info.cpu_seconds_per_pass);
  theirs.wall.push(info.wall_seconds_per_pass);
}
const best = (times) => Math.min(...times);
const rate = (seconds) =>
  `${(info.urls / seconds / 1e6).toFixed(2).padStart(5)} M URLs/s ${(info.bytes / seconds / 1e6).toFixed(1).padStart(6)} MB/s`;
console.log(`corpus: ${info.urls} URLs, ${info.bytes} bytes; best of ${rounds} alternating rounds`);
console.log(`${'parser'.padEnd(22)} ${'by CPU time'.padEnd(29)} by wall clock`);
console.log(`${'orvanta::url'.padEnd(22)} ${rate(best(ours.cpu))}   ${rate(best(ours.wall))}`);
console.log(`${info.parser.padEnd(22)} ${rate(best(theirs.cpu))}   ${rate(best(theirs.wall))}`);
console.log(`ratio: ${(best(theirs.cpu) / best(ours.cpu)).toFixed(2)}x by CPU time, ` +
            `${(best(theirs.wall) / best(ours.wall)).toFixed(2)}x by wall clock`);
JS
