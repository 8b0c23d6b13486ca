// The demo dashboard (dashboard/server.py) as the end-to-end tests and a person use it: its
// routes on both origins, the test endpoints, a taken port, the hand-over to updates.py, and
// its demo controls driving the page script in chromium.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import https from 'node:https';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { ROOT, addBridge, addPageScript, bridgeCalls, launchChromium } from './browser.mjs';

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'orvanta-dashboard-'));
const cert = path.join(work, 'cert.pem');
const key = path.join(work, 'key.pem');
execFileSync('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '2',
  '-subj', '/CN=127.0.0.1', '-addext', 'subjectAltName=IP:127.0.0.1',
  '-keyout', key, '-out', cert], { stdio: 'ignore' });
const ca = fs.readFileSync(cert);

async function freePort() {
  const server = net.createServer();
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  await new Promise((resolve) => server.close(resolve));
  return port;
}

// Starts server.py from `dir` and resolves once it has said where it listens.
async function startDashboard(dir = path.join(ROOT, 'dashboard')) {
  const port = await freePort();
  const foreignPort = await freePort();
  const accountsPort = await freePort();
  const child = spawn('python3', [path.join(dir, 'server.py'), '--port', String(port),
    '--foreign-port', String(foreignPort), '--accounts-port', String(accountsPort),
    '--cert', cert, '--key', key]);
  let output = '';
  await new Promise((resolve, reject) => {
    child.stdout.on('data', (data) => { output += data; if (output.includes('dashboard: https')) resolve(); });
    child.stderr.on('data', (data) => { output += data; });
    child.on('exit', (code) => reject(new Error(`dashboard exited with ${code}: ${output}`)));
  });
  return {
    main: `https://127.0.0.1:${port}`,
    foreign: `https://127.0.0.1:${foreignPort}`,
    accounts: `https://127.0.0.1:${accountsPort}`,
    stop: () => new Promise((resolve) => { child.on('exit', resolve); child.kill('SIGTERM'); }),
  };
}

// The path is sent as written (no dot-segment clean-up), so escapes can be tried.
function get(url) {
  const { hostname, port } = new URL(url);
  const rawPath = url.slice(url.indexOf('/', 'https://'.length));
  return new Promise((resolve, reject) => {
    https.get({ hostname, port, path: rawPath, ca }, (response) => {
      let body = '';
      response.setEncoding('utf8');
      response.on('data', (chunk) => { body += chunk; });
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body }));
    }).on('error', reject);
  });
}
const getJson = async (url) => JSON.parse((await get(url)).body);

describe('dashboard server', () => {
  let dashboard;
  before(async () => { dashboard = await startDashboard(); });
  after(() => dashboard.stop());

  test('routes on the dashboard and the foreign origin', async () => {
    // [origin, path, status, text the answer contains]
    const cases = [
      ['main', '/', 200, 'lang="ar" dir="rtl"'],
      ['main', '/orders?status=paid', 200, 'data-view="/orders"'],
      ['main', '/customers', 200, 'data-view="/customers"'],
      ['main', '/settings', 200, 'data-view="/settings"'],
      ['main', '/login', 200, 'id="login-form"'],
      ['main', '/v1/reports', 200, 'id="report-title"'],
      ['main', '/v1/anything', 200, 'id="report-title"'],
      ['main', '/v1', 200, 'id="report-title"'],
      ['main', '/hostile', 200, '/frame'],
      ['main', '/popup', 200, 'data-frame="popup"'],
      ['main', '/frame', 200, 'data-frame="main"'],
      ['main', '/static/app.js', 200, 'orvanta:desktop-badge'],
      ['main', '/static/../../loader/page-script.js', 404, ''],
      ['main', '/static/%2e%2e/%2e%2e/loader/page-script.js', 404, ''],
      // Handed to the update module: the manifest, and 404 for packages it does not have.
      ['main', '/desktop-updates/latest.json', 200, '"version"'],
      ['main', '/desktop-updates/no-such-package.deb', 404, ''],
      ['main', '/nowhere', 404, 'الصفحة غير موجودة'],
      ['foreign', '/', 200, 'موقع خارجي'],
      ['foreign', '/frame', 200, 'data-frame="foreign"'],
      ['foreign', '/static/probe.js', 200, '__orvantaIpc'],
      ['foreign', '/orders', 404, ''],
      // Sign-in: the Google button when nobody is signed in, the desktop sign-in page for a
      // well-formed challenge only, the accounts stand-in for the dashboard's own callback only.
      ['main', '/', 200, 'id="google-signin"'],
      ['main', '/login', 200, 'id="google-signin"'],
      ['main', '/desktop/signin?challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM', 200, 'id="desktop-signin"'],
      ['main', '/desktop/signin?challenge=short', 400, 'id="refusal"'],
      ['main', '/api/auth/desktop/exchange?code=never-issued&verifier=x', 400, 'id="refusal"'],
      ['main', '/api/auth/callback/google?code=never-issued', 400, 'id="refusal"'],
      ['accounts', '/o/oauth2/v2/auth?redirect_uri=https://evil.example/api/auth/callback/google', 400, ''],
      ['accounts', '/orders', 404, ''],
    ];
    for (const [site, route, status, text] of cases) {
      const answer = await get(dashboard[site] + route);
      assert.equal(answer.status, status, `${site} ${route}`);
      assert.ok(answer.body.includes(text), `${site} ${route} contains ${text}`);
    }
    // Pages know both origins: links and frames point at the foreign one, reports at ours.
    assert.ok((await get(`${dashboard.main}/`)).body.includes(`href="${dashboard.foreign}/?from=link"`));
    assert.ok((await get(`${dashboard.foreign}/frame`)).body.includes(`data-report="${dashboard.main}"`));
    // The Google button goes to the accounts stand-in, naming the dashboard's callback.
    assert.ok((await get(`${dashboard.main}/`)).body.includes(`href="${dashboard.accounts}/o/oauth2/v2/auth?`));
  });

  test('a browser signs in through the accounts stand-in', async () => {
    const callback = encodeURIComponent(`${dashboard.main}/api/auth/callback/google`);
    const picker = await get(`${dashboard.accounts}/o/oauth2/v2/auth?redirect_uri=${callback}`);
    assert.equal(picker.status, 200);
    const target = picker.body.match(/id="choose-account" href="([^"]+)"/)[1].replaceAll('&amp;', '&');
    assert.ok(target.startsWith(`${dashboard.main}/api/auth/callback/google?code=`));
    const signedIn = await get(target);
    assert.equal(signedIn.status, 303);
    const cookie = signedIn.headers['set-cookie'][0].split(';')[0];
    assert.equal((await get(target)).status, 400, 'a code works once');
    const home = await new Promise((resolve, reject) => {
      const { hostname, port } = new URL(dashboard.main);
      https.get({ hostname, port, path: '/', ca, headers: { cookie } }, (response) => {
        let body = '';
        response.setEncoding('utf8');
        response.on('data', (chunk) => { body += chunk; });
        response.on('end', () => resolve(body));
      }).on('error', reject);
    });
    assert.ok(home.includes('id="signed-in"'));
    assert.ok(!home.includes('id="google-signin"'));
  });

  test('the request log and the reports, read back as JSON', async () => {
    await get(`${dashboard.main}/__reset`);
    await get(`${dashboard.main}/orders?x=1`);
    await get(`${dashboard.foreign}/frame`);
    await get(`${dashboard.main}/v1/reports`);
    const recorded = await get(`${dashboard.main}/__report?frame=foreign&cmd=notify&result=${
      encodeURIComponent('rejected: Command notify not allowed by ACL')}`);
    assert.equal(recorded.status, 204);
    assert.equal(recorded.headers['access-control-allow-origin'], '*');

    assert.deepEqual(await getJson(`${dashboard.main}/__log`),
      ['/orders?x=1', `${dashboard.foreign}/frame`, '/v1/reports']);
    assert.deepEqual(await getJson(`${dashboard.main}/__reports`),
      [{ frame: 'foreign', cmd: 'notify', result: 'rejected: Command notify not allowed by ACL' }]);

    await get(`${dashboard.main}/__reset`);
    assert.deepEqual(await getJson(`${dashboard.main}/__log`), []);
    assert.deepEqual(await getJson(`${dashboard.main}/__reports`), []);
  });

  test('a taken port is named plainly and the server exits non-zero', async () => {
    const taken = new URL(dashboard.main).port;
    const free = String(await freePort());
    // [what is taken, --port, --foreign-port]
    for (const [name, port, foreignPort] of [['main', taken, free], ['foreign', free, taken]]) {
      let failure;
      try {
        execFileSync('python3', [path.join(ROOT, 'dashboard/server.py'), '--port', port,
          '--foreign-port', foreignPort, '--cert', cert, '--key', key], { stdio: 'pipe' });
      } catch (error) {
        failure = error;
      }
      assert.ok(failure && failure.status !== 0, `${name}: exits non-zero`);
      assert.match(failure.stderr.toString(), new RegExp(`port ${taken} on 127\\.0\\.0\\.1 is already in use`));
    }
  });
});

test('update requests go to updates.py when it is there', async () => {
  // A copy of the dashboard with a stand-in updates.py that answers one address and declines
  // the rest.
  const copy = path.join(work, 'with-updates');
  fs.cpSync(path.join(ROOT, 'dashboard'), copy, { recursive: true });
  fs.writeFileSync(path.join(copy, 'updates.py'), `
def handle_request(handler):
    if handler.path != "/desktop-updates/latest.json":
        return False
    body = b'{"version": "9.9.9"}'
    handler.send_response(200)
    handler.send_header("Content-Type", "application/json")
    handler.send_header("Content-Length", str(len(body)))
    handler.end_headers()
    handler.wfile.write(body)
    return True
`);
  const dashboard = await startDashboard(copy);
  try {
    assert.deepEqual(await getJson(`${dashboard.main}/desktop-updates/latest.json`), { version: '9.9.9' });
    assert.equal((await get(`${dashboard.main}/desktop-updates/other.msi`)).status, 404);
    assert.equal((await get(`${dashboard.foreign}/desktop-updates/latest.json`)).status, 404);
  } finally {
    await dashboard.stop();
  }
});

describe('dashboard pages in chromium', () => {
  let dashboard;
  let browser;
  before(async () => {
    dashboard = await startDashboard();
    browser = await launchChromium();
  });
  after(async () => {
    await browser.close();
    await dashboard.stop();
  });

  async function open(path, bridge) {
    const context = await browser.newContext({ ignoreHTTPSErrors: true, viewport: { width: 1320, height: 840 } });
    if (bridge) await addBridge(context, bridge);
    await addPageScript(context);
    const page = await context.newPage();
    await page.goto(dashboard.main + path);
    return { context, page };
  }

  async function reportsWhen(count) {
    for (let i = 0; i < 200; i += 1) {
      const reports = await getJson(`${dashboard.main}/__reports`);
      if (reports.length >= count) return reports;
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
    assert.fail(`fewer than ${count} reports arrived`);
  }

  const COMMANDS = ['start_url', 'remember_page', 'open_external', 'set_badge', 'notify'];

  // The frames of /hostile report what the bridge answered them: refused by the application
  // (simulated here by a refusing bridge), or no bridge at all. Where there is a bridge each
  // frame also reports its 100,000-deep request, which must be refused too.
  const hostileCases = [
    ['refusing bridge', { reject: true }, (cmd) => `rejected: Command ${cmd} not allowed by ACL`],
    ['no bridge', null, () => 'absent'],
  ];
  for (const [name, bridge, result] of hostileCases) {
    test(`/hostile: both frames try every command and report (${name})`, async () => {
      await get(`${dashboard.main}/__reset`);
      const { context } = await open('/hostile', bridge);
      try {
        const perFrame = COMMANDS.length + (bridge ? 1 : 0);
        const reports = await reportsWhen(2 * perFrame);
        for (const frame of ['foreign', 'main']) {
          const mine = reports.filter((r) => r.frame === frame);
          assert.deepEqual(mine.filter((r) => r.cmd !== 'deep'),
            COMMANDS.map((cmd) => ({ frame, cmd, result: result(cmd) })), frame);
          const deep = mine.filter((r) => r.cmd === 'deep');
          assert.equal(deep.length, bridge ? 1 : 0, frame);
          if (bridge) assert.match(deep[0].result, /^rejected: /, frame);
        }
      } finally {
        await context.close();
      }
    });
  }

  test('the demo controls reach the page script', async () => {
    const { context, page } = await open('/', {});
    const sent = async (command, count) => {
      for (let i = 0; i < 100; i += 1) {
        const calls = await bridgeCalls(page, command);
        if (calls.length >= count) return calls.map((call) => call.args);
        await page.waitForTimeout(20);
      }
      assert.fail(`${command} was not sent ${count} times`);
    };
    try {
      // Views move with pushState, order filters with replaceState, back with popstate.
      await page.click('#nav-orders');
      await page.click('#order-tabs [data-status="paid"]');
      await page.goBack();
      assert.deepEqual((await sent('remember_page', 4)).map((args) => args.url.slice(dashboard.main.length)),
        ['/', '/orders', '/orders?status=paid', '/']);
      assert.equal(await page.isVisible('[data-view="/"]'), true);

      await page.fill('#badge-count', '7');
      await page.click('#badge-send');
      await page.click('#notice-send');
      assert.deepEqual(await sent('set_badge', 1), [{ count: 7 }]);
      assert.deepEqual(await sent('notify', 1), [{
        notice: { title: 'طلب جديد رقم 1044', body: 'طلبت ليلى أحمد 3 منتجات بقيمة 320 ر.س' },
      }]);

      // A blank pop-up, given its address a moment later, ends as one external open.
      await page.click('#open-blank');
      assert.deepEqual(await sent('open_external', 1), [{ url: `${dashboard.foreign}/?from=blank-popup` }]);

      // Right-click: the notes field keeps its menu, the table does not.
      const menuKept = (selector) => page.$eval(selector, (node) => node.dispatchEvent(
        new MouseEvent('contextmenu', { bubbles: true, cancelable: true })));
      assert.equal(await menuKept('#notes'), true);
      assert.equal(await menuKept('table'), false);

      // Real new windows: the /v1/ report and the same-origin pop-up.
      for (const [button, address] of [['#open-v1', '/v1/reports?from=window-open'], ['#open-popup', '/popup']]) {
        const [popup] = await Promise.all([context.waitForEvent('page'), page.click(button)]);
        await popup.waitForLoadState();
        assert.equal(popup.url(), dashboard.main + address);
        await popup.close();
      }
    } finally {
      await context.close();
    }
  });
});

after(() => fs.rmSync(work, { recursive: true, force: true }));
