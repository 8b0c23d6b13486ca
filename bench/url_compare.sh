#!/bin/sh
# Side-by-side URL parse throughput: our parser (Google Benchmark) and Node's built-in URL
# on the same 10,000-address corpus, in the same run. Both are timed by the wall clock, in
# alternating rounds so that load from other processes hits both alike; the best round of
# each is the figure least disturbed by that load, and the median is shown beside it.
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
const ours = [], theirs = [];
let corpus;
for (let i = 0; i < rounds; ++i) {
  const run = JSON.parse(fs.readFileSync(`${dir}/ours-${i}.json`, 'utf8')).benchmarks[0];
  if (!run || run.error_occurred) throw new Error('BM_ParseCorpus did not run: ' + JSON.stringify(run));
  ours.push({ urls: run.items_per_second, bytes: run.bytes_per_second });
  corpus = JSON.parse(fs.readFileSync(`${dir}/node-${i}.json`, 'utf8'));
  theirs.push({ urls: corpus.urls_per_second, bytes: corpus.bytes_per_second });
}
const best = (runs) => runs.reduce((a, b) => (b.urls > a.urls ? b : a));
const median = (runs) => [...runs].sort((a, b) => a.urls - b.urls)[Math.floor(runs.length / 2)];
const fmt = (r) => `${(r.urls / 1e6).toFixed(2).padStart(5)} M URLs/s ${(r.bytes / 1e6).toFixed(1).padStart(6)} MB/s`;
console.log(`corpus: ${corpus.urls} URLs, ${corpus.bytes} bytes; ${rounds} alternating rounds, wall clock`);
console.log(`${'parser'.padEnd(22)} ${'best'.padEnd(29)} median`);
console.log(`${'orvanta::url'.padEnd(22)} ${fmt(best(ours))}   ${fmt(median(ours))}`);
console.log(`${corpus.parser.padEnd(22)} ${fmt(best(theirs))}   ${fmt(median(theirs))}`);
console.log(`ratio (best): ${(best(ours).urls / best(theirs).urls).toFixed(2)}x, ` +
            `ratio (median): ${(median(ours).urls / median(theirs).urls).toFixed(2)}x`);
JS
