// The editor: long sources drawn where they are scrolled to, the machine's
// line on screen, breakpoints that move with their instruction, the source
// kept in the browser's storage, Tab, search and replace, undo, and a
// source longer than the assembler takes.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const h = require('./helpers');

let browser;
test.before(async () => { browser = await h.launch(); });
test.after(async () => { await browser.close(); });

const frames = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

// Whether the element is drawn inside the editor's scrolled view and is
// what the browser shows at its middle (nothing covers it).
async function shownInEditor(page, selector) {
  return page.evaluate((selector) => {
    const el = document.querySelector(selector);
    if (!el) return 'missing';
    const view = document.querySelector('#editor-box .cm-scroller').getBoundingClientRect();
    const r = el.getBoundingClientRect();
    if (r.height === 0 || r.top < view.top || r.bottom > view.bottom) return `outside ${r.top}..${r.bottom} of ${view.top}..${view.bottom}`;
    const hit = document.elementFromPoint(r.left + Math.min(r.width / 2, 20), r.top + r.height / 2);
    return el.contains(hit) || hit === el ? 'shown' : `covered by ${hit && hit.className}`;
  }, selector);
}

// 300 lines: comment lines, then a short program whose STOP is on line 298.
const LONG = [
  ...Array.from({ length: 290 }, (_, i) => `/ comment line ${i + 1}`),
  '        mov 3,r0',      // 291
  '#loop',                 // 292
  '        dec r0',        // 293
  '        jnz #loop',     // 294
  '        out 0',         // 295
  '/ nearly done',         // 296
  '        inc r1',        // 297
  '        stop',          // 298
  '        end',           // 299
  '/ the last line 300',   // 300
].join('\n');

test('a 300-line program scrolled to its end has its last lines drawn and visible; at STOP its line is on screen', async () => {
  const page = await h.openPage(browser);
  await h.assemble(page, LONG);
  await h.waitState(page, 'idle');
  await page.$eval('#editor-box .cm-scroller', (el) => { el.scrollTop = el.scrollHeight; });
  await frames(page);
  assert.equal(await page.$eval('#editor-box .cm-content', (el) => el.lastElementChild.textContent), '/ the last line 300');
  assert.equal(await shownInEditor(page, '#editor-box .cm-content > .cm-line:last-child'), 'shown');
  assert.equal(await shownInEditor(page, '#line-300'), 'shown');
  assert.equal(await shownInEditor(page, '#line-299'), 'shown');
  // Back to the top, then a run to STOP: the view follows the machine.
  await page.$eval('#editor-box .cm-scroller', (el) => { el.scrollTop = 0; });
  await frames(page);
  assert.equal(await page.locator('#line-298').count(), 0, 'line 298 is not drawn while the top is shown');
  await h.runToEnd(page);
  await frames(page);
  assert.equal(await page.getAttribute('#line-298', 'class'), 'ln current');
  assert.equal(await shownInEditor(page, '#line-298'), 'shown');
  assert.equal(await shownInEditor(page, '.cm-machine-line'), 'shown');
  assert.match(await page.textContent('.cm-machine-line'), /^\s+stop$/);
  assert.deepEqual(page.errors, []);
});

// The CALLER program of the controls tests: the second ADD of the routine on line 6, at address 4.
const CALLER = [
  '/ triple R0 twice', '        jmp #main', '#triple', '        mov r0,r1', '        add r1,r0', '        add r1,r0', '        ret',
  '#main', '        mov 2,r0', '        call #triple', '        out 1', '        stop', '        end',
].join('\n');

test('a breakpoint stays with its instruction when a line is inserted above it, before and after Assemble, and undo takes it back', async () => {
  const page = await h.openPage(browser);
  await h.assemble(page, CALLER);
  await page.click('#line-6');
  // A NOP typed above the routine's MOV: the second ADD is now line 7, and at address 5 once assembled.
  await h.setCursor(page, 4);
  await page.keyboard.type('        nop\n');
  assert.equal((await h.sourceText(page)).split('\n')[3], '        nop');
  assert.doesNotMatch(await page.getAttribute('#line-6', 'class'), /breakpoint/);
  assert.match(await page.getAttribute('#line-7', 'class'), /breakpoint/);
  // Not yet assembled: the machine holds the old image and stops at the same ADD (address 4).
  await page.click('#run');
  await h.waitState(page, 'paused');
  assert.equal(await h.number(page, 'reg-PC'), 4);
  assert.equal(await h.number(page, 'reg-R0'), 4);
  await page.click('#assemble');
  await page.click('#run');
  await h.waitState(page, 'paused');
  assert.equal(await h.number(page, 'reg-PC'), 5);
  assert.equal(await h.number(page, 'reg-R0'), 4);
  assert.match(await page.textContent('#current-instruction'), /^Breakpoint at line 7\. Next: 005 +ADD R1,R0$/);
  // Undo takes the NOP out; the breakpoint goes back up with its line.
  await h.setCursor(page, 1);
  for (let i = 0; i < 3 && (await h.sourceText(page)) !== CALLER; i++) await page.keyboard.press('Control+z');
  assert.equal(await h.sourceText(page), CALLER);
  assert.match(await page.getAttribute('#line-6', 'class'), /breakpoint/);
  assert.doesNotMatch(await page.getAttribute('#line-7', 'class'), /breakpoint/);
  assert.deepEqual(page.errors, []);
});

test('the source is kept as typed and comes back on reload; a link\'s program wins; closing with unsaved edits asks', async () => {
  const context = await browser.newContext({ viewport: { width: 1280, height: 720 } });
  const page = await context.newPage();
  await page.goto(`file://${h.PAGE}`);
  await page.waitForSelector('body[data-ready="true"]');
  await h.setSource(page, '/ kept\n        mov 9,r0\n        stop\n        end\n');
  await h.setCursor(page, 1, 7);
  await page.keyboard.type(' ñ');                 // typed, not only set
  const typed = '/ kept ñ\n        mov 9,r0\n        stop\n        end\n';
  assert.equal(await h.sourceText(page), typed);
  await page.waitForTimeout(500);
  // The reload asks first (the edit is saved to no file); the student goes on.
  await page.evaluate(() => { window.beforeReload = true; });
  const reloadAsked = new Promise((resolve) => page.once('dialog', (d) => { resolve(d.type()); d.accept(); }));
  await page.reload();
  assert.equal(await reloadAsked, 'beforeunload');
  await page.waitForSelector('body[data-ready="true"]');
  assert.equal(await page.evaluate(() => window.beforeReload), undefined);
  assert.equal(await h.sourceText(page), typed);
  await h.waitState(page, 'idle');                 // and assembled
  assert.equal(await h.number(page, 'mem-1'), 9);

  const linked = '/ from a link\n        stop\n        end\n';
  const other = await context.newPage();
  await other.goto(`file://${h.PAGE}#src=${Buffer.from(linked).toString('base64url')}`);
  await other.waitForSelector('body[data-ready="true"]');
  assert.equal(await h.sourceText(other), linked);

  // Nothing typed since it was opened: it closes without a question.
  let asked = 0;
  other.on('dialog', (d) => { asked++; d.dismiss(); });
  await other.close({ runBeforeUnload: true });
  await new Promise((r) => setTimeout(r, 300));
  assert.equal(asked, 0);
  // Typed since: it asks.
  await h.setCursor(page, 2);
  await page.keyboard.type('        inc r1\n');
  const dialog = new Promise((resolve) => page.once('dialog', (d) => { resolve(d.type()); d.dismiss(); }));
  await page.close({ runBeforeUnload: true });
  assert.equal(await dialog, 'beforeunload');
  assert.equal(page.isClosed(), false);
  await page.close();
  await context.close();
});

test('Tab types a tab and Esc then Tab moves on; search and replace; undo and redo', async () => {
  const page = await h.openPage(browser);
  await h.setSource(page, 'x\n        mov 1,r0\n        mov 1,r1\n        end\n');
  await h.setCursor(page, 1, 2);
  await page.keyboard.press('Tab');
  assert.equal((await h.sourceText(page)).split('\n')[0], 'x\t');
  await page.keyboard.press('Escape');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.closest('#editor-box')), null);
  assert.equal((await h.sourceText(page)).split('\n')[0], 'x\t');
  // Ctrl+F: the search panel; replace every "mov 1" by "mov 7".
  await h.setCursor(page, 2);
  await page.keyboard.press('Control+f');
  await page.fill('.cm-search input[name="search"]', 'mov 1');
  await page.fill('.cm-search input[name="replace"]', 'mov 7');
  await page.click('.cm-search button[name="replaceAll"]');
  assert.equal(await h.sourceText(page), 'x\t\n        mov 7,r0\n        mov 7,r1\n        end\n');
  await h.setCursor(page, 1);
  await page.keyboard.press('Control+z');
  assert.equal(await h.sourceText(page), 'x\t\n        mov 1,r0\n        mov 1,r1\n        end\n');
  await page.keyboard.press('Control+y');
  assert.equal(await h.sourceText(page), 'x\t\n        mov 7,r0\n        mov 7,r1\n        end\n');
  assert.deepEqual(page.errors, []);
});

test('a source longer than the assembler takes gets a message, and the page goes on', async () => {
  const page = await h.openPage(browser);
  const huge = Array.from({ length: 100000 }, () => '        inc r0').join('\n');
  await h.assemble(page, huge);
  await h.waitState(page, 'error');
  assert.match(await page.textContent('#diagnostics'), /The source is 1,499,999 bytes; the assembler takes at most 1,048,576\./);
  await h.assemble(page, '        mov 4,r0\n        stop\n        end\n');
  await h.waitState(page, 'idle');
  await h.runToEnd(page);
  assert.equal(await h.number(page, 'reg-R0'), 4);
  assert.deepEqual(page.errors, []);
});

test('the language service: lint marks at their columns with a did-you-mean fix, hover words, completion', async () => {
  const page = await h.openPage(browser);
  await h.setSource(page, '        movv 1,r0\n        jnz #lop\n#loop\n        stop\n        end\n');
  await page.waitForFunction(() => document.querySelectorAll('.cm-lintRange-error').length === 2);
  assert.deepEqual(await page.$$eval('.cm-lintRange-error', (els) => els.map((e) => e.textContent)), ['movv', '#lop']);
  // Hover over the first mark: its message and the fix; the fix rewrites the line.
  await page.hover('.cm-lintRange-error >> nth=0');
  await page.waitForSelector('.cm-tooltip-lint');
  assert.match(await page.textContent('.cm-tooltip-lint'), /unknown instruction `MOVV`; did you mean `MOV N,R0`\?/);
  await page.click('.cm-tooltip-lint .cm-diagnosticAction');
  assert.equal((await h.sourceText(page)).split('\n')[0], '        MOV 1,R0');
  await page.waitForFunction(() => document.querySelectorAll('.cm-lintRange-error').length === 1);
  // Hover over a mnemonic: the words of the instruction reference.
  await page.mouse.move(0, 0);
  const stop = page.locator('.cm-line', { hasText: 'stop' }).locator('.tok-mnemonic');
  await stop.hover();
  await page.waitForSelector('.cm-mnemonic-doc');
  assert.match(await page.textContent('.cm-mnemonic-doc'), /STOP\s+170\s+1\s+end of the run/);
  // Completion of a mnemonic on a new instruction line.
  await h.setCursor(page, 4, 1);
  await page.keyboard.type('        de');
  await page.keyboard.press('Control+Space');
  await page.waitForSelector('.cm-tooltip-autocomplete');
  const offered = await page.$$eval('.cm-tooltip-autocomplete li .cm-completionLabel', (els) => els.map((e) => e.textContent.toUpperCase()));
  assert.ok(offered.includes('DEC'), offered.join(' '));
  assert.deepEqual(page.errors, []);
});

test('the diagnostics list shows what the lint marks show, from one analysis per pause in typing', async () => {
  const page = await h.openPage(browser);
  // Count the assemblies from here on: typing needs none, Assemble one.
  await page.evaluate(() => {
    const M = window.zorviPage.core;
    const assemble = M._zw_assemble;
    window.assemblies = 0;
    M._zw_assemble = (...args) => { window.assemblies++; return assemble(...args); };
  });
  await h.setSource(page, '        movv 1,r0\n        jnz #lop\n#loop\n        stop\n        end\n');
  await page.waitForFunction(() => document.querySelectorAll('#diagnostics li[data-line]').length === 2);
  const listed = () => page.$$eval('#diagnostics li[data-line]', (lis) => lis.map((li) => li.textContent));
  const marks = () => page.evaluate(() => window.zorviPage.lintList().map((d) => `line ${d.line}:${d.column}: ${d.severity}: ${d.message}`));
  const typed = await listed();
  assert.deepEqual(typed, await marks());
  assert.match(typed[0], /^line 1:9: error: unknown instruction `MOVV`; did you mean/);
  assert.match(typed[1], /^line 2:13: error: undefined label `#LOP`/);
  assert.equal(await page.evaluate(() => window.assemblies), 0);
  // An item still takes the cursor to its line.
  await page.click('#diagnostics li[data-line="2"]');
  assert.equal(await page.evaluate(() => {
    const { state } = window.zorviPage.editorView;
    return state.doc.lineAt(state.selection.main.head).number;
  }), 2);
  // Assemble runs its own assembly for the machine; the list stays the marks'.
  await page.click('#assemble');
  await h.waitState(page, 'error');
  assert.equal(await page.evaluate(() => window.assemblies), 1);
  assert.deepEqual(await listed(), typed);
  assert.deepEqual(await marks(), typed);
  assert.deepEqual(page.errors, []);
});
