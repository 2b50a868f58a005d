// Runs a page built with `vekcc --web` in headless Chromium (served by
// `vekcc --serve`), sends keys and mouse input to its canvas, waits for the
// program to end, and compares the canvas pixel for pixel with the desktop
// build's recording of the same run. Text is compared apart: pixels inside
// the --text boxes may differ (the two builds render glyphs with different
// engines): those that differ by more than a third of the range in a
// channel (edges smoothed a little differently do not count) may be up to
// --text-tolerance of the text's pixels there (those that differ from the
// box's first pixel in either picture); each box's counts are printed. Prints the page's start-up time and the size of its files.
// Exits 0 when every pixel outside the text boxes is equal and the text is
// within its tolerance. The canvas is kept as PAGE-shown.png.
//   node compare.mjs --vekcc PATH --page PAGE.html --reference PNG
//                    [--keys k1,k2...] [--click X,Y] [--steps STEPS]
//                    [--text "X0,Y0,X1,Y1 ..."] [--text-tolerance FRACTION]
//                    [--screenshot PNG]
// STEPS, separated by ';', after the keys and the click: `key NAME`,
// `click X Y`, `down X Y`, `move X Y`, `up X Y`, `until X Y RRGGBB` (waits
// until the canvas shows that colour there), `until-recorded RRGGBB MARK DX
// DY X1 Y1 X2 Y2 ...` (waits until the canvas shows RRGGBB at the first
// place where the recording shows it, with colour MARK at DX DY from it: for
// a run whose length the desktop's script only bounds), `shot`
// (the window's screenshot to --screenshot; without it, the page's at the
// end).
import {spawn} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {createRequire} from 'node:module';

const require = createRequire(import.meta.url);
const puppeteer = require('puppeteer-core');
const kWait = 60000;  // an upper bound for each step; never a pause

const options = {keys: '', click: '', steps: '', text: '', 'text-tolerance': '0', screenshot: ''};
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

  const steps = options.keys.split(',').filter(Boolean).map((key) => `key ${key}`);
  if (options.click) steps.push(`click ${options.click.replace(',', ' ')}`);
  steps.push(...options.steps.split(';').map((step) => step.trim()).filter(Boolean));
  let shot = false;
  for (const step of steps) {
    console.log(`step ${step} at ${Date.now() - started} ms`);
    const [verb, ...args] = step.split(/\s+/);
    const box = await (await page.$('canvas')).boundingBox();
    const px = box.x + Number(args[0]) + 0.5, py = box.y + Number(args[1]) + 0.5;
    if (verb === 'key') {
      await page.keyboard.press(args[0]);
    } else if (verb === 'click') {
      await page.mouse.click(px, py);
    } else if (verb === 'down' || verb === 'up') {
      await page.mouse.move(px, py);
      await page.mouse[verb]();
    } else if (verb === 'move') {
      await page.mouse.move(px, py);
    } else if (verb === 'until' || verb === 'until-recorded') {
      let [x, y, colour] = args, mark = null;
      if (verb === 'until-recorded') {
        colour = args[0];
        mark = [args[1].toLowerCase(), Number(args[2]), Number(args[3])];
        const places = args.slice(4).map(Number);
        const found = await page.evaluate(async (png, colour, mark, places) => {
          const image = new Image();
          image.src = 'data:image/png;base64,' + png;
          await image.decode();
          const scratch = document.createElement('canvas');
          scratch.width = image.width;
          scratch.height = image.height;
          const context = scratch.getContext('2d');
          context.drawImage(image, 0, 0);
          const hex = (x, y) => {
            const p = context.getImageData(x, y, 1, 1).data;
            return ((p[0] << 16) | (p[1] << 8) | p[2]).toString(16).padStart(6, '0');
          };
          for (let i = 0; i + 1 < places.length; i += 2) {
            const [x, y] = [places[i], places[i + 1]];
            if (hex(x, y) === colour.toLowerCase() && hex(x + mark[1], y + mark[2]) === mark[0]) {
              return [x, y];
            }
          }
          return null;
        }, fs.readFileSync(options.reference).toString('base64'), colour, mark, places);
        if (!found) throw new Error(`compare.mjs: the recording shows ${colour} at none of ${places}`);
        [x, y] = found;
      }
      colour = colour.toLowerCase();
      await page.waitForFunction((x, y, colour, mark) => {
        const context = document.querySelector('canvas').getContext('2d');
        const hex = (x, y) => {
          const p = context.getImageData(x, y, 1, 1).data;
          return ((p[0] << 16) | (p[1] << 8) | p[2]).toString(16).padStart(6, '0');
        };
        return hex(x, y) === colour && (!mark || hex(x + mark[1], y + mark[2]) === mark[0]);
      }, {timeout: kWait, polling: 'raf'}, Number(x), Number(y), colour, mark);
    } else if (verb === 'shot') {
      await (await page.$('.vek-window:not([hidden])')).screenshot({path: options.screenshot});
      shot = true;
    } else {
      throw new Error(`compare.mjs: unknown step "${step}"`);
    }
  }
  await page.waitForSelector('body[data-vek-ended]', {timeout: kWait});
  const status = await page.$eval('body', (b) => b.dataset.vekEnded);
  if (options.screenshot && !shot) await page.screenshot({path: options.screenshot});
  const printed = await page.$eval('#vek-output', (e) => e.textContent.trim());
  if (printed) console.log(`page output: ${printed}`);
  if (status !== '0') fail(`the program ended with status ${status}`);

  const reference = fs.readFileSync(options.reference).toString('base64');
  // What the page showed, beside the page, for a look when a run fails.
  const shownPng = await page.$eval('canvas', (c) => c.toDataURL('image/png').split(',')[1]);
  fs.writeFileSync(options.page.replace(/\.html$/, '-shown.png'), Buffer.from(shownPng, 'base64'));
  const boxes = options.text.split(/\s+/).filter(Boolean).map((b) => b.split(',').map(Number));
  const result = await page.evaluate(async (png, boxes) => {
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
    const text = boxes.map(() => ({differ: 0, far: 0, ink: 0}));
    const kFar = 85;
    const ground = boxes.map(([x0, y0]) => 4 * (y0 * w + x0));
    const plain = (picture, i, g) =>
        picture[i] === picture[g] && picture[i + 1] === picture[g + 1] && picture[i + 2] === picture[g + 2];
    let differ = 0, first = null;
    for (let i = 0; i < shown.length; i += 4) {
      const x = (i / 4) % w, y = Math.floor(i / 4 / w);
      const inBox = boxes.findIndex(([x0, y0, x1, y1]) => x >= x0 && x < x1 && y >= y0 && y < y1);
      const same = shown[i] === recorded[i] && shown[i + 1] === recorded[i + 1] &&
                   shown[i + 2] === recorded[i + 2];
      if (inBox >= 0) {
        const g = ground[inBox];
        if (!plain(shown, i, g) || !plain(recorded, i, g)) text[inBox].ink++;
        if (!same) text[inBox].differ++;
        if (Math.max(Math.abs(shown[i] - recorded[i]), Math.abs(shown[i + 1] - recorded[i + 1]),
                     Math.abs(shown[i + 2] - recorded[i + 2])) > kFar) {
          text[inBox].far++;
        }
      } else if (!same) {
        if (first === null) {
          first = `(${(i / 4) % w}, ${Math.floor(i / 4 / w)}): shown ${shown.slice(i, i + 3)}, ` +
                  `recorded ${recorded.slice(i, i + 3)}`;
        }
        ++differ;
      }
    }
    return {differ, first, pixels: w * h, text};
  }, reference, boxes);
  if (result.size) {
    fail(`sizes differ: ${result.size}`);
  } else if (result.differ) {
    fail(`${result.differ} of ${result.pixels} pixels differ, first at ${result.first}`);
    await page.screenshot({path: path.join(path.dirname(options.page), 'failed.png')});
  } else {
    console.log(`test-web: all pixels${boxes.length ? ' outside the text boxes' : ''} ` +
                `equal the desktop recording`);
  }
  if (!result.size && boxes.length) {
    const far = result.text.reduce((sum, t) => sum + t.far, 0);
    const ink = result.text.reduce((sum, t) => sum + t.ink, 0);
    result.text.forEach((t, i) => console.log(
        `test-web: text box ${boxes[i].join(',')}: of ${t.ink} text pixels ${t.differ} differ, ` +
        `${t.far} by more than a third`));
    const share = far / Math.max(1, ink);
    const line = `${far} of ${ink} text pixels differ by more than a third ` +
                 `(${(100 * share).toFixed(1)}%, at most ${(100 * options['text-tolerance']).toFixed(1)}%)`;
    if (share > Number(options['text-tolerance'])) fail(line);
    else console.log(`test-web: text: ${line}`);
  }
  for (const problem of problems) fail(`the page reported: ${problem}`);

  const folder = path.dirname(options.page);
  const base = path.basename(options.page, '.html');
  const sizes = ['.html', '.js', '.wasm', '.worker.js', '.data'].map((ext) => {
    const file = path.join(folder, base + ext);
    return fs.existsSync(file) ? fs.statSync(file).size : 0;
  });
  console.log(`test-web: start-up ${startup} ms (page requested to canvas focused); files ` +
              `${(sizes.reduce((a, b) => a + b) / 1024).toFixed(0)} KiB (wasm ` +
              `${(sizes[2] / 1024).toFixed(0)} KiB, js ${((sizes[1] + sizes[3]) / 1024).toFixed(0)} KiB, ` +
              `fonts ${(sizes[4] / 1024).toFixed(0)} KiB)`);
} finally {
  await browser.close();
  server.kill();
}
