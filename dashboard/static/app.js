// The demo dashboard's behaviour: a small single-page app (views switched with pushState,
// order filters with replaceState) and the try-out tools for what the desktop application
// takes over from the browser.
(function () {
  'use strict';

  var foreign = document.documentElement.dataset.foreign;
  var views = Array.prototype.slice.call(document.querySelectorAll('[data-view]'));

  function $(id) { return document.getElementById(id); }

  function note(text) {
    var item = document.createElement('li');
    item.textContent = text;
    $('events').prepend(item);
  }

  // ---- views ---------------------------------------------------------------------------
  function show() {
    var current = views.filter(function (view) { return view.dataset.view === location.pathname; })[0]
      || views[0];
    views.forEach(function (view) { view.hidden = view !== current; });
    document.querySelectorAll('.sidebar a[data-view-link]').forEach(function (link) {
      if (link.pathname === current.dataset.view) link.setAttribute('aria-current', 'page');
      else link.removeAttribute('aria-current');
    });
    document.title = current.dataset.title + ' — أورفانتا';
    filterOrders(new URLSearchParams(location.search).get('status') || 'all');
  }

  document.addEventListener('click', function (event) {
    var link = event.target.closest('a[data-view-link]');
    if (!link || event.button !== 0 || event.ctrlKey || event.metaKey || event.shiftKey) return;
    event.preventDefault();
    if (link.pathname !== location.pathname) history.pushState({}, '', link.pathname);
    show();
  });
  window.addEventListener('popstate', show);

  // Order filters change the query in place: a replaceState, so back skips them.
  function filterOrders(status) {
    document.querySelectorAll('#order-tabs a').forEach(function (tab) {
      tab.setAttribute('aria-current', String(tab.dataset.status === status));
    });
    document.querySelectorAll('#order-rows tr').forEach(function (row) {
      row.hidden = status !== 'all' && row.dataset.status !== status;
    });
  }
  $('order-tabs').addEventListener('click', function (event) {
    var tab = event.target.closest('a[data-status]');
    if (!tab) return;
    event.preventDefault();
    history.replaceState({}, '', '/orders?status=' + tab.dataset.status);
    filterOrders(tab.dataset.status);
  });

  // ---- new windows -------------------------------------------------------------------------
  $('open-v1').addEventListener('click', function () {
    window.open('/v1/reports?from=window-open');
  });
  $('open-popup').addEventListener('click', function () {
    window.open('/popup', 'orvanta-popup', 'width=560,height=520');
  });
  $('open-popup-rewritten').addEventListener('click', function () {
    window.open('/popup-rewritten', 'orvanta-popup-rewritten', 'width=560,height=520');
  });
  $('open-foreign').addEventListener('click', function () {
    window.open(foreign + '/?from=window-open');
  });
  // The pattern of payment and share buttons: open a window at once (so no pop-up blocker
  // objects), point it somewhere once the address is known.
  $('open-blank').addEventListener('click', function () {
    var popup = window.open('');
    setTimeout(function () {
      if (popup && !popup.closed) popup.location.href = foreign + '/?from=blank-popup';
    }, 400);
    note('فُتحت نافذة فارغة، وسيُعطى عنوانها بعد لحظة');
  });

  // ---- notices and the unread count ----------------------------------------------------------
  $('notice-send').addEventListener('click', function () {
    var detail = { title: $('notice-title').value, body: $('notice-body').value };
    window.dispatchEvent(new CustomEvent('orvanta:desktop-notice', { detail: detail }));
    note('أُرسل إشعار: ' + detail.title);
  });

  function setBadge(count) {
    window.dispatchEvent(new CustomEvent('orvanta:desktop-badge', { detail: { count: count } }));
    $('unread').textContent = String(count);
    note('العدّاد: ' + count);
  }
  $('badge-send').addEventListener('click', function () { setBadge(Number($('badge-count').value)); });
  $('badge-clear').addEventListener('click', function () { setBadge(0); });
  // The page's own full screen, as a video's full-screen button asks for it.
  $('present-fullscreen').addEventListener('click', function () {
    var ask = document.documentElement.requestFullscreen();
    if (ask) ask.catch(function () { note('ملء الشاشة غير متاح'); });
  });

  if (!document.documentElement.dataset.desktop) note('الصفحة مفتوحة في متصفح: الأدوات تعمل كما في أي متصفح');
  show();
})();
