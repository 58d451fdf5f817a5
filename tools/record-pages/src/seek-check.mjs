// The real-browser seek check: for every recorded video case, the page's whole
// tree becomes an in-memory desktop, the program's seek driver runs its
// detection pass and one notch each way over it, and the input it sent is
// replayed on the same page in headless Chromium. A notch passes when the
// video moved the right way, the page did not scroll and the video's
// play/pause state did not change.
//   node src/seek-check.mjs <driver> [name-filter...]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

import { CASES } from './cases.mjs';
import { PAGES } from './pages.mjs';
import { PENDING_DIR } from './manifest.mjs';
import { CAPTURE_PID } from './frame.mjs';
import { buildDesktop } from './desktop.mjs';
import { pointFor, readCase, runPages, desktopFile, sleep } from './browser.mjs';
import { replayNotch } from './replay.mjs';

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
  await sleep(400);
  return result.objectId;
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

// Between two cases of one page: playing again as when it opened, nothing focused.
async function resume(client) {
  await client.Runtime.evaluate({
    expression: `(() => {
      document.activeElement?.blur();
      const all = [document, ...[...document.querySelectorAll('iframe')].map((f) => f.contentDocument).filter(Boolean)];
      for (const d of all) for (const m of d.querySelectorAll('video,audio')) { m.muted = true; m.play().catch(() => {}); }
    })()`,
  });
  await sleep(1500);
}

const lastPage = new Map();
const rows = [];
// Pages marked `seekCheck: false` and cases still in pending/ wait for a later check.
const cases = CASES.filter((c) => c.file.startsWith('video-cases/'))
  .filter((c) => PAGES[c.page].seekCheck !== false && !fs.existsSync(path.join(PENDING_DIR, c.file)))
  .filter((c) => only.length === 0 || only.some((o) => c.file.includes(o)));
const order = new Map(cases.map((c, i) => [c.file, i]));
const started = Date.now();
let index = 0;
await runPages(cases, async (client, item, page) => {
  const { library, place } = label(item.file);
  const row = (direction, road, result, detail) => rows.push({ library, place, direction, road, result, detail, file: item.file });
  try {
    if (lastPage.get(client) === item.page) await resume(client);
    lastPage.set(client, item.page);
    // The video is held before the page is read: the program reads where
    // playback stands from the tree, as it would at the moment of the notch.
    const video = await holdVideo(client, await pointFor(client, item.at));
    const { tree, framed, cursor } = await readCase(client, item, page, ++index);
    const desktop = buildDesktop({ framed, pointed: tree.pointed, cursor, pid: CAPTURE_PID, url: page.url });
    const file = desktopFile(item);
    fs.mkdirSync(path.dirname(file), { recursive: true });
    fs.writeFileSync(file, JSON.stringify(desktop) + '\n');
    const run = JSON.parse(execFileSync(driver, [file], { encoding: 'utf8', maxBuffer: 64 << 20 }));
    fs.writeFileSync(file.replace(/\.json$/, '.input.json'), JSON.stringify(run, null, 2) + '\n');
    for (const notch of run.notches) {
      const road = roadOf(notch.input, run.detect);
      if (!notch.handled) {
        // Handed back to the wheel: right only where nothing on the page can seek.
        if (page.noSeek) row(notch.direction, road, 'refused', `as it should: ${page.noSeek}`);
        else row(notch.direction, road, 'does not seek', `refused (${run.detect.result} ${run.detect.reason})`);
        continue;
      }
      const before = await videoState(client, video);
      const replay = await replayNotch(client, notch.input, desktop.dom,
        { renderHwnd: framed.render, windowHwnd: desktop.window.hwnd });
      await sleep(500);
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
      await sleep(200);
    }
  } catch (error) {
    row('both', '-', 'error', error.message.split('\n')[0]);
  }
  console.error(`${item.file}: ${rows.filter((r) => r.file === item.file).map((r) => r.result).join(', ')}`);
}, { jobs: Number(process.env.KV_SEEK_CHECK_JOBS ?? 4) });

const cols = ['library', 'place', 'direction', 'road', 'result', 'detail'];
const width = Object.fromEntries(cols.map((c) => [c, Math.max(c.length, ...rows.map((r) => String(r[c]).length))]));
const line = (r) => '| ' + cols.map((c) => String(r[c]).padEnd(width[c])).join(' | ') + ' |';
console.log(line(Object.fromEntries(cols.map((c) => [c, c]))));
console.log('|' + cols.map((c) => '-'.repeat(width[c] + 2)).join('|') + '|');
rows.sort((a, b) => order.get(a.file) - order.get(b.file));
for (const r of rows) console.log(line(r));
const count = (what) => rows.filter((r) => r.result === what).length;
console.log(`\n${rows.length} notches on ${cases.length} cases: ${count('seeks')} seek, ` +
  `${count('refused')} refused where nothing seeks, ${count('does not seek')} do not, ` +
  `${count('not replayable')} not replayable, ${count('error')} errors; ${((Date.now() - started) / 1000).toFixed(0)} s`);
if (rows.some((r) => r.result !== 'seeks' && r.result !== 'refused')) process.exitCode = 1;
