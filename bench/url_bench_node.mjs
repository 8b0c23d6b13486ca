// Times Node's built-in WHATWG URL parser on a corpus file (one address per line), the same
// work BM_ParseCorpus does: parse each address and take its serialisation.
// Usage: node bench/url_bench_node.mjs CORPUS [SECONDS]   Prints one JSON line.
import { readFileSync } from 'node:fs';

const [corpusPath, secondsArg] = process.argv.slice(2);
if (!corpusPath) {
  console.error('usage: node url_bench_node.mjs CORPUS [SECONDS]');
  process.exit(2);
}
const urls = readFileSync(corpusPath, 'utf8').split('\n').filter((line) => line.length > 0);
const bytes = urls.reduce((sum, url) => sum + Buffer.byteLength(url), 0);
const seconds = Number(secondsArg ?? 3);

function pass() {
  let length = 0;
  for (const text of urls) length += new URL(text).href.length;
  return length;
}

// Warm up until the JIT has settled, then time whole passes over the corpus.
for (let i = 0; i < 20; ++i) pass();
let passes = 0;
let sink = 0;
const start = process.hrtime.bigint();
let elapsed = 0;
while (elapsed < seconds) {
  sink += pass();
  ++passes;
  elapsed = Number(process.hrtime.bigint() - start) / 1e9;
}
console.log(JSON.stringify({
  parser: `node ${process.version} URL`,
  urls: urls.length,
  bytes,
  urls_per_second: (passes * urls.length) / elapsed,
  bytes_per_second: (passes * bytes) / elapsed,
  sink: sink % 7,
}));
