// Machine speed at full speed without trace: the page in headless Chromium
// beside the native simulator core (a plain step loop, and zorvi --quiet
// --no-wait when the program has those options).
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

const millions = (ips) => `${(ips / 1e6).toFixed(1)} million instructions per second`;

async function pageFigure() {
  const browser = await h.launch();
  try {
    const page = await h.openPage(browser);
    await h.loadFile(page, 'loop.bin', LOOP);
    await h.waitState(page, 'idle');
    await page.uncheck('#trace-on');
    await h.setSpeed(page, 'full');
    let best = 0;
    for (let round = 0; round < ROUNDS; round++) {
      await page.click('#reset');
      const ips = await page.evaluate((seconds) => new Promise((resolve) => {
        const steps = () => Number(document.getElementById('steps').dataset.value);
        document.getElementById('run').click();
        const t0 = performance.now();
        setTimeout(() => {
          document.getElementById('pause').click();
          resolve(steps() / ((performance.now() - t0) / 1000));
        }, seconds * 1000);
      }), SECONDS);
      best = Math.max(best, ips);
    }
    return best;
  } finally {
    await browser.close();
  }
}

function nativeLoopFigure() {
  const exe = path.join(h.ROOT, 'build', 'web-bench', 'native_loop');
  fs.mkdirSync(path.dirname(exe), { recursive: true });
  execFileSync('g++', ['-O2', '-std=c++17', `-I${h.ROOT}/include`, `-I${h.ROOT}/common`, `-I${h.ROOT}/simulator`,
    path.join(__dirname, 'native_loop.cpp'), `${h.ROOT}/simulator/step.cpp`, `${h.ROOT}/simulator/processor_state.cpp`,
    `${h.ROOT}/common/instruction_set.cpp`, '-o', exe]);
  let best = 0;
  for (let round = 0; round < ROUNDS; round++) best = Math.max(best, Number(execFileSync(exe, ['500000000'], { encoding: 'utf8' })));
  return best;
}

function nativeQuietFigure() {
  const zorvi = path.join(NATIVE, 'simulator', 'zorvi');
  const help = spawnSync(zorvi, ['--help'], { encoding: 'utf8' });
  if (!/--quiet/.test(help.stdout) || !/--max-steps/.test(help.stdout)) return null;
  const dir = h.tempDir('zorvi-web-bench-');
  const image = path.join(dir, 'loop.bin');
  fs.writeFileSync(image, LOOP);
  const steps = 500000000;
  let best = 0;
  for (let round = 0; round < ROUNDS; round++) {
    const t0 = process.hrtime.bigint();
    const args = [image, '--quiet', '--max-steps', String(steps)];
    if (/--no-wait/.test(help.stdout)) args.push('--no-wait');
    spawnSync(zorvi, args, { stdio: 'ignore' });
    best = Math.max(best, steps / (Number(process.hrtime.bigint() - t0) / 1e9));
  }
  fs.rmSync(dir, { recursive: true, force: true });
  return best;
}

(async () => {
  const page = await pageFigure();
  console.log(`page in headless Chromium (time slices, trace off): ${millions(page)}`);
  console.log(`native step loop (same core, g++ -O2):               ${millions(nativeLoopFigure())}`);
  const quiet = nativeQuietFigure();
  if (quiet === null) {
    console.log('zorvi --quiet: not in this build of zorvi');
  } else {
    console.log(`zorvi --quiet --no-wait --max-steps:                ${millions(quiet)}`);
    console.log(`page / zorvi --quiet --no-wait:                     ${(page / quiet).toFixed(2)}`);
  }
})().catch((e) => { console.error(e); process.exit(1); });
