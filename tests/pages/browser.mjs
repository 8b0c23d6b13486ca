// What every page test needs: Debian's chromium through playwright-core (never a downloaded
// browser), a tiny local HTTP server, and a stand-in for the application's page bridge.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const LOADER_DIR = path.join(ROOT, 'loader');
export const PAGE_SCRIPT = fs.readFileSync(path.join(LOADER_DIR, 'page-script.js'), 'utf8');

export const CHROMIUM_ARGS = [
  '--headless', '--no-sandbox', '--disable-gpu', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

// Playwright gives each launch a fresh, throw-away --user-data-dir of its own.
export function launchChromium(extraArgs = []) {
  return chromium.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: [...CHROMIUM_ARGS, ...extraArgs],
  });
}

// routes: path -> { status, type, body } or (request, response) => void. Every request is
// recorded in `hits` in arrival order.
export async function serve(routes) {
  const hits = [];
  const server = http.createServer((request, response) => {
    const url = new URL(request.url, 'http://x');
    hits.push({ path: url.pathname + url.search, headers: request.headers });
    const route = routes[url.pathname];
    if (typeof route === 'function') return route(request, response);
    const { status = 200, type = 'text/html; charset=utf-8', body = '' } = route || { status: 404 };
    response.writeHead(status, { 'content-type': type, 'cache-control': 'no-store' });
    response.end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {
    origin,
    port: server.address().port,
    hits,
    close: () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); }),
  };
}

export function file(name, type) {
  return { type, body: fs.readFileSync(path.join(LOADER_DIR, name)) };
}

// The bridge the shell injects before any page script: a frozen object whose invoke answers a
// promise. This one records each call (arguments through JSON, as the real one sends them) in
// window.__bridgeCalls of the calling document. With `reject` it refuses every call the way
// the application refuses a caller, with `throws` its invoke throws; `answers` maps command
// names to results.
function installBridge({ reject = false, throws = false, answers = {} }) {
  const calls = [];
  Object.defineProperty(window, '__bridgeCalls', { value: calls });
  window.__orvantaIpc = Object.freeze({
    invoke(command, args) {
      calls.push({ command, args: JSON.parse(JSON.stringify(args)) });
      if (throws) throw new Error('bridge gone');
      if (reject) return Promise.reject(new Error(`Command ${command} not allowed by ACL`));
      return Promise.resolve(command in answers ? answers[command] : null);
    },
  });
}

export async function addBridge(target, options = {}) {
  await target.addInitScript(installBridge, options);
}

export async function addPageScript(target) {
  await target.addInitScript({ content: PAGE_SCRIPT });
}

export function bridgeCalls(frame, command) {
  return frame.evaluate((name) => (window.__bridgeCalls || [])
    .filter((call) => !name || call.command === name), command);
}
