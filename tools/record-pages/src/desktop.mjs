// Writes a whole recorded page, in its browser frame, as an in-memory desktop
// (tests/fixtures/desktops/README.md): the sample's levels from the element
// under the pointer up to the desktop, but every level child with its whole
// control-view subtree and texts as the browser reports them, so that the
// program's detection and seeking run over the page as they would on Windows.
// `dom` maps each element's runtime id to the DOM node behind it
// (backendNodeId, valid for the browser session that recorded the page), and
// `dom_frames` the runtime id of each element in a frame of another site to
// the DevTools session of that frame, whose node ids its own are;
// `dom_texts` a text's places among the texts of the elements above it, the
// nearest first (textAt in ax-tree.mjs), where a live check finds it again
// once the page replaced it.
import { CONTENT, WINDOW } from './frame.mjs';
import { controlChildren, rectJson } from './sample.mjs';

const RANGE_TYPES = new Set(['slider', 'progressbar', 'scrollbar', 'spinner']);
const VALUE_ROLES = new Set(['textbox', 'searchbox', 'combobox', 'link']);
// UIA_IsKeyboardFocusablePropertyId
const IS_KEYBOARD_FOCUSABLE = '30009';

// The patterns Chromium offers for an element (ax_platform_node_win.cc,
// IsValuePatternSupported): RangeValue and Value on range roles, Value on text
// fields and links, Toggle on toggle buttons, LegacyIAccessible on all.
function patternsOf(node) {
  const patterns = { LegacyIAccessible: { value: node.value } };
  if (node.range && RANGE_TYPES.has(node.type)) {
    patterns.RangeValue = node.range;
    patterns.Value = { value: node.value };
  }
  if (VALUE_ROLES.has(node.role)) patterns.Value = { value: node.value };
  if (node.pressed !== undefined) patterns.Toggle = { state: node.pressed === 'true' || node.pressed === true ? 1 : 0 };
  return patterns;
}

export function buildDesktop({ framed, pointed, cursor, pid, url }) {
  const dom = {};
  const domFrames = {};
  const domTexts = {};
  const handles = { [`42,${framed.window.rid.split(',')[1]}`]: Number(framed.window.rid.split(',')[1]),
    [`42,${framed.render}`]: framed.render };
  const element = (node) => {
    const out = {
      type: node.type, ctltype: node.ctltype, localized: node.localized, class: node.cls, id: node.id,
      name: node.name, value: String(node.value ?? '').trim(), focusable: Boolean(node.focusable), rid: node.rid,
      props: { [IS_KEYBOARD_FOCUSABLE]: Boolean(node.focusable) }, patterns: patternsOf(node),
    };
    const rect = rectJson(node.rect);
    if (rect) out.rect = rect;
    if (handles[node.rid]) out.hwnd = handles[node.rid];
    if (node.backend !== null && node.backend !== undefined) {
      dom[node.rid] = node.backend;
      if (node.session && node.session !== 'page') domFrames[node.rid] = node.session;
      if (node.textPlaces) domTexts[node.rid] = node.textPlaces;
    }
    return out;
  };
  const whole = (node) => ({ ...element(node), children: controlChildren(node).map(whole) });

  const chain = [pointed];
  while (chain[chain.length - 1].parent) chain.push(chain[chain.length - 1].parent);
  const onChain = new Set(chain);
  // A level's children: the level below in its place, every other child with
  // its subtree, containers outside the control view giving way to theirs.
  const levelChildren = (node) => node.children.flatMap((child) => {
    if (onChain.has(child)) return [element(child)];
    return child.control ? [whole(child)] : controlChildren(child).map(whole);
  });
  const levels = chain.map((node, depth) => ({
    depth, node: element(node), children: depth === 0 ? [] : levelChildren(node),
  }));
  const hwnd = handles[framed.window.rid];
  // A window moved to another monitor (frame.mjs, moveWindow) keeps its offset.
  const { dx, dy } = framed.offset ?? { dx: 0, dy: 0 };
  const ltwh = (r) => ({ l: r.l + dx, t: r.t + dy, w: r.w, h: r.h });
  return {
    cursor,
    pid,
    foreground: hwnd,
    window: { title: framed.windowName, process: framed.process, hwnd, url },
    windows: [{
      hwnd, class: 'Chrome_WidgetWin_1', title: framed.windowName, process: framed.process, rect: ltwh(WINDOW),
      children: [{ hwnd: framed.render, class: 'Chrome_RenderWidgetHostHWND', title: 'Chrome Legacy Window',
        rect: ltwh(CONTENT) }],
    }],
    count_levels: levels.length,
    levels,
    descendants: controlChildren(pointed).map(whole),
    dom,
    dom_frames: domFrames,
    dom_texts: domTexts,
  };
}

// Gives `faded` (a desktop read while a player's controls were faded) the
// elements that only `woken` (the same page read with them up) holds, each
// out of the tree until the pointer moves onto `area` (the element under the
// pointer), as players that take faded controls out of the accessibility
// tree bring them back. Elements that both hold stay as `faded` has them; so
// does an element whose parent holds one of its kind (role and class) at its
// place in `faded`: a text whose words changed in the meantime is a new
// element with the same place. One of its kind elsewhere (a player's clock
// beside its video, both plain groups) does not stand for it. An element both hold that stands elsewhere, of the same
// size, once the controls are up (a control bar sliding up as it fades in)
// stays where `faded` has it until the pointer comes, then slides to where
// `woken` has it. Gives the elements it added, those below them included.
export function addWakingElements(faded, woken, area) {
  // rid -> the list that holds the element's children, and rid -> its parent's rid.
  const lists = (desktop) => {
    const children = new Map();
    const parent = new Map();
    const visit = (nodes, parentRid) => {
      for (const node of nodes) {
        parent.set(node.rid, parentRid);
        if (node.children) {
          if (!children.has(node.rid)) children.set(node.rid, node.children);
          visit(node.children, node.rid);
        }
      }
    };
    desktop.levels.forEach((level, depth) => {
      children.set(level.node.rid, depth === 0 ? desktop.descendants : level.children);
      parent.set(level.node.rid, desktop.levels[depth + 1]?.node.rid);
    });
    desktop.levels.forEach((level, depth) => visit(depth === 0 ? desktop.descendants : level.children, level.node.rid));
    return { children, parent };
  };
  const have = lists(faded);
  const got = lists(woken);
  const kind = (node) => `${node.type}|${node.class ?? ''}`;
  // A text that grew or shrank keeps its top and one of its sides.
  const near = (a, b) => Math.abs(a - b) <= 2;
  const samePlace = (a, b) => a && b && near(a.t, b.t) && (near(a.l, b.l) || near(a.l + a.w, b.l + b.w));
  const faded0 = new Map([...have.children].map(([rid, list]) => [rid, [...list]]));
  const standsFor = (parentRid, node) =>
    (faded0.get(parentRid) ?? []).some((n) => kind(n) === kind(node) && samePlace(n.rect, node.rect));
  const below = (node, out = []) => {
    out.push(node);
    for (const child of node.children ?? []) below(child, out);
    return out;
  };
  const levels = new Set(faded.levels.map((level) => level.node.rid));
  const wokenRects = new Map([...got.children.values()].flat().map((n) => [n.rid, n.rect]));
  for (const node of [...have.children.values()].flat()) {
    const to = wokenRects.get(node.rid);
    const from = node.rect;
    const slid = to && from && to.w === from.w && to.h === from.h && (to.l !== from.l || to.t !== from.t);
    if (slid && !node.reveal && !levels.has(node.rid)) node.reveal = { area, rect: to, slides: true };
  }
  const added = [];
  for (const [rid, parentRid] of got.parent) {
    if (have.parent.has(rid) || !have.children.has(parentRid)) continue;
    const siblings = got.children.get(parentRid);
    const node = siblings?.find((n) => n.rid === rid);
    if (!node || !node.children) continue;  // a level: the pointer's chain is the faded one's
    if (standsFor(parentRid, node)) continue;
    // After the sibling before it that the faded page holds too.
    const list = have.children.get(parentRid);
    const before = siblings.slice(0, siblings.indexOf(node)).reverse().find((n) => have.parent.has(n.rid));
    list.splice(before ? list.findIndex((n) => n.rid === before.rid) + 1 : 0, 0,
      { ...node, reveal: { area, absent: true } });
    for (const n of below(node)) {
      added.push(n);
      have.parent.set(n.rid, parentRid);
      if (woken.dom[n.rid] !== undefined) faded.dom[n.rid] = woken.dom[n.rid];
      if (woken.dom_frames[n.rid] !== undefined) faded.dom_frames[n.rid] = woken.dom_frames[n.rid];
      if (woken.dom_texts[n.rid] !== undefined) faded.dom_texts[n.rid] = woken.dom_texts[n.rid];
    }
  }
  return added;
}
