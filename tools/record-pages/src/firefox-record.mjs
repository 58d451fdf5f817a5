// Records every case a second time in Firefox: one file per case below
// samples/firefox/ that carries what both of Firefox's forms need, the tree
// around the pointer as Firefox's own UI Automation provider exposes it
// (its raw view) with, on each element, what the MSAA proxy makes of it when
// that provider is off. The generality check writes both forms from it as the
// capture would (tests/capture/sample_variants.h); see README.md.
import fs from 'node:fs';
import path from 'node:path';

import { CASES } from './cases.mjs';
import { CAPTURE_PID, moveWindow } from './frame.mjs';
import { SEED, allWords } from './markup.mjs';
import { SAMPLES_DIR, manifestKey, pageWordsIn, readManifest, writeManifest } from './manifest.mjs';
import { rectJson } from './sample.mjs';
import { CT } from './uia-map.mjs';
import { isControl, msaaRole, mustPrune, nativeControlType, proxyControlType } from './gecko-map.mjs';
import { readFirefoxTree, restFirefoxPointer, runFirefoxPages } from './firefox.mjs';

export const FIREFOX_DIR = path.join(SAMPLES_DIR, 'firefox');
const SCREEN = { l: 0, t: 0, r: 1920, b: 1080 };

// Firefox draws its own controls for <video controls>: a 40 px bar along the
// bottom of the picture (toolkit/content/widgets/videocontrols.js), play at
// its left, the scrubber, the position and length, mute, volume and full
// screen at its right. The native player's cases point there.
const NATIVE_BAR = { selector: 'video', fy: 1, dy: -20 };
const FIREFOX_PLACES = {
  'native-seekbar': { ...NATIVE_BAR, fx: 0.35 },
  'native-play': { ...NATIVE_BAR, fx: 0, dx: 24 },
  'native-time': { ...NATIVE_BAR, fx: 1, dx: -190 },
  'native-controlbar': { ...NATIVE_BAR, fx: 0, dx: 44 },
  'native-iframe-seekbar': { ...NATIVE_BAR, fx: 0.35 },
};
export const placeOf = (item) => {
  const place = FIREFOX_PLACES[path.basename(item.file, '.json')];
  return place ? { ...item.at, ...place } : item.at;
};

const TYPE_OF = Object.fromEntries(Object.entries({ ...CT, splitbutton: 50031, headeritem: 50035 })
  .map(([name, id]) => [id, name]));
TYPE_OF[CT.datagrid] = 'datatable';

// The accessibles as UI Automation elements: the control type, the MSAA
// proxy's control type, whether the native provider puts it in the control
// view, whether the proxy skips it (invisible), the texts as the page's own
// address reads them. A pruned accessible keeps no children (neither UIA nor
// MSAA sees them); `byUid` maps each read accessible that stands in the tree
// to its element.
export function elements(read, { hwnd, pageUrl, loopback }) {
  const site = new URL(pageUrl);
  const siteText = (text) => String(text ?? '').split(loopback.page).join(pageUrl)
    .split(`${loopback.origin}/pages/`).join(`${site.origin}/`).split(`${loopback.origin}/`).join(`${site.origin}/`);
  const byUid = new Map();
  const parentOf = new Map();
  const build = (json, parent, ancestors) => {
    const facts = { ...json, children: json.kids };
    const ctltype = nativeControlType(json.role);
    const node = {
      uid: json.u, role: json.role, type: TYPE_OF[ctltype] ?? 'custom', ctltype,
      msaa: proxyControlType(msaaRole(json.role, ancestors[0]?.role)),
      cls: json.cls, id: json.id, name: siteText(json.name), value: siteText(json.value),
      focusable: json.focusable, hidden: json.invisible,
      control: isControl(facts, ancestors),
      rid: `42,${hwnd},4,${json.u + 1}`,
      rect: { l: json.box[0], t: json.box[1], r: json.box[0] + json.box[2], b: json.box[1] + json.box[3] },
      children: [], parent,
    };
    // The native provider's Value pattern answers a document with its address; MSAA has none.
    if (json.isDoc && !node.value) {
      node.value = json.role === 'document' ? pageUrl : '';
      node.msaaValue = '';
    }
    byUid.set(json.u, node);
    if (!mustPrune(facts)) {
      for (const kid of json.kids) {
        parentOf.set(kid.u, json.u);
        node.children.push(build(kid, node, [facts, ...ancestors]));
      }
    } else {
      // Not elements, but the hit test may find them: their parents lead to this one.
      const under = (parent) => {
        for (const kid of parent.kids) {
          parentOf.set(kid.u, parent.u);
          under(kid);
        }
      };
      under(json);
    }
    return node;
  };
  const root = build(read.root, null, []);
  return { root, byUid, parentOf };
}

// The window as Firefox draws it, under the desktop: Firefox's top-level
// window (MozillaWindowClass, firefox.exe) is its root accessible, whose
// children are the tab strip, the navigation bar with the address field, and
// the tab panels that hold the page.
export function frame(root, hwnd) {
  const desktop = { type: 'pane', ctltype: CT.pane, cls: '#32769', id: '', name: 'Desktop 1', value: '',
    focusable: false, rid: '42,65552', rect: SCREEN, control: true, children: [], parent: null };
  Object.assign(root, { type: 'window', ctltype: CT.window, cls: 'MozillaWindowClass', rid: `42,${hwnd}`,
    parent: desktop, msaa: undefined });
  desktop.children.push(root);
  return { desktop, window: root };
}

const lower = (text) => String(text ?? '').toLowerCase();

function write(node, withRid) {
  const out = { type: node.type, ctltype: node.ctltype, class: lower(node.cls), id: lower(node.id),
    name: lower(node.name), value: String(node.value ?? '').trim(), focusable: Boolean(node.focusable) };
  if (withRid) out.rid = node.rid;
  const rect = rectJson(node.rect);
  if (rect) out.rect = rect;
  if (!node.control) out.control = false;
  if (node.msaa !== undefined) out.msaa = node.msaa;
  if (node.hidden) out.hidden = true;
  if (node.msaaValue !== undefined) out.msaa_value = node.msaaValue;
  return out;
}

// A level's children: its own (the proxy's children), and below each that is
// not in the control view its children, until enough controls were seen for
// the capture's list of 60. Below a control that is not on the chain, its
// whole subtree, which a live pass walks down to and a sample does not hold.
const LISTED = 61;
function levelChildren(node, onChain) {
  let controls = LISTED;
  let budget = BUDGET;
  const whole = (parent, depth) => {
    const out = [];
    if (depth > MAX_DEPTH) return out;
    for (const child of parent.children) {
      if (budget <= 0) break;
      --budget;
      const json = write(child, false);
      const kids = whole(child, depth + 1);
      if (kids.length) json.children = kids;
      out.push(json);
    }
    return out;
  };
  const walk = (parent, top) => {
    const out = [];
    for (const child of parent.children) {
      if (top ? out.length >= LISTED + 40 : controls <= 0) break;
      const json = write(child, false);
      let kids = [];
      if (child.control) {
        --controls;
        if (!onChain.has(child)) kids = whole(child, 1);
      } else if (controls > 0) {
        kids = walk(child, false);
      }
      if (kids.length) json.children = kids;
      out.push(json);
    }
    return out;
  };
  return walk(node, true);
}

// The raw subtree under the pointer, in document order, until both forms'
// budgets (1,400 controls, 1,400 shown elements) are spent.
const BUDGET = 1400;
const MAX_DEPTH = 60;
function subtree(node) {
  const seen = { controls: 0, shown: 0, all: 0 };
  const full = () => (seen.controls > BUDGET && seen.shown > BUDGET) || seen.all >= 6000;
  const walk = (parent, depth) => {
    const out = [];
    if (depth > MAX_DEPTH) return out;
    for (const child of parent.children) {
      if (full()) break;
      ++seen.all;
      if (child.control) ++seen.controls;
      if (!child.hidden) ++seen.shown;
      const json = write(child, true);
      json.children = walk(child, depth + 1);
      out.push(json);
    }
    return out;
  };
  return walk(node, 0);
}

// Compact, one element a line: the records are as large as the samples, and
// a new recording of a page reads as lines changed.
export const recordText = (record) => JSON.stringify(record).replace(/([[,])\{"type"/g, '$1\n{"type"');

// The accessible under the pointer; inside a pruned one, the pruned one;
// the page's document where the hit test found none in the page.
export function pointedOf(read, { root, byUid, parentOf }) {
  let uid = read.hit;
  while (uid >= 0 && !byUid.has(uid)) uid = parentOf.get(uid) ?? -1;
  const pointed = byUid.get(uid);
  if (pointed && pointed !== root) return pointed;
  const documents = [...byUid.values()].filter((n) => n.role === 'document' && n.rect.t > 0);
  return documents[0] ?? root;
}

export function buildRecord(read, { index, page, pageUrl, loopback }) {
  const hwnd = 0x20000 + index * 0x40;
  const { root, byUid, parentOf } = elements(read, { hwnd, pageUrl, loopback });
  const title = root.name;
  const framed = frame(root, hwnd);
  const pointed = pointedOf(read, { root, byUid, parentOf });
  let cursor = read.cursor;
  if (page.screen) {
    moveWindow(framed, page.screen);
    cursor = { x: cursor.x + page.screen.dx, y: cursor.y + page.screen.dy };
  }
  const chain = [pointed];
  while (chain.at(-1).parent) chain.push(chain.at(-1).parent);
  const onChain = new Set(chain);
  return {
    cursor,
    pid: CAPTURE_PID,
    window: { title: lower(title), process: 'firefox.exe', hwnd, url: page.url },
    count_levels: chain.length,
    levels: chain.map((node, depth) => ({ depth, node: write(node, true), children: levelChildren(node, onChain) })),
    descendants: subtree(pointed),
  };
}

export async function recordInFirefox(only) {
  const cases = CASES.filter((c) => only.length === 0 || only.some((o) => c.file.includes(o)));
  console.log(`page-level words of this run from seed ${SEED} (KV_RECORD_SEED repeats them)`);
  const manifest = readManifest();
  let failures = 0;
  let index = 0;
  const failed = (item, error) => {
    ++failures;
    console.error(`${item.file}: not recorded in Firefox: ${error.message}`);
  };
  await runFirefoxPages(cases, async (ff, item, page, { url }) => {
    try {
      const point = await restFirefoxPointer(ff, placeOf(item));
      const read = await readFirefoxTree(ff, point);
      const loopback = { page: url, origin: new URL(url).origin };
      const record = buildRecord(read, { index: ++index, page, pageUrl: page.url, loopback });
      const file = path.join(FIREFOX_DIR, item.file);
      fs.mkdirSync(path.dirname(file), { recursive: true });
      fs.writeFileSync(file, `${recordText(record)}\n`);
      manifest.cases[manifestKey(file)] = { library: page.library, page: pageWordsIn(record, allWords()) };
      const p0 = record.levels[0].node;
      console.log(`firefox/${item.file}: P0 ${p0.type} "${p0.name.slice(0, 40)}" class="${p0.class.slice(0, 40)}"`);
    } catch (error) {
      failed(item, error);
    }
  }, { pageFailed: failed });
  writeManifest(manifest);
  if (failures) {
    console.error(`${failures} case(s) not recorded in Firefox`);
    process.exitCode = 1;
  }
}
