// Reads a rendered page's accessibility tree over the DevTools protocol and
// turns it into the UI Automation elements Chromium exposes on Windows: the
// raw view (every node that is not ignored, without inline text boxes and
// without the children of nodes that UIA sees as leaves) with a flag for the
// control view, rectangles in screen pixels, and the element under the
// pointer as the browser's own hit test finds it.
import { CONTENT } from './frame.mjs';
import { controlType, localizedType, inControlView, TYPE_NAME } from './uia-map.mjs';

// Roles whose children UIA never sees (presentational children, text fields).
const LEAF_ROLES = new Set(['button', 'ToggleButton', 'PopUpButton', 'checkbox', 'radio', 'switch', 'slider',
  'progressbar', 'meter', 'scrollbar', 'separator', 'image', 'img', 'tab', 'menuitemcheckbox', 'menuitemradio',
  'textbox', 'searchbox', 'spinbutton', 'Canvas', 'SvgRoot']);
// A text child under these is part of the parent's name, not an element the
// hit test stops at.
const TEXT_OWNERS = new Set(['button', 'checkbox', 'heading', 'link', 'option', 'listitem', 'menuitem', 'radio',
  'switch', 'tab', 'tooltip', 'treeitem', 'cell', 'gridcell', 'columnheader', 'rowheader', 'ToggleButton',
  'PopUpButton', 'LabelText']);

const prop = (ax, name) => ax.properties?.find((p) => p.name === name)?.value?.value;

function boundsOf(quads) {
  let l = Infinity, t = Infinity, r = -Infinity, b = -Infinity;
  for (const q of quads) {
    for (let i = 0; i < 8; i += 2) {
      l = Math.min(l, q[i]); r = Math.max(r, q[i]);
      t = Math.min(t, q[i + 1]); b = Math.max(b, q[i + 1]);
    }
  }
  if (!Number.isFinite(l)) return null;
  return { l: Math.floor(l) + CONTENT.l, t: Math.floor(t) + CONTENT.t, r: Math.ceil(r) + CONTENT.l,
    b: Math.ceil(b) + CONTENT.t };
}

async function domFacts(DOM, backendNodeId, isText) {
  const facts = { attributes: {}, nodeName: '', frameId: null, rect: null };
  try {
    const { node } = await DOM.describeNode({ backendNodeId });
    facts.nodeName = node.nodeName;
    facts.frameId = node.frameId && node.nodeName === 'IFRAME' ? node.frameId : null;
    const list = node.attributes ?? [];
    for (let i = 0; i + 1 < list.length; i += 2) facts.attributes[list[i]] = list[i + 1];
  } catch {
    // A node the DOM agent no longer knows keeps no attributes.
  }
  try {
    if (!isText) {
      const { model } = await DOM.getBoxModel({ backendNodeId });
      facts.rect = boundsOf([model.border]);
    }
  } catch {
    // Fall through to the content quads.
  }
  if (!facts.rect) {
    try {
      const { quads } = await DOM.getContentQuads({ backendNodeId });
      facts.rect = boundsOf(quads);
    } catch {
      // Not rendered: no rectangle, as UIA reports none.
    }
  }
  return facts;
}

// The absolute address a link exposes as its value, with the loopback host
// replaced by the page's own site.
function linkValue(href, pageUrl, siteUrl) {
  if (!href) return '';
  try {
    const url = new URL(href, pageUrl);
    if (url.hostname === '127.0.0.1') {
      const site = new URL(siteUrl);
      url.protocol = site.protocol;
      url.host = site.host;
      url.pathname = url.pathname.replace(/^\/pages\//, '/');
    }
    return url.href;
  } catch {
    return '';
  }
}

// Unnamed containers; Chromium still puts one in the control view when it
// has a click handler of its own.
const GENERIC_ROLES = new Set(['generic', 'GenericContainer', 'group', 'paragraph', 'Section', 'section']);
const CLICK_EVENTS = new Set(['click', 'mousedown', 'mouseup']);

async function markClickable({ DOM, DOMDebugger, Runtime }, elements) {
  const objectGroup = 'record-pages-clickable';
  await Promise.all(elements.map(async (el) => {
    if (el.ax.backendDOMNodeId === undefined) return;
    try {
      const { object } = await DOM.resolveNode({ backendNodeId: el.ax.backendDOMNodeId, objectGroup });
      const { listeners } = await DOMDebugger.getEventListeners({ objectId: object.objectId, depth: 0 });
      el.facts.clickable = listeners.some((l) => CLICK_EVENTS.has(l.type));
    } catch {
      // A node without a script object has no handler.
    }
  }));
  await Runtime.releaseObjectGroup({ objectGroup });
}

// A range role's numbers, as UIA's RangeValue pattern reports them.
const RANGE_ROLES = new Set(['slider', 'progressbar', 'meter', 'scrollbar', 'spinbutton']);
function rangeOf(ax) {
  if (!RANGE_ROLES.has(ax.role?.value)) return null;
  const value = Number(ax.value?.value);
  return { value: Number.isFinite(value) ? value : 0, min: Number(prop(ax, 'valuemin') ?? 0),
    max: Number(prop(ax, 'valuemax') ?? 100) };
}

function contains(rect, x, y) {
  return rect && x >= rect.l && x < rect.r && y >= rect.t && y < rect.b;
}

export async function readPageTree(client, point, { siteUrl, renderHwnd }) {
  const { Accessibility, DOM, Page, Runtime } = client;
  // The browser's own hit test at the pointer, into same-origin frames, first:
  // players hide their controls soon after the pointer stops moving.
  // The protocol's hit test takes document coordinates.
  const scroll = (await Runtime.evaluate({ expression: '[scrollX, scrollY]', returnByValue: true })).result.value;
  const hit = await DOM.getNodeForLocation({ x: point.x + scroll[0], y: point.y + scroll[1],
    includeUserAgentShadowDOM: true, ignorePointerEventsNone: false });
  let backend = hit.backendNodeId;
  for (let depth = 0; depth < 4; ++depth) {
    const { node } = await DOM.describeNode({ backendNodeId: backend });
    if (node.nodeName !== 'IFRAME' || !node.frameId) break;
    const box = boundsOf([(await DOM.getBoxModel({ backendNodeId: backend })).model.content]);
    const world = await Page.createIsolatedWorld({ frameId: node.frameId });
    const inner = await Runtime.evaluate({ contextId: world.executionContextId,
      expression: `document.elementFromPoint(${point.x + CONTENT.l - box.l}, ${point.y + CONTENT.t - box.t})` });
    if (!inner.result.objectId) break;
    backend = (await DOM.describeNode({ objectId: inner.result.objectId })).node.backendNodeId;
  }
  const { frameTree } = await Page.getFrameTree();
  const pageUrl = frameTree.frame.url;
  const frames = [];
  const walkFrames = (t) => { frames.push(t.frame.id); for (const c of t.childFrames ?? []) walkFrames(c); };
  walkFrames(frameTree);

  // Every frame's nodes, keyed by frame and node id; node ids are made unique
  // across frames for the runtime ids.
  const byBackend = new Map();
  const frameRoots = new Map();
  const all = new Map();
  let offset = 0;
  for (const frameId of frames) {
    const { nodes } = await Accessibility.getFullAXTree(frameId === frameTree.frame.id ? {} : { frameId });
    const local = new Map(nodes.map((n) => [n.nodeId, n]));
    let top = 0;
    for (const n of nodes) {
      const key = `${frameId}:${n.nodeId}`;
      n.key = key;
      n.uid = Number(n.nodeId) + offset;
      top = Math.max(top, Number(n.nodeId));
      n.parentKey = n.parentId ? `${frameId}:${n.parentId}` : null;
      n.childKeys = (n.childIds ?? []).filter((id) => local.has(id)).map((id) => `${frameId}:${id}`);
      all.set(key, n);
      if (n.backendDOMNodeId !== undefined) byBackend.set(n.backendDOMNodeId, n);
      if (!n.parentId) frameRoots.set(frameId, n);
    }
    offset += top + 1;
  }

  const role = (n) => n.role?.value ?? '';
  const kept = (n) => !n.ignored && role(n) !== 'InlineTextBox';

  // Raw-view children: ignored nodes give way to their own children.
  const rawChildKeys = (n) => {
    const out = [];
    for (const key of n.childKeys) {
      const child = all.get(key);
      if (!child) continue;
      if (kept(child)) out.push(child);
      else if (role(child) !== 'InlineTextBox') out.push(...rawChildKeys(child));
    }
    return out;
  };

  // Build the element tree from the main frame's root, joining frames at their iframe.
  const elements = new Map();
  const pending = [];
  const build = (ax, parent, ancestorsRoles) => {
    const el = { ax, parent, children: [], ancestorsRoles };
    elements.set(ax.key, el);
    pending.push(el);
    const r = role(ax);
    if (LEAF_ROLES.has(r)) return el;
    const kids = rawChildKeys(ax);
    if (r === 'link' && kids.length === 1 && role(kids[0]) === 'StaticText') return el;
    for (const child of kids) el.children.push(build(child, el, [r, ...ancestorsRoles]));
    return el;
  };
  const mainRoot = frameRoots.get(frameTree.frame.id);
  const rootEl = build(mainRoot, null, []);

  const readFacts = async (list) => {
    await Promise.all(list.map(async (el) => {
      el.facts = el.ax.backendDOMNodeId !== undefined
        ? await domFacts(DOM, el.ax.backendDOMNodeId, role(el.ax) === 'StaticText')
        : { attributes: {}, nodeName: '', frameId: null, rect: null };
    }));
    await markClickable(client, list.filter((el) => !el.ax.name?.value && GENERIC_ROLES.has(role(el.ax))));
  };
  await readFacts(pending);
  // Join each child frame's document below its iframe element (frames in
  // frames too: the list grows as they join).
  for (let i = 0; i < pending.length; ++i) {
    const el = pending[i];
    if (!el.facts.frameId || !frameRoots.has(el.facts.frameId)) continue;
    const from = pending.length;
    el.children = [build(frameRoots.get(el.facts.frameId), el, [role(el.ax), ...el.ancestorsRoles])];
    await readFacts(pending.slice(from));
  }

  // To UIA elements.
  const toNode = (el, parentNode) => {
    const ax = el.ax;
    const r = role(ax);
    const attrs = el.facts.attributes;
    const ctltype = controlType(r);
    const name = ax.name?.value ?? '';
    const focusable = Boolean(prop(ax, 'focusable'));
    const isWebRoot = r === 'RootWebArea';
    let value = ax.value?.value ?? '';
    if (r === 'slider' || r === 'progressbar' || r === 'meter' || r === 'scrollbar' || r === 'spinbutton') {
      value = attrs['aria-valuetext'] ?? prop(ax, 'valuetext') ??
        (ax.value?.value !== undefined ? String(ax.value.value) : '');
    }
    if (r === 'link' && !value) value = linkValue(attrs.href, pageUrl, siteUrl);
    const node = {
      type: TYPE_NAME[ctltype], ctltype,
      localized: localizedType(r, ctltype, { name, roledescription: prop(ax, 'roledescription'),
        pressed: prop(ax, 'pressed') }),
      cls: isWebRoot ? '' : (attrs.class ?? ''),
      id: isWebRoot ? 'RootWebArea' : (attrs.id ?? ''),
      name, value: typeof value === 'string' ? value : String(value), focusable,
      rid: `42,${renderHwnd},4,${ax.uid}`,
      rect: el.facts.rect,
      control: isWebRoot || inControlView({
        role: r, name, focusable, description: ax.description?.value ?? '',
        ariaAttribute: Object.keys(attrs).some((a) => a.startsWith('aria-') || a === 'role'),
        explicitlyEmptyAlt: el.facts.nodeName === 'IMG' && attrs.alt === '',
        clickable: el.facts.clickable,
      }, el.ancestorsRoles),
      children: [], parent: parentNode, role: r,
      // For the in-memory desktop of the whole page: the DOM node behind the
      // element, a slider's range and a toggle button's state.
      backend: ax.backendDOMNodeId ?? null,
      range: rangeOf(ax),
      pressed: prop(ax, 'pressed'),
    };
    el.node = node;
    node.children = el.children.map((c) => toNode(c, node));
    return node;
  };
  const root = toNode(rootEl, null);

  let ax = byBackend.get(backend);
  for (let steps = 0; !ax && steps < 40; ++steps) {
    // No accessibility node for this DOM node: its nearest DOM ancestor has one.
    const { object } = await DOM.resolveNode({ backendNodeId: backend });
    const up = await Runtime.callFunctionOn({ objectId: object.objectId,
      functionDeclaration: 'function () { return this.parentNode instanceof ShadowRoot ? this.parentNode.host : this.parentNode; }' });
    if (!up.result.objectId) break;
    backend = (await DOM.describeNode({ objectId: up.result.objectId })).node.backendNodeId;
    ax = byBackend.get(backend);
  }
  let pointedEl = null;
  while (ax && !pointedEl) {
    pointedEl = elements.get(ax.key)?.node ? elements.get(ax.key) : null;
    if (!pointedEl) ax = ax.parentKey ? all.get(ax.parentKey) : null;
  }
  let pointed = pointedEl ? pointedEl.node : root;
  // The hit test goes on into a text leaf under the pointer.
  const sx = point.x + CONTENT.l, sy = point.y + CONTENT.t;
  for (let more = true; more;) {
    more = false;
    if (TEXT_OWNERS.has(pointed.role)) break;
    for (const child of pointed.children) {
      if (child.role === 'StaticText' && contains(child.rect, sx, sy)) {
        pointed = child;
        more = true;
        break;
      }
    }
  }
  return { root, pointed, title: mainRoot.name?.value ?? '' };
}
