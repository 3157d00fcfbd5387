// The page's controls in headless Chromium: stepping, breakpoints, step
// over and step back, diagnostics at their lines, inputs read by IN, files
// and links, a program that never stops, and a screenshot for the record.
'use strict';
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('fs');
const path = require('path');
const h = require('./helpers');

let browser;
test.before(async () => { browser = await h.launch(); });
test.after(async () => { await browser.close(); });

// A program with a subroutine at address 2; main at 6, its CALL at 8, the OUT after it at 10.
const CALLER = [
  '/ triple R0 twice',          // 1
  '        jmp #main',          // 2
  '#triple',                    // 3
  '        mov r0,r1',          // 4
  '        add r1,r0',          // 5
  '        add r1,r0',          // 6
  '        ret',                // 7
  '#main',                      // 8
  '        mov 2,r0',           // 9
  '        call #triple',       // 10
  '        out 1',              // 11
  '        stop',               // 12
  '        end',                // 13
].join('\n');

test('Step runs one instruction, highlights what it changed and the line of the next one', async () => {
  const page = await h.openPage(browser);
  await h.assemble(page, CALLER);
  await h.waitState(page, 'idle');
  await page.click('#step');                       // JMP #main
  assert.equal(await h.machineState(page), 'paused');
  assert.equal(await h.number(page, 'steps'), 1);
  assert.equal(await h.number(page, 'reg-PC'), 6);
  assert.equal(await page.getAttribute('#line-9', 'class'), 'ln current');
  await page.click('#step');                       // MOV 2,R0
  assert.equal(await h.number(page, 'reg-R0'), 2);
  assert.match(await page.getAttribute('#reg-R0', 'class'), /changed/);
  assert.doesNotMatch(await page.getAttribute('#reg-R1', 'class') || '', /changed/);
  assert.match(await page.getAttribute('#mem-8', 'class'), /\bpc\b/);
  assert.match(await page.getAttribute('#mem-255', 'class'), /\bsp\b/);
  const trace = await h.traceText(page);
  assert.match(trace, /OP=193\tPC=000\t JMP 6\n/);
  assert.match(trace, /OP=208\tPC=006\t MOV 2,R0\n/);
  // An edit after Assemble: the line map no longer holds, and the page says so.
  assert.equal(await page.isHidden('#source-edited'), true);
  await h.setCursor(page, 1);
  await page.keyboard.type('/ a new first line\n');
  assert.equal(await page.isVisible('#source-edited'), true);
  assert.equal(await page.locator('#gutter .ln.current').count(), 0);
});

test('a breakpoint set by clicking a line number holds the run before that line; Run goes on from it', async () => {
  const page = await h.openPage(browser);
  await h.assemble(page, CALLER);
  await page.click('#line-6');
  assert.match(await page.getAttribute('#line-6', 'class'), /breakpoint/);
  await page.click('#run');
  await h.waitState(page, 'paused');
  assert.equal(await h.number(page, 'reg-PC'), 4);   // second ADD of the routine, at address 4
  assert.equal(await h.number(page, 'reg-R0'), 4);
  await page.click('#line-6');                       // cleared
  await h.runToEnd(page);
  assert.equal(await h.number(page, 'port-1'), 6);
});

test('a click on a line without an instruction sets the breakpoint on the next line that has one', async () => {
  const page = await h.openPage(browser);
  await h.assemble(page, CALLER);
  await page.click('#line-8');                       // "#main"
  assert.match(await page.getAttribute('#line-9', 'class'), /breakpoint/);
  await page.click('#run');
  await h.waitState(page, 'paused');
  assert.equal(await h.number(page, 'reg-PC'), 6);
});

test('Step over runs a whole CALL; Step back undoes steps with registers, memory, ports and trace', async () => {
  const page = await h.openPage(browser);
  await h.assemble(page, CALLER);
  await page.click('#step');
  await page.click('#step');
  const beforeCall = await h.readMachine(page);
  const traceBefore = await h.traceText(page);
  await page.click('#step-over');
  await h.waitState(page, 'paused');
  assert.equal(await h.number(page, 'reg-PC'), 10);
  assert.equal(await h.number(page, 'reg-R0'), 6);
  assert.equal(await h.number(page, 'steps'), 7);
  assert.equal(await h.number(page, 'mem-255'), 10);  // the return address the CALL pushed
  await page.click('#step');                         // OUT 1
  assert.equal(await h.number(page, 'port-1'), 6);
  for (let i = 0; i < 6; i++) await page.click('#step-back');
  assert.equal(await h.number(page, 'steps'), 2);
  assert.deepEqual(await h.readMachine(page), beforeCall);
  assert.equal(await h.number(page, 'mem-255'), 0);
  assert.equal(await h.traceText(page), traceBefore);
});

test('Step back reaches 10,000 steps back through a long run and gives the machine and trace of that step', async () => {
  // An endless count with a memory write and a port write in every round.
  const source = ['#loop', '        inc r0', '        mov r0,(100)', '        out 2', '        jmp #loop', '        end'].join('\n');
  const page = await h.openPage(browser);
  await h.assemble(page, source);
  // 2,500 steps and the machine there; on to 12,500; back by 10,000.
  await h.clickTimes(page, 'step', 2500);
  assert.equal(await h.number(page, 'steps'), 2500);
  const at2500 = await h.readMachine(page);
  const mem100 = await h.number(page, 'mem-100');
  const trace2500 = await h.traceText(page);
  await h.clickTimes(page, 'step', 10000);
  assert.equal(await h.number(page, 'steps'), 12500);
  assert.notDeepEqual(await h.readMachine(page), at2500);
  await h.clickTimes(page, 'step-back', 10000);
  assert.equal(await h.number(page, 'steps'), 2500);
  assert.deepEqual(await h.readMachine(page), at2500);
  assert.equal(await h.number(page, 'mem-100'), mem100);
  assert.equal(await h.traceText(page), trace2500);
});

test('an assembly error is marked at its source line and listed in the diagnostics', async () => {
  const page = await h.openPage(browser);
  const source = ['/ a typo on line 4', '        mov 1,r0', '#again', '        jnz #agian', '        stop', '        end'].join('\n');
  await h.assemble(page, source);
  await h.waitState(page, 'error');
  assert.match(await page.getAttribute('#line-4', 'class'), /\berror\b/);
  assert.doesNotMatch(await page.getAttribute('#line-2', 'class'), /\berror\b/);
  const item = page.locator('#diagnostics li[data-severity="error"]').first();
  assert.equal(await item.getAttribute('data-line'), '4');
  assert.match(await item.textContent(), /undefined label `#AGIAN`/);
  assert.equal(await page.isDisabled('#run'), true);
  // No program is in the machine, so no line map to call out of date.
  assert.equal(await page.isHidden('#source-edited'), true);
  // Marked as the student types, before any Assemble: fixing it clears the mark.
  await h.setSource(page, source.replace('#agian', '#again'));
  await page.waitForFunction(() => !document.querySelector('#gutter .ln.error'));
  await page.waitForSelector('#diagnostics li.ok');
});

test('IN reads the input switches of its port', async () => {
  const page = await h.openPage(browser);
  await h.assemble(page, ['        in 3', '        mov 5,r1', '        in (r1),r0', '        mov r0,r2', '        in 3', '        stop', '        end'].join('\n'));
  // Port 3 by its switches: 1010 0101; port 5 by its number field.
  await page.check('#input-enable-3');
  for (const bit of [7, 5, 2, 0]) await page.check(`#input-3-bit-${bit}`);
  assert.equal(await page.inputValue('#input-3'), '165');
  await page.check('#input-enable-5');
  await page.fill('#input-5', '77');
  await page.dispatchEvent('#input-5', 'change');
  assert.equal(await page.isChecked('#input-5-bit-6'), true);
  await page.click('#step');
  assert.equal(await h.number(page, 'reg-R0'), 165);
  assert.equal(await h.number(page, 'port-3'), 165);
  await page.click('#step');
  await page.click('#step');
  assert.equal(await h.number(page, 'reg-R0'), 77);
  await page.click('#step');
  await page.uncheck('#input-3-bit-7');              // changed while paused: the next IN reads 37
  await page.click('#step');
  assert.equal(await h.number(page, 'reg-R0'), 37);
  assert.equal(await h.number(page, 'reg-R2'), 77);
  // Step back over the IN and forward again: it reads the switches as they are now.
  await page.click('#step-back');
  assert.equal(await h.number(page, 'reg-R0'), 77);
  await page.uncheck('#input-enable-3');
  await page.click('#step');
  assert.equal(await h.number(page, 'reg-R0'), 165); // the port kept what the first IN put there
});

test('Save .asm and Load give back the program; Save .bin and Load give back the image', async () => {
  const page = await h.openPage(browser);
  const source = '/ round trip: ñ, tabs\tand a long line\n\tmov 7,r0\n        out 0\n        stop\n        end\n';
  await h.assemble(page, source);
  const asm = await h.downloadOf(page, () => page.click('#save-asm'));
  assert.match(asm.name, /\.asm$/);
  assert.equal(asm.bytes.toString('utf8'), source);
  const bin = await h.downloadOf(page, () => page.click('#save-bin'));
  assert.equal(bin.bytes.length, 256);
  assert.deepEqual([...bin.bytes.subarray(0, 5)], [208, 7, 206, 0, 170]);

  const other = await h.openPage(browser);
  await h.loadFile(other, 'again.asm', asm.bytes);
  await other.waitForFunction((s) => window.zorviPage && window.zorviPage.source() === s, source);
  await h.waitState(other, 'idle');
  const again = await h.downloadOf(other, () => other.click('#save-bin'));
  assert.ok(again.bytes.equals(bin.bytes));
  await h.loadFile(other, 'image.bin', bin.bytes);
  await other.waitForFunction(() => document.getElementById('disassembly').textContent.startsWith('        MOV 007,R0'));
  await h.runToEnd(other);
  assert.equal(await h.number(other, 'port-0'), 7);
  const binAgain = await h.downloadOf(other, () => other.click('#save-bin'));
  assert.equal(binAgain.name, 'image.bin');
  assert.ok(binAgain.bytes.equals(bin.bytes));
});

test('a link carries the program: #src= and base64url of its UTF-8, with or without padding', async () => {
  const source = '/ señal\n        mov 1,r0\n        stop\n        end\n';
  const page = await h.openPage(browser);
  await h.setSource(page, source);
  await page.click('#share');
  const link = await page.inputValue('#share-link');
  const encoded = Buffer.from(source, 'utf8').toString('base64url');
  assert.ok(link.endsWith(`index.html#src=${encoded}`), link);
  for (const hash of [`#src=${encoded}`, `#src=${Buffer.from(source, 'utf8').toString('base64').replace(/\+/g, '-').replace(/\//g, '_')}`]) {
    const opened = await h.openPage(browser, hash);
    assert.equal(await h.sourceText(opened), source);
    await h.waitState(opened, 'idle');
  }
  const bad = await h.openPage(browser, '#src=*not*base64*');
  assert.match(await bad.textContent('#load-error'), /does not hold a program/);
});

test('a program that loops for ever leaves the page responsive, and Pause stops it at once', async () => {
  const page = await h.openPage(browser);
  await h.assemble(page, '#l\n        inc r1\n        jmp #l\n        end\n');
  await page.uncheck('#trace-on');
  await page.click('#run');
  await h.waitState(page, 'running');
  await page.waitForFunction(() => Number(document.getElementById('steps').dataset.value) > 1000000);
  // The page answers between time slices: a round trip takes far less than
  // a second, and typing reaches the editor.
  const t0 = Date.now();
  await page.evaluate(() => 1);
  assert.ok(Date.now() - t0 < 1000);
  await page.type('#editor', 'x');
  await page.click('#pause');
  assert.equal(await h.machineState(page), 'paused');
  const steps = await h.number(page, 'steps');
  await page.waitForTimeout(200);
  assert.equal(await h.number(page, 'steps'), steps);
  assert.equal(await h.machineState(page), 'paused');
});

test('WAIT pauses in real time without blocking the page; Skip pauses runs through it', async () => {
  const page = await h.openPage(browser);
  await h.assemble(page, '        wait 200\n        wait 200\n        wait 200\n        stop\n        end\n');
  const t0 = Date.now();
  await page.click('#run');
  await h.waitState(page, 'running');
  await page.evaluate(() => 1);                      // answered while the machine waits
  await h.waitState(page, 'stop');
  assert.ok(Date.now() - t0 >= 550, `three WAIT 200 took ${Date.now() - t0} ms`);
  await page.click('#reset');
  await page.check('#no-wait');
  await page.click('#run');
  await h.waitState(page, 'stop', 500);
});

test('below full speed the machine keeps the set rate', async () => {
  const page = await h.openPage(browser);
  await h.assemble(page, '#l\n        inc r0\n        jmp #l\n        end\n');
  await h.setSpeed(page, 1);
  assert.equal(await page.textContent('#speed-label'), '1 / s');
  await page.click('#run');
  await page.waitForFunction(() => document.getElementById('steps').dataset.value === '1');  // the first step at once
  await page.waitForTimeout(300);
  assert.equal(await h.number(page, 'steps'), 1);
  await page.click('#pause');
});

test('keyboard shortcuts drive the page', async () => {
  const page = await h.openPage(browser);
  await h.setSource(page, CALLER);
  await page.keyboard.press('Alt+A');
  await h.waitState(page, 'idle');
  await page.keyboard.press('Alt+S');
  assert.equal(await h.number(page, 'steps'), 1);
  await page.keyboard.press('Alt+B');
  assert.equal(await h.number(page, 'steps'), 0);
  await h.setCursor(page, CALLER.split('\n').indexOf('        out 1') + 1);
  await page.keyboard.press('Alt+G');                // breakpoint on the cursor's line
  assert.match(await page.getAttribute('#line-11', 'class'), /breakpoint/);
  await page.keyboard.press('Alt+Comma');
  assert.equal(await page.getAttribute('#speed', 'data-rate'), '1000000');
  await page.keyboard.press('Alt+Period');
  await page.keyboard.press('Alt+R');
  await h.waitState(page, 'paused');                 // held at the breakpoint before the OUT
  assert.equal(await h.number(page, 'reg-PC'), 10);
  await page.keyboard.press('Alt+X');
  assert.equal(await h.machineState(page), 'idle');
  const shortcuts = await page.textContent('#shortcuts');
  for (const key of ['Alt+A', 'Alt+R', 'Alt+P', 'Alt+S', 'Alt+O', 'Alt+B', 'Alt+X', 'Alt+G', 'Alt+L', 'Alt+W', 'Alt+K']) {
    assert.ok(shortcuts.includes(key), key);
  }
});

test('the page at 1280 by 720, for the record', async () => {
  const page = await h.openPage(browser);
  await page.selectOption('#examples', 'running_light');
  await h.waitState(page, 'idle');
  await page.click('#line-17');
  await page.click('#run');
  await h.waitState(page, 'paused');
  await page.click('#step');
  fs.mkdirSync(h.ARTIFACTS, { recursive: true });
  const file = path.join(h.ARTIFACTS, 'page.png');
  await page.screenshot({ path: file });
  assert.ok(fs.statSync(file).size > 10000);
  // Nothing sticks out of the window.
  const size = await page.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.scrollHeight]);
  assert.deepEqual(size, [1280, 720]);
  assert.deepEqual(page.errors, []);
});

test('every element id that web/README.md lists is on the page', async () => {
  const readme = fs.readFileSync(path.join(h.ROOT, 'web', 'README.md'), 'utf8');
  const section = readme.split('## Element ids')[1].split('\n## ')[0];
  const ids = [];
  for (const row of section.split('\n').filter((l) => l.startsWith('| `'))) {
    const cell = row.split('|')[1];
    for (const range of cell.matchAll(/`([a-z-]+?)(\d+)` … `\1(\d+)`/g)) {
      for (let i = Number(range[2]); i <= Number(range[3]); i++) ids.push(`${range[1]}${i}`);
    }
    for (const [, id] of cell.matchAll(/`([^`]+)`/g)) {
      if (id.includes('[')) continue;
      if (/-\d+$/.test(id) && cell.includes('…')) continue;  // the ends of a range, added above
      ids.push(id.replace('-P-bit-B', '-3-bit-5').replace('line-N', 'line-1'));
    }
  }
  const page = await h.openPage(browser);
  await page.selectOption('#examples', 'countdown');
  await h.waitState(page, 'idle');
  const missing = await page.evaluate((ids) => ids.filter((id) => !document.getElementById(id)), ids);
  assert.deepEqual(missing, []);
  assert.ok(ids.length > 300, `${ids.length} ids read from the README`);
  for (const id of ['reg-R0', 'reg-R3', 'reg-PC', 'reg-SP', 'flag-S', 'flag-Z', 'flag-C', 'port-0', 'port-9', 'trace', 'diagnostics']) {
    assert.ok(ids.includes(id), id);
  }
});
