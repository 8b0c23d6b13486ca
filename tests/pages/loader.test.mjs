// The loader page in chromium: it asks the bridge for the target, probes the target's origin
// and moves on, or shows the Arabic offline state and tries again. Time runs on Playwright's
// paused clock, so the 600 ms intro, the 300 ms fade and the 8 s retry cost nothing.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { addBridge, file, launchChromium, serve } from './browser.mjs';

const OFFLINE_TEXT = 'تعذّر الاتصال بالخادم. تحقّق من اتصال الإنترنت.';
const CRASHED_TEXT = 'توقّف عرض الصفحة عن العمل عدّة مرّات. اضغط «إعادة المحاولة» لفتحها من جديد.';

let browser;
let loader;
before(async () => {
  browser = await launchChromium();
  loader = await serve({
    '/index.html': file('index.html', 'text/html; charset=utf-8'),
    '/logo.png': file('logo.png', 'image/png'),
  });
});
after(async () => {
  await browser?.close();
  await loader?.close();
});

// A page on the loader's origin with a stand-in bridge whose start_url answers `answers`
// (or that refuses every call with `reject`), on a clock that only moves when told.
async function openLoader(bridge, { reducedMotion = 'no-preference', routes = {}, fragment = '' } = {}) {
  const context = await browser.newContext({ reducedMotion });
  const page = await context.newPage();
  if (bridge) await addBridge(page, bridge);
  for (const [url, handler] of Object.entries(routes)) await page.route(url, handler);
  await page.clock.install({ time: 0 });
  await page.clock.pauseAt(1000);
  await page.goto(`${loader.origin}/index.html${fragment}`);
  return { context, page };
}

const startUrlCalls = (page) => page.evaluate(() => window.__bridgeCalls
  .filter((call) => call.command === 'start_url').length);
// The arguments of every start_url call so far, in order.
const startUrlArgs = (page) => page.evaluate(() => window.__bridgeCalls
  .filter((call) => call.command === 'start_url').map((call) => call.args));
const bodyClass = (page) => page.evaluate(() => document.body.className);
// Each hint's address and its credentials mode: null (with credentials) or 'anonymous'.
const preconnectHints = (page) => page.evaluate(() => [...document.querySelectorAll('link[rel=preconnect]')]
  .map((link) => [link.href, link.crossOrigin]));
// One connection for requests with credentials, one for those without.
const bothHints = (origin) => [[`${origin}/`, null], [`${origin}/`, 'anonymous']];

async function until(condition, what) {
  for (let i = 0; i < 200; i += 1) {
    if (await condition()) return;
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
  assert.fail(`gave up waiting for ${what}`);
}

// Playwright's own waiting polls on the page's timers, which the paused clock holds still, so
// state changes are polled from here.
function untilClass(page, name) {
  return until(async () => (await bodyClass(page)).split(' ').includes(name), `body.${name}`);
}

describe('loader page, server reachable', () => {
  // Any HTTP answer means the server is there; only the intro differs with reduced motion.
  const cases = [
    { name: '200, intro 600 ms', status: 200, reducedMotion: 'no-preference', intro: 600 },
    { name: '500 counts as reachable', status: 500, reducedMotion: 'no-preference', intro: 600 },
    { name: '404 with reduced motion, no intro', status: 404, reducedMotion: 'reduce', intro: 0 },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const dashboard = await serve({
        '/': { status: c.status, body: 'root' },
        '/projects/42': { body: '<title>dashboard</title><p>projects</p>' },
      });
      const target = `${dashboard.origin}/projects/42?tab=files`;
      const { context, page } = await openLoader({ answers: { start_url: target } },
        { reducedMotion: c.reducedMotion });
      try {
        await until(() => dashboard.hits.length === 1, 'the probe');
        const [probe] = dashboard.hits;
        assert.equal(probe.path, '/', 'the probe asks for the root of the target origin');
        assert.match(probe.headers['cache-control'] ?? '', /no-cache/, 'the probe bypasses the cache');
        assert.deepEqual(await preconnectHints(page), bothHints(dashboard.origin),
          'the connection to the target origin is opened while the logo shows');

        // The intro timer holds the page until `intro` ms after load (a 0 ms timer still needs
        // the paused clock to tick once).
        if (c.intro > 0) {
          await page.clock.runFor(c.intro - 1);
          assert.doesNotMatch(await bodyClass(page), /leave/, 'the logo stays for the intro');
        }
        await page.clock.runFor(1);
        await untilClass(page, 'leave');
        // What the page shows fades out; main, which fills the window, keeps its opacity, so
        // the fade's frames repaint the logo's square and not the whole window.
        const opacities = () => page.evaluate(() => ['main', 'img', 'p', 'button']
          .map((selector) => getComputedStyle(document.querySelector(selector)).opacity));
        await until(async () => (await opacities())[1] === '0', 'the logo to fade out');
        assert.deepEqual(await opacities(), ['1', '0', '0', '0']);

        await page.clock.runFor(300);
        await page.waitForURL(target);
        assert.equal(await page.title(), 'dashboard');
        // The browser's own favicon request aside, the probe and the page are all it asked for.
        assert.deepEqual(dashboard.hits.map((hit) => hit.path).filter((path) => path !== '/favicon.ico'),
          ['/', '/projects/42?tab=files'], 'the hint sends no request of its own');

        await page.goBack().catch(() => {});
        assert.notEqual(page.url(), `${loader.origin}/index.html`, 'going back skips the loader');
      } finally {
        await context.close();
        await dashboard.close();
      }
    });
  }
});

test('loader page, server unreachable: offline state, retry every 8 s, click, online', async () => {
  const dashboard = await serve({ '/': { body: 'root' }, '/home': { body: '<p>home</p>' } });
  const target = `${dashboard.origin}/home`;
  let serverUp = false;
  const { context, page } = await openLoader({ answers: { start_url: target } }, {
    routes: {
      [`${dashboard.origin}/`]: (route) => (serverUp
        ? route.continue() : route.abort('connectionrefused')),
    },
  });
  try {
    await untilClass(page, 'offline');

    const look = await page.evaluate(() => {
      const style = (selector) => getComputedStyle(document.querySelector(selector));
      return {
        text: document.getElementById('status').textContent,
        statusDisplay: style('#status').display,
        button: document.getElementById('retry').textContent,
        buttonDisplay: style('#retry').display,
        logoOpacity: style('img').opacity,
        logoAnimation: style('img').animationPlayState,
      };
    });
    assert.deepEqual(look, {
      text: OFFLINE_TEXT, statusDisplay: 'block', button: 'إعادة المحاولة', buttonDisplay: 'block',
      logoOpacity: '0.5', logoAnimation: 'paused',
    });

    // The automatic retry comes 8 s after the failure, not before.
    assert.equal(await startUrlCalls(page), 1);
    await page.clock.runFor(7999);
    assert.equal(await startUrlCalls(page), 1);

    // A click retries at once and replaces the pending automatic retry.
    await page.click('#retry');
    assert.equal(await startUrlCalls(page), 2);
    await untilClass(page, 'offline');
    await page.clock.runFor(1);
    assert.equal(await startUrlCalls(page), 2, 'the cancelled retry does not fire');
    await page.clock.runFor(7999);
    assert.equal(await startUrlCalls(page), 3, 'the click scheduled its own retry');
    await untilClass(page, 'offline');

    // Connectivity comes back: the "online" event tries at once, and this time it succeeds.
    serverUp = true;
    await page.evaluate(() => window.dispatchEvent(new Event('online')));
    assert.equal(await startUrlCalls(page), 4);
    // Only the click says a person asked (load, click, timer, online).
    assert.deepEqual(await startUrlArgs(page), [{}, { by_person: true }, {}, {}]);
    await untilClass(page, 'leave');
    await page.clock.runFor(300);
    await page.waitForURL(target);
  } finally {
    await context.close();
    await dashboard.close();
  }
});

describe('loader page, no usable target', () => {
  // Without an answer from start_url there is nothing to probe: the page keeps spinning and
  // waits for the network. An answer that is not an address fails the probe: offline.
  const cases = [
    { name: 'start_url refused', bridge: { reject: true }, offline: false },
    { name: 'no bridge at all', bridge: null, offline: false },
    { name: 'start_url answers a non-address', bridge: { answers: { start_url: 'not an address' } },
      offline: true },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const { context, page } = await openLoader(c.bridge);
      try {
        if (c.offline) await untilClass(page, 'offline');
        await page.clock.runFor(8000);
        if (c.offline) await untilClass(page, 'offline');
        const state = await page.evaluate(() => ({
          offline: document.body.classList.contains('offline'),
          text: document.getElementById('status').textContent,
          attempts: (window.__bridgeCalls || []).length,
        }));
        assert.equal(state.offline, c.offline);
        assert.deepEqual(await preconnectHints(page), [], 'nothing to connect to');
        assert.equal(state.text, c.offline ? OFFLINE_TEXT : '');
        if (c.bridge) assert.equal(state.attempts, c.offline ? 2 : 1, 'retried only when offline');
      } finally {
        await context.close();
      }
    });
  }
});

test('loader page opened #crashed: the engine\'s offline state holds until a person retries', async () => {
  const dashboard = await serve({ '/': { body: 'root' }, '/home': { body: '<p>home</p>' } });
  const target = `${dashboard.origin}/home`;
  const { context, page } = await openLoader({ answers: { start_url: target } },
    { fragment: '#crashed' });
  try {
    await untilClass(page, 'offline');
    const look = await page.evaluate(() => ({
      text: document.getElementById('status').textContent,
      button: getComputedStyle(document.getElementById('retry')).display,
      logo: getComputedStyle(document.querySelector('img')).opacity,
    }));
    assert.deepEqual(look, { text: CRASHED_TEXT, button: 'block', logo: '0.5' },
      'the offline look, saying the page stopped, not the connection');
    // Neither time nor the network brings the page back by itself: it would bring the engine
    // down again.
    await page.clock.runFor(60000);
    await page.evaluate(() => window.dispatchEvent(new Event('online')));
    assert.equal(await startUrlCalls(page), 0);
    assert.match(await bodyClass(page), /offline/);
    // A person's retry goes on, and says so.
    await page.click('#retry');
    assert.deepEqual(await startUrlArgs(page), [{ by_person: true }]);
    await untilClass(page, 'leave');
    assert.deepEqual(await preconnectHints(page), bothHints(dashboard.origin));
    await page.clock.runFor(300);
    await page.waitForURL(target);
  } finally {
    await context.close();
    await dashboard.close();
  }
});

test('loader page opened #crashed, server down after the retry: the outage\'s text and timer', async () => {
  const { context, page } = await openLoader({ answers: { start_url: 'https://127.0.0.1:1/home' } },
    { fragment: '#crashed' });
  try {
    await untilClass(page, 'offline');
    await page.click('#retry');
    await until(async () => (await page.evaluate(() => document.getElementById('status').textContent))
      === OFFLINE_TEXT, 'the outage\'s text');
    await page.clock.runFor(8000);
    assert.deepEqual(await startUrlArgs(page), [{ by_person: true }, {}], 'the timer is back');
  } finally {
    await context.close();
  }
});
