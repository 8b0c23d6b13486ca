// The scripts the application ships run in whatever engine the shell embeds (WebKitGTK on
// Linux, WebView2 on Windows, older versions included), so they must parse as ES2019, and
// each must be one self-invoking function that leaves no names behind in the page.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { test } from 'node:test';
import { parse } from 'acorn';
import { LOADER_DIR, PAGE_SCRIPT, ROOT } from './browser.mjs';

const loaderHtml = fs.readFileSync(path.join(LOADER_DIR, 'index.html'), 'utf8');
const inlineScripts = [...loaderHtml.matchAll(/<script>([\s\S]*?)<\/script>/g)].map((match) => match[1]);

const bridgeScripts = ['src/shells/linux/bridge_shim.js', 'src/shells/linux/link_reports.js',
  'src/shells/windows/bridge_shim.js'];
const scripts = [
  ['loader/page-script.js', PAGE_SCRIPT],
  ['the loader page\'s inline script', inlineScripts[0]],
  ...bridgeScripts.map((name) => [name, fs.readFileSync(path.join(ROOT, name), 'utf8')]),
];

for (const [name, source] of scripts) {
  test(`${name} is one self-invoking ES2019 function`, () => {
    assert.ok(source, `${name} is there`);
    const program = parse(source, { ecmaVersion: 2019, sourceType: 'script' });
    assert.equal(program.body.length, 1);
    const [statement] = program.body;
    assert.equal(statement.type, 'ExpressionStatement');
    assert.equal(statement.expression.type, 'CallExpression');
    assert.equal(statement.expression.callee.type, 'FunctionExpression');
  });
}

test('the loader page has exactly one inline script and loads nothing but its logo', () => {
  assert.equal(inlineScripts.length, 1);
  const references = [...loaderHtml.matchAll(/\b(?:src|href)="([^"]*)"/g)].map((match) => match[1]);
  assert.deepEqual(references, ['logo.png']);
});
