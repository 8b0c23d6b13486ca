// The page side of the command bridge in chromium, both shells' versions, against stand-ins for
// what answers it: for Linux a fake of the native channel our web-process extension puts into
// the page's world, for Windows a fake chrome.webview. Pages that replace built-ins after the
// bridge was injected, and pages that rewrite themselves with document.open(), must still get
// exactly one right answer for every call.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ROOT, launchChromium, serve } from './browser.mjs';

// Each shim with the texts the core fills in (with_bridge_texts).
const source = (file) => fs.readFileSync(path.join(ROOT, file), 'utf8')
  .replaceAll('@REFUSAL_PREFIX@', 'Command ').replaceAll('@REFUSAL_SUFFIX@', ' not allowed by ACL')
  .replaceAll('@UNENCODABLE_PREFIX@', 'invalid args for command `').replaceAll('@UNENCODABLE_SUFFIX@', '`: cannot be encoded');
const LINUX_SHIM = source('src/shells/linux/bridge_shim.js');
const WINDOWS_SHIM = source('src/shells/windows/bridge_shim.js');

// The application, as both stand-ins answer: `echo` resolves with its arguments, every other
// command is refused.
const refusal = (cmd) => `Command ${cmd} not allowed by ACL`;

// In the page's world, before the shim: the native channel our web-process extension defines
// there before any script runs. Like the real one it answers later, calling exactly one of the
// two functions it is given, and uses nothing the page can replace afterwards.
function linuxApplication() {
  const { parse, stringify } = JSON;
  const { create, assign } = Object;
  // Objects without a prototype, as the application parses the command outside the page.
  const bare = (key, value) => (value !== null && typeof value === 'object' ? assign(create(null), value) : value);
  const wait = setTimeout;
  const origin = location.origin;
  function send(address, request, resolve, reject) {
    const message = parse(request, bare);
    // The document's own address, whatever the page did to its location's prototype.
    if (typeof address !== 'string' || !address.startsWith(origin)) {
      wait(() => reject(`not the document's address: ${address}`), 0);
      return;
    }
    wait(() => {
      if (message.cmd === 'echo') resolve(stringify(message.args));
      else reject(`Command ${message.cmd} not allowed by ACL`);
    }, 0);
  }
  Object.defineProperty(window, '__orvantaSend', { value: send, configurable: true });
}

// In the page's world, before the shim: WebView2's chrome.webview, answering with a message
// event the way the window does (an object with the id). It keeps its own references, as the
// page may replace built-ins later.
function windowsApplication() {
  const uncurry = Function.prototype.bind.bind(Function.prototype.call);
  const target = new EventTarget();
  const dispatch = uncurry(EventTarget.prototype.dispatchEvent);
  const indexOf = uncurry(String.prototype.indexOf);
  const slice = uncurry(String.prototype.slice);
  const { parse, stringify } = JSON;
  const { create, assign } = Object;
  // Objects without a prototype, as the window parses them outside the page.
  const bare = (key, value) => (value !== null && typeof value === 'object' ? assign(create(null), value) : value);
  const wait = setTimeout;
  const Message = MessageEvent;
  const toNumber = Number;
  window.chrome = window.chrome || {};
  window.chrome.webview = {
    addEventListener: EventTarget.prototype.addEventListener.bind(target),
    postMessage(text) {
      const cut = indexOf(text, '\n');
      const id = toNumber(slice(text, 0, cut));
      const message = parse(slice(text, cut + 1), bare);
      const data = message.cmd === 'echo'
        ? { id, ok: true, value: stringify(message.args) }
        : { id, ok: false, error: `Command ${message.cmd} not allowed by ACL` };
      wait(() => dispatch(target, new Message('message', { data })), 0);
    },
  };
}

const SHELLS = {
  linux: async (context, page) => {
    await page.addInitScript({ content: `(${linuxApplication})();\n${LINUX_SHIM}` });
  },
  windows: async (context, page) => {
    await page.addInitScript({ content: `(${windowsApplication})();\n${WINDOWS_SHIM}` });
  },
};

// What a page script does to the built-ins, run after the bridge was injected. Each row
// replaces things with versions that throw or lie (the last one only touches WebView2's object).
const TAMPERED = [
  ['nothing', () => {}],
  ['JSON.stringify encodes differently, JSON.parse throws', () => {
    JSON.stringify = () => '{}';
    JSON.parse = () => { throw new SyntaxError('replaced'); };
  }],
  ['String and its prototype methods', () => {
    for (const name of ['split', 'slice', 'indexOf', 'toString', 'concat']) {
      String.prototype[name] = () => { throw new Error(`replaced ${name}`); };
    }
    window.String = () => 'replaced';
  }],
  ['Array and Map methods', () => {
    for (const name of ['push', 'pop', 'slice', 'join', 'map', 'forEach', 'indexOf']) {
      Array.prototype[name] = () => { throw new Error(`replaced ${name}`); };
    }
    for (const name of ['get', 'set', 'has', 'delete']) {
      Map.prototype[name] = () => { throw new Error(`replaced ${name}`); };
    }
  }],
  ['Promise, its methods and queueMicrotask', () => {
    const thrower = () => { throw new Error('replaced'); };
    Promise.prototype.then = thrower;
    Promise.prototype.catch = thrower;
    Promise.resolve = thrower;
    Promise.reject = thrower;
    window.Promise = thrower;
    window.queueMicrotask = thrower;
  }],
  ['Function.prototype.call, apply and bind, Reflect', () => {
    const thrower = () => { throw new Error('replaced'); };
    Function.prototype.call = thrower;
    Function.prototype.apply = thrower;
    Function.prototype.bind = thrower;
    Reflect.apply = thrower;
    Reflect.construct = thrower;
  }],
  ['events: dispatch, listeners, CustomEvent and its detail', () => {
    const dispatch = EventTarget.prototype.dispatchEvent;
    // A logger that passes each event on but drops the answer.
    EventTarget.prototype.dispatchEvent = function (event) { dispatch.call(this, event); return true; };
    EventTarget.prototype.addEventListener = () => {};
    Event.prototype.preventDefault = () => {};
    Object.defineProperty(CustomEvent.prototype, 'detail', { get: () => '{}', configurable: true });
    Object.defineProperty(MessageEvent.prototype, 'data', { get: () => ({}), configurable: true });
    window.CustomEvent = () => { throw new Error('replaced'); };
    window.MutationObserver = () => { throw new Error('replaced'); };
  }],
  ['document.URL, location, DOM methods', () => {
    Object.defineProperty(Document.prototype, 'URL', { get: () => 'https://elsewhere.example/', configurable: true });
    Object.defineProperty(Location.prototype, 'href', { get: () => 'https://elsewhere.example/', configurable: true });
    for (const name of ['appendChild', 'removeChild', 'insertBefore']) {
      Node.prototype[name] = () => { throw new Error(`replaced ${name}`); };
    }
    Document.prototype.createComment = () => { throw new Error('replaced'); };
  }],
  ['Object: its methods, a toJSON and getters on every object', () => {
    Object.defineProperty(Object.prototype, 'toJSON', { value: () => 'replaced', configurable: true, writable: true });
    for (const name of ['ok', 'id', 'value', 'error', 'resolve', 'reject']) {
      // Without a prototype: once `value` is there, every ordinary descriptor would inherit it.
      Object.defineProperty(Object.prototype, name, {
        __proto__: null, get: () => 'replaced', set() {}, configurable: true,
      });
    }
    const thrower = () => { throw new Error('replaced'); };
    Object.prototype.hasOwnProperty = thrower;
    for (const name of ['create', 'freeze', 'keys', 'getOwnPropertyDescriptor']) Object[name] = thrower;
    Object.defineProperty = thrower;
  }],
  ['the web view\'s own postMessage', () => {
    if (window.chrome && window.chrome.webview) window.chrome.webview.postMessage = () => {};
  }],
];

// The page: when it has loaded it (optionally) rewrites itself with document.open(), replaces
// built-ins, calls the bridge, then puts everything back and logs the answers. Nothing of the
// test framework runs in the page while the built-ins are replaced. A call unanswered after
// five seconds is logged as 'no answer' (a hang caught, not a time measured).
function scenario(tamper, rewrite) {
  const started = {
    setTimeout: window.setTimeout.bind(window), Promise, log: console.log.bind(console), stringify: JSON.stringify,
  };
  const { getOwnPropertyDescriptor, getOwnPropertyNames, defineProperty } = Object;
  // Object.prototype first: its added getters (say for `value`) must be gone before any
  // descriptor is read back.
  const places = [Object.prototype, window, JSON, Object, Function.prototype, Reflect, String.prototype,
    Array.prototype, Map.prototype, Promise, Promise.prototype, EventTarget.prototype, Event.prototype,
    CustomEvent.prototype, MessageEvent.prototype, Document.prototype, Location.prototype, Node.prototype,
    window.chrome && window.chrome.webview].filter(Boolean);
  const saved = places.map((place) => [place, getOwnPropertyNames(place)
    .map((name) => [name, getOwnPropertyDescriptor(place, name)])]);
  const names = places.map((place) => new Set(getOwnPropertyNames(place)));
  const hasName = Function.prototype.call.bind(Set.prototype.has);
  const remove = Reflect.deleteProperty;
  function restore() {
    for (let i = 0; i < saved.length; i += 1) {
      const [place, properties] = saved[i];
      for (const name of getOwnPropertyNames(place)) {
        if (!hasName(names[i], name)) remove(place, name);
      }
      for (const [name, descriptor] of properties) {
        if (descriptor.configurable || descriptor.writable) defineProperty(place, name, descriptor);
      }
    }
  }
  function answer(call) {
    return new started.Promise((resolve) => {
      started.setTimeout(() => resolve(['no answer']), 5000);
      (async () => {
        try {
          resolve(['resolved', await call()]);
        } catch (error) {
          resolve(['rejected', error.message]);
        }
      })();
    });
  }
  window.addEventListener('load', async () => {
    if (rewrite) {
      document.open();
      document.write('<!doctype html><p>rewritten</p>');
      document.close();
    }
    const bridge = window.__orvantaIpc;
    const outcomes = [];
    try {
      tamper();
      // The page's own arguments come from its own prototypes; these have none, so what the
      // page added to Object.prototype (a toJSON) does not change them.
      outcomes[0] = await answer(() => bridge.invoke('echo', { __proto__: null, text: 'نص', n: 12 }));
      outcomes[1] = await answer(() => bridge.invoke('notify', { notice: { title: 'ت' } }));
      outcomes[2] = await answer(() => bridge.invoke('echo'));
      // The native channel is the shim's alone.
      outcomes[3] = ['channel', typeof window.__orvantaSend];
    } catch (error) {
      outcomes.push(['the test page failed', error.message]);
    } finally {
      restore();
    }
    started.log(`outcomes ${started.stringify(outcomes)}`);
  });
}

// Calls whose arguments JSON cannot encode: a cycle, and nesting deeper than the engine's stack.
function unencodable() {
  window.addEventListener('load', async () => {
    const cyclic = {};
    cyclic.self = cyclic;
    let deep = [];
    for (let i = 0; i < 100000; i += 1) deep = [deep];
    const outcomes = [];
    for (const args of [cyclic, { deep }]) {
      try {
        outcomes.push(['resolved', await window.__orvantaIpc.invoke('echo', args)]);
      } catch (error) {
        outcomes.push(['rejected', error.message]);
      }
    }
    console.log(`outcomes ${JSON.stringify(outcomes)}`);
  });
}

const EXPECTED = [
  ['resolved', { text: 'نص', n: 12 }],
  ['rejected', refusal('notify')],
  ['resolved', {}],
  ['channel', 'undefined'],
];

let browser;
let site;
before(async () => {
  browser = await launchChromium();
  const routes = {};
  TAMPERED.forEach(([, tamper], row) => {
    for (const rewrite of [false, true]) {
      routes[`/${row}/${rewrite}`] = {
        body: `<!doctype html><p>page</p><script>(${scenario})(${tamper}, ${rewrite});</script>`,
      };
    }
  });
  routes['/unencodable'] = { body: `<!doctype html><p>page</p><script>(${unencodable})();</script>` };
  site = await serve(routes);
});
after(async () => {
  await browser?.close();
  await site?.close();
});

async function outcomesOf(shell, route) {
  const context = await browser.newContext();
  try {
    const page = await context.newPage();
    await SHELLS[shell](context, page);
    const logged = page.waitForEvent('console', {
      predicate: (message) => message.text().startsWith('outcomes '), timeout: 30000,
    });
    await page.goto(site.origin + route);
    return JSON.parse((await logged).text().slice('outcomes '.length));
  } finally {
    await context.close();
  }
}

for (const shell of Object.keys(SHELLS)) {
  describe(`${shell} page side: every call answered once, rightly`, () => {
    TAMPERED.forEach(([name], row) => {
      for (const rewrite of [false, true]) {
        test(`replaced: ${name}${rewrite ? ', in a document rewritten with document.open()' : ''}`, async () => {
          assert.deepEqual(await outcomesOf(shell, `/${row}/${rewrite}`), EXPECTED);
        });
      }
    });
  });
}

describe('arguments that cannot be encoded', () => {
  const refused = ['rejected', 'invalid args for command `echo`: cannot be encoded'];
  for (const shell of Object.keys(SHELLS)) {
    test(`${shell} page side: refused in the same words as the other shell's`, async () => {
      assert.deepEqual(await outcomesOf(shell, '/unencodable'), [refused, refused]);
    });
  }
});
