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
import { CAPTURE_PID } from './frame.mjs';
import { buildDesktop } from './desktop.mjs';
import { pointFor, readCase, resumePage, runPages, desktopFile, withTimeout } from './browser.mjs';
import { replayNotch } from './replay.mjs';

const run = promisify(execFile);

const [driver, ...only] = process.argv.slice(2);
if (!driver || !fs.existsSync(driver)) {
  console.error('usage: node src/seek-check.mjs <kelvorant_seek_check> [name-filter...]');
  process.exit(2);
}

const LIBRARIES = ['clappr', 'mediachrome', 'mediaelement', 'plyr', 'shaka', 'videojs', 'native'];

function label(file) {
  const name = path.basename(file, '.json');
  const library = LIBRARIES.find((l) => name.split('-').includes(l)) ?? name.split('-').slice(0, 2).join('-');
  const place = name.split('-').filter((p) => p !== library).join('-');
  return { library, place };
}

// The video the case is about: the one under the pointer, else the nearest,
// in the page or a same-origin frame. Paused at 30 %, so that a notch can move
// it either way and playback does not move it meanwhile; not at the middle,
// where a click on the middle of a seek bar would pass for a step either way.
async function holdVideo(client, point) {
  const { result } = await client.Runtime.evaluate({
    expression: `(() => {
      const docs = [[document, 0, 0]];
      for (const f of document.querySelectorAll('iframe')) {
        if (!f.contentDocument) continue;
        const r = f.getBoundingClientRect();
        docs.push([f.contentDocument, r.left + f.clientLeft, r.top + f.clientTop]);
      }
      let best = null, bestDistance = Infinity;
      for (const [doc, ox, oy] of docs) {
        for (const v of doc.querySelectorAll('video')) {
          const r = v.getBoundingClientRect();
          const dx = Math.max(ox + r.left - ${point.x}, 0, ${point.x} - ox - r.right);
          const dy = Math.max(oy + r.top - ${point.y}, 0, ${point.y} - oy - r.bottom);
          const d = Math.hypot(dx, dy);
          if (d < bestDistance) { best = v; bestDistance = d; }
        }
      }
      if (best) { best.pause(); best.currentTime = (best.duration || 10) * 0.3; }
      return best;
    })()`,
  });
  if (!result.objectId) throw new Error('no video on the page');
  // Until the seek landed and the player showed it (a frame drawn after it).
  await client.Runtime.callFunctionOn({
    objectId: result.objectId, awaitPromise: true,
    functionDeclaration: `async function () {
      const until = Date.now() + 3000;
      while (this.seeking && Date.now() < until) await new Promise((resolve) => setTimeout(resolve, 20));
      for (let i = 0; i < 2; ++i) await new Promise((resolve) => requestAnimationFrame(resolve));
    }`,
  });
  return result.objectId;
}

// After a notch: until the video's time moved and the seek settled (no seek
// under way and the same time twice in a row), at most `limit` ms. A notch that
// does not move the video waits the whole bound.
async function settledAfterNotch(client, video, before, limit = 2000) {
  await client.Runtime.callFunctionOn({
    objectId: video, awaitPromise: true,
    functionDeclaration: `async function () {
      const until = Date.now() + ${limit};
      let last = NaN;
      while (Date.now() < until) {
        const time = this.currentTime;
        if (time !== ${before.time} && !this.seeking && time === last) return;
        last = time;
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
    }`,
  });
}

async function videoState(client, video) {
  const { result } = await client.Runtime.callFunctionOn({
    objectId: video, returnByValue: true,
    functionDeclaration: `function () {
      const win = this.ownerDocument.defaultView;
      return { time: this.currentTime, paused: this.paused, scroll: [scrollX, scrollY, win.scrollX, win.scrollY] };
    }`,
  });
  return result.value;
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

let index = 0;

// One case: the page read at the pointer, the driver's notches over it, each
// replayed on the page. Returns the case's rows.
async function checkCase(client, item, page, first) {
  const { library, place } = label(item.file);
  const rows = [];
  const row = (direction, road, result, detail) => rows.push({ library, place, direction, road, result, detail, file: item.file });
  try {
    if (!first) await resumePage(client);
    // The video is held before the page is read: the program reads where
    // playback stands from the tree, as it would at the moment of the notch.
    const video = await holdVideo(client, await pointFor(client, item.at));
    const { tree, framed, cursor } = await readCase(client, item, page, ++index);
    const desktop = buildDesktop({ framed, pointed: tree.pointed, cursor, pid: CAPTURE_PID, url: page.url });
    const file = desktopFile(item);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, JSON.stringify(desktop) + '\n');
    // Run apart from the browser work of the other tabs; a driver that hangs is stopped.
    const { stdout } = await run(driver, [file], { encoding: 'utf8', maxBuffer: 64 << 20, timeout: 120000 });
    const driven = JSON.parse(stdout);
    fs.writeFileSync(file.replace(/\.json$/, '.input.json'), JSON.stringify(driven, null, 2) + '\n');
    for (const notch of driven.notches) {
      const road = roadOf(notch.input, driven.detect);
      if (!notch.handled) {
        // Handed back to the wheel: right only where nothing on the page can seek.
        if (page.noSeek) row(notch.direction, road, 'refused', `as it should: ${page.noSeek}`);
        else row(notch.direction, road, 'does not seek', `refused (${driven.detect.result} ${driven.detect.reason})`);
        continue;
      }
      const before = await videoState(client, video);
      const replay = await replayNotch(client, notch.input, desktop.dom,
        { renderHwnd: framed.render, windowHwnd: desktop.window.hwnd });
      await settledAfterNotch(client, video, before);
      const after = await videoState(client, video);
      const moved = after.time - before.time;
      const problems = [];
      if (replay.notReplayable.length) problems.push(`not replayable: ${replay.notReplayable.join('; ')}`);
      if (notch.direction === 'forward' ? !(moved > 0.05) : !(moved < -0.05)) problems.push(`moved ${moved.toFixed(2)} s`);
      if (after.scroll.some((v, i) => v !== before.scroll[i])) problems.push('page scrolled');
      if (after.paused !== before.paused) problems.push(after.paused ? 'paused' : 'started playing');
      if (problems.length && page.noSeek) problems.push(`nothing here seeks (${page.noSeek}): the notch should be refused`);
      const result = problems.length === 0 ? 'seeks'
        : replay.notReplayable.length ? 'not replayable' : 'does not seek';
      row(notch.direction, road, result, problems.join(', ') || `moved ${moved.toFixed(2)} s`);
      // The next notch starts from a paused video, as this one did.
      await client.Runtime.callFunctionOn({ objectId: video, functionDeclaration: 'function () { this.pause(); }' });
    }
  } catch (error) {
    row('both', '-', 'error', error.message.split('\n')[0]);
  }
  return rows;
}

const passed = (rows) => rows.every((r) => r.result === 'seeks' || r.result === 'refused');
const errorRows = (item, error) => [{ ...label(item.file), direction: 'both', road: '-', result: 'error',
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

const cases = CASES.filter((c) => c.file.startsWith('video-cases/'))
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

const cols = ['library', 'place', 'direction', 'road', 'result', 'detail'];
const width = Object.fromEntries(cols.map((c) => [c, Math.max(c.length, ...rows.map((r) => String(r[c]).length))]));
const line = (r) => '| ' + cols.map((c) => String(r[c]).padEnd(width[c])).join(' | ') + ' |';
console.log(line(Object.fromEntries(cols.map((c) => [c, c]))));
console.log('|' + cols.map((c) => '-'.repeat(width[c] + 2)).join('|') + '|');
for (const r of rows) console.log(line(r));
const count = (what) => rows.filter((r) => r.result === what).length;
console.log(`\n${rows.length} notches on ${cases.length} cases: ${count('seeks')} seek, ` +
  `${count('refused')} refused where nothing seeks, ${count('does not seek')} do not, ` +
  `${count('not replayable')} not replayable, ${count('error')} errors; ` +
  `${retriesPassed} case(s) passed only on their second run; ${jobs} tab(s), ${((Date.now() - started) / 1000).toFixed(0)} s`);
if (!passed(rows)) process.exitCode = 1;
