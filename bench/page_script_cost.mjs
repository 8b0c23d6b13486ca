#!/usr/bin/env node
// What the injected page script costs a dashboard page load, in Debian's chromium: the demo
// dashboard's home page loaded with the script and without it, side by side.
//
//   node bench/page_script_cost.mjs [loads]      (default 30 of each kind; needs scripts/deps)
//
// Two measurements:
// - script: the time between two marker scripts injected at document start around the page
//   script (or around nothing), so it covers compiling and running it. Each is its own
//   document-start script, so the page script is compiled on its own, between the markers.
//   The page is served cross-origin isolated, which gives performance.now() 5 µs resolution
//   instead of 100 µs.
// - DOMContentLoaded and load, from the start of navigation: the whole page, which shows
//   whether the script's cost is visible at all next to the page's own.
// "cold" loads each page in a new browser context (a new renderer, so nothing is cached by
// the script engine); "warm" reloads one page, the way a long-running window loads pages.
// Figures are wall-clock: on a machine shared with builds, the p10 column is the least
// disturbed one, and medians of cold loads grow with the machine's load.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { PAGE_SCRIPT, launchChromium } from '../tests/pages/browser.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const LOADS = Number(process.argv[2] || 30);

const MARK_START = 'window.__benchStart = performance.now();';
const MARK_END = 'window.__benchEnd = performance.now();';
// The same stand-in bridge for both kinds, so only the page script differs.
const BRIDGE = 'window.__orvantaIpc = Object.freeze({ invoke: () => Promise.resolve(null) });';

function startServer() {
  const types = { '.css': 'text/css', '.js': 'text/javascript', '.svg': 'image/svg+xml' };
  const server = http.createServer((request, response) => {
    const { pathname } = new URL(request.url, 'http://x');
    let body;
    let type = 'text/html; charset=utf-8';
    if (pathname === '/') {
      body = fs.readFileSync(path.join(ROOT, 'dashboard/pages/home.html'), 'utf8')
        .replaceAll('{{foreign}}', 'https://foreign.invalid');
    } else if (pathname.startsWith('/static/') && !pathname.includes('..')) {
      const file = path.join(ROOT, 'dashboard', pathname);
      if (fs.existsSync(file)) {
        body = fs.readFileSync(file);
        type = types[path.extname(file)] || 'application/octet-stream';
      }
    }
    response.writeHead(body === undefined ? 404 : 200, {
      'content-type': type,
      'cross-origin-opener-policy': 'same-origin',
      'cross-origin-embedder-policy': 'require-corp',
    });
    response.end(body);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

async function prepare(context, page, withScript) {
  const cdp = await context.newCDPSession(page);
  await cdp.send('Page.enable');
  const sources = [BRIDGE, MARK_START, ...(withScript ? [PAGE_SCRIPT] : []), MARK_END];
  for (const source of sources) await cdp.send('Page.addScriptToEvaluateOnNewDocument', { source });
}

async function measure(page) {
  return page.evaluate(() => new Promise((resolve) => {
    const done = () => setTimeout(() => {
      const [nav] = performance.getEntriesByType('navigation');
      resolve({
        isolated: crossOriginIsolated,
        script: window.__benchEnd - window.__benchStart,
        domContentLoaded: nav.domContentLoadedEventEnd,
        load: nav.loadEventEnd,
      });
    }, 0);
    if (document.readyState === 'complete') done(); else window.addEventListener('load', done);
  }));
}

async function coldLoad(browser, url, withScript) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await prepare(context, page, withScript);
  await page.goto(url);
  const result = await measure(page);
  await context.close();
  return result;
}

// Both kinds stay open side by side and reload in turn, so drift affects both alike.
async function warmLoads(browser, url, count) {
  const kinds = [];
  for (const withScript of [true, false]) {
    const context = await browser.newContext();
    const page = await context.newPage();
    await prepare(context, page, withScript);
    await page.goto(url);
    kinds.push({ context, page, runs: [] });
  }
  for (let i = 0; i < count; i += 1) {
    for (const kind of kinds) {
      await kind.page.reload();
      kind.runs.push(await measure(kind.page));
    }
  }
  for (const kind of kinds) await kind.context.close();
  return { with: kinds[0].runs, without: kinds[1].runs };
}

const percentile = (values, p) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
};
const ms = (value) => value.toFixed(3).padStart(8);
const spread = (values) => `${ms(percentile(values, 50))} [${ms(percentile(values, 10)).trim()}–${ms(percentile(values, 90)).trim()}]`;

// One line per measure: median [p10–p90] with and without the script, and the difference of
// the medians. The whole-page figures vary by tens of milliseconds from load to load on a busy
// machine; the spread shows how much of a difference is noise.
function rows(label, runs) {
  return [['script', 'script'], ['domContentLoaded', 'DOMContentLoaded'], ['load', 'load']].map(([key, name]) => {
    const a = runs.with.map((run) => run[key]);
    const b = runs.without.map((run) => run[key]);
    const difference = percentile(a, 50) - percentile(b, 50);
    return `${`${label} ${name}`.padEnd(22)} ${spread(a).padEnd(28)} ${spread(b).padEnd(28)} ${ms(difference)}`;
  });
}

const server = await startServer();
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await launchChromium();
try {
  const cold = { with: [], without: [] };
  await coldLoad(browser, url, true); // the first context pays for the browser's own warm-up
  for (let i = 0; i < LOADS; i += 1) {
    // Alternate the two kinds, so that drift of the machine affects both alike.
    cold.with.push(await coldLoad(browser, url, true));
    cold.without.push(await coldLoad(browser, url, false));
  }
  const warm = await warmLoads(browser, url, LOADS);
  const isolated = [...cold.with, ...warm.with].every((run) => run.isolated);

  console.log(`Page script cost: demo dashboard home, chromium ${browser.version()}, ${LOADS} loads of each kind`);
  console.log(`page script ${Buffer.byteLength(PAGE_SCRIPT)} bytes; timer resolution ${isolated ? '5 µs (cross-origin isolated)' : '100 µs'}; milliseconds, median [p10–p90]`);
  console.log(`${''.padEnd(22)} ${'with the script'.padEnd(28)} ${'without'.padEnd(28)} difference`);
  for (const line of [...rows('cold', cold), ...rows('warm', warm)]) console.log(line);
} finally {
  await browser.close();
  server.close();
}
