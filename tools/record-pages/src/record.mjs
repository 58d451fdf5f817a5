// Records the cases of cases.mjs: serves the pages, renders them in headless
// Chromium, rests the pointer where each case says, reads the accessibility
// tree and writes the UI-tree sample that the capture would write on Windows.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import CDP from 'chrome-remote-interface';

import { CASES } from './cases.mjs';
import { PAGES } from './pages.mjs';
import { startServer } from './server.mjs';
import { readPageTree } from './ax-tree.mjs';
import { wrapInBrowser, CONTENT, CAPTURE_PID } from './frame.mjs';
import { buildSample, sampleText } from './sample.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const toolDir = path.resolve(here, '..');
const repoDir = path.resolve(toolDir, '../..');
const samplesDir = path.join(repoDir, 'samples');
const mediaDir = path.join(toolDir, 'out', 'media');
const CHROMIUM = process.env.CHROMIUM ?? '/usr/bin/chromium';

// The outer element of each library's player: the pointer wakes its controls there.
const PLAYER_ROOTS = '.plyr, .video-js, media-controller, [data-shaka-player-container], .mejs__container, ' +
  '[data-player], .player-box';

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const only = process.argv.slice(2);

async function launchBrowser() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'record-pages-'));
  const args = [
    '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`, '--remote-debugging-address=127.0.0.1', '--remote-debugging-port=0',
    `--window-size=${CONTENT.w},${CONTENT.h}`, '--hide-scrollbars', '--mute-audio',
    '--autoplay-policy=no-user-gesture-required', '--force-device-scale-factor=1', '--lang=en-US',
    'about:blank',
  ];
  const child = spawn(CHROMIUM, args, { stdio: ['ignore', 'ignore', 'pipe'] });
  const port = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('chromium did not open its DevTools port')), 30000);
    child.stderr.on('data', (chunk) => {
      text += chunk;
      const m = text.match(/DevTools listening on ws:\/\/127\.0\.0\.1:(\d+)\//);
      if (m) {
        clearTimeout(timer);
        resolve(Number(m[1]));
      }
    });
    child.on('exit', (code) => reject(new Error(`chromium exited (${code}) before it listened`)));
  });
  return { child, port, profile };
}

async function openPage(client, url, page) {
  const { Page, Runtime, Emulation } = client;
  await Emulation.setDeviceMetricsOverride({ width: CONTENT.w, height: CONTENT.h, deviceScaleFactor: 1, mobile: false });
  const loaded = Page.loadEventFired();
  await Page.navigate({ url });
  await loaded;
  await sleep(800);
  if (page.play !== false) {
    await Runtime.evaluate({
      expression: `(() => {
        const all = [document, ...[...document.querySelectorAll('iframe')].map((f) => f.contentDocument).filter(Boolean)];
        for (const d of all) for (const m of d.querySelectorAll('video,audio')) { m.muted = true; m.play().catch(() => {}); }
      })()`,
    });
    await sleep(3000);
  }
}

// The viewport point of a case: an element's box (in the page or in one of
// its frames) at a fraction of its width and height.
async function pointFor(client, at) {
  const expression = `(() => {
    let doc = document, ox = 0, oy = 0;
    ${at.frame ? `const f = document.querySelector(${JSON.stringify(at.frame)});
      const fr = f.getBoundingClientRect(); ox = fr.left + f.clientLeft; oy = fr.top + f.clientTop; doc = f.contentDocument;` : ''}
    const el = doc.querySelector(${JSON.stringify(at.selector)});
    if (!el) return null;
    window.scrollTo(0, 0);
    let r = el.getBoundingClientRect();
    if (!${Boolean(at.frame)} && (r.top < 0 || r.bottom > innerHeight)) {
      el.scrollIntoView({ block: 'center' });
      r = el.getBoundingClientRect();
    }
    const player = el.closest(${JSON.stringify(PLAYER_ROOTS)}) ?? el;
    const p = player.getBoundingClientRect();
    return { x: Math.round(ox + r.left + r.width * ${at.fx ?? 0.5}) + ${at.dx ?? 0},
             y: Math.round(oy + r.top + r.height * ${at.fy ?? 0.5}) + ${at.dy ?? 0},
             wake: { x: Math.round(ox + p.left + p.width / 2), y: Math.round(oy + p.top + p.height / 2) } };
  })()`;
  const { result } = await client.Runtime.evaluate({ expression, returnByValue: true });
  if (!result.value) throw new Error(`nothing matches ${at.frame ?? ''} ${at.selector}`);
  return result.value;
}

async function recordCase(client, item, page, index) {
  // A first move wakes controls that hide while the pointer is away (they may
  // move as they show), then the point is measured again.
  const { wake } = await pointFor(client, item.at);
  for (const step of [0, 8]) {
    await client.Input.dispatchMouseEvent({ type: 'mouseMoved', x: wake.x + step, y: wake.y + step });
    await sleep(100);
  }
  // Controls slide in over a few hundred milliseconds.
  await sleep(800);
  const point = await pointFor(client, item.at);
  await client.Input.dispatchMouseEvent({ type: 'mouseMoved', x: point.x, y: point.y });
  await sleep(600);
  const hwnd = 0x20000 + index * 0x40;
  const tree = await readPageTree(client, point, { siteUrl: page.url, renderHwnd: hwnd + 2 });
  const framed = wrapInBrowser({ documentNode: tree.root, title: tree.title, url: page.url,
    browser: item.browser ?? 'chromium', hwnd });
  const sample = buildSample({
    pointed: tree.pointed,
    cursor: { x: CONTENT.l + point.x, y: CONTENT.t + point.y },
    pid: CAPTURE_PID,
    window: { title: framed.windowName, process: framed.process, hwnd, url: page.url },
  });
  const file = path.join(samplesDir, item.file);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, sampleText(sample) + '\n');
  const p0 = sample.levels[0].node;
  console.log(`${item.file}: P0 ${p0.type} "${p0.name.slice(0, 40)}" class="${p0.class.slice(0, 40)}"`);
}

async function main() {
  if (!fs.existsSync(path.join(mediaDir, 'clip.webm'))) {
    throw new Error(`no test media in ${mediaDir}: run record.sh, which makes it`);
  }
  const pages = new Map(Object.entries(PAGES).map(([name, page]) => [name, page.html]));
  const { server, port } = await startServer({
    pages,
    roots: { '/node_modules/': path.join(toolDir, 'node_modules'), '/media/': mediaDir },
  });
  const browser = await launchBrowser();
  let failures = 0;
  try {
    const cases = CASES.filter((c) => only.length === 0 || only.some((o) => c.file.includes(o)));
    const byPage = new Map();
    for (const c of cases) byPage.set(c.page, [...(byPage.get(c.page) ?? []), c]);
    let index = 0;
    for (const [name, items] of byPage) {
      const page = PAGES[name];
      if (!page) throw new Error(`case names an unknown page ${name}`);
      const target = await CDP.New({ host: '127.0.0.1', port: browser.port, url: 'about:blank' });
      const client = await CDP({ host: '127.0.0.1', port: browser.port, target });
      try {
        await Promise.all([client.Page.enable(), client.DOM.enable(), client.Accessibility.enable(),
          client.Runtime.enable()]);
        await openPage(client, `http://127.0.0.1:${port}/pages/${name}.html`, page);
        for (const item of items) {
          try {
            await recordCase(client, item, page, ++index);
          } catch (error) {
            ++failures;
            console.error(`${item.file}: not recorded: ${error.message}`);
          }
        }
      } finally {
        await client.close();
        await CDP.Close({ host: '127.0.0.1', port: browser.port, id: target.id });
      }
    }
  } finally {
    const exited = new Promise((resolve) => browser.child.once('exit', resolve));
    try {
      const session = await CDP({ host: '127.0.0.1', port: browser.port, target: (await CDP.Version({ host: '127.0.0.1', port: browser.port })).webSocketDebuggerUrl });
      await session.Browser.close();
    } catch {
      browser.child.kill();
    }
    await exited;
    server.close();
    try {
      fs.rmSync(browser.profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 300 });
    } catch (error) {
      console.error(`the browser profile ${browser.profile} stays: ${error.message}`);
    }
  }
  if (failures) {
    console.error(`${failures} case(s) not recorded`);
    process.exitCode = 1;
  }
}

main().catch((error) => {
  console.error(error.stack ?? String(error));
  process.exitCode = 1;
});
