// The page's dialogs in headless Chromium, with the page served by a plain
// static server that sends no isolation headers (the page's service worker
// must isolate it): the open dialog answered through the browser's file
// picker and then cancelled there, the save dialog's download and a file
// written by name (each byte for byte the desktop run's file), the printed
// page (window.print intercepted; its layout measured in print media), the
// error box answered, and the window menu's save. Exits 0 when all hold.
//   node dialogs.mjs --page PAGE.html --picture FILE --desktop DIR
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import {createRequire} from 'node:module';

const require = createRequire(import.meta.url);
const puppeteer = require('puppeteer-core');
const kWait = 60000;  // an upper bound for each step; never a pause
const kInch = 96;     // CSS pixels

const options = {};
for (let i = 2; i < process.argv.length; i += 2) {
  options[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
}
for (const needed of ['page', 'picture', 'desktop']) {
  if (!options[needed]) throw new Error(`dialogs.mjs: --${needed} is missing`);
}

let failures = 0;
function check(ok, message) {
  if (!ok) {
    console.error(`test-web: FAILED: ${message}`);
    ++failures;
  }
}

// A static host: the folder's files with their types, no other header.
const folder = path.dirname(path.resolve(options.page));
const kTypes = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm'};
const server = http.createServer((request, response) => {
  const file = path.join(folder, path.basename(new URL(request.url, 'http://x').pathname));
  fs.readFile(file, (error, bytes) => {
    if (error) return response.writeHead(404).end();
    const type = kTypes[path.extname(file)] || 'application/octet-stream';
    response.writeHead(200, {'Content-Type': type}).end(bytes);
  });
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const address = `http://127.0.0.1:${server.address().port}/${path.basename(options.page)}`;

const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'vek-downloads-'));
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-gpu'],
});
try {
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior',
                 {behavior: 'allow', downloadPath: downloads, eventsEnabled: true});
  const finished = new Map();  // file name → its download's end
  const names = new Map();
  cdp.on('Browser.downloadWillBegin', (e) => names.set(e.guid, e.suggestedFilename));
  cdp.on('Browser.downloadProgress', (e) => {
    if (e.state === 'completed' || e.state === 'canceled') {
      const name = names.get(e.guid);
      finished.get(name)?.(e.state);
      finished.set(name, e.state);
    }
  });
  function downloaded(name) {
    const state = finished.get(name);
    if (typeof state === 'string') return Promise.resolve(state);
    return new Promise((resolve, reject) => {
      finished.set(name, resolve);
      setTimeout(() => reject(new Error(`no download of ${name}`)), kWait).unref();
    });
  }
  const desktop = (name) => fs.readFileSync(path.join(options.desktop, name));

  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  // The print dialog would hold the page: printing is counted instead.
  await page.evaluateOnNewDocument(() => {
    window.print = () => {
      window.vekPrinted = (window.vekPrinted || 0) + 1;
    };
  });

  const handled = new Set();
  // The next dialog of `kind` the page shows, as a selector.
  async function dialog(kind) {
    const found = await page.waitForFunction((kind, done) => {
      const all = [...document.querySelectorAll('dialog.vek-dialog[open]')];
      const d = all.find((d) => d.dataset.vekDialog === kind && !done.includes(d.dataset.vekNumber));
      return d ? d.dataset.vekNumber : false;
    }, {timeout: kWait}, kind, [...handled]);
    const number = await found.jsonValue();
    handled.add(number);
    return `dialog[data-vek-number="${number}"]`;
  }
  async function pick(selector) {
    const [chooser] = await Promise.all([page.waitForFileChooser({timeout: kWait}),
                                         page.click(`${selector} input[type=file]`)]);
    return chooser;
  }
  async function saveAs(name) {
    const save = await dialog('save');
    await page.type(`${save} input`, name);
    await page.click(`${save} button[name=save]`);
  }

  await page.goto(address);
  await (await pick(await dialog('open'))).accept([path.resolve(options.picture)]);
  check(await page.evaluate(() => self.crossOriginIsolated),
        'the service worker did not isolate the page');
  await (await pick(await dialog('open'))).cancel();

  await saveAs('saved');
  await downloaded('saved.BMP');
  check(fs.readFileSync(path.join(downloads, 'saved.BMP')).equals(desktop('saved.BMP')),
        'the saved picture differs from the desktop\'s');

  const named = await page.waitForFunction(async () => {
    const link = document.querySelector('#vek-files a[download="named.bmp"]');
    if (!link) return false;
    return Array.from(new Uint8Array(await (await fetch(link.href)).arrayBuffer()));
  }, {timeout: kWait});
  check(Buffer.from(await named.jsonValue()).equals(desktop('named.bmp')),
        'the file written by name differs from the desktop\'s');

  await page.waitForFunction(() => window.vekPrinted === 1, {timeout: kWait});
  await page.emulateMediaType('print');
  const sheet = await page.evaluate(() => {
    const at = (e) => {
      const r = e.getBoundingClientRect(), s = document.getElementById('vek-print');
      const o = s.getBoundingClientRect();
      return [r.left - o.left, r.top - o.top, r.width, r.height].map((v) => Math.round(v * 100) / 100);
    };
    const title = document.querySelector('.vek-print-title');
    const picture = document.querySelector('.vek-print-picture');
    const shown = [...document.body.children].filter((e) => e.getClientRects().length > 0);
    const window = document.querySelector('.vek-window canvas');
    const pixels = (c) => Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);
    return {title: title.textContent, titleAt: at(title).slice(0, 2), pictureAt: at(picture),
            shown: shown.map((e) => e.id), size: [picture.width, picture.height],
            same: pixels(picture).join() === pixels(window).join()};
  });
  await page.emulateMediaType(null);
  check(sheet.title === 'Printed by the test', `the printed title is "${sheet.title}"`);
  check(sheet.titleAt.join() === [1 * kInch, 0.5 * kInch].join(),
        `the title is printed at ${sheet.titleAt} px`);
  check(sheet.pictureAt.join() === [1 * kInch, 0.75 * kInch, 2.5 * kInch, 1.875 * kInch].join(),
        `the picture is printed at ${sheet.pictureAt} px`);
  check(sheet.shown.join() === 'vek-print', `the printed page shows ${sheet.shown}`);
  check(sheet.size.join() === '200,150' && sheet.same, 'the printed picture is not the window\'s');

  const box = await dialog('message');
  const text = await page.$eval(box, (d) => d.textContent);
  check(text.includes('could not be saved as "/missing/folder/picture.bmp"'),
        `the error box says "${text}"`);
  await page.click(`${box} button[name=ok]`);

  await page.click('.vek-menu summary');
  await page.click('.vek-menu button[data-vek-command="4"]');
  await saveAs('menu');
  await downloaded('menu.BMP');
  check(fs.readFileSync(path.join(downloads, 'menu.BMP')).equals(desktop('saved.BMP')),
        'the window menu\'s saved picture differs from the desktop\'s');

  await page.focus('canvas');
  await page.keyboard.press('q');
  await page.waitForSelector('body[data-vek-ended]', {timeout: kWait});
  const status = await page.$eval('body', (b) => b.dataset.vekEnded);
  check(status === '0', `the program ended with status ${status}`);
  for (const problem of problems) check(false, `the page reported: ${problem}`);
  if (failures === 0) {
    console.log('test-web: the dialogs, downloads, printed page and error box work on a ' +
                'static host');
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(downloads, {recursive: true, force: true});
}
process.exitCode = failures ? 1 : 0;
