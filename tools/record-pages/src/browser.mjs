// The browser side shared by the recorder and the seek check: starts Debian's
// headless Chromium with DevTools on the loopback address, opens a page with
// its media playing, finds a case's point and wakes the player's controls.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import CDP from 'chrome-remote-interface';

import { fileURLToPath } from 'node:url';

import { PAGES } from './pages.mjs';
import { startServer } from './server.mjs';
import { outOfProcessFrames, readPageTree } from './ax-tree.mjs';
import { wrapInBrowser, CONTENT } from './frame.mjs';

const toolDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const mediaDir = path.join(toolDir, 'out', 'media');

// Where a video case's whole page goes as an in-memory desktop.
export const desktopFile = (item) => path.join(toolDir, 'out', 'desktops', item.file.replace(/^video-cases\//, ''));

const CHROMIUM = process.env.CHROMIUM ?? '/usr/bin/chromium';

// The outer element of each library's player: the pointer wakes its controls there.
export const PLAYER_ROOTS = '.plyr, .video-js, media-controller, [data-shaka-player-container], .mejs__container, ' +
  '[data-player]';

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Rejects when `promise` has not settled within `ms`, so that a browser that
// stops answering fails one page instead of holding the whole run.
export function withTimeout(promise, ms, what) {
  let timer;
  const expired = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what}: no answer within ${ms / 1000} s`)), ms);
  });
  return Promise.race([promise, expired]).finally(() => clearTimeout(timer));
}

// The page's documents: its own and those of its same-origin frames.
export const PAGE_DOCUMENTS = `[document, ...[...document.querySelectorAll('iframe')]
  .map((f) => { try { return f.contentDocument; } catch { return null; } }).filter(Boolean)]`;

// The page's media, in its documents and through open shadow trees (mux-player
// keeps its video there: unseen, a page waited out its whole bound for it).
export const PAGE_MEDIA = `${PAGE_DOCUMENTS}.flatMap((d) => {
  const out = [];
  const visit = (root) => {
    for (const el of root.querySelectorAll('*')) {
      if (el.localName === 'video' || el.localName === 'audio') out.push(el);
      if (el.shadowRoot) visit(el.shadowRoot);
    }
  };
  visit(d);
  return out;
})`;

// Every element below `root`, through open shadow trees (players such as
// mux-player keep their video and controls there).
export const DEEP = `function deep(root) {
  const out = [];
  const visit = (node) => {
    for (const el of node.children ?? []) {
      out.push(el);
      if (el.shadowRoot) visit(el.shadowRoot);
      visit(el);
    }
  };
  visit(root);
  return out;
}`;

// The video nearest the page point (x, y) (under it, at distance 0), in the
// page or a same-origin frame, through shadow trees; with x null, the largest.
// Gives the element, or null.
export const NEAREST_VIDEO = `function (x, y) {
  ${DEEP}
  const docs = [[document, 0, 0]];
  for (const f of document.querySelectorAll('iframe')) {
    let doc = null;
    try { doc = f.contentDocument; } catch {}
    if (!doc) continue;
    const r = f.getBoundingClientRect();
    docs.push([doc, r.left + f.clientLeft, r.top + f.clientTop]);
  }
  let best = null, bestDistance = Infinity;
  for (const [doc, ox, oy] of docs) {
    for (const v of deep(doc).filter((e) => e.localName === 'video')) {
      const r = v.getBoundingClientRect();
      const d = x === null ? -(r.width * r.height)
        : Math.hypot(Math.max(ox + r.left - x, 0, x - ox - r.right), Math.max(oy + r.top - y, 0, y - oy - r.bottom));
      if (d < bestDistance) { best = v; bestDistance = d; }
    }
  }
  return best;
}`;

// Evaluates `expression` in the page every `interval` ms until it gives a truthy
// value, and returns it; gives null when `timeout` ms passed first.
export async function pollPage(client, expression, { timeout = 3000, interval = 50 } = {}) {
  const until = Date.now() + timeout;
  for (;;) {
    const { result } = await client.Runtime.evaluate({ expression, returnByValue: true, awaitPromise: true });
    if (result.value) return result.value;
    if (Date.now() >= until) return null;
    await sleep(interval);
  }
}

// True once no transition or animation that ends runs in the page (controls
// that slide or fade in, hover effects; a spinner that never ends does not
// count) on two looks 100 ms apart, each after two drawn frames: a player may
// start one a little after the pointer moved. What the pointer woke is then
// where it stays.
export const SETTLED = `(async () => {
  const idle = async () => {
    for (let i = 0; i < 2; ++i) await new Promise((resolve) => requestAnimationFrame(resolve));
    return ${PAGE_DOCUMENTS}.every((d) => d.getAnimations()
      .every((a) => a.playState !== 'running' || a.effect?.getComputedTiming().endTime === Infinity));
  };
  if (!(await idle())) return false;
  await new Promise((resolve) => setTimeout(resolve, 100));
  return idle();
})()`;
export const settled = (client, timeout) => pollPage(client, SETTLED, { timeout });

// Plays every medium of the page, muted.
export const PLAY_ALL = `(() => {
  for (const m of ${PAGE_MEDIA}) { m.muted = true; m.play().catch(() => {}); }
})()`;

// How many media a document holds and whether each knows its length (players
// build their controls then) and, when it is to play, plays.
export const mediaReady = (playing) => `(() => {
  const media = ${PAGE_MEDIA};
  return { count: media.length,
    ready: media.every((m) => m.readyState >= 1 && (${!playing} || (!m.paused && m.currentTime > 0))) };
})()`;

// Whether a page holds a frame of another site, which lives in a renderer of its own.
export const OTHER_SITE_FRAME = `[...document.querySelectorAll('iframe')].some((f) => {
  try { return !f.contentDocument; } catch { return true; }
})`;

export async function launchBrowser() {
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

// Opens a page and waits until its media (at least one with `expectMedia`,
// those in frames of another site too) know their length and, unless the page
// stays on its poster, play; then lets them play `playFor` ms more (the
// recorder's samples show a few seconds played).
export async function openPage(client, url, page, { playFor = 3000, expectMedia = false } = {}) {
  const { Page, Emulation } = client;
  await Emulation.setDeviceMetricsOverride({ width: CONTENT.w, height: CONTENT.h, deviceScaleFactor: 1, mobile: false });
  const loaded = Page.loadEventFired();
  await Page.navigate({ url });
  await withTimeout(loaded, 30000, `loading ${url}`);
  const play = page.play !== false;
  // Played on each look: a player may make its element after the page loaded.
  const expression = play ? `(${PLAY_ALL}, ${mediaReady(true)})` : mediaReady(false);
  const evaluate = async (send) => (await send('Runtime.evaluate', { expression, returnByValue: true })).result.value;
  const sessions = [(method, params) => client.send(method, params)];
  const frames = (await client.Runtime.evaluate({ expression: OTHER_SITE_FRAME, returnByValue: true })).result.value;
  if (frames) sessions.push(...[...(await outOfProcessFrames(client)).values()].map((f) => f.send));
  const until = Date.now() + 10000;
  for (;;) {
    const looks = await Promise.all(sessions.map((send) => evaluate(send).catch(() => ({ count: 0, ready: false }))));
    if (looks.every((l) => l.ready) && (!expectMedia || looks.some((l) => l.count > 0))) break;
    if (Date.now() >= until) {
      console.error(`${url}: its media did not ${play ? 'start playing' : 'load'} within 10 s`);
      break;
    }
    await sleep(100);
  }
  if (play) await sleep(playFor);
}

// Between two cases of one page: playing again as when it opened, nothing
// focused, until each medium played a quarter of a second (players settle
// into their playing state only once playback goes on; at most 3 s). A page
// that stays on its poster (`play` false) is not played.
export async function resumePage(client, { play = true } = {}) {
  if (!play) {
    await client.Runtime.evaluate({ expression: 'document.activeElement?.blur()' });
    return;
  }
  await client.Runtime.evaluate({ expression: `document.activeElement?.blur();
    for (const m of ${PAGE_MEDIA}) m.resumedAt = m.currentTime;
    ${PLAY_ALL}` });
  await pollPage(client, `${PAGE_MEDIA}
    .every((m) => !m.paused && m.currentTime >= m.resumedAt + 0.25)`, { timeout: 3000 });
}

// The viewport point of a case: an element's box (in the page or in one of
// its frames) at a fraction of its width and height.
export async function pointFor(client, at) {
  const { result } = await client.Runtime.evaluate({ expression: pointExpression(at), returnByValue: true });
  if (!result.value) throw new Error(`nothing matches ${at.frame ?? ''} ${at.selector}`);
  return result.value;
}

// The page's expression for pointFor: the point and where the player wakes, or null.
export function pointExpression(at) {
  return `(() => {
    let doc = document, ox = 0, oy = 0;
    ${at.frame ? `const f = document.querySelector(${JSON.stringify(at.frame)});
      const fr = f.getBoundingClientRect(); ox = fr.left + f.clientLeft; oy = fr.top + f.clientTop; doc = f.contentDocument;` : ''}
    const el = doc.querySelector(${JSON.stringify(at.selector)});
    if (!el) return null;
    window.scrollTo(0, 0);
    let r = el.getBoundingClientRect();
    if (!${Boolean(at.frame)} && (r.top < 0 || r.bottom > innerHeight)) {
      // The window is scrolled by hand where it is what scrolls: Firefox does
      // an element's scrollIntoView again at each later reflow, so a later
      // case's scroll to the top snapped back and its point lay elsewhere.
      window.scrollBy(0, r.top + r.height / 2 - innerHeight / 2);
      r = el.getBoundingClientRect();
      if (r.top < 0 || r.bottom > innerHeight) {
        el.scrollIntoView({ block: 'center' });
        r = el.getBoundingClientRect();
      }
    }
    const player = el.closest(${JSON.stringify(PLAYER_ROOTS)}) ?? el;
    const p = player.getBoundingClientRect();
    return { x: Math.round(ox + r.left + r.width * ${at.fx ?? 0.5}) + ${at.dx ?? 0},
             y: Math.round(oy + r.top + r.height * ${at.fy ?? 0.5}) + ${at.dy ?? 0},
             wake: { x: Math.round(ox + p.left + p.width / 2), y: Math.round(oy + p.top + p.height / 2) } };
  })()`;
}

// Rests the pointer on a case's point as a user would: a first move wakes
// controls that hide while the pointer is away (they may move as they show),
// then the point is measured again once they stopped moving. `rest(point)`,
// when given, waits with the pointer still in place of `at.idle`, until what
// the pointer's arrival started has settled.
export async function restPointer(client, at, rest) {
  const { wake } = await pointFor(client, at);
  for (const step of [0, 8]) {
    await client.Input.dispatchMouseEvent({ type: 'mouseMoved', x: wake.x + step, y: wake.y + step });
    await sleep(50);
  }
  // Controls slide in over a few hundred milliseconds.
  await settled(client, 3000);
  // Back where the pointer woke them, which moves it on both axes: controls
  // that hide after a short rest even when paused (Clappr) are up as the point
  // is measured, however long the wait took.
  await client.Input.dispatchMouseEvent({ type: 'mouseMoved', x: wake.x, y: wake.y });
  const point = await pointFor(client, at);
  await client.Input.dispatchMouseEvent({ type: 'mouseMoved', x: point.x, y: point.y });
  if (rest) {
    await rest(point);
    return point;
  }
  // Hover effects: a seek bar that grows under the pointer, a tooltip.
  await settled(client, 2000);
  // `idle`: the pointer stays still long enough for controls that hide to hide.
  if (at.idle) {
    await sleep(at.idle);
    await settled(client, 2000);
  }
  return point;
}

export async function closeBrowser(browser) {
  const exited = new Promise((resolve) => browser.child.once('exit', resolve));
  try {
    const session = await CDP({ host: '127.0.0.1', port: browser.port, target: (await CDP.Version({ host: '127.0.0.1', port: browser.port })).webSocketDebuggerUrl });
    await session.Browser.close();
  } catch {
    browser.child.kill();
  }
  await exited;
  try {
    fs.rmSync(browser.profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 300 });
  } catch (error) {
    console.error(`the browser profile ${browser.profile} stays: ${error.message}`);
  }
}

// Reads the page with the pointer at `point` (in the viewport): the tree in
// the browser's frame and the element under the pointer, the frame's windows
// numbered by `index`.
export async function readAt(client, page, index, point, browser = 'chromium') {
  const hwnd = 0x20000 + index * 0x40;
  const tree = await readPageTree(client, point, { siteUrl: page.url, renderHwnd: hwnd + 2 });
  const framed = wrapInBrowser({ documentNode: tree.root, title: tree.title, url: page.url, browser, hwnd });
  return { point, hwnd, tree, framed, cursor: { x: CONTENT.l + point.x, y: CONTENT.t + point.y } };
}

// Rests the pointer on a case's point and reads the page there: the tree in
// the browser's frame and the element under the pointer. `rest(read)`: as in
// restPointer, with the point; `read()` gives the page as it stands then, read
// as the case is.
export async function readCase(client, item, page, index, rest) {
  const read = (point) => readAt(client, page, index, point, item.browser ?? 'chromium');
  const point = await restPointer(client, item.at, rest && ((at) => rest(() => read(at), at)));
  return read(point);
}

// Serves the pages of pages.mjs, the packages and the test media on the
// loopback address: { server, port }.
export async function servePages() {
  if (!fs.existsSync(path.join(mediaDir, 'clip.webm'))) {
    throw new Error(`no test media in ${mediaDir}: run record.sh, which makes it`);
  }
  const pages = new Map(Object.entries(PAGES).map(([name, page]) => [name, page.html]));
  return startServer({
    pages,
    roots: { '/node_modules/': path.join(toolDir, 'node_modules'), '/media/': mediaDir },
  });
}

// Serves the pages, starts the browser and calls `each(client, item, page,
// { reopen })` for every case, the cases of one page in one tab opened once
// (`reopen()` opens it afresh); `jobs` pages at a time, each in its own tab.
// `open`: openPage's options, or a function of the page's name and cases that
// gives them. A page that cannot be opened fails the run, or, with
// `pageFailed(item, error)`, only its cases. `liveTree`: the renderer keeps
// its accessibility tree up to date between reads (the domain enabled); without
// it each read builds the tree afresh, and a playing player costs the renderer
// half as much (every redraw of its clock or bar is a tree update otherwise).
export async function runPages(cases, each, { jobs = 1, open = {}, pageFailed, liveTree = true } = {}) {
  const { server, port } = await servePages();
  const browser = await launchBrowser();
  let browserClient = null;
  try {
    browserClient = await CDP({ host: '127.0.0.1', port: browser.port,
      target: (await CDP.Version({ host: '127.0.0.1', port: browser.port })).webSocketDebuggerUrl });
    const byPage = new Map();
    for (const c of cases) byPage.set(c.page, [...(byPage.get(c.page) ?? []), c]);
    const queue = [...byPage];
    const worker = async () => {
      for (let next = queue.shift(); next; next = queue.shift()) {
        const [name, items] = next;
        try {
          await onePage(name, items);
        } catch (error) {
          if (!pageFailed) throw error;
          for (const item of items) pageFailed(item, error);
        }
      }
    };
    const onePage = async (name, items) => {
      const page = PAGES[name];
      if (!page) throw new Error(`case names an unknown page ${name}`);
      // Each tab in a window of its own: the browser draws frames only for the
      // tab in front of a window, and players and waits run on frames.
      const { targetId } = await withTimeout(browserClient.Target.createTarget({ url: 'about:blank', newWindow: true }),
        30000, 'opening a tab');
      try {
        const client = await withTimeout(CDP({ host: '127.0.0.1', port: browser.port, target: targetId }), 30000,
          'connecting to a tab');
        try {
          await Promise.all([client.Page.enable(), client.DOM.enable(), client.Runtime.enable(),
            liveTree && client.Accessibility.enable()]);
          // Tabs side by side each behave as the one in front (hover, focus, keys).
          if (jobs > 1) await client.Emulation.setFocusEmulationEnabled({ enabled: true });
          const options = typeof open === 'function' ? open(name, items) : open;
          const reopen = () => openPage(client, `http://127.0.0.1:${port}/pages/${name}.html`, page, options);
          await reopen();
          for (const item of items) await each(client, item, page, { reopen });
        } finally {
          await client.close();
        }
      } finally {
        await browserClient.Target.closeTarget({ targetId }).catch(() => {});
      }
    };
    await Promise.all(Array.from({ length: Math.max(1, jobs) }, worker));
  } finally {
    await browserClient?.close().catch(() => {});
    await closeBrowser(browser);
    server.close();
  }
}
