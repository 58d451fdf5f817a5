// The Firefox side of the seek check (seek-browser.mjs picks it with
// KV_SEEK_CHECK_BROWSER=firefox): the pages open in headless Firefox driven
// over Marionette (firefox.mjs), the desktop the driver decides on is read
// from Firefox's own accessibility tree as its UI Automation provider exposes
// it (gecko-tree.mjs, gecko-map.mjs), and the driver's input reaches the page
// as a user's would: native mouse moves on the window, presses and keys
// through WebDriver's actions (Firefox's widget event path) in the document
// under the point or holding the focus, focus and value writes as Firefox's provider carries
// them out (uiaRawElmProvider.cpp: SetFocus is TakeFocus, RangeValue's SetValue is
// SetCurValue, Toggle and Invoke are the first action).
//
// A tab here is an object with the two DevTools calls the check makes on any
// page, answered by Marionette: `Runtime.evaluate({ expression })` (the page's
// top document) and `Input.dispatchMouseEvent({ x, y })` (a native move of
// the pointer to a point of the viewport).
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { PAGES } from './pages.mjs';
import { WINDOW } from './frame.mjs';
import { buildDesktop as buildChromiumDesktop } from './desktop.mjs';
import { shownNodes } from './ax-tree.mjs';
import { elements, frame, placeOf, pointedOf } from './firefox-record.mjs';
import { closeFirefox, context, inChrome, inEveryDocument, inPage, launchFirefox, moveTo, openFirefoxPage,
  readFirefoxTree } from './firefox.mjs';
import { NEAREST_VIDEO, PAGE_DOCUMENTS, restPointer, servePages, sleep } from './browser.mjs';

const toolDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

// Firefox's desktops apart from Chromium's: both checks may run at once.
export const desktopFile = (item) => path.join(toolDir, 'out', 'desktops-firefox',
  item.file.replace(/^video-cases\//, ''));

// The page's viewport on the screen: below Firefox's tab strip and
// navigation bar in its 1920×1040 window (checked as each browser starts).
export const CONTENT = { l: 0, t: 86, w: 1920, h: 954 };

// An expression's value, or statements run for their effect (a page's
// content security policy may forbid eval).
const isExpression = (text) => {
  try {
    new Function(`return (${text});`);  // parsed only
    return true;
  } catch {
    return false;
  }
};
async function evaluate(ff, expression) {
  if (isExpression(expression)) return inPage(ff, expression);
  await context(ff, 'content');
  return (await ff.client.send('WebDriver:ExecuteScript', { script: expression, args: [] })).value;
}

// `tab.ff` is the Firefox of the moment: one that stopped answering a page
// load is replaced (runPages).
function tabOf(ff) {
  const tab = {
    ff,
    Runtime: {
      evaluate: async ({ expression }) => ({ result: { value: await evaluate(tab.ff, expression) } }),
    },
    Input: {
      // The check moves the pointer only.
      dispatchMouseEvent: ({ x, y }) => moveTo(tab.ff, x, y),
    },
  };
  return tab;
}

async function startFirefox() {
  const ff = await launchFirefox();
  const box = await inChrome(ff, `const box = gBrowser.selectedBrowser.getBoundingClientRect();
    return { l: Math.round(window.mozInnerScreenX + box.left), t: Math.round(window.mozInnerScreenY + box.top),
      w: Math.round(box.width), h: Math.round(box.height) };`);
  if (['l', 't', 'w', 'h'].some((k) => box[k] !== CONTENT[k])) {
    await closeFirefox(ff);
    throw new Error(`Firefox laid its viewport out at ${JSON.stringify(box)}, not ${JSON.stringify(CONTENT)}`);
  }
  return ff;
}

// As browser.mjs's runPages: `jobs` pages at a time, each in a Firefox of its
// own (one tab a window: a second tab's document would stand in the window's
// tree), the cases of a page on it opened once (`reopen()` opens it afresh).
export async function runPages(cases, each, { jobs = 1, open = {}, pageFailed } = {}) {
  const { server, port } = await servePages();
  const byPage = new Map();
  for (const c of cases) byPage.set(c.page, [...(byPage.get(c.page) ?? []), c]);
  const queue = [...byPage];
  const worker = async () => {
    let ff = null;
    try {
      for (let next = queue.shift(); next; next = queue.shift()) {
        const [name, items] = next;
        try {
          const page = PAGES[name];
          if (!page) throw new Error(`case names an unknown page ${name}`);
          ff ??= await startFirefox();
          const client = tabOf(ff);
          client.url = `http://127.0.0.1:${port}/pages/${name}.html`;
          // From the top-level document: a frame switched into stays the context.
          // A load that never answered (once in a whole run) is tried once
          // more in a Firefox started afresh.
          const reopen = async () => {
            for (let tries = 0; ; ++tries) {
              try {
                await context(client.ff, 'content');
                await client.ff.client.send('WebDriver:SwitchToFrame', {});
                // The accessibles kept for the last page are gone with it:
                // kept on, they piled up in the window over a whole run.
                await inChrome(client.ff, 'delete window.kvKept; delete window.kvPlace; return true;');
                await openFirefoxPage(client.ff, client.url, page, { playFor: 0, ...(typeof open === 'function' ? open(name, items) : open) });
                return;
              } catch (error) {
                if (tries > 0 || !(client.ff.client.closed || /no answer/.test(error.message))) throw error;
                console.error(`${name}: ${error.message.split('\n')[0]}; opened once more in a Firefox started afresh`);
                await closeFirefox(client.ff).catch(() => {});
                ff = null;
                client.ff = ff = await startFirefox();
              }
            }
          };
          await reopen();
          for (const item of items) await each(client, item, page, { reopen });
        } catch (error) {
          if (!pageFailed) throw error;
          for (const item of items) pageFailed(item, error);
          // A browser that stopped answering is started afresh for the next page.
          if (ff && (ff.client.closed || /no answer/.test(error.message))) {
            await closeFirefox(ff).catch(() => {});
            ff = null;
          }
        }
      }
    } finally {
      if (ff) await closeFirefox(ff).catch(() => {});
    }
  };
  try {
    await Promise.all(Array.from({ length: Math.max(1, jobs) }, worker));
  } finally {
    server.close();
  }
}

// The LocalizedControlType UI Automation gives an element whose provider
// leaves it empty (en-US), as neither Firefox's provider nor the MSAA proxy sets one.
const LOCALIZED = {
  50000: 'button', 50001: 'calendar', 50002: 'check box', 50003: 'combo box', 50004: 'edit', 50005: 'link',
  50006: 'image', 50007: 'list item', 50008: 'list', 50009: 'menu', 50010: 'menu bar', 50011: 'menu item',
  50012: 'progress bar', 50013: 'radio button', 50014: 'scroll bar', 50015: 'slider', 50016: 'spinner',
  50017: 'status bar', 50018: 'tab', 50019: 'tab item', 50020: 'text', 50021: 'tool bar', 50022: 'tool tip',
  50023: 'tree', 50024: 'tree item', 50025: 'custom', 50026: 'group', 50027: 'thumb', 50028: 'data grid',
  50029: 'data item', 50030: 'document', 50031: 'split button', 50032: 'window', 50033: 'pane', 50034: 'header',
  50035: 'header item', 50036: 'table', 50037: 'title bar', 50038: 'separator',
};

const TEXT_ROLES = new Set(['entry', 'password text', 'combobox', 'document', 'text', 'paragraph']);

// The patterns Firefox's provider offers for an accessible
// (uiaRawElmProvider::GetPatternProvider): RangeValue where it has a numeric
// value; Value there, on combo boxes, links, text fields and documents, whose
// SetValue only text roles take; Toggle on what can be checked and on toggle
// buttons; ExpandCollapse on what expands or has a pop-up; SelectionItem on
// what can be selected or is a radio. LegacyIAccessible, UI Automation's own
// over the provider's MSAA object, on all: its value write only an editable
// text takes (MsaaAccessible::put_accValue).
function patternsOf(facts, node) {
  const patterns = { LegacyIAccessible: { value: node.value, ...(facts.editable ? {} : { write_fails: true }) } };
  const textField = facts.editable && TEXT_ROLES.has(facts.role);
  if (facts.range) patterns.RangeValue = facts.range;
  if (facts.range || facts.role === 'combobox' || facts.role === 'link' || textField || facts.isDoc) {
    patterns.Value = { value: node.value, ...(textField && !facts.readonly ? {} : { write_fails: true }) };
  }
  if (facts.checkable || facts.role === 'toggle button') patterns.Toggle = { state: facts.on ? 1 : 0 };
  if (facts.expandable) patterns.ExpandCollapse = { state: facts.expanded ? 1 : 0 };
  if (facts.selectable || facts.role === 'radiobutton') patterns.SelectionItem = { selected: facts.selected };
  return patterns;
}

// Reads the page with the pointer at `point` (in the viewport), as
// browser.mjs's readAt: { point, hwnd, tree: { pointed }, framed, cursor }.
// Each element's runtime id carries the accessible's unique id (its low 32
// bits, as the provider's child id in GetRuntimeId), so that two reads of a
// page name the same accessible alike; the accessibles stay at hand in the
// browser.
export async function readAt(client, page, index, point) {
  const read = await readFirefoxTree(client.ff, point, { keep: true });
  const hwnd = 0x20000 + index * 0x40;
  const loopback = { page: client.url, origin: new URL(client.url).origin };
  const { root, byUid, parentOf } = elements(read, { hwnd, pageUrl: page.url, loopback });
  const facts = new Map();
  const visit = (json) => {
    facts.set(json.u, json);
    for (const kid of json.kids) visit(kid);
  };
  visit(read.root);
  for (const [u, node] of byUid) {
    const f = facts.get(u);
    node.facts = f;
    node.backend = f.uid;
    node.localized = LOCALIZED[node.ctltype] ?? 'custom';
    if (node !== root && f.uid !== -1) node.rid = `42,${hwnd},4,${f.uid | 0}`;
  }
  const framed = frame(root, hwnd);
  Object.assign(framed, { windowName: root.name, process: 'firefox.exe' });
  const pointed = pointedOf(read, { root, byUid, parentOf });
  // `locate(point)`: the element under another point of the same tree, for a
  // page that has not changed since it was read (Firefox's own hit test, on
  // the accessibles this read kept).
  const readIndexOf = new Map([...facts.values()].filter((f) => f.uid !== -1).map((f) => [f.uid, f.u]));
  const locate = async (at) => {
    const uid = await inChrome(client.ff, HIT, [CONTENT.l + at.x, CONTENT.t + at.y]);
    return pointedOf({ hit: readIndexOf.get(uid) ?? -1 }, { root, byUid, parentOf });
  };
  return { point, hwnd, tree: { pointed, locate }, framed, cursor: read.cursor };
}

// A digest of what a tree read takes from a page at rest: each element's
// tag, attributes, own text, box and the styles that show or hide it, the
// focus, every scroll, and each medium's position and play state (Firefox's
// own video controls show them), through shadow trees and frames of the
// same site. Null for a page with a frame of another site: that is read anew.
const AT_REST = `(() => {
  let h1 = 0x811c9dc5, h2 = 0x9e3779b9;
  const add = (text) => {
    for (let i = 0; i < text.length; ++i) {
      const c = text.charCodeAt(i);
      h1 = Math.imul(h1 ^ c, 0x01000193);
      h2 = Math.imul(h2 ^ c, 0x5bd1e995);
    }
    h1 = Math.imul(h1 ^ 0x1f, 0x01000193);
  };
  const walk = (root, view) => {
    for (const el of root.querySelectorAll('*')) {
      const r = el.getBoundingClientRect();
      const s = view.getComputedStyle(el);
      add(el.localName + [...el.attributes].map((a) => a.name + '=' + a.value).join(' ') +
        [...el.childNodes].filter((n) => n.nodeType === 3).map((n) => n.data).join('') +
        [r.left, r.top, r.width, r.height, s.opacity, s.visibility, s.display, el.scrollLeft, el.scrollTop].join(','));
      if (el.localName === 'video' || el.localName === 'audio') add(el.currentTime + ',' + el.paused + ',' + el.readyState);
      if (el.shadowRoot) walk(el.shadowRoot, view);
    }
  };
  for (const d of ${PAGE_DOCUMENTS}) {
    walk(d, d.defaultView);
    add(d.defaultView.scrollX + ',' + d.defaultView.scrollY + ',' + (d.activeElement?.localName ?? ''));
  }
  return (h1 >>> 0).toString(16) + (h2 >>> 0).toString(16);
})()`;
export async function fingerprint(client) {
  if ((await inPage(client.ff, OTHER_SITE_FRAMES)).length) return null;
  return { key: await inPage(client.ff, AT_REST), snapshot: null };
}

// As browser.mjs's readCase, at the case's point in Firefox (its own video
// controls lie elsewhere than Chromium's).
export async function readCase(client, item, page, index, rest) {
  const read = (point) => readAt(client, page, index, point);
  const point = await restPointer(client, placeOf(item), rest && ((at) => rest(() => read(at), at)));
  return read(point);
}

// The desktop of a Firefox read: as Chromium's (desktop.mjs), with the
// patterns Firefox's provider offers, its one top-level window (Firefox draws
// the page in it: no render widget window), and `dom` mapping each element to
// its accessible's unique id.
export function buildDesktop(options) {
  const desktop = buildChromiumDesktop(options);
  const byRid = new Map();
  const collect = (node) => {
    byRid.set(node.rid, node);
    for (const child of node.children) collect(child);
  };
  collect(options.framed.window);
  const fix = (element) => {
    const node = byRid.get(element.rid);
    if (node?.facts) element.patterns = patternsOf(node.facts, node);
    for (const child of element.children ?? []) fix(child);
  };
  desktop.levels.forEach((level) => {
    fix(level.node);
    level.children.forEach(fix);
  });
  desktop.descendants.forEach(fix);
  const { dx, dy } = options.framed.offset ?? { dx: 0, dy: 0 };
  desktop.windows = [{ hwnd: desktop.window.hwnd, class: 'MozillaWindowClass', title: desktop.window.title,
    process: 'firefox.exe', rect: { l: WINDOW.l + dx, t: WINDOW.t + dy, w: WINDOW.w, h: WINDOW.h } }];
  for (const rid of Object.keys(desktop.dom)) if (desktop.dom[rid] === -1) delete desktop.dom[rid];
  return desktop;
}

// The accessible kept for `id` (READ_TREE's `kvKept`), or the one now at its
// place when the page replaced it (a clock's text leaf, re-made as it ticks;
// a player that redraws the element around its digits), or when Firefox made
// it anew (controls that came back after they faded are new accessibles, as
// deep as the player's controls go, though the page kept their elements).
const KEPT = `const kept = (id, up = 8) => {
  const a = window.kvKept?.get(id);
  const alive = (x) => { try { return x && x.role !== undefined && x.parent !== null; } catch { return false; } };
  if (alive(a)) return a;
  const place = window.kvPlace?.get(id);
  const parent = place && up > 0 ? kept(place[0], up - 1) : null;
  if (!parent) return null;
  try { return parent.getChildAt(place[1]); } catch { return null; }
};`;

// Runs in the chrome: `action` on the kept accessible `id`.
const ACT = `${KEPT}
const [id, action, value] = arguments;
// An action goes to the element the program holds, or to the text leaf the
// page re-made in it; not to one Firefox made anew further up.
const a = kept(id, 1);
if (!a) return false;
try {
  if (action === 'focus') a.takeFocus();
  else if (action === 'range') a.QueryInterface(Ci.nsIAccessibleValue).currentValue = Number(value);
  else if (action === 'do') a.doAction(0);
  return true;
} catch {
  return false;
}`;

// Runs in the chrome: what the kept accessibles show now, by id:
// { name, value, range: {value, min, max}, on }, null for one gone.
const SHOWN = `${KEPT}
const S = Ci.nsIAccessibleStates;
const out = {};
for (const id of arguments[0]) {
  const a = kept(id);
  if (!a) continue;
  try {
    const state = {}, extra = {};
    a.getState(state, extra);
    const facts = { name: a.name ?? '', value: a.value ?? '', on: Boolean(state.value & (S.STATE_CHECKED | S.STATE_PRESSED)) };
    try {
      const v = a.QueryInterface(Ci.nsIAccessibleValue);
      if (!Number.isNaN(v.currentValue)) facts.range = { value: v.currentValue, min: v.minimumValue, max: v.maximumValue };
    } catch {}
    out[id] = facts;
  } catch {}
}
return out;`;

// Runs in the chrome: the unique id of the kept accessible under the screen
// point (x, y), or of the nearest kept one above it; -1 where there is none.
// Firefox makes new accessibles for controls that come back after they
// faded: one not kept stands for the kept one of its kind at its place.
const HIT = `const [x, y] = arguments;
const svc = Cc['@mozilla.org/accessibilityService;1'].getService(Ci.nsIAccessibilityService);
const kindOf = (a) => { let c = ''; try { c = a.attributes.getStringProperty('class'); } catch {} return svc.getStringRole(a.role) + '|' + c; };
const idOf = (a, up) => {
  let id = -1;
  try { id = a.uniqueID; } catch {}
  if (window.kvKept?.has(id)) return id;
  let parent = null, index = -1;
  try { parent = a.parent; index = a.indexInParent; } catch {}
  const pid = parent && up > 0 ? idOf(parent, up - 1) : -1;
  if (pid === -1) return -1;
  const kind = kindOf(a);
  for (const [kid, [p, i]] of window.kvPlace ?? []) if (p === pid && i === index && window.kvKind?.get(kid) === kind) return kid;
  return -1;
};
let a = null;
try { a = svc.getAccessibleFor(document)?.getDeepestChildAtPoint(x, y); } catch {}
for (; a; a = a.parent) {
  const id = idOf(a, 8);
  if (id !== -1) return id;
}
return -1;`;

// The program's hit test answered by Firefox's own (getDeepestChildAtPoint,
// which its provider's ElementProviderFromPoint answers with), as UI
// Automation asks the browser on Windows.
export function liveHitTest(client, desktop, page) {
  const ridOf = new Map(Object.entries(desktop.dom).map(([rid, id]) => [id, rid]));
  return async ([x, y]) => {
    const sx = x - (page.screen?.dx ?? 0);
    const sy = y - (page.screen?.dy ?? 0);
    if (sx < CONTENT.l || sy < CONTENT.t || sx >= CONTENT.l + CONTENT.w || sy >= CONTENT.t + CONTENT.h) return null;
    return ridOf.get(await inChrome(client.ff, HIT, [sx, sy])) ?? null;
  };
}

// As ax-tree.mjs's shownReader: what the elements the program may read a
// position or a state from show now, read from their accessibles as
// Firefox's provider reads them.
export function shownReader(client, desktop) {
  const nodes = shownNodes(desktop);
  return async () => {
    const facts = await inChrome(client.ff, SHOWN, [nodes.map((n) => desktop.dom[n.rid])]);
    const now = {};
    for (const node of nodes) {
      const f = facts[desktop.dom[node.rid]];
      if (!f) continue;
      const out = { name: f.name };
      if (node.type !== 'text') {
        if (f.range) {
          out.range = f.range;
          out.value = String(f.value).trim();
        } else if (node.patterns?.Value && node.type !== 'hyperlink') {
          out.value = String(f.value).trim();
        }
        if (node.patterns?.Toggle) out.toggle = f.on ? 1 : 0;
      }
      now[node.rid] = out;
    }
    return now;
  };
}

// The video of the case (under the point, else the nearest, in the page or a
// same-origin frame, through shadow trees; else the largest in a frame of
// another site), kept on its window for `call(fn, ...args)`, which runs `fn`
// on it (a promise awaited).
const FIND_VIDEO = `function (x, y) {
  window.kvVideo = (${NEAREST_VIDEO})(x, y);
  return Boolean(window.kvVideo);
}`;
export async function findVideo(client, point) {
  const { ff } = client;
  let frameIndex = null;
  if (!(await inPage(ff, `(${FIND_VIDEO})(${point.x}, ${point.y})`))) {
    for (const index of await inPage(ff, OTHER_SITE_FRAMES)) {
      if (await inFrame(ff, index, `(${FIND_VIDEO})(null, null)`)) {
        frameIndex = index;
        break;
      }
    }
    if (frameIndex === null) throw new Error('no video on the page');
  }
  const run = (expression) => (frameIndex === null ? inPage(ff, expression) : inFrame(ff, frameIndex, expression));
  return { call: (fn, ...args) => run(`(${fn}).apply(window.kvVideo, ${JSON.stringify(args)})`) };
}

const OTHER_SITE_FRAMES = `[...document.querySelectorAll('iframe')].map((f, i) => {
  try { return f.contentDocument ? -1 : i; } catch { return i; }
}).filter((i) => i >= 0)`;

// In a frame of another site, in a sandbox of its own name: what a script
// keeps on the frame's elements (the video's seek counter) is there for the
// next script, as in the page's own default sandbox.
async function inFrame(ff, index, expression) {
  await context(ff, 'content');
  await ff.client.send('WebDriver:SwitchToFrame', { id: index });
  try {
    return (await ff.client.send('WebDriver:ExecuteScript', { script: `return (${expression});`, args: [],
      sandbox: 'kv-frame' })).value;
  } finally {
    await ff.client.send('WebDriver:SwitchToFrame', {});
  }
}

// The page's state (seek-check.mjs's PAGE_STATE) and that of each frame of
// another site.
export async function pageState(client, expression) {
  const [state, ...frames] = await inEveryDocument(client.ff, expression);
  state.frames = frames;
  return state;
}

// Virtual-key codes to WebDriver's key values.
const KEYS = {
  0x08: '\uE003', 0x09: '\uE004', 0x0d: '\uE007', 0x10: '\uE008', 0x11: '\uE009', 0x12: '\uE00A', 0x1b: '\uE00C',
  0x20: ' ', 0x21: '\uE00E', 0x22: '\uE00F', 0x23: '\uE010', 0x24: '\uE011', 0x25: '\uE012', 0x26: '\uE013',
  0x27: '\uE014', 0x28: '\uE015',
};
const keyOf = (vk) => KEYS[vk] ?? ((vk >= 0x30 && vk <= 0x39) || (vk >= 0x41 && vk <= 0x5a)
  ? String.fromCharCode(vk).toLowerCase() : null);

// The index among the page's iframes of the frame of another site that holds
// the focus, or -1.
const FOCUSED_OTHER_SITE_FRAME = `(() => {
  const a = document.activeElement;
  if (!a || a.localName !== 'iframe') return -1;
  try { if (a.contentDocument) return -1; } catch {}
  return [...document.querySelectorAll('iframe')].indexOf(a);
})()`;

const NO_PAGE_EFFECT = /^(foreground|getobject|hide) /;
const POSTED_MOUSE = { 0x200: 'MOVE', 0x201: 'BUTTON_DOWN', 0x202: 'BUTTON_UP' };

// Moves the pointer to a screen point of Firefox's window by a native event.
const NATIVE_MOVE = `const [x, y] = arguments;
const utils = window.windowUtils;
const scale = window.devicePixelRatio;
utils.sendNativeMouseEvent(Math.round(x * scale), Math.round(y * scale), utils.NATIVE_MOUSE_MESSAGE_MOVE, 0, 0,
  document.documentElement, null);`;

// The frame of another site at a point of the viewport: its index among the
// page's iframes and the corner of its content box; null where none is.
const OTHER_SITE_FRAME_AT = (x, y) => `(() => {
  const f = document.elementFromPoint(${x}, ${y});
  if (!f || f.localName !== 'iframe') return null;
  try { if (f.contentDocument) return null; } catch {}
  const r = f.getBoundingClientRect();
  return { index: [...document.querySelectorAll('iframe')].indexOf(f), x: r.left + f.clientLeft, y: r.top + f.clientTop };
})()`;

// As replay.mjs's notchReplayer, in Firefox: `play(lines)` plays the next
// part of a notch's input; `notReplayable` gathers what had no equivalent
// (or what Firefox refused: a value write its provider does not take).
// `offset`: how far the window was moved onto another monitor.
export function notchReplayer(client, dom, { windowHwnd, offset }) {
  const { ff } = client;
  const dx = offset?.dx ?? 0;
  const dy = offset?.dy ?? 0;
  const notReplayable = [];
  const act = (rid, action, value) => (dom[rid] === undefined ? false : inChrome(ff, ACT, [dom[rid], action, value]));
  // Moves are native events on the window, which wake players in frames of
  // another site too; presses go through WebDriver's pointer actions, which
  // Firefox turns into the events of a real press (headless Firefox's native
  // button events arrive with no button held, so a range input ignores
  // them), in the frame of another site under the point when there is one
  // (from the top document they stop at its iframe).
  const mouse = async (x, y, message) => {
    if (message === 'MOVE') return inChrome(ff, NATIVE_MOVE, [x - dx, y - dy]);
    await context(ff, 'content');
    const at = { x: Math.round(x - dx - CONTENT.l), y: Math.round(y - dy - CONTENT.t) };
    if (at.x < 0 || at.y < 0 || at.x >= CONTENT.w || at.y >= CONTENT.h) return false;
    const frameAt = await inPage(ff, OTHER_SITE_FRAME_AT(at.x, at.y));
    if (frameAt) await ff.client.send('WebDriver:SwitchToFrame', { id: frameAt.index });
    try {
      const point = frameAt ? { x: Math.round(at.x - frameAt.x), y: Math.round(at.y - frameAt.y) } : at;
      await ff.client.send('WebDriver:PerformActions', { actions: [{ type: 'pointer', id: 'kv-mouse',
        parameters: { pointerType: 'mouse' }, actions: [{ type: 'pointerMove', ...point },
          { type: message === 'BUTTON_DOWN' ? 'pointerDown' : 'pointerUp', button: 0 }] }] });
    } finally {
      if (frameAt) await ff.client.send('WebDriver:SwitchToFrame', {});
    }
    return true;
  };
  // Keys go where the focus is: into the frame of another site that holds
  // it, as the system's keys do (WebDriver's key actions reach only the
  // document of the context they run in).
  const key = async (type, value) => {
    await context(ff, 'content');
    const index = await inPage(ff, FOCUSED_OTHER_SITE_FRAME);
    if (index >= 0) await ff.client.send('WebDriver:SwitchToFrame', { id: index });
    try {
      await ff.client.send('WebDriver:PerformActions', { actions: [{ type: 'key', id: 'kv-keys',
        actions: [{ type, value }] }] });
    } finally {
      if (index >= 0) await ff.client.send('WebDriver:SwitchToFrame', {});
    }
  };
  const play = async (input) => {
    for (const line of input) {
      let m;
      if (NO_PAGE_EFFECT.test(line)) continue;
      if ((m = line.match(/^sleep (\d+)$/))) {
        await sleep(Math.min(Number(m[1]), 2000));
        continue;
      }
      if ((m = line.match(/^uia set_focus rid=(\S+)( failed)?$/))) {
        if (!m[2] && !(await act(m[1], 'focus'))) notReplayable.push(line);
      } else if ((m = line.match(/^key (down|up) vk=0x([0-9a-f]+)/))) {
        const value = keyOf(parseInt(m[2], 16));
        if (value === null) { notReplayable.push(line); continue; }
        await key(m[1] === 'down' ? 'keyDown' : 'keyUp', value);
      } else if ((m = line.match(/^cursor (-?\d+),(-?\d+)$/))) {
        await mouse(Number(m[1]), Number(m[2]), 'MOVE');
      } else if ((m = line.match(/^mouse left_(down|up) at=(-?\d+),(-?\d+)/))) {
        if (!(await mouse(Number(m[2]), Number(m[3]), m[1] === 'down' ? 'BUTTON_DOWN' : 'BUTTON_UP'))) notReplayable.push(line);
      } else if ((m = line.match(/^post hwnd=0x([0-9a-f]+) msg=0x([0-9a-f]+) wparam=\d+ lparam=(-?\d+)$/))) {
        // Firefox draws its own title bar: the window's client area is all of it.
        const message = POSTED_MOUSE[parseInt(m[2], 16)];
        if (parseInt(m[1], 16) !== windowHwnd || !message) { notReplayable.push(line); continue; }
        const lparam = Number(m[3]);
        const at = [WINDOW.l + dx + ((lparam << 16) >> 16), WINDOW.t + dy + (lparam >> 16)];
        if (!(await mouse(...at, message))) notReplayable.push(line);
      } else if ((m = line.match(/^uia range_set_value rid=(\S+) arg=(.*?)( failed)?$/))) {
        if (!m[3] && !(await act(m[1], 'range', m[2].replace(/^"|"$/g, '')))) notReplayable.push(line);
      } else if ((m = line.match(/^uia (toggle|legacy_default_action|invoke|expand|collapse|select) rid=(\S+)( failed)?$/))) {
        if (!m[3] && !(await act(m[2], 'do'))) notReplayable.push(line);
      } else if (/ failed$/.test(line) && /^uia (value|legacy)_set_value/.test(line)) {
        continue;
      } else {
        notReplayable.push(line);
      }
      // SendInput and the posted messages reach the page one after another.
      await sleep(30);
    }
  };
  return { play, notReplayable };
}

export async function replayNotch(client, input, dom, options) {
  const replayer = notchReplayer(client, dom, options);
  await replayer.play(input);
  return { notReplayable: replayer.notReplayable };
}
