// The real-browser seek check: for every recorded video case, the page's whole
// tree becomes an in-memory desktop, the program's seek driver runs its
// detection pass and one notch each way over it, and the input it sent is
// replayed on the same page in headless Chromium. A notch passes when the
// video moved the right way, the page did not scroll and the video's
// play/pause state did not change.
// Beside it, the same driver runs over every recorded non-video case and over
// each video page with the pointer outside its player, 4 to 48 px beyond each
// side (the pass there, and the pass on the player with the pointer moved off
// before the notch): there both notches must go back to the wheel with
// nothing sent.
// Each page is opened once and all its cases run on it in turn.
// A case that fails is run once more on a freshly opened page before the
// check fails: a real regression fails twice.
//   node src/seek-check.mjs <driver> [name-filter...]
// KV_SEEK_CHECK_JOBS pages at a time, each in its own tab (default: half the cores, at least 3).
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';

import { CASES } from './cases.mjs';
import { PAGES, PLAYERS } from './pages.mjs';
import { PENDING_DIR } from './manifest.mjs';
import { CAPTURE_PID, moveWindow } from './frame.mjs';
import { addWakingElements } from './desktop.mjs';
import { hitTestAt, outOfProcessFrames } from './ax-tree.mjs';
import { DEEP, NEAREST_VIDEO, OTHER_SITE_FRAME, PAGE_DOCUMENTS, PLAYER_ROOTS, pointFor, resumePage, settled, sleep,
  withTimeout } from './browser.mjs';
import { BROWSER_NAME, CONTENT, FIREFOX, buildDesktop, desktopFile, firefox, notchReplayer, readAt, readCase,
  replayNotch, runPages, shownReader } from './seek-browser.mjs';

const [driverFile, ...only] = process.argv.slice(2);
if (!driverFile || !fs.existsSync(driverFile)) {
  console.error('usage: node src/seek-check.mjs <kelvorant_seek_check> [name-filter...]');
  process.exit(2);
}

// Where the time goes, by phase (printed with the summary).
const spent = {};
async function timed(phase, work) {
  const started = Date.now();
  try {
    return await work();
  } finally {
    spent[phase] = (spent[phase] ?? 0) + Date.now() - started;
  }
}

// The driver answers one desktop at a time in a process that stays
// (`--serve`): a process per desktop spent more time starting than driving.
// A tab takes an idle one or starts another; one that hangs or dies is
// stopped and not reused.
class Driver {
  constructor() {
    this.child = spawn(driverFile, ['--serve'], { stdio: ['pipe', 'pipe', 'pipe'] });
    this.waiting = [];
    this.stderr = '';
    this.child.stdin.on('error', () => {});
    this.child.stderr.on('data', (chunk) => { this.stderr = (this.stderr + chunk).slice(-4000); });
    // `asked`: what answers the driver's questions during a live run.
    this.asked = null;
    readline.createInterface({ input: this.child.stdout }).on('line', (line) => {
      let message;
      try {
        message = JSON.parse(line);
      } catch (error) {
        this.waiting.shift()?.reject(error);
        return;
      }
      if (message.ready !== undefined || message.hit !== undefined || message.read !== undefined) {
        // Answered whatever happens: the driver waits for the line.
        Promise.resolve().then(() => this.asked?.(message)).catch((error) => {
          this.failed ??= error;
          return {};
        }).then((reply) => this.child.stdin.write(JSON.stringify(reply ?? {}) + '\n'));
        return;
      }
      this.waiting.shift()?.resolve(message);
    });
    this.exited = new Promise((resolve) => this.child.on('exit', (code, signal) => {
      const last = this.stderr.trim().split('\n').slice(-3).join(' ');
      for (const w of this.waiting.splice(0)) w.reject(new Error(`the driver stopped (${code ?? signal}): ${last}`));
      resolve();
    }));
  }

  ask(request) {
    return new Promise((resolve, reject) => {
      this.waiting.push({ resolve, reject });
      this.child.stdin.write(JSON.stringify(request) + '\n');
    });
  }
}
const idleDrivers = [];
const allDrivers = [];

// The driver's answer for a desktop file; `notchAt`: the screen point the
// pointer moves to after the pass, before the notches. `asked`: for a live
// run, answers the driver's questions during the notches (Driver.asked).
// `arrived`: a faded run's pass, made as the pointer arrived with the controls
// up and again once they faded, as the program met the page.
async function drive(file, notchAt = null, asked = null, arrived = false) {
  const driver = idleDrivers.pop() ?? new Driver();
  if (!allDrivers.includes(driver)) allDrivers.push(driver);
  driver.asked = asked;
  driver.failed = null;
  let answer;
  try {
    answer = await withTimeout(driver.ask({ desktop: file, ...(notchAt ? { notch_at: [notchAt.x, notchAt.y] } : {}),
      ...(asked ? { live: true } : {}), ...(arrived ? { arrived: true } : {}) }), 120000, `the driver on ${path.basename(file)}`);
  } catch (error) {
    driver.child.kill();
    throw error;
  }
  driver.asked = null;
  idleDrivers.push(driver);
  if (driver.failed) throw driver.failed;
  if (answer.error) throw new Error(answer.error);
  const suffix = notchAt ? '.stale.input.json' : '.input.json';
  fs.writeFileSync(file.replace(/\.json$/, suffix), JSON.stringify(answer, null, 2) + '\n');
  return answer;
}

async function stopDrivers() {
  for (const driver of allDrivers) driver.child.stdin.end();
  await Promise.all(allDrivers.map((driver) => driver.exited));
}

// The player a case is about (the longest player name its file starts with)
// and where the pointer rests.
function label(file) {
  const name = path.basename(file, '.json');
  const library = Object.keys(PLAYERS).filter((l) => name.startsWith(`${l}-`)).sort((a, b) => b.length - a.length)[0];
  if (!library) return { library: name.split('-')[0], place: name.split('-').slice(1).join('-') };
  return { library, place: name.slice(library.length + 1) };
}

// The video the case is about: the one under the pointer, else the nearest,
// in the page or a same-origin frame, through shadow trees; else the largest
// in an out-of-process frame of another site (a session of its own). Gives
// `call(fn, ...args)`, which runs `fn` on the video in its renderer.
async function findVideo(client, point) {
  if (FIREFOX) return firefox.findVideo(client, point);
  const { result } = await client.Runtime.evaluate({ expression: `(${NEAREST_VIDEO})(${point.x}, ${point.y})` });
  const inSession = (send, objectId) => ({
    call: async (fn, ...args) => (await send('Runtime.callFunctionOn', { objectId, functionDeclaration: fn,
      arguments: args.map((value) => ({ value })), returnByValue: true, awaitPromise: true })).result.value,
  });
  if (result.objectId) return inSession((m, p) => client.send(m, p), result.objectId);
  for (const frame of (await outOfProcessFrames(client)).values()) {
    const found = await frame.send('Runtime.evaluate', { expression: `(${NEAREST_VIDEO})(null, null)` });
    if (found.result.objectId) return inSession(frame.send, found.result.objectId);
  }
  throw new Error('no video on the page');
}

// Puts the video at `at` of its length, paused (the controls stay up while a
// video is paused) or playing on, until the seek landed and a frame showed
// it. At 30 % a notch can move it either way; not at the middle, where a click
// on the middle of a seek bar would pass for a step either way. A video on its
// poster stays at its start, as before a first play.
const HOLD = `async function (play, at) {
  this.muted = true;
  if (play) await this.play().catch(() => {}); else this.pause();
  // Held where its length puts it, once the length is known: a page opened
  // in a busy tab may not have read the clip's metadata yet.
  if (at > 0 && !(this.duration > 0)) {
    await new Promise((resolve) => {
      this.addEventListener('durationchange', resolve, { once: true });
      setTimeout(resolve, 3000);
    });
  }
  // Not sought where it stands already: a player on its poster takes a seek
  // for the start of playback and hides its big play button.
  const target = (this.duration || 10) * at;
  if (Math.abs(this.currentTime - target) > 0.01) this.currentTime = target;
  const until = Date.now() + 3000;
  while (this.seeking && Date.now() < until) await new Promise((resolve) => setTimeout(resolve, 20));
  for (let i = 0; i < 2; ++i) await new Promise((resolve) => requestAnimationFrame(resolve));
  // Seeks from here on are counted, so that the wait after a notch sees them.
  if (!this.kvSeeks) {
    this.kvSeeks = { count: 0, at: 0 };
    this.addEventListener('seeking', () => { ++this.kvSeeks.count; this.kvSeeks.at = performance.now(); });
    this.addEventListener('seeked', () => { this.kvSeeks.at = performance.now(); });
  }
}`;

// The player around the video: the outer element of a library's player or
// the page's, across shadow-tree borders.
const PLAYER_OF = `function playerOf(video) {
  for (let el = video; el; el = el.parentElement ?? el.getRootNode().host) {
    if (el.matches(${JSON.stringify(PLAYER_ROOTS)})) return el;
  }
  return video.parentElement;
}`;

// How many of the player's elements are on show: a box, visible, and not
// faded out along the way up to the player.
const SHOWN = `function () {
  ${DEEP}
  ${PLAYER_OF}
  const player = playerOf(this);
  const view = this.ownerDocument.defaultView;
  const opacity = (el) => {
    let o = 1;
    for (let e = el; e && e !== player; e = e.parentElement ?? e.getRootNode().host) o *= Number(view.getComputedStyle(e).opacity);
    return o;
  };
  return deep(player).filter((el) => {
    const r = el.getBoundingClientRect();
    const s = view.getComputedStyle(el);
    return r.width > 0 && r.height > 0 && s.visibility === 'visible' && opacity(el) > 0.05;
  }).length;
}`;

// With the pointer resting on a playing video: until some of the player's
// elements went out of sight and the page stopped animating, at most `limit`
// ms (`shown`: how many were on show before, when counted already). False
// when nothing faded: that player keeps its controls up.
async function untilFaded(video, limit = 7000, shown = undefined) {
  shown ??= await video.call(SHOWN);
  const until = Date.now() + limit;
  while (Date.now() < until) {
    await sleep(200);
    if ((await video.call(SHOWN)) < shown) {
      await sleep(400);  // the fade's transition
      return true;
    }
  }
  return false;
}

const TIME = 'function () { return this.currentTime; }';
const DURATION = 'function () { return this.duration; }';
// Puts the playing video at `time`, until the seek landed.
const SEEK_TO = `async function (time) {
  this.currentTime = time;
  const until = Date.now() + 3000;
  while (this.seeking && Date.now() < until) await new Promise((resolve) => setTimeout(resolve, 20));
}`;

// After a notch: until the video's seeks (if any) ended and none followed for
// 150 ms, at most `limit` ms. A notch that does not seek waits the whole bound.
const SETTLED_AFTER_NOTCH = `async function (seeksBefore, limit) {
  const until = Date.now() + limit;
  while (Date.now() < until) {
    if (this.kvSeeks.count > seeksBefore && !this.seeking && performance.now() - this.kvSeeks.at > 150) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}`;

// Until the video's play state is `paused` again, at most `limit` ms: some
// players pause while they seek by keys and play on a moment after the last
// key (MediaElement.js: 1.1 s), as they do for a user's own keys.
const PLAY_STATE_BACK = `async function (paused, limit) {
  const until = Date.now() + limit;
  while (this.paused !== paused && Date.now() < until) await new Promise((resolve) => setTimeout(resolve, 50));
}`;

// The scroll of each window and of each element that can scroll (any
// overflow but visible), by a name kept on the element across two looks.
const SCROLLS = `function scrolls(docs) {
  const out = {};
  docs.forEach((d, i) => {
    const win = d.defaultView;
    out['window ' + i] = win.scrollX + ',' + win.scrollY;
    for (const el of d.querySelectorAll('*')) {
      const s = win.getComputedStyle(el);
      if (s.overflowX === 'visible' && s.overflowY === 'visible') continue;
      el.kvScroll ??= el.localName + (el.id ? '#' + el.id : el.classList[0] ? '.' + el.classList[0] : '') +
        ' ' + (win.kvScrollers = (win.kvScrollers ?? 0) + 1);
      out[el.kvScroll] = el.scrollLeft + ',' + el.scrollTop;
    }
  });
  return out;
}`;

// What a notch may change only by the position: the video's play state,
// rate, volume, its position (with the page's clock, to take playback off)
// and the scroll of the video's document and of the page around it.
const VIDEO_STATE = `function () {
  ${SCROLLS}
  return { time: this.currentTime, now: performance.now(), duration: this.duration, paused: this.paused,
    rate: this.playbackRate, volume: this.volume, muted: this.muted, seeks: this.kvSeeks.count,
    scroll: scrolls([this.ownerDocument]) };
}`;

async function notchState(client, video) {
  const state = await video.call(VIDEO_STATE);
  const { result } = await client.Runtime.evaluate({ expression: `(${SCROLLS})(${PAGE_DOCUMENTS})`, returnByValue: true });
  state.scroll = { ...result.value, ...Object.fromEntries(Object.entries(state.scroll).map(([k, v]) => [`video's ${k}`, v])) };
  return state;
}

// What a notch did besides moving the video: the changes a user would not
// want, each named. `moved` is the position's change less playback meanwhile.
function harm(before, after) {
  const changes = [];
  if (after.paused !== before.paused) changes.push(after.paused ? 'paused' : 'started playing');
  if (after.rate !== before.rate) changes.push(`rate ${before.rate} -> ${after.rate}`);
  if (after.volume !== before.volume) changes.push(`volume ${before.volume} -> ${after.volume}`);
  if (after.muted !== before.muted) changes.push(after.muted ? 'muted' : 'unmuted');
  for (const [where, at] of Object.entries(before.scroll)) {
    if (after.scroll[where] !== undefined && after.scroll[where] !== at) changes.push(`scrolled ${where} ${at} -> ${after.scroll[where]}`);
  }
  return changes;
}

function movedBy(before, after) {
  const playing = !before.paused && !after.paused;
  return after.time - before.time - (playing ? ((after.now - before.now) / 1000) * before.rate : 0);
}

// What the program sent, by road: keys, clicks, posted clicks, value writes
// or other pattern actions; focus changes are part of the keys' road. A click
// is the slider engine's when the hit's control profile hands notches to it,
// else a click on the player's forward or backward button.
function roadOf(input, detect) {
  const engine = Boolean(detect.profile?.specialSeekAction);
  const roads = [];
  const add = (r) => { if (!roads.includes(r)) roads.push(r); };
  for (const line of input) {
    if (line.startsWith('key ')) add('keys');
    else if (line.startsWith('mouse left')) add(engine ? 'bar click' : 'button click');
    else if (line.startsWith('post ')) add(engine ? 'bar posted click' : 'posted click');
    else if (/^uia (range|value|legacy)_set_value/.test(line)) add('value write');
    else if (line.startsWith('uia ') && !line.startsWith('uia set_focus')) add(line.split(' ')[1]);
  }
  return roads.join('+') || 'none';
}

const STACK_STYLES = ['position', 'z-index'];

// Gives each element of the desktop the z-index it is painted with among its
// siblings: its own, or that of the outermost positioned element between it
// and the element above it in the tree. The desktop's hit test then finds what
// the browser paints on top (a control bar that comes earlier in the page but
// lies over the picture by its z-index), not merely the later sibling.
// `snapshot`: the page's DOM snapshot with those styles when taken already.
async function stackOrder(client, desktop, snapshot = null) {
  // Firefox's desktop keeps the tree's order: its live runs ask Firefox's own hit test.
  if (FIREFOX) return;
  const { documents, strings } = snapshot ?? (await client.DOMSnapshot.captureSnapshot({ computedStyles: STACK_STYLES }));
  const byBackend = new Map();
  for (const d of documents) {
    const style = new Map(d.layout.nodeIndex.map((node, i) => [node, d.layout.styles[i]]));
    const backend = d.nodes.backendNodeId;
    d.nodes.parentIndex.forEach((parent, i) => {
      const [position, z] = (style.get(i) ?? []).map((k) => strings[k]);
      byBackend.set(backend[i], { parent: parent >= 0 ? backend[parent] : null,
        z: position && position !== 'static' && z !== undefined && z !== 'auto' ? Number(z) : null });
    });
  }
  const elements = new Set(Object.values(desktop.dom));
  const zOf = (backend) => {
    let found = null;
    for (let at = backend; at !== null && at !== undefined; at = byBackend.get(at)?.parent) {
      if (at !== backend && elements.has(at)) break;
      const z = byBackend.get(at)?.z;
      if (Number.isInteger(z)) found = z;
    }
    return found;
  };
  const visit = (node) => {
    if (!node || typeof node !== 'object') return;
    if (node.rid !== undefined && desktop.dom[node.rid] !== undefined) {
      const z = zOf(desktop.dom[node.rid]);
      if (z) node.z = z;
    }
    for (const value of Object.values(node)) if (value && typeof value === 'object') visit(value);
  };
  visit({ levels: desktop.levels, descendants: desktop.descendants });
}

let index = 0;

// Moves the resting pointer a pixel aside and back, on both axes (Clappr
// takes a move for one only when both change): controls that hid while it
// rested come back up.
async function nudge(client, at, pause = 150) {
  for (const d of [1, 0]) {
    await client.Input.dispatchMouseEvent({ type: 'mouseMoved', x: at.x + d, y: at.y + d });
    await sleep(pause);
  }
}

function writeDesktop(file, desktop) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, JSON.stringify(desktop) + '\n');
}

const firstLine = (error) => error.message.split('\n')[0];
const PASSING = ['seeks', 'refused', 'not run', 'handed back'];

// Per tab: whether the page is as opened (`fresh`), whether a replay where
// nothing was to be sent changed it (`dirty`: it is opened afresh before the
// next case) and the last tree read of a page at rest (`read`; false once the
// page changed while it was read).
const tabs = new WeakMap();
const tabOf = (client) => {
  if (!tabs.has(client)) tabs.set(client, { fresh: true, dirty: false, read: null });
  return tabs.get(client);
};

// What a page holds that a notch must leave as it was, each element by a
// name kept on it across two looks: the address, the focus, each field's
// value or check, each ARIA value and state, the scroll of everything that
// scrolls, and each medium's play state, volume and rate with the seeks and
// other media events since the first look.
const PAGE_STATE = `(() => {
  ${SCROLLS}
  const docs = ${PAGE_DOCUMENTS};
  const deep = (root, out = []) => {
    for (const el of root.querySelectorAll('*')) { out.push(el); if (el.shadowRoot) deep(el.shadowRoot, out); }
    return out;
  };
  const name = (el) => (el.kvName ??= el.localName + (el.id ? '#' + el.id : el.classList[0] ? '.' + el.classList[0] : '') +
    ' ' + (window.kvNamed = (window.kvNamed ?? 0) + 1));
  const ARIA = ['aria-valuenow', 'aria-valuetext', 'aria-pressed', 'aria-checked', 'aria-selected', 'aria-expanded'];
  const values = {};
  const media = {};
  let focus = 'nothing';
  for (const d of docs) {
    for (const el of deep(d)) {
      if (el.matches('input, select, textarea')) values[name(el)] = /^(checkbox|radio)$/.test(el.type) ? String(el.checked) : el.value;
      for (const a of ARIA) if (el.hasAttribute(a)) values[name(el) + ' ' + a] = el.getAttribute(a);
      if (el.localName === 'video' || el.localName === 'audio') {
        if (!el.kvEvents) {
          el.kvEvents = {};
          for (const t of ['seeking', 'play', 'pause', 'volumechange', 'ratechange']) {
            el.addEventListener(t, () => { el.kvEvents[t] = (el.kvEvents[t] ?? 0) + 1; });
          }
        }
        media[name(el)] = { paused: el.paused, muted: el.muted, volume: el.volume, rate: el.playbackRate, ...el.kvEvents };
      }
    }
    let active = d.activeElement;
    while (active?.shadowRoot?.activeElement) active = active.shadowRoot.activeElement;
    if (active && active !== d.body && active.localName !== 'iframe') focus = name(active);
  }
  return { url: location.href, focus, scroll: scrolls(docs), values, media };
})()`;

// The page's state, and that of each frame of another site (named `frame <n>`).
async function pageState(client) {
  if (FIREFOX) return firefox.pageState(client, PAGE_STATE);
  const look = async (send) => (await send('Runtime.evaluate', { expression: PAGE_STATE, returnByValue: true })).result.value;
  const state = await look((method, params) => client.send(method, params));
  const other = (await client.Runtime.evaluate({ expression: OTHER_SITE_FRAME, returnByValue: true })).result.value;
  state.frames = other ? await Promise.all([...(await outOfProcessFrames(client)).values()].map((f) => look(f.send)
    .catch(() => null))) : [];
  return state;
}

function pageChanges(before, after, prefix = '') {
  const changes = [];
  if (before.url !== after.url) changes.push(`went to ${after.url}`);
  if (before.focus !== after.focus) changes.push(`focus ${before.focus} -> ${after.focus}`);
  for (const kind of ['values', 'scroll']) {
    for (const [what, was] of Object.entries(before[kind])) {
      const now = after[kind][what];
      if (now !== undefined && now !== was) changes.push(`${kind === 'scroll' ? 'scrolled ' : ''}${what} ${was} -> ${now}`);
    }
  }
  for (const [medium, was] of Object.entries(before.media)) {
    const now = after.media[medium];
    if (!now) continue;
    for (const key of new Set([...Object.keys(was), ...Object.keys(now)])) {
      if ((now[key] ?? 0) !== (was[key] ?? 0)) changes.push(`${medium} ${key} ${was[key] ?? 0} -> ${now[key]}`);
    }
  }
  (before.frames ?? []).forEach((frame, i) => {
    if (frame && after.frames?.[i]) changes.push(...pageChanges(frame, after.frames[i], `frame ${i + 1}: `));
  });
  return changes.map((c) => prefix + c);
}

// Replays a notch that was to send nothing on the page as it stood for it,
// and names what it changed there.
async function replayQuiet(client, notch, desktop, framed, page) {
  tabOf(client).dirty = true;
  return timed('replay', async () => {
    const before = await pageState(client);
    const replay = await replayNotch(client, notch.input, desktop.dom,
      { renderHwnd: framed.render, windowHwnd: desktop.window.hwnd, offset: page.screen,
        frames: desktop.dom_frames });
    await sleep(300);
    await settled(client, 1000);
    const named = pageChanges(before, await pageState(client));
    if (replay.notReplayable.length) named.push(`not replayable: ${replay.notReplayable.join('; ')}`);
    return named.join(', ') || 'nothing changed';
  });
}

// Runs whose fault is known and not yet mended (seek-known-faults.json: "<case
// file> <run>", the run being shown, faded, non-video, outside or "outside,
// stale verdict", to the reason): their rows are shown as they come out, and
// do not fail the check.
// Firefox's run takes Chromium's list and its own (seek-known-faults-firefox.json).
const knownIn = (file) => JSON.parse(fs.readFileSync(new URL(`../${file}`, import.meta.url), 'utf8'));
const KNOWN = { ...knownIn('seek-known-faults.json'), ...(FIREFOX ? knownIn('seek-known-faults-firefox.json') : {}) };
const knownFault = (r) => KNOWN[`${r.file} ${r.run}`];

// The rows of a run where nothing may be sent: both notches handed back
// with nothing in the input log pass. What was sent is replayed on the page
// (`replay(notch)` names what it changed), unless the run is a known fault.
async function quietRows(base, driven, where, replay) {
  const verdict = `detection: ${driven.detect.result}${driven.detect.reason ? ` ${driven.detect.reason}` : ''}`;
  if (driven.notches.every((n) => !n.handled && n.input.length === 0)) {
    return [{ ...base, direction: 'both', road: 'none', result: 'handed back', detail: `nothing sent (${verdict})` }];
  }
  const rows = [];
  for (const notch of driven.notches) {
    const row = { ...base, direction: notch.direction, road: roadOf(notch.input, driven.detect) };
    if (notch.input.length) {
      const what = knownFault(base) ? 'not replayed, a known fault' : `replayed: ${await replay(notch)}`;
      rows.push({ ...row, result: 'sent', detail: `sent ${where}: ${notch.input.join('; ')} (${what})` });
    } else if (notch.handled) {
      rows.push({ ...row, result: 'swallowed', detail: `nothing sent, yet not handed back: the page does not scroll (${verdict})` });
    } else {
      rows.push({ ...row, result: 'handed back', detail: `nothing sent (${verdict})` });
    }
  }
  return rows;
}

// A fingerprint of everything a tree read takes from the page: the
// accessibility tree of the page and of its frames, and each node's
// attributes, text, box and stacking styles, with the scroll. Null for a page
// with a frame of another site (read through sessions of its own): that is
// read anew each time.
async function fingerprint(client) {
  if (FIREFOX) return firefox.fingerprint(client);
  if ((await client.Runtime.evaluate({ expression: OTHER_SITE_FRAME, returnByValue: true })).result.value) return null;
  const { frameTree } = await client.Page.getFrameTree();
  const frames = [];
  const walk = (t) => {
    frames.push(t.frame.id);
    for (const c of t.childFrames ?? []) walk(c);
  };
  walk(frameTree);
  const snapshot = await client.DOMSnapshot.captureSnapshot({ computedStyles: STACK_STYLES });
  const trees = await Promise.all(frames.map((frameId, i) => client.Accessibility.getFullAXTree(i ? { frameId } : {})));
  return { key: JSON.stringify([snapshot, trees]), snapshot };
}

// Where a point of the page's viewport lies on the screen, the browser
// window moved onto another monitor with the page's `screen`.
const onScreen = (page, point) => ({ x: CONTENT.l + point.x + (page.screen?.dx ?? 0),
  y: CONTENT.t + point.y + (page.screen?.dy ?? 0) });

// Reads the page at `point` for a run where nothing may be sent. A page that
// has not changed since the tab's last such read (nothing moved, nothing
// ticked: a page at rest) reuses that read, with the browser's hit test at
// the new point; one that changed while it was read (a clock that ticks) is
// not compared again.
async function readQuiet(client, page, point, browser) {
  const tab = tabOf(client);
  const seen = tab.read === false ? null : await fingerprint(client);
  const cursor = onScreen(page, point);
  if (seen && tab.read?.key === seen.key) {
    ++reusedReads;
    return { ...tab.read.read, point, cursor, pointed: await tab.read.read.tree.locate(point), snapshot: seen.snapshot };
  }
  const read = await readAt(client, page, ++index, point, browser);
  if (page.screen) moveWindow(read.framed, page.screen);
  read.cursor = cursor;
  const after = seen && (await fingerprint(client));
  if (seen) tab.read = after?.key === seen.key ? { key: after.key, read } : false;
  return { ...read, pointed: read.tree.pointed, snapshot: after?.snapshot ?? null };
}
let reusedReads = 0;

// A non-video case: the pointer at its point on the page as it stands, the
// pass and a notch each way; both must go back to the wheel with nothing sent.
async function checkNonVideo(client, item, page) {
  const { library, place } = label(item.file);
  const base = { library, place, run: 'non-video', file: item.file };
  try {
    // The point is measured again once the page settled: a page that moved
    // under the pointer (a scroll the browser put back) would be read at a
    // point that is no longer the case's.
    const point = await timed('pointer', async () => {
      let at = await pointFor(client, item.at);
      for (let tries = 0; tries < 3; ++tries) {
        await client.Input.dispatchMouseEvent({ type: 'mouseMoved', x: at.x, y: at.y });
        await settled(client, 2000);
        const now = await pointFor(client, item.at);
        if (now.x === at.x && now.y === at.y) return at;
        at = now;
      }
      throw new Error('the case\'s point did not hold still on the page');
    });
    const read = await timed('read', () => readQuiet(client, page, point, item.browser ?? 'chromium'));
    const desktop = buildDesktop({ framed: read.framed, pointed: read.pointed, cursor: read.cursor, pid: CAPTURE_PID,
      url: page.url });
    await timed('read', () => stackOrder(client, desktop, read.snapshot));
    const file = desktopFile(item);
    writeDesktop(file, desktop);
    const driven = await timed('driver', () => drive(file));
    return await quietRows(base, driven, 'into a page without a video',
      (notch) => replayQuiet(client, notch, desktop, read.framed, page));
  } catch (error) {
    return [{ ...base, direction: 'both', road: '-', result: 'error', detail: firstLine(error) }];
  }
}

// Where the pointer goes outside the player at (x, y): beyond the box of the
// largest player there (a library's or the page's player, a video, the frame
// that holds one), 4, 16 and 48 pixels beyond each side of it, at the middle
// of that side or, where that is off the viewport or on a player, a quarter
// along. Whatever the browser's hit test finds there counts (a headline, a
// caption, the column around the player, the page's body), except a player:
// this one reaching out of its box or another one.
const OUTSIDE_DISTANCES = [4, 16, 48];
// The box of the player around the point (x, y): the largest of the players'
// roots, videos and frames there.
const PLAYER_AROUND = `${DEEP}
  const roots = ${JSON.stringify(PLAYER_ROOTS)};
  const player = (el) => el.matches(roots) || el.localName === 'video' || el.localName === 'iframe';
  const inside = (r) => x >= r.left && x < r.right && y >= r.top && y < r.bottom;
  const area = (r) => r.width * r.height;
  const box = deep(document).filter(player).map((el) => el.getBoundingClientRect()).filter(inside)
    .sort((a, b) => area(b) - area(a))[0];`;
const PLAYER_BOX = `function (x, y) {
  ${PLAYER_AROUND}
  return box ? { left: box.left, top: box.top, right: box.right, bottom: box.bottom } : null;
}`;

const OUTSIDE_POINTS = `function (x, y) {
  ${PLAYER_AROUND}
  if (!box) return [];
  const up = (el) => el.parentElement ?? el.getRootNode().host;
  const onPlayer = (el) => {
    for (let e = el; e; e = up(e)) if (player(e)) return true;
    return false;
  };
  // The box's right and bottom edges are exclusive: a point d beyond them is d - 1 pixels off the last column.
  const sides = {
    below: (d, f) => [box.left + box.width * f, box.bottom - 1 + d],
    right: (d, f) => [box.right - 1 + d, box.top + box.height * f],
    left: (d, f) => [box.left - d, box.top + box.height * f],
    above: (d, f) => [box.left + box.width * f, box.top - d],
  };
  const spots = [];
  for (const [side, at] of Object.entries(sides)) {
    for (const d of ${JSON.stringify(OUTSIDE_DISTANCES)}) {
      for (const f of [0.5, 0.25, 0.75]) {
        const [px, py] = at(d, f).map(Math.round);
        if (px < 0 || py < 0 || px >= innerWidth || py >= innerHeight) continue;
        const el = document.elementFromPoint(px, py);
        if (!el || onPlayer(el)) continue;
        spots.push({ x: px, y: py, side, distance: d,
          element: el.localName + (el.classList[0] ? '.' + el.classList[0] : '') });
        break;
      }
    }
  }
  return spots;
}`;

// Tab time spent on the outside runs, summed over the tabs.
let outsideSpent = 0;

// The pointer outside the player, from a run with its controls shown
// (`shown`: that run's video, desktop and pointer), at each point of
// OUTSIDE_POINTS, two ways: the pass and the notch both there; and the pass
// of that run, on the player, with the pointer moved off before the notch (a
// notch that comes between a pass and the next). Both must go back to the
// wheel with nothing sent. The page is held as in the shown run once, the
// pointer moved off the player, and then from point to point; a page at rest
// is read once for all of them.
async function checkOutside(client, item, page, shown) {
  const started = Date.now();
  const base = { library: label(item.file).library, file: item.file };
  const rows = [];
  try {
    const { result } = await client.Runtime.evaluate({
      expression: `(${OUTSIDE_POINTS})(${shown.point.x}, ${shown.point.y})`, returnByValue: true });
    const spots = result.value ?? [];
    if (!spots.length) throw new Error('no point of the page outside the player');
    let leaving = false;
    for (const spot of spots) {
      // A replay of what a point sent may have moved the video: it is held again.
      if (spot === spots[0] || tabOf(client).dirty) {
        await timed('hold', () => shown.video.call(HOLD, false, shown.start));
        await timed('pointer', async () => {
          await client.Input.dispatchMouseEvent({ type: 'mouseMoved', x: shown.point.x, y: shown.point.y });
          await settled(client, 2000);
        });
        leaving = true;
      }
      rows.push(...(await checkOutsidePoint(client, item, page, shown, base, spot, leaving)));
      leaving = false;
    }
  } catch (error) {
    for (const run of ['outside', 'outside, stale verdict'].filter((r) => !rows.some((row) => row.run === r))) {
      rows.push({ ...base, place: 'outside', run, direction: 'both', road: '-', result: 'error',
        detail: firstLine(error) });
    }
  } finally {
    outsideSpent += Date.now() - started;
  }
  return foldOutside(rows);
}

// Both runs at one point outside the player. `leaving`: the pointer comes
// from the player, whose controls may still be moving as it leaves; from one
// point outside to the next nothing of the player moves, and what the page
// does on hover a changed read finds.
async function checkOutsidePoint(client, item, page, shown, base, spot, leaving) {
  const place = `outside: ${spot.distance} px ${spot.side}`;
  const where = `outside the player (${spot.element})`;
  const runs = ['outside', 'outside, stale verdict'];
  const rows = [];
  try {
    const screen = onScreen(page, spot);
    // A point the player covered when the shown run read it is no point off
    // the player for that run's verdict: the player moved since (a docked one
    // that the page's scroll undocked), and the verdict's desktop still holds
    // it there, so the program rightly takes the point for the player's.
    const b = shown.box;
    const coveredThen = b && spot.x >= b.left && spot.x < b.right && spot.y >= b.top && spot.y < b.bottom;
    // Driven while the browser moves the pointer and reads the page.
    const stale = coveredThen ? Promise.resolve({ covered: true })
      : timed('driver', () => drive(shown.file, screen)).then((answer) => ({ answer }), (error) => ({ error }));
    await timed('pointer', async () => {
      await client.Input.dispatchMouseEvent({ type: 'mouseMoved', x: spot.x, y: spot.y });
      if (leaving) await settled(client, 2000);
    });
    const read = await timed('read', () => readQuiet(client, page, spot, item.browser ?? 'chromium'));
    const desktop = buildDesktop({ framed: read.framed, pointed: read.pointed, cursor: read.cursor, pid: CAPTURE_PID,
      url: page.url });
    await timed('read', () => stackOrder(client, desktop, read.snapshot));
    const file = shown.file.replace(/\.json$/, `.outside-${spot.side}-${spot.distance}.json`);
    writeDesktop(file, desktop);
    const driven = await timed('driver', () => drive(file));
    rows.push(...(await quietRows({ ...base, place, run: runs[0] }, driven, where,
      (notch) => replayQuiet(client, notch, desktop, read.framed, page))));
    const { answer, error, covered } = await stale;
    if (error) throw error;
    if (covered) {
      rows.push({ ...base, place, run: runs[1], direction: 'both', road: '-', result: 'not run',
        detail: "the player covered this point when the stale verdict's desktop was read; it moved since" });
      return rows;
    }
    rows.push(...(await quietRows({ ...base, place, run: runs[1] }, answer, where, async (notch) => {
      // As the notch came: the video where the pass saw it, the pointer just off the player.
      await shown.video.call(HOLD, false, shown.start);
      await client.Input.dispatchMouseEvent({ type: 'mouseMoved', x: spot.x, y: spot.y });
      return replayQuiet(client, notch, shown.desktop, shown.framed, page);
    })));
  } catch (error) {
    for (const run of runs.filter((r) => !rows.some((row) => row.run === r))) {
      rows.push({ ...base, place, run, direction: 'both', road: '-', result: 'error', detail: firstLine(error) });
    }
  }
  return rows;
}

// One row for each run's points that handed both notches back with nothing
// sent (`points`: how many, the program's verdicts counted in its detail);
// the rows of every other point as they came.
function foldOutside(rows) {
  const clean = (r) => r.direction === 'both' && r.result === 'handed back';
  const folded = [];
  for (const run of ['outside', 'outside, stale verdict']) {
    const mine = rows.filter((r) => r.run === run);
    const passing = mine.filter(clean);
    if (passing.length) {
      // Each verdict with its count; a hit outside the player (the seek's own checks then held the notch back)
      // names its points.
      const verdicts = new Map();
      for (const r of passing) {
        const verdict = r.detail.replace(/^nothing sent \(detection: (.*)\)$/, '$1');
        verdicts.set(verdict, [...(verdicts.get(verdict) ?? []), r.place.replace(/^outside: /, '')]);
      }
      const said = [...verdicts].map(([v, at]) => `${v} ${at.length}` +
        (run === 'outside' && v.startsWith('hit') ? ` at ${at.join(', ')}` : ''));
      const sides = [...new Set(passing.map((r) => r.place.split(' ').at(-1)))].join(', ');
      folded.push({ ...passing[0], place: `outside: ${passing.length} points (${sides})`, points: passing.length,
        detail: `nothing sent at any (detection: ${said.join(', ')})` });
    }
    folded.push(...mine.filter((r) => !clean(r)));
  }
  return folded;
}

// The program's hit test answered by the live page, as UI Automation asks
// the browser on Windows: the element of `desktop` behind the DOM node the
// browser finds at the screen point, or the nearest one above it (through
// shadow hosts); null where the point is off the page or maps to nothing.
function liveHitTest(client, desktop, page) {
  if (FIREFOX) return firefox.liveHitTest(client, desktop, page);
  const ridOf = new Map(Object.entries(desktop.dom).map(([rid, backend]) =>
    [`${desktop.dom_frames[rid] ?? 'page'}:${backend}`, rid]));
  return async ([x, y]) => {
    const point = { x: x - CONTENT.l - (page.screen?.dx ?? 0), y: y - CONTENT.t - (page.screen?.dy ?? 0) };
    if (point.x < 0 || point.y < 0 || point.x >= CONTENT.w || point.y >= CONTENT.h) return null;
    let { hitSession, backend } = await hitTestAt(client, point, await outOfProcessFrames(client));
    for (let steps = 0; steps < 60; ++steps) {
      const rid = ridOf.get(`${hitSession.key}:${backend}`);
      if (rid) return rid;
      const { object } = await hitSession.send('DOM.resolveNode', { backendNodeId: backend });
      const up = await hitSession.send('Runtime.callFunctionOn', { objectId: object.objectId,
        functionDeclaration: 'function () { return this.parentNode instanceof ShadowRoot ? this.parentNode.host : this.parentNode; }' });
      if (!up.result.objectId) return null;
      backend = (await hitSession.send('DOM.describeNode', { objectId: up.result.objectId })).node.backendNodeId;
    }
    return null;
  };
}

// One run of a case: the page read at the pointer, the driver's notches over
// it, each replayed on the page. `faded`: the video plays on and the pointer
// rests until the player's controls fade (players hide them only while
// playing); otherwise it is paused with its controls up. `paused`: a faded
// run on the video paused where it was held, the pointer resting until the
// controls fade (some players hide them at rest while paused too): a notch
// that starts it is harm, as in the shown run. Gives the rows, and for a run
// with the controls shown what the outside runs start from.
async function checkRun(client, item, page, first, faded, paused = false) {
  const { library, place } = label(item.file);
  const run = runName(faded, paused);
  const playing = faded && !paused;
  const rows = [];
  let shown = null;
  const row = (direction, road, result, detail) => rows.push({ library, place, run, direction, road, result, detail,
    file: item.file });
  try {
    if (!first) await timed('hold', () => resumePage(client, { play: page.play !== false }));
    // The video is held before the page is read: the program reads where
    // playback stands from the tree, as it would at the moment of the notch.
    const video = await findVideo(client, await pointFor(client, item.at));
    // A page that shows a video at its end (`holdAt`: 1) is held there.
    const start = page.play === false ? 0 : page.holdAt ?? 0.3;
    await timed('hold', () => video.call(HOLD, playing, start));
    const heldAt = await video.call(TIME);
    let fadedOut = true;
    let woken = null;
    let shownAt = 0;
    let fadedAt = 0;
    // Faded: the page is read first with the controls up, so that the desktop
    // can bring back what the player takes out of the tree while they fade.
    const pointerStarted = Date.now();
    let readFrom = pointerStarted;
    const playerBoxAt = async (at) => (await client.Runtime.evaluate({
      expression: `(${PLAYER_BOX})(${at.x}, ${at.y})`, returnByValue: true })).result.value ?? null;
    // Where the player stood just before the page was read, to tell a read
    // that a relayout cut across (the tree holds the layout before it).
    let boxBeforeRead = null;
    const { point, tree, framed, cursor: seen } = await readCase(client, item, page, ++index,
      async (read, at) => {
        // Up for sure as the page is read: the pointer has rested a while
        // already, and some players hide their controls after a while of rest
        // even when paused. Read once they stand: a clock read while it fades
        // in may have no place yet.
        await nudge(client, at);
        await settled(client, 2000);
        // Shown, the video stands where a user paused it with the controls
        // up. The hold moved it while they may have been hidden, and a player
        // that redraws its clock only while they show (MediaElement) would
        // show where it stood before, beside a slider that moved: it is sought
        // to the same place again with the controls up, as it draws them after
        // a pause. Not on a poster, which takes a seek for the first play.
        if (!faded && page.play !== false) {
          await video.call(SEEK_TO, heldAt);
          await settled(client, 2000);
        }
        spent.pointer = (spent.pointer ?? 0) + Date.now() - pointerStarted;
        readFrom = Date.now();
        if (!faded) {
          boxBeforeRead = await playerBoxAt(at);
          return;
        }
        let shownCount;
        for (let reads = 1; ; ++reads) {
          shownCount = await video.call(SHOWN);
          shownAt = await video.call(TIME);
          woken = await timed('read', read);
          // Controls that began to fade while a loaded machine read the page
          // (the site player's after 2 s) leave a read without them: they are
          // woken and read again.
          if (reads === 3 || (await video.call(SHOWN)) >= shownCount) break;
          await nudge(client, at);
          await settled(client, 2000);
        }
        fadedOut = await timed('fade waits', () => untilFaded(video, 7000, shownCount));
        fadedAt = await video.call(TIME);
        readFrom = Date.now();
        boxBeforeRead = await playerBoxAt(at);
      });
    spent.read = (spent.read ?? 0) + Date.now() - readFrom;
    // Where the player stood as the page was read: the stale verdict's desktop holds it there.
    const playerBox = () => playerBoxAt(point);
    const readBox = await playerBox();
    // A page whose layout flips while or after it was read (a player docking
    // and undocking as its column settles) meets a notch the program made for
    // another layout; the program itself reads the page at each notch.
    const moved = (a, b) => Boolean(a) !== Boolean(b) ||
      (a && Math.max(...['left', 'top', 'right', 'bottom'].map((k) => Math.abs(a[k] - b[k]))) > 8);
    let layoutMoved = moved(boxBeforeRead, readBox);
    const playerMoved = async () => {
      layoutMoved ||= moved(readBox, await playerBox());
    };
    if (!fadedOut) {
      row('both', '-', 'not run', paused ? 'the controls stay up while the pointer rests on the paused video: its ' +
        'shown run is its paused instance' : 'the controls do not fade while the pointer rests on the playing video');
      return { rows };
    }
    // A window on another monitor: the page's rectangles and the cursor move with it.
    let cursor = seen;
    if (page.screen) {
      moveWindow(framed, page.screen);
      if (woken) moveWindow(woken.framed, page.screen);
      cursor = { x: seen.x + page.screen.dx, y: seen.y + page.screen.dy };
    }
    const desktop = buildDesktop({ framed, pointed: tree.pointed, cursor, pid: CAPTURE_PID, url: page.url });
    // Where playback stood as the desktop's clock was read: with the controls
    // up when the clock came back with them, else as they had faded.
    let clockAt = null;
    if (woken) {
      const added = addWakingElements(desktop, buildDesktop({ framed: woken.framed, pointed: woken.tree.pointed,
        cursor, pid: CAPTURE_PID, url: page.url }), desktop.levels[0].node.rid);
      // Paused, it stands where it was held: nothing to put back.
      if (playing) clockAt = added.some((n) => /^\d+$|\d:\d\d/.test(String(n.name ?? '').trim())) ? shownAt : fadedAt;
    }
    await timed('read', () => stackOrder(client, desktop));
    const file = desktopFile(item).replace(/\.json$/, paused ? '.faded-paused.json' : faded ? '.faded.json' : '.json');
    writeDesktop(file, desktop);
    // Paused (the controls shown), some players can only seek by starting playback.
    const noSeek = page.noSeek ?? (playing ? undefined : page.noSeekPaused);
    // The page can seek, but nothing the program may read or use shows it how
    // (`noRoad`): the notch must come back having changed nothing, with the
    // program's reason in its log.
    const stated = (notch) => page.noRoad && notch.log?.find((l) => /\|(reason|why)=/.test(l));
    const refusedFor = (notch) => `for a stated reason: ${page.noRoad} (the program: ${stated(notch).replace(/^.* - /, '')})`;
    // A notch that did not seek, or did harm, says what the program logged,
    // so that a run that fails only now and then leaves its cause in the report.
    const logged = (notch) => (notch.log?.length ? `; the program: ${notch.log.map((l) => l.replace(/^.* - /, '')).join('; ')}` : '');
    const replayOptions = { renderHwnd: framed.render, windowHwnd: desktop.window.hwnd, offset: page.screen,
      frames: desktop.dom_frames };
    // The run is live: the page, replaying each notch's input as the program
    // sends it, answers the program's hit tests, so that a press is checked
    // where the browser, not the recorded tree, has it land.
    const hitTest = liveHitTest(client, desktop, page);
    // And it shows the program, as it checks whether its input moved the
    // video, the texts, values and toggles the page shows by then.
    const readShown = shownReader(client, desktop);
    let notchIndex = 0;
    let current = null;  // the notch under way: the page's state before it and its replay
    const startNotch = async () => {
      current = { before: await notchState(client, video), replayer: notchReplayer(client, desktop.dom, replayOptions) };
    };
    const ready = async (previous) => {
      // A notch kept with its move not seen in time: the program looks for a
      // move that showed late as its next notch reads the page. A user's next
      // notch comes at once and meets the page as this one left it, so it is
      // neither put back nor left to fade; the program is shown it as it is.
      if (previous?.handled && previous.log?.some((l) => /SeekNothingMoved\|.*\|notch=kept/.test(l))) {
        await startNotch();
        return timed('read back', readShown);
      }
      if (faded && notchIndex > 0) {
        // The pointer back where it rests, until the controls faded again.
        await client.Input.dispatchMouseEvent({ type: 'mouseMoved', x: point.x, y: point.y });
        await timed('fade waits', () => untilFaded(video));
      }
      // Shown, the controls stand as the desktop has them: a player that hides
      // them after a rest even when paused (OvenPlayer's poster after 3 s)
      // would otherwise hide them while a loaded machine is still between the
      // read and the notch, or during the notch, and its page would no longer
      // be the one the program reads.
      if (!faded) {
        await nudge(client, point, 0);
        await settled(client, 2000);
      }
      // The video, playing on since the page was read (and while the controls
      // faded again before the second notch), is put back where the desktop's
      // clock shows it, as the program reads it at the moment of a notch.
      if (clockAt !== null) await video.call(SEEK_TO, clockAt);
      // Shown, the video holds still; the tree the program reads still shows
      // where it was held, so a notch that moved it is undone for the next.
      // Not on a poster, which takes a seek for the start of playback. (Left
      // where the notch put it and read back from the page, the next notch
      // met a tree of two moments: Plyr's backward notch was refused.)
      else if (page.play !== false && notchIndex > 0 && Math.abs((await video.call(TIME)) - heldAt) > 0.25) {
        await video.call(SEEK_TO, heldAt);
      }
      // Before the first notch only: a player that a notch's input moved is that notch's harm.
      if (!previous) await playerMoved();
      await startNotch();
      return null;
    };
    const judge = async (notch, detect) => {
      if (layoutMoved) return;
      await timed('replay', () => current.replayer.play(notch.rest ?? []));
      const { before, replayer: replay } = current;
      // Where playback stood for the program: as the desktop's clock shows it,
      // or where it was held.
      const at = clockAt ?? heldAt;
      ++notchIndex;
      const road = roadOf(notch.input, detect);
      if (!notch.handled && notch.input.length === 0) {
        // Handed back to the wheel: right only where nothing on the page can
        // seek without harm, or where playback stands at the end it points to
        // (within a second of it: a clock in whole seconds shows the end
        // there; a player on its poster may stand a little past 0).
        const end = notch.direction === 'backward' ? at < 1 : at > (await video.call(DURATION)) - 1;
        if (noSeek) row(notch.direction, road, 'refused', `as it should: ${noSeek}`);
        else if (stated(notch)) row(notch.direction, road, 'refused', refusedFor(notch));
        else if (end) row(notch.direction, road, 'refused', `as it should: at the ${notch.direction === 'backward' ? 'start' : 'end'}`);
        else row(notch.direction, road, 'does not seek', `refused (${detect.result} ${detect.reason})${logged(notch)}`);
        return;
      }
      // A notch handed back after it sent input: its seeks show at once.
      await timed('replay', () => video.call(SETTLED_AFTER_NOTCH, before.seeks, notch.handled ? 1500 : 500));
      let after = await notchState(client, video);
      if (after.paused !== before.paused) {
        // Judged once the player had the time to play on; the position stays
        // the one read as the seek landed.
        await timed('replay', () => video.call(PLAY_STATE_BACK, before.paused, 2000));
        after = { ...(await notchState(client, video)), time: after.time, now: after.now };
      }
      const moved = movedBy(before, after);
      const changes = harm(before, after);
      if (!notch.handled) {
        // Handed back, so the page scrolls as well: whatever its input did is
        // harm. A move is a seek the page made: a playing video drifts from
        // the page's clock on a loaded machine without one.
        if (after.seeks > before.seeks && Math.abs(moved) > 0.05) changes.unshift(`moved ${moved.toFixed(2)} s`);
        const sent = `handed back after it sent ${notch.input.join('; ')}`;
        if (changes.length) row(notch.direction, road, 'harm', `${sent}: ${changes.join(', ')}${logged(notch)}`);
        else if (noSeek) row(notch.direction, road, 'refused', `as it should: ${noSeek} (${sent}; it changed nothing)`);
        else if (stated(notch)) row(notch.direction, road, 'refused', `${refusedFor(notch)} (${sent}; it changed nothing)`);
        else row(notch.direction, road, 'does not seek', `${sent}; it changed nothing${logged(notch)}`);
        if (changes.length) await timed('hold', () => video.call(HOLD, playing, start));
        return;
      }
      const problems = [];
      if (replay.notReplayable.length) problems.push(`not replayable: ${replay.notReplayable.join('; ')}`);
      if (notch.direction === 'forward' ? !(moved > 0.05) : !(moved < -0.05)) problems.push(`moved ${moved.toFixed(2)} s`);
      else if (Math.abs(moved) > before.duration / 4) problems.push(`moved ${moved.toFixed(2)} s, over a quarter of the clip`);
      problems.push(...changes);
      // Nothing on the page seeks: whatever the notch did, it should have gone back to the wheel.
      if (noSeek) problems.push(`nothing here seeks (${noSeek}): the notch should be handed back`);
      const result = changes.length ? 'harm' : replay.notReplayable.length ? 'not replayable'
        : noSeek ? 'sent' : problems.length ? 'does not seek' : 'seeks';
      row(notch.direction, road, result, problems.length ? problems.join(', ') + logged(notch) : `moved ${moved.toFixed(2)} s`);
      // The next notch starts as this one did.
      if (changes.length) await timed('hold', () => video.call(HOLD, playing, start));
    };
    const driven = await timed('driver', () => drive(file, null, async (message) => {
      if (message.ready !== undefined) {
        if (message.previous) await judge(message.previous, message.detect);
        const now = await ready(message.previous);
        return now ? { now } : {};
      }
      if (!layoutMoved) await timed('replay', () => current.replayer.play(message.input ?? []));
      if (message.read !== undefined) return { now: await timed('read back', readShown) };
      return { rid: await hitTest(message.hit) };
    }, faded));
    if (!faded) shown = { desktop, file, framed, video, start, point, box: readBox };
    // The last notch, once the driver's answer brought its last lines.
    await judge(driven.notches.at(-1), driven.detect);
    if (layoutMoved) return { rows: [], shown: null, layoutMoved };
    // One way only: the way that went back to the wheel says so.
    const results = rows.map((r) => r.result);
    if (results.includes('seeks') && results.includes('does not seek')) {
      for (const r of rows) if (r.result === 'does not seek') r.detail += '; the other way seeks: it moves one way only';
    }
  } catch (error) {
    row('both', '-', 'error', firstLine(error));
  }
  return { rows, shown };
}

// The runs of a case: with the controls shown; a picture case also once the
// controls faded, and a case recorded with the pointer resting (`idle`) only
// so; then, for the page's case that the outside runs start from
// (`outside`), the pointer just outside the player.
const runName = (faded, paused) => (paused ? 'faded, paused' : faded ? 'faded' : 'shown');
const fadedToo = (item) => /-picture\.json$/.test(item.file) && PAGES[item.page].play !== false;
async function checkCase(client, item, page, tab) {
  const rows = [];
  const first = () => {
    const fresh = tab.fresh;
    tab.fresh = false;
    return fresh;
  };
  // A run whose page moved its player while or after it was read is made once more.
  const runOf = async (fresh, faded, paused = false) => {
    let run = await checkRun(client, item, page, fresh, faded, paused);
    if (run.layoutMoved) {
      console.log(`${item.file} ${runName(faded, paused)}: the page moved its player while or after its read; run once more`);
      run = await checkRun(client, item, page, false, faded, paused);
    }
    if (!run.layoutMoved) return run;
    return { rows: [{ ...label(item.file), run: runName(faded, paused), direction: 'both', road: '-',
      result: 'not run', detail: 'the page moved its player while or after its read, twice', file: item.file }],
    shown: null };
  };
  let shown = null;
  if (!item.at.idle) {
    const run = await runOf(first(), false);
    rows.push(...run.rows);
    shown = run.shown;
  }
  if (item.at.idle || fadedToo(item)) rows.push(...(await runOf(first() && item.at.idle, true)).rows);
  // The picture paused as well: a notch there must leave it paused.
  if (fadedToo(item)) rows.push(...(await runOf(false, true, true)).rows);
  if (item.outside && shown) {
    rows.push(...(await checkOutside(client, item, page, shown)));
  } else if (item.outside) {
    rows.push(...['outside', 'outside, stale verdict'].map((run) => ({ ...label(item.file), run, file: item.file,
      direction: 'both', road: '-', result: 'error', detail: 'its run with the controls shown failed' })));
  }
  return rows;
}

async function reopenTab(tab, reopen) {
  await timed('open', reopen);
  Object.assign(tab, { fresh: true, dirty: false, read: null });
}

const passed = (rows) => rows.every((r) => PASSING.includes(r.result) || knownFault(r));
const errorRows = (item, error) => [{ ...label(item.file), run: '-', direction: 'both', road: '-', result: 'error',
  detail: firstLine(error), file: item.file }];

// Runs `cases` in tabs of one browser; gives each case's rows by its file.
async function runCases(cases, jobs) {
  const byFile = new Map();
  await runPages(cases, async (client, item, page, { reopen }) => {
    const tab = tabOf(client);
    if (tab.dirty) await reopenTab(tab, reopen);
    let rows;
    try {
      rows = await withTimeout(item.file.startsWith('video-cases/') ? checkCase(client, item, page, tab)
        : checkNonVideo(client, item, page), 180000, item.file);
    } catch (error) {
      rows = errorRows(item, error);
    }
    byFile.set(item.file, rows);
    console.error(`${item.file}: ${rows.map((r) => r.result).join(', ')}`);
  }, {
    jobs,
    open: (name, items) => ({ playFor: 0, expectMedia: items.some((c) => c.file.startsWith('video-cases/')) }),
    // The cases the page had run already keep their rows.
    pageFailed: (item, error) => byFile.has(item.file) || byFile.set(item.file, errorRows(item, error)),
    liveTree: false,
  });
  return byFile;
}

// Cases still in pending/ wait until detection takes them. On each page the
// non-video cases come first, on the page as it opened; the outside runs go
// with the page's first case with the pointer on the picture (else its first
// video case not recorded resting).
const waiting = (c) => fs.existsSync(path.join(PENDING_DIR, c.file));
const isVideo = (c) => c.file.startsWith('video-cases/');
const ready = CASES.filter((c) => !waiting(c));
const outsideOf = new Map();
for (const c of ready.filter((c) => isVideo(c) && !c.at.idle)) {
  const held = outsideOf.get(c.page);
  if (!held || (!/-picture\.json$/.test(held.file) && /-picture\.json$/.test(c.file))) outsideOf.set(c.page, c);
}
const chosen = ready.filter((c) => only.length === 0 || only.some((o) => c.file.includes(o)))
  .map((c) => (outsideOf.get(c.page) === c ? { ...c, outside: true } : c));
// The pages with the most to do first, so that the tabs end together.
const cost = (p) => chosen.filter((c) => c.page === p).reduce((sum, c) => sum + (isVideo(c) ? (fadedToo(c) ? 8 : 2) : 1), 0);
const cases = [...new Set(chosen.map((c) => c.page))].sort((a, b) => cost(b) - cost(a))
  .flatMap((p) => [...chosen.filter((c) => c.page === p && !isVideo(c)), ...chosen.filter((c) => c.page === p && isVideo(c))]);
// At least four tabs: a tab waits on its page most of the time (fades,
// rests, seeks), so that fewer leave a two-core machine idle for part of the
// run (five kept it busy, with more cases passing only on their second run).
const jobs = Math.max(1, Number(process.env.KV_SEEK_CHECK_JOBS) || Math.max(4, Math.floor(os.availableParallelism() / 2)));
const started = Date.now();
let results;
let retriesPassed = 0;
try {
  results = await runCases(cases, jobs);
  // Harm, input sent where nothing may be and errors count on the run that
  // made them, as a user meets them: only a case that merely did not seek
  // (a fade or a load that outran a wait) runs once more.
  const onlyDidNotSeek = (c) => (results.get(c.file) ?? []).every((r) => passed([r]) || r.result === 'does not seek');
  const failed = cases.filter((c) => !passed(results.get(c.file) ?? []) && onlyDidNotSeek(c));
  if (failed.length) {
    console.error(`\nrunning the ${failed.length} case(s) that did not seek once more, each on a freshly opened page`);
    const again = await runCases(failed, jobs);
    for (const c of failed) {
      const rows = again.get(c.file) ?? [];
      if (passed(rows)) {
        ++retriesPassed;
        const before = results.get(c.file).filter((r) => !passed([r])).map((r) => `${r.run} ${r.direction}: ${r.result} (${r.detail})`);
        console.error(`${c.file}: passed on its second run; the first gave ${before.join('; ')}`);
        for (const r of rows) r.detail += ' (second run; the first failed)';
      } else {
        for (const r of rows) if (!passed([r])) r.detail += ' (failed twice)';
      }
      results.set(c.file, rows);
    }
  }
} finally {
  await stopDrivers();
}
const rows = cases.flatMap((c) => results.get(c.file) ?? []);
for (const r of rows) if (knownFault(r) && !PASSING.includes(r.result)) r.detail += ` (known: ${knownFault(r)})`;
for (const key of Object.keys(KNOWN)) {
  const runs = rows.filter((r) => `${r.file} ${r.run}` === key);
  if (runs.length && runs.every((r) => PASSING.includes(r.result)))
    console.error(`${key}: listed as a known fault but passed; take it off seek-known-faults.json`);
}

function printTable(cols, list) {
  const width = Object.fromEntries(cols.map((c) => [c, Math.max(c.length, ...list.map((r) => String(r[c]).length))]));
  const line = (r) => '| ' + cols.map((c) => String(r[c]).padEnd(width[c])).join(' | ') + ' |';
  console.log(line(Object.fromEntries(cols.map((c) => [c, c]))));
  console.log('|' + cols.map((c) => '-'.repeat(width[c] + 2)).join('|') + '|');
  for (const r of list) console.log(line(r));
}
printTable(['library', 'place', 'run', 'direction', 'road', 'result', 'detail'], rows);

const video = rows.filter((r) => ['shown', 'faded', 'faded, paused', '-'].includes(r.run));
const count = (list, what) => list.filter((r) => r.result === what).length;
// Runs where nothing may be sent, each passed or not.
const quiet = (kinds) => {
  const byRun = new Map();
  for (const r of rows.filter((x) => kinds.includes(x.run))) byRun.set(`${r.file} ${r.run}`, [...(byRun.get(`${r.file} ${r.run}`) ?? []), r]);
  const list = [...byRun.values()];
  const fails = (what) => list.filter((rs) => rs.some((r) => r.result === what)).length;
  return `${list.length} runs: ${list.filter((rs) => rs.every((r) => r.result === 'handed back')).length} handed back ` +
    `both ways with nothing sent, ${fails('sent')} sent input, ${fails('swallowed')} kept a notch without sending, ` +
    `${fails('error')} errors`;
};
const elapsed = (Date.now() - started) / 1000;
const statedCount = video.filter((r) => r.result === 'refused' && r.detail.startsWith('for a stated reason')).length;
const runCount = new Set(rows.map((r) => `${r.file} ${r.run}`)).size;
console.log(`\n${BROWSER_NAME}. Video: ${video.length} rows on ${cases.filter(isVideo).length} cases: ${count(video, 'seeks')} seek, ` +
  `${count(video, 'refused') - statedCount} refused where nothing seeks or at the end, ` +
  `${statedCount} refused for a stated reason where the page seeks, ${count(video, 'does not seek')} do not, ` +
  `${count(video, 'harm')} harm, ${count(video, 'sent')} sent where nothing seeks, ` +
  `${count(video, 'not replayable')} not replayable, ${count(video, 'error')} errors, ` +
  `${count(video, 'not run')} faded runs not run.`);
// The notches judged on a paused video (the shown runs of a playing page and
// the faded runs on a paused one), and those that set it playing.
const pausedRows = video.filter((r) => r.run === 'faded, paused' || (r.run === 'shown' &&
  PAGES[cases.find((c) => c.file === r.file)?.page]?.play !== false));
console.log(`Paused: ${pausedRows.filter((r) => r.result !== 'not run').length} rows judged on a paused video ` +
  `(${video.filter((r) => r.run === 'faded, paused' && r.result !== 'not run').length} of them faded), ` +
  `${pausedRows.filter((r) => /started playing/.test(r.detail)).length} started it; ` +
  `${video.filter((r) => r.run === 'faded, paused' && r.result === 'not run').length} paused faded runs not run ` +
  '(the controls stay up on a paused video).');
// The points outside players, each passed or not (a folded row stands for its points).
const outsidePoints = (run) => {
  const byPoint = new Map();
  for (const r of rows.filter((x) => x.run === run)) byPoint.set(`${r.file} ${r.place}`, [...(byPoint.get(`${r.file} ${r.place}`) ?? []), r]);
  const list = [...byPoint.values()];
  const sum = (which) => which.reduce((n, rs) => n + (rs[0].points ?? 1), 0);
  const fails = (what) => sum(list.filter((rs) => rs.some((r) => r.result === what)));
  return `${sum(list)} points by ${new Set(list.map((rs) => rs[0].file)).size} players: ` +
    `${sum(list.filter((rs) => rs.every((r) => r.result === 'handed back')))} handed back both ways with nothing sent, ` +
    `${fails('sent')} sent input, ${fails('swallowed')} kept a notch without sending, ${fails('error')} errors`;
};
console.log(`Non-video: ${quiet(['non-video'])}.`);
console.log(`Outside (${OUTSIDE_DISTANCES.join(', ')} px beyond each side): ${outsidePoints('outside')}; ` +
  `stale verdict: ${outsidePoints('outside, stale verdict')}; ${(outsideSpent / 1000).toFixed(0)} s of the tabs' time.`);
console.log(`${rows.filter((r) => knownFault(r) && !PASSING.includes(r.result)).length} rows are known faults; ` +
  `${retriesPassed} case(s) passed only on their second run; ${reusedReads} tree reads reused; ${jobs} tab(s), ` +
  `${elapsed.toFixed(0)} s, ${(elapsed / runCount).toFixed(2)} s a run over ${runCount} runs; time by phase: ` +
  Object.entries(spent).map(([phase, ms]) => `${phase} ${(ms / 1000).toFixed(0)} s`).join(', '));
// The road that answered each notch per player and direction, over the
// shown and faded runs: the road of a notch that seeks (the last one it
// sent, after those that did not move the player), else its result with
// what it sent.
const roadsBy = new Map();
for (const r of video) {
  const byWay = roadsBy.get(r.library) ?? roadsBy.set(r.library, { forward: new Map(), backward: new Map() }).get(r.library);
  const roads = r.road.split('+');
  const what = r.result !== 'seeks' ? (['none', '-'].includes(r.road) ? r.result : `${r.result} (${r.road})`)
    : roads.length > 1 ? `${roads.at(-1)} after ${roads.slice(0, -1).join(', ')}` : roads[0];
  for (const way of r.direction === 'both' ? ['forward', 'backward'] : [r.direction]) {
    byWay[way].set(what, (byWay[way].get(what) ?? 0) + 1);
  }
}
const tally = (counts) => [...counts].sort((a, b) => b[1] - a[1] || a[0].localeCompare(b[0]))
  .map(([what, n]) => `${what} ${n}`).join(', ') || '-';
console.log('\nRoads that answered, by player and direction (shown and faded runs):');
printTable(['player', 'forward', 'backward'], [...roadsBy].sort(([a], [b]) => a.localeCompare(b))
  .map(([player, byWay]) => ({ player, forward: tally(byWay.forward), backward: tally(byWay.backward) })));
// Last, so that the end of a long log (all a CI excerpt may keep) names them.
const failures = rows.filter((r) => !passed([r]));
if (failures.length) {
  console.log(`\nFailed (${failures.length} row(s)):`);
  for (const r of failures) console.log(`${r.file} ${r.run} ${r.place} ${r.direction}: ${r.result} (${r.detail.slice(0, 300)})`);
  process.exitCode = 1;
}
