// The injected page script in chromium, without the application: a stand-in bridge records
// the commands each document sends, and the script is injected the way the shell injects it,
// at document start.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { addBridge, addPageScript, bridgeCalls, launchChromium, serve } from './browser.mjs';

const BANNER_TEXT = 'لا يوجد اتصال بالإنترنت — سيُعاد الاتصال تلقائياً';
const BANNER_STYLE = 'position:fixed;top:12px;left:50%;transform:translateX(-50%);'
  + 'z-index:2147483647;background:#3a1d1d;color:#fca5a5;border:1px solid #7f1d1d;'
  + 'border-radius:999px;padding:6px 16px;font:500 13px system-ui,sans-serif;direction:rtl;'
  + 'pointer-events:none';

// A dashboard-like page. Its <base> differs from its own folder, so relative addresses show
// whether they were resolved against the document's base.
const DASHBOARD = `<!doctype html><html lang="ar" dir="rtl"><head><base href="/base/">
<title>fixture</title><script>window.markerAtParse = document.documentElement.dataset.desktop;</script>
</head><body>
<p id="plain">نص عادي</p><p id="spaces">   </p>
<input id="field"><textarea id="area"></textarea><select id="choice"><option>أ</option></select>
<div contenteditable=""><span id="editable-empty">ن</span></div>
<div contenteditable="true"><b id="editable-true">ن</b></div>
<div contenteditable="false"><i id="editable-false">ن</i></div>
</body></html>`;

let browser;
let site;
before(async () => {
  browser = await launchChromium();
  site = await serve({
    '/app/page': { body: DASHBOARD },
    '/app/strict': (request, response) => {
      response.writeHead(200, {
        'content-type': 'text/html; charset=utf-8',
        'content-security-policy': "default-src 'self'; style-src 'none'",
      });
      response.end('<!doctype html><body><p>strict</p></body>');
    },
    // localhost and 127.0.0.1 are different origins: the second frame is cross-origin.
    '/app/frames': (request, response) => {
      response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
      response.end(`<iframe src="/frame"></iframe>
        <iframe src="http://localhost:${site.port}/frame"></iframe>`);
    },
    '/frame': { body: '<p>frame</p>' },
    '/v1/report': { body: '<p>report</p>' },
    '/index.html': { body: '<p>loader</p>' },
  });
});
after(async () => {
  await browser?.close();
  await site?.close();
});

// A fresh context whose documents get the stand-in bridge (unless `bridge` is null) and the
// page script, opened on `path`.
async function open(path = '/app/page', { bridge = {}, scriptTwice = false, origin } = {}) {
  const context = await browser.newContext();
  if (bridge) await addBridge(context, bridge);
  await addPageScript(context);
  if (scriptTwice) await addPageScript(context);
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(`${origin ?? site.origin}${path}`);
  return { context, page, errors };
}

// Runs `action` (a function evaluated in the page, with `arg`) and answers the commands it
// sent, synchronously or from a 0 ms timer.
async function sentBy(page, action, arg) {
  const before = (await bridgeCalls(page)).length;
  await page.evaluate(action, arg);
  await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
  return (await bridgeCalls(page)).slice(before);
}

// What the script sent for one page event; an undefined detail dispatches a plain Event.
function sentForEvent(page, name, detail) {
  return sentBy(page, ([n, d]) => window.dispatchEvent(d === null
    ? new Event(n)
    : new CustomEvent(n, { detail: d })), [name, detail ?? null]);
}

test('a dashboard page is marked, flagged and remembered once on load', async () => {
  const { context, page } = await open();
  try {
    const state = await page.evaluate(() => ({
      flag: window.__orvantaDesktop,
      marker: document.documentElement.dataset.desktop,
      markerAtParse: window.markerAtParse,
    }));
    assert.deepEqual(state, { flag: true, marker: 'true', markerAtParse: 'true' },
      'the marker is there for the page\'s first script');
    assert.deepEqual(await bridgeCalls(page),
      [{ command: 'remember_page', args: { url: `${site.origin}/app/page` } }]);
  } finally {
    await context.close();
  }
});

test('the script runs once per document even when injected twice', async () => {
  const { context, page } = await open('/app/page', { scriptTwice: true });
  try {
    const sent = await sentBy(page, () => {
      window.dispatchEvent(new CustomEvent('orvanta:desktop-badge', { detail: { count: 3 } }));
      history.pushState(null, '', '/app/twice');
    });
    assert.deepEqual(sent.map((call) => call.command), ['set_badge', 'remember_page']);
    assert.equal((await bridgeCalls(page, 'remember_page')).length, 2);
  } finally {
    await context.close();
  }
});

test('a document rewritten with document.open() keeps its marker and its events', async () => {
  const { context, page, errors } = await open();
  try {
    await page.evaluate(() => {
      document.open();
      document.write('<!doctype html><html><body><p>rewritten</p></body></html>');
      document.close();
    });
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
    assert.equal(await page.evaluate(() => document.documentElement.dataset.desktop), 'true');
    const sent = await sentBy(page, () => {
      window.dispatchEvent(new CustomEvent('orvanta:desktop-badge', { detail: { count: 4 } }));
      window.dispatchEvent(new CustomEvent('orvanta:desktop-notice', { detail: { title: 'ت' } }));
    });
    assert.deepEqual(sent, [
      { command: 'set_badge', args: { count: 4 } },
      { command: 'notify', args: { notice: { title: 'ت', body: null } } },
    ]);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('history: load, pushState, replaceState, back and forward are each remembered once', async () => {
  const { context, page } = await open();
  const at = (path) => [{ command: 'remember_page', args: { url: `${site.origin}${path}` } }];
  const steps = [
    { name: 'pushState', run: () => history.pushState({ view: 'orders' }, '', '/app/orders'),
      expect: at('/app/orders') },
    { name: 'replaceState', run: () => history.replaceState(null, '', '/app/orders?tab=2'),
      expect: at('/app/orders?tab=2') },
    { name: 'pushState again', run: () => history.pushState(null, '', '/app/customers'),
      expect: at('/app/customers') },
    { name: 'back', run: () => history.back(), expect: at('/app/orders?tab=2'), popstate: true },
    { name: 'forward', run: () => history.forward(), expect: at('/app/customers'), popstate: true },
  ];
  try {
    for (const step of steps) {
      const before = (await bridgeCalls(page)).length;
      if (step.popstate) {
        await page.evaluate((run) => new Promise((resolve) => {
          window.addEventListener('popstate', () => resolve(), { once: true });
          (0, eval)(`(${run})`)();
        }), step.run.toString());
      } else {
        // The wrapper answers the original's result and reports only after it returned.
        const immediate = await page.evaluate((run) => {
          const count = window.__bridgeCalls.length;
          const result = (0, eval)(`(${run})`)();
          return { result: result === undefined, sentDuringCall: window.__bridgeCalls.length - count };
        }, step.run.toString());
        assert.deepEqual(immediate, { result: true, sentDuringCall: 0 }, step.name);
      }
      await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 0)));
      assert.deepEqual((await bridgeCalls(page)).slice(before), step.expect, step.name);
    }
  } finally {
    await context.close();
  }
});

describe('badge events', () => {
  // [name, event detail (undefined: a plain Event without detail), count sent or null]
  const cases = [
    ['12.7 rounds down', { count: 12.7 }, 12],
    ['-5 clamps to 0', { count: -5 }, 0],
    ['100000 clamps to 9999', { count: 100000 }, 9999],
    ['the text "7"', { count: '7' }, 7],
    ['null counts as 0', { count: null }, 0],
    ['empty text counts as 0', { count: '' }, 0],
    ['non-numeric text sends nothing', { count: 'x' }, null],
    ['Infinity sends nothing', { count: Infinity }, null],
    ['a missing count sends nothing', {}, null],
    ['no detail sends nothing', undefined, null],
  ];
  let context;
  let page;
  before(async () => ({ context, page } = await open()));
  after(() => context.close());
  for (const [name, detail, expected] of cases) {
    test(name, async () => {
      const sent = await sentForEvent(page, 'orvanta:desktop-badge', detail);
      assert.deepEqual(sent, expected === null ? [] : [{ command: 'set_badge', args: { count: expected } }]);
    });
  }
});

describe('notice events', () => {
  // [name, event detail (undefined: none), notice sent or null]
  const cases = [
    ['title and body', { title: 'طلب جديد', body: 'وصل طلب من سارة' },
      { title: 'طلب جديد', body: 'وصل طلب من سارة' }],
    ['an empty body becomes null', { title: 'ت', body: '' }, { title: 'ت', body: null }],
    ['a missing body becomes null', { title: 'ت' }, { title: 'ت', body: null }],
    ['a null body stays null', { title: 'ت', body: null }, { title: 'ت', body: null }],
    ['numbers become text', { title: 42, body: 7 }, { title: '42', body: '7' }],
    ['a zero body is present text', { title: 'ت', body: 0 }, { title: 'ت', body: '0' }],
    ['extra keys are dropped', { title: 'ت', body: 'ن', icon: 'x.png' }, { title: 'ت', body: 'ن' }],
    ['an empty title sends nothing', { title: '', body: 'ن' }, null],
    ['a missing title sends nothing', { body: 'ن' }, null],
    ['no detail sends nothing', undefined, null],
  ];
  let context;
  let page;
  before(async () => ({ context, page } = await open()));
  after(() => context.close());
  for (const [name, detail, expected] of cases) {
    test(name, async () => {
      const sent = await sentForEvent(page, 'orvanta:desktop-notice', detail);
      assert.deepEqual(sent, expected === null ? [] : [{ command: 'notify', args: { notice: expected } }]);
    });
  }
  test('an event bubbling up from an element reaches the window', async () => {
    const sent = await sentBy(page, () => document.getElementById('plain').dispatchEvent(
      new CustomEvent('orvanta:desktop-notice', { bubbles: true, detail: { title: 'ت' } })));
    assert.deepEqual(sent, [{ command: 'notify', args: { notice: { title: 'ت', body: null } } }]);
  });
});

describe('blank pop-ups', () => {
  // [name, window.open arguments, how the address is given, the address, what reaches the system]
  const cases = [
    ['no address, href set to a relative address', [], 'href', 'docs/a?b=1',
      () => `${site.origin}/base/docs/a?b=1`],
    ['empty address, assign()', [''], 'assign', 'https://example.test/a b',
      () => 'https://example.test/a%20b'],
    ['about:blank with a target, replace()', ['about:blank', '_blank'], 'replace', '/root',
      () => `${site.origin}/root`],
    ['null address, the location itself assigned', [null], 'location', 'mailto:hala@example.test',
      () => 'mailto:hala@example.test'],
  ];
  let context;
  let page;
  const popups = [];
  before(async () => {
    ({ context, page } = await open());
    context.on('page', (popup) => popups.push(popup.url()));
  });
  after(() => context.close());

  for (const [name, args, how, address, expected] of cases) {
    test(name, async () => {
      const sent = await sentBy(page, ({ args, how, address }) => {
        const popup = window.open(...args);
        const give = (value) => {
          if (how === 'href') popup.location.href = value;
          else if (how === 'location') popup.location = value;
          else popup.location[how](value);
        };
        window.__seen = { closed: popup.closed, opener: popup.opener, href: popup.location.href };
        give(address);
        window.__seen.closedAfter = popup.closed;
        give('https://second.example.test/');
      }, { args, how, address });
      const seen = await page.evaluate(() => window.__seen);
      assert.deepEqual(seen, { closed: false, opener: null, href: 'about:blank', closedAfter: true });
      assert.deepEqual(sent, [{ command: 'open_external', args: { url: expected() } }]);
      assert.deepEqual(popups, [], 'no real window opens');
    });
  }

  test('a closed pending window ignores its address', async () => {
    const sent = await sentBy(page, () => {
      const popup = window.open('');
      popup.close();
      popup.location.href = 'https://example.test/';
    });
    assert.deepEqual(sent, []);
  });

  test('an invalid address throws in the page, closes the window and sends nothing', async () => {
    const sent = await sentBy(page, () => {
      const popup = window.open();
      try {
        popup.location.href = 'http://[';
      } catch (error) {
        window.__seen = { error: error.name, closed: popup.closed };
      }
    });
    assert.deepEqual(await page.evaluate(() => window.__seen), { error: 'TypeError', closed: true });
    assert.deepEqual(sent, []);
  });

  test('a real address goes through the original window.open', async () => {
    const opened = context.waitForEvent('page');
    const sent = await sentBy(page, () => { window.__real = window.open('/v1/report', '_blank'); });
    const popup = await opened;
    await popup.waitForLoadState();
    assert.equal(popup.url(), `${site.origin}/v1/report`);
    assert.equal(await page.evaluate(() => window.__real === window.__real.window), true,
      'the page gets the real window');
    assert.deepEqual(sent, []);
    await popup.close();
  });
});

describe('context menu', () => {
  // [name, element id, text to select first, whether the browser's menu stays]
  const cases = [
    ['plain content', 'plain', null, false],
    ['a text field', 'field', null, true],
    ['a text area', 'area', null, true],
    ['a selection list', 'choice', null, true],
    ['inside contenteditable=""', 'editable-empty', null, true],
    ['inside contenteditable="true"', 'editable-true', null, true],
    ['inside contenteditable="false"', 'editable-false', null, false],
    ['plain content with text selected', 'plain', 'plain', true],
    ['plain content with only spaces selected', 'plain', 'spaces', false],
  ];
  let context;
  let page;
  before(async () => ({ context, page } = await open()));
  after(() => context.close());
  for (const [name, id, selectId, menuShown] of cases) {
    test(name, async () => {
      const notCancelled = await page.evaluate(({ id, selectId }) => {
        const selection = window.getSelection();
        selection.removeAllRanges();
        if (selectId) {
          const range = document.createRange();
          range.selectNodeContents(document.getElementById(selectId));
          selection.addRange(range);
        }
        return document.getElementById(id).dispatchEvent(
          new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2 }));
      }, { id, selectId });
      assert.equal(notCancelled, menuShown);
    });
  }
});

describe('offline banner', () => {
  // The plain page, and one whose CSP forbids inline style attributes.
  for (const path of ['/app/page', '/app/strict']) {
    test(`exactly one while offline, gone when online (${path})`, async () => {
      const { context, page } = await open(path);
      const banners = () => page.evaluate(() => [...document.querySelectorAll('[role="status"]')]
        .map((node) => node.textContent));
      try {
        await page.evaluate(() => {
          for (let i = 0; i < 3; i += 1) window.dispatchEvent(new Event('offline'));
        });
        assert.deepEqual(await banners(), [BANNER_TEXT]);

        // Every declaration of the banner's style is in force.
        const differences = await page.evaluate((style) => {
          const banner = document.querySelector('[role="status"]');
          const reference = document.createElement('div');
          reference.textContent = banner.textContent; // same width, same translateX(-50%)
          reference.style.cssText = style;
          document.body.append(reference);
          const actual = getComputedStyle(banner);
          const wanted = getComputedStyle(reference);
          const diff = [...reference.style].filter((name) => actual[name] !== wanted[name]);
          reference.remove();
          return { diff, position: actual.position, zIndex: actual.zIndex };
        }, BANNER_STYLE);
        assert.deepEqual(differences, { diff: [], position: 'fixed', zIndex: '2147483647' });

        await page.evaluate(() => window.dispatchEvent(new Event('online')));
        assert.deepEqual(await banners(), []);
        await page.evaluate(() => {
          window.dispatchEvent(new Event('online'));
          window.dispatchEvent(new Event('offline'));
        });
        assert.deepEqual(await banners(), [BANNER_TEXT]);
      } finally {
        await context.close();
      }
    });
  }
});

describe('without a working bridge the page sees no error', () => {
  // No bridge at all, one that refuses every call, one whose invoke throws.
  const bridges = [['absent', null], ['refusing', { reject: true }], ['throwing', { throws: true }]];
  for (const [name, bridge] of bridges) {
    test(name, async () => {
      const { context, page, errors } = await open('/app/page', { bridge });
      try {
        const state = await page.evaluate(async () => {
          window.dispatchEvent(new CustomEvent('orvanta:desktop-badge', { detail: { count: 1 } }));
          window.dispatchEvent(new CustomEvent('orvanta:desktop-notice', { detail: { title: 'ت' } }));
          history.pushState(null, '', '/app/next');
          window.open().location.href = 'https://example.test/';
          await new Promise((resolve) => setTimeout(resolve, 50));
          return { marker: document.documentElement.dataset.desktop, path: location.pathname };
        });
        assert.deepEqual(state, { marker: 'true', path: '/app/next' });
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    });
  }
});

describe('documents the script leaves alone', () => {
  // The flag is set (so a second injection stops early) but nothing else happens: no marker,
  // no command, history and window.open untouched.
  async function untouched(frame) {
    return frame.evaluate(() => {
      window.dispatchEvent(new CustomEvent('orvanta:desktop-badge', { detail: { count: 2 } }));
      history.pushState(null, '', location.pathname);
      return {
        flag: window.__orvantaDesktop,
        marker: document.documentElement.getAttribute('data-desktop'),
        calls: window.__bridgeCalls.length,
        nativeHistory: /\[native code\]/.test(history.pushState.toString()),
        nativeOpen: /\[native code\]/.test(window.open.toString()),
      };
    });
  }
  const expected = { flag: true, marker: null, calls: 0, nativeHistory: true, nativeOpen: true };

  test('same-origin and cross-origin frames', async () => {
    const { context, page } = await open('/app/frames');
    try {
      const frames = page.frames().filter((frame) => frame !== page.mainFrame());
      assert.equal(frames.length, 2);
      for (const frame of frames) assert.deepEqual(await untouched(frame), expected, frame.url());
      assert.equal(await page.evaluate(() => document.documentElement.dataset.desktop), 'true');
    } finally {
      await context.close();
    }
  });

  test('the local app origin (orvanta.localhost)', async () => {
    const { context, page } = await open('/index.html', {
      origin: `http://orvanta.localhost:${site.port}`,
    });
    try {
      assert.deepEqual(await untouched(page.mainFrame()), expected);
    } finally {
      await context.close();
    }
  });
});
