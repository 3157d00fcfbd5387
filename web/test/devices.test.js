// What the ports are shown as (LEDs, a seven-segment digit, a number), the
// choice carried by the share link; and the page as an app served over http:
// its manifest, and a service worker that opens it again offline.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawn } = require('child_process');
const path = require('path');
const h = require('./helpers');

let browser;
test.before(async () => { browser = await h.launch(); });
test.after(async () => { await browser.close(); });

// The lit segments of port p's digit, as letters ("." for the point).
async function litSegments(page, p) {
  return page.evaluate((p) => {
    const row = document.getElementById(`port-${p}`).closest('.port');
    return [...row.querySelectorAll('.digit .seg.on')].map((s) => s.getAttribute('class').replace(/.*seg-/, '').replace(/ .*/, '').replace('dp', '.')).sort().join('');
  }, p);
}

test('a port shown as a seven-segment digit or a number; the choice travels in the share link', async () => {
  const page = await h.openPage(browser);
  await page.selectOption('#examples', 'seven_segment');
  await h.waitState(page, 'idle');
  await page.selectOption('#port-device-0', 'digit');
  await page.selectOption('#port-device-2', 'number');
  assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('#port-0').closest('.port').querySelector('.leds')).display), 'none');
  // Step to each OUT: the digit shows 0, 1 and 2 by their segments.
  for (const [value, segments] of [[63, 'abcdef'], [6, 'bc'], [91, 'abdeg']]) {
    while (await h.number(page, 'port-0') !== value) await page.click('#step');
    assert.equal(await litSegments(page, 0), segments, `port 0 = ${value}`);
  }
  await page.check('#no-wait');
  await h.runToEnd(page);
  assert.equal(await h.number(page, 'port-0'), 128);
  assert.equal(await litSegments(page, 0), '.');
  // The link: ports=s for port 0 a digit, l for LEDs, n for port 2 a number.
  await page.click('#share');
  const link = await page.inputValue('#share-link');
  assert.match(link, /#src=[A-Za-z0-9_-]+&ports=sln$/);
  const opened = await h.openPage(browser, link.slice(link.indexOf('#')));
  assert.equal(await opened.inputValue('#port-device-0'), 'digit');
  assert.equal(await opened.inputValue('#port-device-1'), 'leds');
  assert.equal(await opened.inputValue('#port-device-2'), 'number');
  await h.setSource(opened, '        mov 42,r0\n        out 2\n        stop\n        end\n');
  await opened.click('#assemble');
  await h.runToEnd(opened);
  assert.equal(await opened.$eval('#port-2', (el) => el.closest('.port').querySelector('.port-number').textContent), '42');
  assert.equal(await opened.$eval('#port-2', (el) => getComputedStyle(el.closest('.port').querySelector('.port-number')).display !== 'none'), true);
  assert.deepEqual(page.errors, []);
  assert.deepEqual(opened.errors, []);
});

test('served over http the page has a manifest and a service worker, and opens again offline', async () => {
  const server = spawn('python3', ['-m', 'http.server', '0', '--bind', '127.0.0.1', '-d', path.dirname(h.PAGE)], { stdio: ['ignore', 'pipe', 'pipe'] });
  try {
    const port = await new Promise((resolve, reject) => {
      const seen = (data) => { const m = /port (\d+)/.exec(String(data)); if (m) resolve(Number(m[1])); };
      server.stdout.on('data', seen);
      server.stderr.on('data', seen);
      server.on('exit', () => reject(new Error('the http server ended')));
    });
    const context = await browser.newContext();
    const page = await context.newPage();
    const url = `http://127.0.0.1:${port}/index.html`;
    await page.goto(url);
    await page.waitForSelector('body[data-ready="true"]');
    const manifest = await page.evaluate(async () => (await fetch(document.querySelector('link[rel="manifest"]').href)).json());
    assert.equal(manifest.name, 'ZORVI machine');
    assert.equal(manifest.display, 'standalone');
    assert.ok(manifest.icons.length > 0);
    await page.evaluate(() => navigator.serviceWorker.ready);
    await page.waitForFunction(async () => (await caches.keys()).length > 0 && (await (await caches.open((await caches.keys())[0])).keys()).length >= 6);
    await context.setOffline(true);
    await page.reload();
    await page.waitForSelector('body[data-ready="true"]');
    await page.selectOption('#examples', 'countdown');
    await h.runToEnd(page);
    assert.equal(await h.number(page, 'port-0'), 1);
    await context.close();
  } finally {
    server.kill();
  }
});
