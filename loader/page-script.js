// Inserted by the main window at the start of every top-level document it loads. In dashboard
// pages it is the application's half of the conversation: it marks the page as running on the
// desktop, reports where the user is, hands blank pop-ups to the system, keeps the browser's
// context menu to the places where it helps, forwards the dashboard's notice and badge events
// and shows a banner while the computer is offline.
//
// It must run in every engine the shells embed, so it stays ES2019 with no dependencies, and
// it never lets a failing command reach the page.
(function () {
  'use strict';

  // Ran already in this document (a second injection, or a page that copied us): stop. The flag
  // is set before the checks below so that the loader page and frames carry it too.
  if (window.__orvantaDesktop) return;
  window.__orvantaDesktop = true;

  // The application's own pages: the Linux shell serves them under its own scheme, the Windows
  // shell under a reserved host name. They talk to the application directly.
  if (location.protocol === 'orvanta:' || location.hostname === 'orvanta.localhost') return;

  // Frames are other people's documents (embedded players, payment forms); only the top-level
  // page speaks for the dashboard.
  if (window.top !== window) return;

  var BANNER_TEXT = 'لا يوجد اتصال بالإنترنت — سيُعاد الاتصال تلقائياً';
  var BANNER_STYLE = 'position:fixed;top:12px;left:50%;transform:translateX(-50%);' +
    'z-index:2147483647;background:#3a1d1d;color:#fca5a5;border:1px solid #7f1d1d;' +
    'border-radius:999px;padding:6px 16px;font:500 13px system-ui,sans-serif;direction:rtl;' +
    'pointer-events:none';
  var MAX_BADGE = 9999;

  function ignore() {}

  // Every command goes through here. The bridge is looked up at each call: a document without
  // it (opened outside the application) keeps working, its commands simply do nothing.
  function send(command, args) {
    var bridge = window.__orvantaIpc;
    if (!bridge) return Promise.resolve();
    try {
      return Promise.resolve(bridge.invoke(command, args)).then(ignore, ignore);
    } catch (error) {
      return Promise.resolve();
    }
  }

  // Dashboard styles and scripts may test the marker, so it must be there before the page's
  // first script. Chromium runs document-start scripts before the parser has created the root
  // element; the observer below then sets the marker as the root appears, which is before any
  // script of the page runs.
  function markRoot() {
    var root = document.documentElement;
    if (root && root.getAttribute('data-desktop') !== 'true') root.setAttribute('data-desktop', 'true');
  }
  markRoot();

  // document.open() erases every listener of the document and the window, and replaces the
  // root element. The observer below survives it: whenever the document's own children change
  // it marks the new root and listens again (adding a listener twice changes nothing).
  var listeners = [];
  function on(type, listener) {
    listeners.push([type, listener]);
    window.addEventListener(type, listener);
  }
  new MutationObserver(function () {
    markRoot();
    for (var i = 0; i < listeners.length; i++) window.addEventListener(listeners[i][0], listeners[i][1]);
  }).observe(document, { childList: true });

  // Page memory: the application reopens the last page at the next start.
  function rememberPage() {
    send('remember_page', { url: location.href });
  }

  // Single-page dashboards move with pushState/replaceState. The address is only current once
  // the call has returned, hence the 0 ms timer.
  function wrapHistory(name) {
    var original = history[name];
    history[name] = function () {
      var result = original.apply(this, arguments);
      setTimeout(rememberPage, 0);
      return result;
    };
  }
  wrapHistory('pushState');
  wrapHistory('replaceState');
  on('popstate', rememberPage);
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', rememberPage);
  } else {
    rememberPage();
  }

  // Blank pop-ups: pages often open an empty window first and point it somewhere once an
  // asynchronous answer arrives (a payment or share link). The web view cannot decide about a
  // window without an address, so we answer with a stand-in and send the address it is given
  // to the system's handler.
  function pendingWindow() {
    var popup = {
      closed: false,
      opener: null,
      focus: ignore,
      blur: ignore,
      close: function () { popup.closed = true; }
    };
    function go(value) {
      if (popup.closed) return;
      popup.closed = true;
      // An invalid address throws here, in the page's own call, as a real window would.
      var address = new URL(String(value), document.baseURI).href;
      send('open_external', { url: address });
    }
    var place = {
      get href() { return 'about:blank'; },
      set href(value) { go(value); },
      assign: go,
      replace: go,
      toString: function () { return 'about:blank'; }
    };
    // `popup.location = url` is as common as setting its href, and navigates a real window too.
    Object.defineProperty(popup, 'location', {
      enumerable: true,
      get: function () { return place; },
      set: go
    });
    return popup;
  }

  var originalOpen = window.open;
  window.open = function (url) {
    var address = url == null ? '' : String(url);
    if (address === '' || address === 'about:blank') return pendingWindow();
    return originalOpen.apply(window, arguments);
  };

  // Context menu: a desktop application has no use for "Back" or "View source", but people
  // still need copy and paste where they type or have selected text.
  var EDITABLE = 'input, textarea, select, [contenteditable=""], [contenteditable="true"]';
  function wantsMenu(target) {
    if (target && target.closest && target.closest(EDITABLE)) return true;
    var selection = window.getSelection();
    return Boolean(selection) && selection.toString().trim() !== '';
  }
  on('contextmenu', function (event) {
    if (event.defaultPrevented || wantsMenu(event.target)) return;
    event.preventDefault();
  });

  // The dashboard's own events, dispatched on (or bubbling up to) the window.
  on('orvanta:desktop-notice', function (event) {
    var detail = event.detail || {};
    if (!detail.title) return;
    var body = detail.body == null || detail.body === '' ? null : String(detail.body);
    send('notify', { notice: { title: String(detail.title), body: body } });
  });

  on('orvanta:desktop-badge', function (event) {
    var detail = event.detail || {};
    var count = Number(detail.count);
    if (!isFinite(count)) return;
    send('set_badge', { count: Math.min(MAX_BADGE, Math.max(0, Math.floor(count))) });
  });

  // Offline banner: one per document, however often the event fires. cssText rather than a
  // style attribute, so a page whose CSP forbids inline style attributes still shows it.
  var banner = null;
  on('offline', function () {
    if ((banner && banner.isConnected) || !document.body) return;
    banner = document.createElement('div');
    banner.textContent = BANNER_TEXT;
    banner.setAttribute('role', 'status');
    banner.style.cssText = BANNER_STYLE;
    document.body.appendChild(banner);
  });
  on('online', function () {
    if (!banner) return;
    banner.remove();
    banner = null;
  });
})();
