// Machine speed at full speed without trace: the page in headless Chromium,
// the module's run loop there without the page, the native simulator core
// in a plain step loop, and zorvi --quiet --no-wait, measured round by
// round side by side (so that a machine busy with something else weighs on
// every figure alike); each figure is the best of its rounds. Prints the
// page's ratio to zorvi --quiet --no-wait.
//   node web/bench/speed.js   (make web-bench builds what it needs)
'use strict';
const { execFileSync, spawnSync } = require('child_process');
const fs = require('fs');
const path = require('path');
const h = require('../test/helpers');

const NATIVE = process.env.ZORVI_NATIVE_BUILD || path.join(h.ROOT, 'build', 'default');
const LOOP = Buffer.from([176, 177, 193, 0]);  // #l: INC R0, INC R1, JMP #l
const SECONDS = Number(process.env.SECONDS_PER_ROUND || 3);
const ROUNDS = Number(process.env.ROUNDS || 3);
const QUIET_STEPS = 1000000000;

const millions = (ips) => `${(ips / 1e6).toFixed(1)} million instructions per second`;

async function openLoopPage(browser) {
  const page = await h.openPage(browser);
  await h.loadFile(page, 'loop.bin', LOOP);
  await h.waitState(page, 'idle');
  await page.uncheck('#trace-on');
  await h.setSpeed(page, 'full');
  return page;
}

// The page run by its Run button for SECONDS, read from its step count.
async function pageRound(page) {
  await page.click('#reset');
  return page.evaluate((seconds) => new Promise((resolve) => {
    const steps = () => Number(document.getElementById('steps').dataset.value);
    document.getElementById('run').click();
    const t0 = performance.now();
    setTimeout(() => {
      document.getElementById('pause').click();
      resolve(steps() / ((performance.now() - t0) / 1000));
    }, seconds * 1000);
  }), SECONDS);
}

// A module of its own in the same tab, zw_run called in a loop for SECONDS.
async function moduleRound(page) {
  return page.evaluate(async ([seconds, loop]) => {
    const M = window.benchModule || (window.benchModule = await ZorviCore());
    M.HEAPU8.set(loop, M._zw_image_buffer());
    M._zw_load(loop.length);
    M._zw_set_trace(0);
    const t0 = performance.now();
    while (performance.now() - t0 < seconds * 1000) M._zw_run(250000, 0);
    return M._zw_steps() / ((performance.now() - t0) / 1000);
  }, [SECONDS, [...LOOP]]);
}

function buildNativeLoop() {
  const exe = path.join(h.ROOT, 'build', 'web-bench', 'native_loop');
  fs.mkdirSync(path.dirname(exe), { recursive: true });
  execFileSync('g++', ['-O2', '-std=c++17', `-I${h.ROOT}/include`, `-I${h.ROOT}/common`, `-I${h.ROOT}/simulator`,
    path.join(__dirname, 'native_loop.cpp'), `${h.ROOT}/simulator/step.cpp`, `${h.ROOT}/simulator/processor_state.cpp`,
    `${h.ROOT}/common/instruction_set.cpp`, '-o', exe]);
  return exe;
}

function nativeLoopRound(exe) {
  return Number(execFileSync(exe, ['500000000'], { encoding: 'utf8' }));
}

function quietCommand() {
  const zorvi = path.join(NATIVE, 'simulator', 'zorvi');
  const help = spawnSync(zorvi, ['--help'], { encoding: 'utf8' });
  if (!/--quiet/.test(help.stdout) || !/--max-steps/.test(help.stdout)) return null;
  const dir = h.tempDir('zorvi-web-bench-');
  const image = path.join(dir, 'loop.bin');
  fs.writeFileSync(image, LOOP);
  const args = [image, '--quiet', '--max-steps', String(QUIET_STEPS)];
  if (/--no-wait/.test(help.stdout)) args.push('--no-wait');
  return { zorvi, args, dir };
}

function quietRound(q) {
  const t0 = process.hrtime.bigint();
  spawnSync(q.zorvi, q.args, { stdio: 'ignore' });
  return QUIET_STEPS / (Number(process.hrtime.bigint() - t0) / 1e9);
}

(async () => {
  const exe = buildNativeLoop();
  const quiet = quietCommand();
  const best = { page: 0, module: 0, loop: 0, quiet: 0 };
  const browser = await h.launch();
  try {
    const page = await openLoopPage(browser);
    for (let round = 0; round < ROUNDS; round++) {
      best.page = Math.max(best.page, await pageRound(page));
      best.module = Math.max(best.module, await moduleRound(page));
      best.loop = Math.max(best.loop, nativeLoopRound(exe));
      if (quiet) best.quiet = Math.max(best.quiet, quietRound(quiet));
    }
  } finally {
    await browser.close();
    if (quiet) fs.rmSync(quiet.dir, { recursive: true, force: true });
  }
  console.log(`best of ${ROUNDS} rounds, trace off, the loop INC R0, INC R1, JMP:`);
  console.log(`page in headless Chromium (its Run, time slices):   ${millions(best.page)}`);
  console.log(`the module's zw_run in a loop there (no page):      ${millions(best.module)}`);
  console.log(`native step loop (same core, g++ -O2):               ${millions(best.loop)}`);
  if (!quiet) {
    console.log('zorvi --quiet: not in this build of zorvi');
    return;
  }
  console.log(`zorvi --quiet --no-wait --max-steps:                ${millions(best.quiet)}`);
  console.log(`page / zorvi --quiet --no-wait:                     ${(best.page / best.quiet).toFixed(2)}`);
  console.log(`module's run loop / zorvi --quiet --no-wait:        ${(best.module / best.quiet).toFixed(2)}`);
})().catch((e) => { console.error(e); process.exit(1); });
