// Accessibility and the page on every screen: axe-core on each state of the
// machine in both themes and on a phone, every control named and reached
// with the keyboard alone, the words the live region says, the layout by
// width, the themes and the text size remembered, and a failed Assemble
// that leaves no machine behind.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const h = require('./helpers');

const AXE = require.resolve('axe-core/axe.min.js');
let browser;
test.before(async () => { browser = await h.launch(); });
test.after(async () => { await browser.close(); });

async function open(options = {}) {
  const context = await browser.newContext({ viewport: options.viewport || { width: 1280, height: 720 }, colorScheme: options.scheme || 'light' });
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e));
  await page.goto(`file://${h.PAGE}${options.hash || ''}`);
  await page.waitForSelector('body[data-ready="true"]');
  return page;
}

// The violations of serious or critical impact, as "rule: element" lines.
async function axeViolations(page) {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.addScriptTag({ path: AXE });
  const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  return result.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .flatMap((v) => v.nodes.map((n) => `${v.id}: ${n.target.join(' ')}`));
}

const LOOP = '#l\n        inc r0\n        jmp #l\n        end\n';
const BROKEN = '        mov 1,r0\n        jnz #nowhere\n        jmp #gone\n        add r9,r0\n        mov 999,r1\n        out\n        stop\n        end\n';

test('axe-core finds no serious or critical violation: loaded, running, paused, error, in both themes and on a phone', async () => {
  for (const [viewport, scheme] of [[{ width: 1280, height: 720 }, 'light'], [{ width: 1280, height: 720 }, 'dark'],
    [{ width: 390, height: 844 }, 'light'], [{ width: 390, height: 844 }, 'dark']]) {
    const page = await open({ viewport, scheme });
    const where = `${viewport.width}px ${scheme}`;
    const phone = viewport.width < 768;
    assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), scheme, `${where}: the system's theme`);
    const check = async (state) => {
      const views = phone ? ['source', 'machine', 'output'] : [null];
      for (const v of views) {
        if (v) await page.click(`#view-${v}`);
        assert.deepEqual(await axeViolations(page), [], `${where}, ${state}${v ? `, ${v} tab` : ''}`);
      }
    };
    await check('loaded');
    await h.assemble(page, LOOP);
    await page.click('#run');
    await h.waitState(page, 'running');
    await check('running');
    await page.click('#pause');
    await check('paused');
    await h.assemble(page, BROKEN);
    await h.waitState(page, 'error');
    await check('error');
    assert.deepEqual(page.errors, []);
    await page.context().close();
  }
});

test('every control has a name, and Tab reaches every one of the toolbar, the panels and the ports', async () => {
  const page = await open();
  const unnamed = await page.evaluate(() => {
    const out = [];
    for (const el of document.querySelectorAll('button, input, select, [role="tab"], [tabindex="0"]')) {
      if (el.type === 'file' || el.closest('[hidden]')) continue;
      const labelled = el.getAttribute('aria-label') || el.getAttribute('aria-labelledby') || (el.labels && el.labels.length) || el.textContent.trim();
      if (!labelled) out.push(el.id || el.outerHTML.slice(0, 80));
    }
    return out;
  });
  assert.deepEqual(unnamed, []);
  // Tab from the top through the page: the ids focused on the way.
  await page.evaluate(() => document.activeElement.blur());
  const reached = new Set();
  for (let i = 0; i < 260; i++) {
    // In the editor Tab types a tab; Esc first lets it move on.
    if (await page.evaluate(() => document.activeElement.id === 'editor')) await page.keyboard.press('Escape');
    await page.keyboard.press('Tab');
    const id = await page.evaluate(() => {
      const el = document.activeElement;
      return el.id || (el.closest('#editor-box') ? 'editor-box' : el.tagName);
    });
    reached.add(id);
  }
  // Disabled buttons (Pause, Step back) are left out by the browser, as they should be.
  const wanted = ['examples', 'load', 'save-asm', 'save-bin', 'share', 'assemble', 'run', 'step', 'step-over', 'reset',
    'theme', 'font-smaller', 'font-larger', 'speed', 'trace-on', 'no-wait', 'editor', 'toggle-breakpoint', 'diagnostics-size',
    'share-link', 'base', 'memory', 'input-enable-0', 'input-0-bit-7', 'input-0', 'port-device-0', 'input-9', 'code-listing',
    'tab-trace', 'save-trace', 'trace'];
  assert.deepEqual(wanted.filter((id) => !reached.has(id)), []);
});

test('keyboard only: assemble, step, step back, a breakpoint, a memory cell edited, the tabs, theme, base and text size', async () => {
  const page = await open();
  await h.setSource(page, '        mov 1,r0\n        dec r0\n        inc r0\n        out 2\n        stop\n        end\n');
  await page.keyboard.press('Alt+A');
  await h.waitState(page, 'idle');
  const said = async (start) => {
    await page.waitForFunction((start) => document.getElementById('announce').textContent.startsWith(start), start);
    return page.textContent('#announce');
  };
  await page.keyboard.press('Alt+S');
  assert.equal(await said('R0'), 'R0 0 → 1. Next: DEC R0.');
  await page.keyboard.press('Alt+S');
  assert.equal(await said('R0 1'), 'R0 1 → 0, Z 1. Next: INC R0.');
  // The breakpoint on the OUT (line 4, address 4), from the editor's cursor.
  await h.setCursor(page, 4);
  await page.keyboard.press('Alt+G');
  assert.match(await page.getAttribute('#line-4', 'class'), /breakpoint/);
  await page.keyboard.press('Alt+R');
  await h.waitState(page, 'paused');
  assert.equal(await h.number(page, 'reg-PC'), 4);
  assert.match(await said('Breakpoint'), /^Breakpoint at line 4 after 1 step\. Next: OUT 0*2\.$/);
  // Memory: the grid is one tab stop; the arrows go to address 5 (the OUT's port); Enter edits it.
  await page.keyboard.press('Alt+2');
  await page.focus('#memory');
  for (let i = 0; i < 5; i++) await page.keyboard.press('ArrowRight');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Control+a');
  await page.keyboard.type('7');
  await page.keyboard.press('Enter');
  assert.equal(await h.number(page, 'mem-5'), 7);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'memory');
  await page.keyboard.press('Alt+S');
  assert.equal(await h.number(page, 'port-7'), 1);
  assert.equal(await h.number(page, 'port-2'), 0);
  await page.keyboard.press('Alt+S');
  await page.waitForFunction(() => document.getElementById('announce').textContent.endsWith('The machine stopped at STOP.'));
  // Views and settings.
  await page.keyboard.press('Alt+H');
  assert.equal(await page.textContent('#reg-R0'), '01');
  assert.equal(await page.textContent('#memory [role="row"]:nth-child(3) [role="rowheader"]'), '10');
  assert.equal(await page.textContent('#memory [role="row"]:nth-child(1) [role="columnheader"]:nth-child(12)'), '+A');
  // The program listing: addresses and bytes in the same base, the row at PC marked.
  assert.deepEqual(await page.$$eval('#code-listing li', (lis) => lis.map((li) => li.textContent)),
    ['00  D0 01  MOV 001,R0', '02  B4     DEC R0', '03  B0     INC R0', '04  CE 07  OUT 007', '06  AA     STOP']);
  assert.equal(await page.getAttribute('#code-listing li.pc', 'data-address'), '6');
  await page.keyboard.press('Alt+H');
  assert.equal(await page.textContent('#memory [role="row"]:nth-child(1) [role="columnheader"]:nth-child(12)'), '+10');
  assert.equal(await page.textContent('#code-listing li.pc'), '006  170      STOP');
  await page.keyboard.press('Alt+H');
  await page.keyboard.press('Alt+D');
  assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'dark');
  await page.keyboard.press('Alt+Equal');
  assert.equal(await page.textContent('#font-size'), '14 px');
  await page.keyboard.press('Alt+5');
  assert.equal(await page.isVisible('#reference-pane'), true);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'reference-search');
  await page.keyboard.type('dec r1');
  assert.deepEqual(await page.$$eval('#reference tbody tr:not([hidden]) td:nth-child(2)', (tds) => tds.map((td) => td.textContent)), ['DEC R1']);
  await page.keyboard.press('Alt+3');
  assert.equal(await page.isVisible('#trace-pane'), true);
  await page.focus('#tab-trace');
  await page.keyboard.press('ArrowRight');
  assert.equal(await page.getAttribute('#tab-disassembly', 'aria-selected'), 'true');
  assert.deepEqual(page.errors, []);
});

test('the layout by width: three columns from 1280, two from 768, one with tabs below; no sideways scroll on a phone', async () => {
  const columns = async (page) => page.evaluate(() => {
    const lefts = new Set();
    for (const id of ['editor-panel', 'machine', 'output-panel']) {
      const r = document.getElementById(id).getBoundingClientRect();
      if (r.width > 0) lefts.add(Math.round(r.left));
    }
    return lefts.size;
  });
  for (const [width, height, expected] of [[1920, 1080, 3], [1280, 720, 3], [1279, 800, 2], [768, 900, 2], [767, 900, 1], [390, 844, 1]]) {
    const page = await open({ viewport: { width, height } });
    assert.equal(await columns(page), expected, `${width} px`);
    assert.equal(await page.evaluate(() => document.documentElement.scrollWidth), width, `${width} px: no sideways scroll`);
    await page.context().close();
  }
  const page = await open({ viewport: { width: 390, height: 844 } });
  for (const view of ['source', 'machine', 'output']) {
    await page.click(`#view-${view}`);
    await page.click('#assemble');
    assert.equal(await page.evaluate(() => document.documentElement.scrollWidth), 390, `${view}: no sideways scroll`);
    // The machine's buttons stay on screen, each a target of 44 px or more.
    for (const id of ['assemble', 'run', 'pause', 'step', 'step-back', 'reset']) {
      const box = await page.locator(`#${id}`).boundingBox();
      assert.ok(box.x >= 0 && box.x + box.width <= 390 && box.y >= 0 && box.y + box.height <= 844, `${id} on screen`);
    }
  }
  // The files and view settings are behind More on a phone.
  assert.equal(await page.isVisible('#load'), false);
  await page.click('#toolbar-more');
  assert.equal(await page.getAttribute('#toolbar-more', 'aria-expanded'), 'true');
  assert.equal(await page.isVisible('#load'), true);
  assert.equal(await page.isVisible('#theme'), true);
  assert.equal(await page.evaluate(() => document.documentElement.scrollWidth), 390);
  // Every control a finger uses is a target of 44 by 44 px or more, in
  // every tab: buttons, fields, tabs, the line numbers that set
  // breakpoints, the memory cells, the diagnostics (a checkbox counts by
  // its label, which toggles it too).
  const smallTargets = () => page.evaluate(() => {
    const out = [];
    const selector = 'button, select, input, summary, a[href], [role="tab"], [tabindex]:not([tabindex="-1"]), #gutter .ln, #memory .cell, #diagnostics li[data-line]';
    for (const el of document.querySelectorAll(selector)) {
      const r = el.getBoundingClientRect();
      if (r.width === 0 || el.closest('.cm-panels') || getComputedStyle(el).visibility === 'hidden') continue;  // hidden; CodeMirror's search panel
      const target = el.matches('input[type="checkbox"]') && el.labels && el.labels[0] ? el.labels[0].getBoundingClientRect() : r;
      if (target.height < 44 || target.width < 44) out.push(`${el.id || el.className || el.textContent}: ${Math.round(target.width)}x${Math.round(target.height)}`);
    }
    return out;
  });
  assert.deepEqual(await smallTargets(), []);
  await h.assemble(page, BROKEN);
  await h.waitState(page, 'error');
  await page.selectOption('#examples', 'running_light');
  await h.waitState(page, 'idle');
  await h.setSource(page, BROKEN);
  await page.waitForSelector('#diagnostics li[data-line]', { state: 'attached' });
  for (const view of ['source', 'machine', 'output']) {
    await page.click(`#view-${view}`);
    const found = await page.evaluate(() => ({
      lines: [...document.querySelectorAll('#gutter .ln')].filter((e) => e.getBoundingClientRect().width > 0).length,
      cells: [...document.querySelectorAll('#memory .cell')].filter((e) => e.getBoundingClientRect().width > 0).length,
    }));
    if (view === 'source') assert.ok(found.lines > 0, 'line numbers shown');
    if (view === 'machine') assert.equal(found.cells, 256, 'memory cells shown');
    assert.deepEqual(await smallTargets(), [], `${view} tab`);
    assert.equal(await page.evaluate(() => document.documentElement.scrollWidth), 390, `${view}: no sideways scroll`);
  }
  assert.deepEqual(page.errors, []);
});

test('theme and text size are remembered; the system theme is the default', async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 }, colorScheme: 'dark' });
  const page = await context.newPage();
  await page.goto(`file://${h.PAGE}`);
  await page.waitForSelector('body[data-ready="true"]');
  assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'dark');
  await page.click('#theme');
  await page.click('#font-larger');
  await page.click('#font-larger');
  const size = () => page.$eval('#editor-box .cm-content', (el) => getComputedStyle(el).fontSize);
  assert.equal(await size(), '16px');
  await page.reload();
  await page.waitForSelector('body[data-ready="true"]');
  assert.equal(await page.evaluate(() => document.documentElement.dataset.theme), 'light');
  assert.equal(await page.getAttribute('#theme', 'aria-pressed'), 'false');
  assert.equal(await size(), '16px');
  assert.equal(await page.textContent('#font-size'), '16 px');
  await context.close();
});

test('a failed Assemble clears the machine and says no program is loaded; five diagnostics show at 1280 by 720', async () => {
  const page = await open();
  await page.selectOption('#examples', 'countdown');
  await h.waitState(page, 'idle');
  await page.click('#step');
  await page.click('#step');
  assert.notEqual(await h.number(page, 'reg-R0'), 0);
  await h.assemble(page, BROKEN);
  await h.waitState(page, 'error');
  assert.equal(await page.inputValue('#examples'), '');
  assert.deepEqual(await h.readMachine(page), { R0: 0, R1: 0, R2: 0, R3: 0, PC: 0, SP: 255, S: 0, Z: 0, C: 0, ports: Array(10).fill(0) });
  assert.equal(await page.evaluate(() => [...document.querySelectorAll('[id^="mem-"]')].every((c) => c.dataset.value === '0')), true);
  assert.equal(await h.number(page, 'steps'), 0);
  assert.equal(await h.traceText(page), '');
  assert.equal(await page.textContent('#disassembly'), '');
  assert.match(await page.textContent('#current-instruction'), /No program is loaded: fix the errors/);
  for (const id of ['run', 'step', 'step-back', 'reset', 'save-bin']) assert.equal(await page.isDisabled(`#${id}`), true, id);
  // Five or more diagnostics fully in view in the list.
  const items = await page.$$eval('#diagnostics li', (lis) => {
    const box = document.getElementById('diagnostics').getBoundingClientRect();
    return { count: lis.length, shown: lis.filter((li) => { const r = li.getBoundingClientRect(); return r.top >= box.top && r.bottom <= box.bottom + 0.5; }).length };
  });
  assert.ok(items.count >= 5, `${items.count} diagnostics`);
  assert.ok(items.shown >= 5, `${items.shown} shown`);
  await page.click('#diagnostics-size');
  assert.equal(await page.getAttribute('#diagnostics-size', 'aria-expanded'), 'true');
  // Fixed: the machine is back.
  await h.assemble(page, '        mov 3,r0\n        stop\n        end\n');
  await h.waitState(page, 'idle');
  assert.match(await page.textContent('#current-instruction'), /^Next: 000  MOV 003,R0$/);
  assert.deepEqual(page.errors, []);
});

test('screenshots at 1280 by 720, 1920 by 1080 and 390 by 844 in both themes', async () => {
  fs.mkdirSync(h.ARTIFACTS, { recursive: true });
  for (const [width, height] of [[1280, 720], [1920, 1080], [390, 844]]) {
    for (const scheme of ['light', 'dark']) {
      const page = await open({ viewport: { width, height }, scheme });
      // (On a phone the menu is behind More; chosen here without opening it.)
      await page.$eval('#examples', (menu) => { menu.value = 'running_light'; menu.dispatchEvent(new Event('change')); });
      await h.waitState(page, 'idle');
      await page.click('#line-17');
      await page.click('#run');
      await h.waitState(page, 'paused');
      await page.click('#step');
      const file = path.join(h.ARTIFACTS, `page-${width}x${height}-${scheme}.png`);
      await page.screenshot({ path: file });
      assert.ok(fs.statSync(file).size > 10000);
      assert.deepEqual(page.errors, []);
      await page.context().close();
    }
  }
});
