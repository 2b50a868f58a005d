// Runs a page built with `vekcc --web` in headless Chromium (served by
// `vekcc --serve`), sends keys and a click to its canvas, waits for the
// program to end, and compares the canvas pixel for pixel with the desktop
// build's recording of the same run. Prints the page's start-up time and
// the size of its files. Exits 0 when every pixel is equal.
//   node compare.mjs --vekcc PATH --page PAGE.html --reference PNG
//                    [--keys k1,k2...] [--click X,Y] [--screenshot PNG]
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {createRequire} from 'node:module';

const require = createRequire(import.meta.url);
const puppeteer = require('puppeteer-core');
const kWait = 60000;  // an upper bound for each step; never a pause

const options = {keys: '', click: '', screenshot: ''};
for (let i = 2; i < process.argv.length; i += 2) {
  options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
}
for (const needed of ['vekcc', 'page', 'reference']) {
  if (!options[needed]) throw new Error(`compare.mjs: --${needed} is missing`);
}

function fail(message) {
  console.error(`test-web: FAILED: ${message}`);
  process.exitCode = 1;
}

// The server's address, from the line it prints.
const server = spawn(options.vekcc, ['--serve', options.page, '--port', '0'],
                     {stdio: ['ignore', 'pipe', 'inherit']});
const address = await new Promise((resolve, reject) => {
  let text = '';
  server.stdout.on('data', (chunk) => {
    text += chunk;
    const found = /at (http:\/\/127\.0\.0\.1:\d+\/\S+)/.exec(text);
    if (found) resolve(found[1]);
  });
  server.on('exit', (code) => reject(new Error(`vekcc --serve ended (${code}) before serving`)));
});

const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu'],
});
try {
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('dialog', (dialog) => dialog.dismiss());

  const started = Date.now();
  await page.goto(address);
  // Shown and focused: keys go to the canvas from here on.
  await page.waitForFunction(() => {
    const c = document.querySelector('.vek-window:not([hidden]) canvas');
    return c !== null && document.activeElement === c;
  }, {timeout: kWait});
  const startup = Date.now() - started;
  if (!(await page.evaluate(() => self.crossOriginIsolated))) fail('the page is not isolated');

  for (const key of options.keys.split(',').filter(Boolean)) await page.keyboard.press(key);
  if (options.click) {
    const [x, y] = options.click.split(',').map(Number);
    const box = await (await page.$('canvas')).boundingBox();
    await page.mouse.click(box.x + x + 0.5, box.y + y + 0.5);
  }
  await page.waitForSelector('body[data-vek-ended]', {timeout: kWait});
  const status = await page.$eval('body', (b) => b.dataset.vekEnded);
  if (options.screenshot) await page.screenshot({path: options.screenshot});
  const printed = await page.$eval('#vek-output', (e) => e.textContent.trim());
  if (printed) console.log(`page output: ${printed}`);
  if (status !== '0') fail(`the program ended with status ${status}`);

  const reference = fs.readFileSync(options.reference).toString('base64');
  const result = await page.evaluate(async (png) => {
    const canvas = document.querySelector('canvas');
    const w = canvas.width, h = canvas.height;
    const shown = canvas.getContext('2d').getImageData(0, 0, w, h).data;
    const image = new Image();
    image.src = 'data:image/png;base64,' + png;
    await image.decode();
    if (image.width !== w || image.height !== h) {
      return {size: `${image.width}x${image.height} recorded, ${w}x${h} shown`};
    }
    const scratch = document.createElement('canvas');
    scratch.width = w;
    scratch.height = h;
    const context = scratch.getContext('2d');
    context.drawImage(image, 0, 0);
    const recorded = context.getImageData(0, 0, w, h).data;
    let differ = 0, first = null;
    for (let i = 0; i < shown.length; i += 4) {
      if (shown[i] !== recorded[i] || shown[i + 1] !== recorded[i + 1] ||
          shown[i + 2] !== recorded[i + 2]) {
        if (first === null) {
          first = `(${(i / 4) % w}, ${Math.floor(i / 4 / w)}): shown ${shown.slice(i, i + 3)}, ` +
                  `recorded ${recorded.slice(i, i + 3)}`;
        }
        ++differ;
      }
    }
    return {differ, first, pixels: w * h};
  }, reference);
  if (result.size) {
    fail(`sizes differ: ${result.size}`);
  } else if (result.differ) {
    fail(`${result.differ} of ${result.pixels} pixels differ, first at ${result.first}`);
    await page.screenshot({path: path.join(path.dirname(options.page), 'failed.png')});
  } else {
    console.log(`test-web: all ${result.pixels} pixels equal the desktop recording`);
  }
  for (const problem of problems) fail(`the page reported: ${problem}`);

  const folder = path.dirname(options.page);
  const base = path.basename(options.page, '.html');
  const sizes = ['.html', '.js', '.wasm', '.worker.js'].map((ext) => {
    const file = path.join(folder, base + ext);
    return fs.existsSync(file) ? fs.statSync(file).size : 0;
  });
  console.log(`test-web: start-up ${startup} ms (page requested to canvas focused); files ` +
              `${(sizes.reduce((a, b) => a + b) / 1024).toFixed(0)} KiB (wasm ` +
              `${(sizes[2] / 1024).toFixed(0)} KiB, js ${((sizes[1] + sizes[3]) / 1024).toFixed(0)} KiB)`);
} finally {
  await browser.close();
  server.kill();
}
