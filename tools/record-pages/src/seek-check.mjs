// The real-browser seek check: for every recorded video case, the page's whole
// tree becomes an in-memory desktop, the program's seek driver runs its
// detection pass and one notch each way over it, and the input it sent is
// replayed on the same page in headless Chromium. A notch passes when the
// video moved the right way, the page did not scroll and the video's
// play/pause state did not change.
// A case that fails is run once more on a freshly opened page before the
// check fails: a real regression fails twice.
//   node src/seek-check.mjs <driver> [name-filter...]
// KV_SEEK_CHECK_JOBS pages at a time, each in its own tab (default: half the cores).
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

import { CASES } from './cases.mjs';
import { PAGES, PLAYERS } from './pages.mjs';
import { PENDING_DIR } from './manifest.mjs';
import { CAPTURE_PID, moveWindow } from './frame.mjs';
import { addWakingElements, buildDesktop } from './desktop.mjs';
import { outOfProcessFrames } from './ax-tree.mjs';
import { PAGE_DOCUMENTS, PLAYER_ROOTS, pointFor, readCase, resumePage, runPages, desktopFile, settled, sleep,
  withTimeout } from './browser.mjs';
import { replayNotch } from './replay.mjs';

const run = promisify(execFile);

const [driver, ...only] = process.argv.slice(2);
if (!driver || !fs.existsSync(driver)) {
  console.error('usage: node src/seek-check.mjs <kelvorant_seek_check> [name-filter...]');
  process.exit(2);
}

// The player a case is about (the longest player name its file starts with)
// and where the pointer rests.
function label(file) {
  const name = path.basename(file, '.json');
  const library = Object.keys(PLAYERS).filter((l) => name.startsWith(`${l}-`)).sort((a, b) => b.length - a.length)[0];
  if (!library) return { library: name.split('-')[0], place: name.split('-').slice(1).join('-') };
  return { library, place: name.slice(library.length + 1) };
}

// Every element below `root`, through open shadow trees (players such as
// mux-player keep their video and controls there).
const DEEP = `function deep(root) {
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

// The video the case is about: the one under the pointer, else the nearest,
// in the page or a same-origin frame, through shadow trees; else the largest
// in an out-of-process frame of another site (a session of its own). Gives
// `call(fn, ...args)`, which runs `fn` on the video in its renderer.
async function findVideo(client, point) {
  const { result } = await client.Runtime.evaluate({
    expression: `(() => {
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
          const dx = Math.max(ox + r.left - ${point.x}, 0, ${point.x} - ox - r.right);
          const dy = Math.max(oy + r.top - ${point.y}, 0, ${point.y} - oy - r.bottom);
          const d = Math.hypot(dx, dy);
          if (d < bestDistance) { best = v; bestDistance = d; }
        }
      }
      return best;
    })()`,
  });
  const inSession = (send, objectId) => ({
    call: async (fn, ...args) => (await send('Runtime.callFunctionOn', { objectId, functionDeclaration: fn,
      arguments: args.map((value) => ({ value })), returnByValue: true, awaitPromise: true })).result.value,
  });
  if (result.objectId) return inSession((m, p) => client.send(m, p), result.objectId);
  for (const frame of (await outOfProcessFrames(client)).values()) {
    const found = await frame.send('Runtime.evaluate', { expression: `(() => { ${DEEP}
      const all = deep(document).filter((e) => e.localName === 'video');
      return all.sort((a, b) => b.clientWidth * b.clientHeight - a.clientWidth * a.clientHeight)[0] ?? null; })()` });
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

// Gives each element of the desktop the z-index it is painted with among its
// siblings: its own, or that of the outermost positioned element between it
// and the element above it in the tree. The desktop's hit test then finds what
// the browser paints on top (a control bar that comes earlier in the page but
// lies over the picture by its z-index), not merely the later sibling.
async function stackOrder(client, desktop) {
  const { documents, strings } = await client.DOMSnapshot.captureSnapshot({ computedStyles: ['position', 'z-index'] });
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
async function nudge(client, at) {
  for (const d of [1, 0]) {
    await client.Input.dispatchMouseEvent({ type: 'mouseMoved', x: at.x + d, y: at.y + d });
    await sleep(150);
  }
}

// One run of a case: the page read at the pointer, the driver's notches over
// it, each replayed on the page. `faded`: the video plays on and the pointer
// rests until the player's controls fade (players hide them only while
// playing); otherwise it is paused with its controls up. Gives the rows.
async function checkRun(client, item, page, first, faded) {
  const { library, place } = label(item.file);
  const controls = faded ? 'faded' : 'shown';
  const rows = [];
  const row = (direction, road, result, detail) => rows.push({ library, place, controls, direction, road, result, detail,
    file: item.file });
  try {
    if (!first) await resumePage(client, { play: page.play !== false });
    // The video is held before the page is read: the program reads where
    // playback stands from the tree, as it would at the moment of the notch.
    const video = await findVideo(client, await pointFor(client, item.at));
    const start = page.play === false ? 0 : 0.3;
    await video.call(HOLD, faded, start);
    let fadedOut = true;
    let woken = null;
    let shownAt = 0;
    let fadedAt = 0;
    // Faded: the page is read first with the controls up, so that the desktop
    // can bring back what the player takes out of the tree while they fade.
    const { point, tree, framed, cursor: seen } = await readCase(client, item, page, ++index,
      async (read, at) => {
        // Up for sure as the page is read: the pointer has rested a while
        // already, and some players hide their controls after a while of rest
        // even when paused. Read once they stand: a clock read while it fades
        // in may have no place yet.
        await nudge(client, at);
        await settled(client, 2000);
        if (!faded) return;
        const shown = await video.call(SHOWN);
        shownAt = await video.call(TIME);
        woken = await read();
        fadedOut = await untilFaded(video, 7000, shown);
        fadedAt = await video.call(TIME);
      });
    if (!fadedOut) {
      row('both', '-', 'not run', 'the controls do not fade while the pointer rests on the playing video');
      return rows;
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
      clockAt = added.some((n) => /^\d+$|\d:\d\d/.test(String(n.name ?? '').trim())) ? shownAt : fadedAt;
    }
    await stackOrder(client, desktop);
    const file = desktopFile(item).replace(/\.json$/, faded ? '.faded.json' : '.json');
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, JSON.stringify(desktop) + '\n');
    // Run apart from the browser work of the other tabs; a driver that hangs is stopped.
    const { stdout } = await run(driver, [file], { encoding: 'utf8', maxBuffer: 64 << 20, timeout: 120000 });
    const driven = JSON.parse(stdout);
    fs.writeFileSync(file.replace(/\.json$/, '.input.json'), JSON.stringify(driven, null, 2) + '\n');
    for (const [i, notch] of driven.notches.entries()) {
      const road = roadOf(notch.input, driven.detect);
      if (faded && i > 0) {
        // The pointer back where it rests, until the controls faded again.
        await client.Input.dispatchMouseEvent({ type: 'mouseMoved', x: point.x, y: point.y });
        await untilFaded(video);
      }
      // Paused (the controls shown), some players can only seek by starting playback.
      const noSeek = page.noSeek ?? (faded ? undefined : page.noSeekPaused);
      if (!notch.handled) {
        // Handed back to the wheel: right only where nothing on the page can
        // seek without harm, or nothing lies that way.
        if (noSeek) row(notch.direction, road, 'refused', `as it should: ${noSeek}`);
        else if (start === 0 && notch.direction === 'backward') row(notch.direction, road, 'refused', 'as it should: at the start');
        else row(notch.direction, road, 'does not seek', `refused (${driven.detect.result} ${driven.detect.reason})`);
        continue;
      }
      // The video, playing on since the page was read (and while the controls
      // faded again before the second notch), is put back where the desktop's
      // clock shows it, as the program reads it at the moment of a notch.
      if (clockAt !== null) await video.call(SEEK_TO, clockAt);
      const before = await notchState(client, video);
      const replay = await replayNotch(client, notch.input, desktop.dom,
        { renderHwnd: framed.render, windowHwnd: desktop.window.hwnd, offset: page.screen });
      await video.call(SETTLED_AFTER_NOTCH, before.seeks, 1500);
      let after = await notchState(client, video);
      if (after.paused !== before.paused) {
        // Judged once the player had the time to play on; the position stays
        // the one read as the seek landed.
        await video.call(PLAY_STATE_BACK, before.paused, 2000);
        after = { ...(await notchState(client, video)), time: after.time, now: after.now };
      }
      const moved = movedBy(before, after);
      const problems = [];
      if (replay.notReplayable.length) problems.push(`not replayable: ${replay.notReplayable.join('; ')}`);
      if (notch.direction === 'forward' ? !(moved > 0.05) : !(moved < -0.05)) problems.push(`moved ${moved.toFixed(2)} s`);
      else if (Math.abs(moved) > before.duration / 4) problems.push(`moved ${moved.toFixed(2)} s, over a quarter of the clip`);
      const changes = harm(before, after);
      problems.push(...changes);
      if (problems.length && noSeek) problems.push(`nothing here seeks (${noSeek}): the notch should be refused`);
      const result = problems.length === 0 ? 'seeks' : changes.length ? 'harm'
        : replay.notReplayable.length ? 'not replayable' : 'does not seek';
      row(notch.direction, road, result, problems.join(', ') || `moved ${moved.toFixed(2)} s`);
      // The next notch starts as this one did.
      if (changes.length) await video.call(HOLD, faded, start);
    }
  } catch (error) {
    row('both', '-', 'error', error.message.split('\n')[0]);
  }
  return rows;
}

// The runs of a case: with the controls shown; a picture case also once the
// controls faded, and a case recorded with the pointer resting (`idle`) only so.
const fadedToo = (item) => /-picture\.json$/.test(item.file) && PAGES[item.page].play !== false;
async function checkCase(client, item, page, first) {
  const rows = item.at.idle ? [] : await checkRun(client, item, page, first, false);
  if (item.at.idle || fadedToo(item)) rows.push(...(await checkRun(client, item, page, first && item.at.idle, true)));
  return rows;
}

// Runs whose fault is known and not yet mended (seek-known-faults.json: "<case file> <shown|faded>"
// to the reason): their rows are shown as they come out, and do not fail the check.
const KNOWN = JSON.parse(fs.readFileSync(new URL('../seek-known-faults.json', import.meta.url), 'utf8'));
const knownFault = (r) => KNOWN[`${r.file} ${r.controls}`];
const passed = (rows) => rows.every((r) => ['seeks', 'refused', 'not run'].includes(r.result) || knownFault(r));
const errorRows = (item, error) => [{ ...label(item.file), controls: '-', direction: 'both', road: '-', result: 'error',
  detail: error.message.split('\n')[0], file: item.file }];

// Runs `cases` in tabs of one browser; gives each case's rows by its file.
async function runCases(cases, jobs) {
  const byFile = new Map();
  const lastPage = new Map();
  await runPages(cases, async (client, item, page) => {
    const first = lastPage.get(client) !== item.page;
    lastPage.set(client, item.page);
    let rows;
    try {
      rows = await withTimeout(checkCase(client, item, page, first), 180000, item.file);
    } catch (error) {
      rows = errorRows(item, error);
    }
    byFile.set(item.file, rows);
    console.error(`${item.file}: ${rows.map((r) => r.result).join(', ')}`);
  }, { jobs, open: { playFor: 0, expectMedia: true }, pageFailed: (item, error) => byFile.set(item.file, errorRows(item, error)) });
  return byFile;
}

// Cases still in pending/ wait until detection takes them.
const cases = CASES.filter((c) => c.file.startsWith('video-cases/'))
  .filter((c) => !fs.existsSync(path.join(PENDING_DIR, c.file)))
  .filter((c) => only.length === 0 || only.some((o) => c.file.includes(o)));
const jobs = Math.max(1, Number(process.env.KV_SEEK_CHECK_JOBS) || Math.floor(os.availableParallelism() / 2));
const started = Date.now();
const results = await runCases(cases, jobs);
const failed = cases.filter((c) => !passed(results.get(c.file) ?? []));
let retriesPassed = 0;
if (failed.length) {
  console.error(`\nrunning the ${failed.length} failed case(s) once more, each on a freshly opened page`);
  const again = await runCases(failed, jobs);
  for (const c of failed) {
    const rows = again.get(c.file) ?? [];
    if (passed(rows)) {
      ++retriesPassed;
      const before = results.get(c.file).filter((r) => !passed([r])).map((r) => `${r.direction}: ${r.result} (${r.detail})`);
      console.error(`${c.file}: passed on its second run; the first gave ${before.join('; ')}`);
      for (const r of rows) r.detail += ' (second run; the first failed)';
    } else {
      for (const r of rows) if (!passed([r])) r.detail += ' (failed twice)';
    }
    results.set(c.file, rows);
  }
}
const rows = cases.flatMap((c) => results.get(c.file) ?? []);
for (const r of rows) if (knownFault(r) && !['seeks', 'refused', 'not run'].includes(r.result)) r.detail += ` (known: ${knownFault(r)})`;
for (const key of Object.keys(KNOWN)) {
  const runs = rows.filter((r) => `${r.file} ${r.controls}` === key);
  if (runs.length && runs.every((r) => ['seeks', 'refused', 'not run'].includes(r.result)))
    console.error(`${key}: listed as a known fault but passed; take it off seek-known-faults.json`);
}

const cols = ['library', 'place', 'controls', 'direction', 'road', 'result', 'detail'];
const width = Object.fromEntries(cols.map((c) => [c, Math.max(c.length, ...rows.map((r) => String(r[c]).length))]));
const line = (r) => '| ' + cols.map((c) => String(r[c]).padEnd(width[c])).join(' | ') + ' |';
console.log(line(Object.fromEntries(cols.map((c) => [c, c]))));
console.log('|' + cols.map((c) => '-'.repeat(width[c] + 2)).join('|') + '|');
for (const r of rows) console.log(line(r));
const count = (what) => rows.filter((r) => r.result === what).length;
console.log(`\n${rows.length} notches on ${cases.length} cases: ${count('seeks')} seek, ` +
  `${count('refused')} refused where nothing seeks, ${count('does not seek')} do not, ${count('harm')} harm, ` +
  `${count('not replayable')} not replayable, ${count('error')} errors, ${count('not run')} faded runs not run; ` +
  `${rows.filter((r) => knownFault(r) && !['seeks', 'refused', 'not run'].includes(r.result)).length} of them known faults; ` +
  `${retriesPassed} case(s) passed only on their second run; ${jobs} tab(s), ${((Date.now() - started) / 1000).toFixed(0)} s`);
if (!passed(rows)) process.exitCode = 1;
