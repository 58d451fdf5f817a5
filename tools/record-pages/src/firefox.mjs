// The Firefox side of the recorder: starts Debian's headless Firefox with its
// Marionette server on the loopback address, opens each page with its media
// playing, rests the pointer as browser.mjs does in Chromium, and reads the
// page's accessibility tree from the browser (gecko-tree.mjs).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { PAGES } from './pages.mjs';
import { Marionette } from './marionette.mjs';
import { HIT_TEST, READ_TREE, TREE_READY } from './gecko-tree.mjs';
import { PLAY_ALL, SETTLED, mediaReady, pointExpression, servePages, sleep, withTimeout } from './browser.mjs';

const FIREFOX = process.env.FIREFOX ?? '/usr/bin/firefox-esr';

// The window: as wide as Chromium's viewport, as tall as its window; Firefox's
// tab strip and navigation bar take the top of it.
export const WINDOW_SIZE = { w: 1920, h: 1040 };

// Preferences of the fresh profile: no first-run pages or network chatter,
// media play on their own, scroll bars overlay the page (as on Windows 11 and
// in the Chromium recording, so the page keeps its width). A playing video
// hands the compositor one frame at a time instead of a queue of frames ahead,
// and the compositor stops waiting on vsync one tick after its last frame:
// with the test clip's five frames a second it no longer wakes at the display's
// rate in between (the compositing threads spent about a fifth less, the whole
// check 2 to 8 % less). Neither touches the media's clock or the refresh
// driver that the pages' animations go by.
const PREFS = {
  'marionette.port': 0,
  'browser.shell.checkDefaultBrowser': false,
  'browser.startup.homepage_override.mstone': 'ignore',
  'browser.startup.page': 0,
  'browser.aboutwelcome.enabled': false,
  'browser.newtabpage.enabled': false,
  'datareporting.policy.dataSubmissionEnabled': false,
  'toolkit.telemetry.reportingpolicy.firstRun': false,
  'app.update.disabledForTesting': true,
  'media.autoplay.default': 0,
  'media.autoplay.blocking_policy': 0,
  'widget.gtk.overlay-scrollbars.enabled': true,
  'layout.css.devPixelsPerPx': '1.0',
  'intl.accept_languages': 'en-US',
  'media.video-queue.send-to-compositor-size': 1,
  'gfx.vsync.compositor.unobserve-count': 1,
};

async function portOf(profile, child) {
  const file = path.join(profile, 'MarionetteActivePort');
  for (let waited = 0; waited < 60000; waited += 100) {
    if (child.exitCode !== null) throw new Error(`firefox exited (${child.exitCode}) before Marionette listened`);
    if (fs.existsSync(file)) {
      const port = Number(fs.readFileSync(file, 'utf8'));
      if (port) return port;
    }
    await sleep(100);
  }
  throw new Error('firefox did not open its Marionette port within 60 s');
}

export async function launchFirefox() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'record-pages-firefox-'));
  fs.writeFileSync(path.join(profile, 'user.js'),
    Object.entries(PREFS).map(([k, v]) => `user_pref(${JSON.stringify(k)}, ${JSON.stringify(v)});\n`).join(''));
  // -remote-allow-system-access lets Marionette run scripts in the browser's
  // chrome, where the accessibility service is.
  const child = spawn(FIREFOX, ['--headless', '--marionette', '-remote-allow-system-access', '--no-remote',
    '--profile', profile, 'about:blank'], { stdio: ['ignore', 'ignore', 'ignore'] });
  try {
    const client = await Marionette.connect(await portOf(profile, child));
    // Marionette's own bound on a script (30 s by default) stopped a tree read
    // on a machine busy with other work: the scripts bound their own waits, and
    // a hang meets the bounds of the calls (`send`, `inChrome`) instead.
    await client.send('WebDriver:NewSession', { capabilities: { alwaysMatch: { pageLoadStrategy: 'normal' } } });
    await client.send('WebDriver:SetTimeouts', { script: 120000 });
    await client.send('WebDriver:SetWindowRect', { x: 0, y: 0, width: WINDOW_SIZE.w, height: WINDOW_SIZE.h });
    const ff = { child, profile, client, context: 'content' };
    // One tab: a second one's hidden document would stand in the window's tree.
    await inChrome(ff, 'gBrowser.removeAllTabsBut(gBrowser.selectedTab); return true;');
    return ff;
  } catch (error) {
    child.kill();
    throw error;
  }
}

export async function closeFirefox(ff) {
  const exited = new Promise((resolve) => ff.child.once('exit', resolve));
  try {
    await ff.client.send('Marionette:Quit', { flags: ['eForceQuit'] }, 10000);
  } catch {
    ff.child.kill();
  }
  ff.client.close();
  await Promise.race([exited, sleep(10000).then(() => ff.child.kill('SIGKILL'))]);
  fs.rmSync(ff.profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 300 });
}

export async function context(ff, which) {
  if (ff.context === which) return;
  await ff.client.send('Marionette:SetContext', { value: which });
  ff.context = which;
}

// Runs a function body in the browser's chrome (with `arguments`).
export async function inChrome(ff, body, args = []) {
  await context(ff, 'chrome');
  return (await ff.client.send('WebDriver:ExecuteScript', { script: body, args }, 120000)).value;
}

// Evaluates a page expression (a promise is awaited) in the page, or in the
// frame that WebDriver:SwitchToFrame chose.
export async function inPage(ff, expression) {
  await context(ff, 'content');
  return (await ff.client.send('WebDriver:ExecuteScript', { script: `return (${expression});`, args: [] })).value;
}

async function pollPage(ff, expression, { timeout = 3000, interval = 50 } = {}) {
  const until = Date.now() + timeout;
  for (;;) {
    const value = await inPage(ff, expression);
    if (value) return value;
    if (Date.now() >= until) return null;
    await sleep(interval);
  }
}

const settled = (ff, timeout) => pollPage(ff, SETTLED, { timeout });

// The page's iframes of another site: Marionette reaches their documents
// only by switching into them.
const OTHER_SITE_FRAMES = `[...document.querySelectorAll('iframe')].map((f, i) => {
  try { return f.contentDocument ? -1 : i; } catch { return i; }
}).filter((i) => i >= 0)`;

// Evaluates `expression` in the page and in each frame of another site.
export async function inEveryDocument(ff, expression) {
  const looks = [await inPage(ff, expression)];
  for (const index of await inPage(ff, OTHER_SITE_FRAMES)) {
    await ff.client.send('WebDriver:SwitchToFrame', { id: index });
    try {
      looks.push(await inPage(ff, expression));
    } catch {
      looks.push(null);
    } finally {
      await ff.client.send('WebDriver:SwitchToParentFrame');
    }
  }
  return looks;
}

// As browser.mjs's openPage: the page loaded, its media known and (unless it
// stays on its poster) playing, then `playFor` ms more. `expectMedia`: the
// page holds a medium, so none yet is not ready (a player may make its video
// a moment after the page loaded).
export async function openFirefoxPage(ff, url, page, { playFor = 3000, expectMedia = false } = {}) {
  await context(ff, 'content');
  await withTimeout(ff.client.send('WebDriver:Navigate', { url }, 60000), 60000, `loading ${url}`);
  const play = page.play !== false;
  const expression = play ? `(${PLAY_ALL}, ${mediaReady(true)})` : mediaReady(false);
  const until = Date.now() + 10000;
  for (;;) {
    const looks = await inEveryDocument(ff, expression);
    if (looks.every((l) => l?.ready) && (!expectMedia || looks.some((l) => l?.count > 0))) break;
    if (Date.now() >= until) {
      console.error(`${url}: its media did not ${play ? 'start playing' : 'load'} within 10 s`);
      break;
    }
    await sleep(100);
  }
  if (play) await sleep(playFor);
}

// The pointer moves as the system moves it: a native event on the window,
// which Firefox routes to the page and to a frame of another site in a
// process of its own (WebDriver's pointer actions reach the latter's
// listeners only on its own document, and players there never wake).
export async function moveTo(ff, x, y) {
  await inChrome(ff, `const box = gBrowser.selectedBrowser.getBoundingClientRect();
    const scale = window.devicePixelRatio;
    const utils = window.windowUtils;
    utils.sendNativeMouseEvent(Math.round((window.mozInnerScreenX + box.left + arguments[0]) * scale),
      Math.round((window.mozInnerScreenY + box.top + arguments[1]) * scale), utils.NATIVE_MOUSE_MESSAGE_MOVE, 0, 0,
      document.documentElement, null);`, [Math.round(x), Math.round(y)]);
}

async function pointFor(ff, at) {
  const point = await inPage(ff, pointExpression(at));
  if (!point) throw new Error(`nothing matches ${at.frame ?? ''} ${at.selector}`);
  return point;
}

// As browser.mjs's restPointer: wakes the player's controls, measures the
// point once they stopped moving, rests there (`at.idle` ms when asked).
export async function restFirefoxPointer(ff, at) {
  // A player that builds its controls when the pointer first comes over it
  // (a case's page is opened afresh) has none to point at yet: its video is.
  const { wake } = await pointFor(ff, at).catch(() => pointFor(ff, { frame: at.frame, selector: 'video' }));
  for (const step of [0, 8]) {
    await moveTo(ff, wake.x + step, wake.y + step);
    await sleep(50);
  }
  await settled(ff, 3000);
  await moveTo(ff, wake.x, wake.y);
  const point = await pointFor(ff, at);
  await moveTo(ff, point.x, point.y);
  await settled(ff, 2000);
  if (at.idle) {
    await sleep(at.idle);
    await settled(ff, 2000);
  }
  return point;
}

// The page's elements at a point of the viewport, through open shadow roots
// and frames of the same site: { deepest, chain } as [left, top, width,
// height] boxes in the viewport, the deepest first; null where none is.
const domUnder = (point) => `(() => {
  const box = (el, ox, oy) => { const r = el.getBoundingClientRect(); return [r.left + ox, r.top + oy, r.width, r.height]; };
  let doc = document, ox = 0, oy = 0, x = ${point.x}, y = ${point.y};
  let el = doc.elementFromPoint(x, y);
  const chain = [];
  for (let depth = 0; el && depth < 8; ++depth) {
    if (el.shadowRoot) {
      const inner = el.shadowRoot.elementFromPoint(x, y);
      if (inner && inner !== el) { el = inner; continue; }
    }
    if (el.localName !== 'iframe') break;
    let inner = null;
    try { inner = el.contentDocument; } catch {}
    if (!inner) break;
    chain.push(box(el, ox, oy));
    const r = el.getBoundingClientRect();
    ox += r.left + el.clientLeft; oy += r.top + el.clientTop;
    x -= r.left + el.clientLeft; y -= r.top + el.clientTop;
    doc = inner;
    el = doc.elementFromPoint(x, y);
  }
  if (!el) return null;
  const deepest = box(el, ox, oy);
  for (let at = el; at; at = at.parentElement ?? at.getRootNode().host) chain.push(box(at, ox, oy));
  return { deepest, chain };
})()`;

// The accessibility tree with the pointer at `point` (in the viewport), once
// the parent process's copy of the page's tree caught up with the page.
// `keep`: the accessibles stay at hand for what acts on them next (READ_TREE).
export async function readFirefoxTree(ff, point, { keep = false } = {}) {
  for (let waited = 0; waited < 5000 && !(await inChrome(ff, TREE_READY)); waited += 100) await sleep(100);
  const origin = await inChrome(ff, `const box = gBrowser.selectedBrowser.getBoundingClientRect();
    return { x: Math.round(window.mozInnerScreenX + box.left), y: Math.round(window.mozInnerScreenY + box.top) };`);
  const at = [origin.x + point.x, origin.y + point.y];
  // Changes reach the parent's copy of the tree (and the boxes its hit test
  // goes by) a little after the page made them, a frame's document last: the
  // hit test is asked until it answers with something else than a document or
  // a frame, for at most 1.5 s (players hide their controls soon after the
  // pointer stops).
  const settledHit = (hit) => hit && hit.role !== 'document' && hit.role !== 'internal frame' &&
    hit.role !== 'chrome window';
  // A page that scrolled (a case's point brought into view) reaches the
  // parent's copy with its boxes a little later: until then the hit test
  // answers with what stood at the point before, at its old place. The
  // answer stands once its box is that of an element the page has at the
  // point (or lies inside the deepest one: a text, a frame of another site,
  // a video's own controls).
  const agrees = (hit, dom) => {
    if (!dom) return true;
    const near = (a, b) => a.every((v, i) => Math.abs(v - b[i]) <= 2);
    const box = [hit.box[0] - origin.x, hit.box[1] - origin.y, hit.box[2], hit.box[3]];
    const [l, t, w, h] = dom.deepest;
    return dom.chain.some((r) => near(box, r)) ||
      (box[0] >= l - 2 && box[1] >= t - 2 && box[0] + box[2] <= l + w + 2 && box[1] + box[3] <= t + h + 2);
  };
  let settledBefore = false;
  for (let waited = 0; waited < 1500 && !settledBefore; waited += 150) {
    await sleep(150);
    const hit = await inChrome(ff, HIT_TEST, at);
    settledBefore = settledHit(hit) && agrees(hit, await inPage(ff, domUnder(point)));
  }
  // A read while the page's tree is being updated may find the window under
  // the pointer: read again then (at most twice).
  let read = null;
  for (let tries = 0; tries < 3; ++tries) {
    const text = await inChrome(ff, READ_TREE, [...at, keep]);
    read = text && JSON.parse(text);
    if (!read) throw new Error('the browser window has no accessibility tree');
    if (!settledBefore || settledHit({ role: read.hitRole })) break;
    await sleep(150);
  }
  return { ...read, cursor: { x: origin.x + point.x, y: origin.y + point.y } };
}

// Serves the pages, starts Firefox and calls `each(ff, item, page, { url })`
// for every case on its page freshly opened (`url` is its loopback address).
// A page that cannot be opened fails only its cases (`pageFailed(item, error)`).
export async function runFirefoxPages(cases, each, { pageFailed } = {}) {
  const { server, port } = await servePages();
  let ff = await launchFirefox();
  try {
    const byPage = new Map();
    for (const c of cases) byPage.set(c.page, [...(byPage.get(c.page) ?? []), c]);
    for (const [name, items] of byPage) {
      const page = PAGES[name];
      try {
        if (!page) throw new Error(`case names an unknown page ${name}`);
        const url = `http://127.0.0.1:${port}/pages/${name}.html`;
        // Each case on the page opened afresh: once a case scrolled the page
        // (a comment below the fold), Firefox puts it back there whenever a
        // later case scrolls it to the top.
        for (const item of items) {
          await openFirefoxPage(ff, url, page);
          await each(ff, item, page, { url });
        }
      } catch (error) {
        for (const item of items) pageFailed(item, error);
        // A browser that stopped answering is started afresh for the next page.
        if (ff.client.closed || /no answer/.test(error.message)) {
          await closeFirefox(ff).catch(() => {});
          ff = await launchFirefox();
        }
      }
    }
  } finally {
    await closeFirefox(ff).catch(() => {});
    server.close();
  }
}
