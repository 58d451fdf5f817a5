// Writes a whole recorded page, in its browser frame, as an in-memory desktop
// (tests/fixtures/desktops/README.md): the sample's levels from the element
// under the pointer up to the desktop, but every level child with its whole
// control-view subtree and texts as the browser reports them, so that the
// program's detection and seeking run over the page as they would on Windows.
// `dom` maps each element's runtime id to the DOM node behind it
// (backendNodeId, valid for the browser session that recorded the page).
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
    if (node.backend !== null && node.backend !== undefined) dom[node.rid] = node.backend;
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
  };
}
