// Reads a rendered page's accessibility tree over the DevTools protocol and
// turns it into the UI Automation elements Chromium exposes on Windows: the
// raw view (every node that is not ignored, without inline text boxes and
// without the children of nodes that UIA sees as leaves) with a flag for the
// control view, rectangles in screen pixels, and the element under the
// pointer as the browser's own hit test finds it. A frame of another site
// lives in a renderer of its own: it is read through its own DevTools
// session, as Chromium exposes an out-of-process frame.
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

// `origin`: where the session's viewport starts on the screen.
function boundsOf(quads, origin = { x: CONTENT.l, y: CONTENT.t }) {
  let l = Infinity, t = Infinity, r = -Infinity, b = -Infinity;
  for (const q of quads) {
    for (let i = 0; i < 8; i += 2) {
      l = Math.min(l, q[i]); r = Math.max(r, q[i]);
      t = Math.min(t, q[i + 1]); b = Math.max(b, q[i + 1]);
    }
  }
  if (!Number.isFinite(l)) return null;
  return { l: Math.floor(l) + origin.x, t: Math.floor(t) + origin.y, r: Math.ceil(r) + origin.x,
    b: Math.ceil(b) + origin.y };
}

// The DevTools session of one renderer: the page's own or an out-of-process
// frame's. Node ids are the session's own; `origin` is where its viewport
// starts on the screen (an out-of-process frame's is set when it is joined).
function pageSession(client) {
  return { key: 'page', send: (method, params = {}) => client.send(method, params), origin: { x: CONTENT.l, y: CONTENT.t } };
}

// The sessions of the page's out-of-process frames by frame id, attached
// once per tab (Target.setAutoAttach attaches the frames there are and those
// that come).
const frameSessions = new WeakMap();
export async function outOfProcessFrames(client) {
  if (!frameSessions.has(client)) {
    const sessions = new Map();
    frameSessions.set(client, sessions);
    client.on('Target.attachedToTarget', ({ sessionId, targetInfo }) => {
      if (targetInfo.type !== 'iframe') return;
      const send = (method, params = {}) => client.send(method, params, sessionId);
      sessions.set(targetInfo.targetId, { key: sessionId, send, origin: null,
        ready: Promise.all(['DOM.enable', 'Accessibility.enable', 'Runtime.enable', 'Page.enable'].map((m) => send(m))) });
    });
    client.on('Target.detachedFromTarget', ({ sessionId }) => {
      for (const [id, s] of sessions) if (s.key === sessionId) sessions.delete(id);
    });
    await client.send('Target.setAutoAttach', { autoAttach: true, waitForDebuggerOnStart: false, flatten: true });
  }
  const sessions = frameSessions.get(client);
  // Frames that attach while the call is answered are announced just after it.
  await new Promise((resolve) => setTimeout(resolve, 200));
  await Promise.all([...sessions.values()].map((s) => s.ready.catch(() => {})));
  return sessions;
}

// Whether a DOM node is still in its document.
async function connected(session, backendNodeId) {
  try {
    const { object } = await session.send('DOM.resolveNode', { backendNodeId });
    const { result } = await session.send('Runtime.callFunctionOn', {
      objectId: object.objectId, functionDeclaration: 'function () { return this.isConnected; }', returnByValue: true,
    });
    return result.value === true;
  } catch {
    return false;
  }
}

// The non-blank text nodes below an element, in document order.
const TEXTS = `function texts(root) {
  const out = [];
  const walk = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (let n = walk.nextNode(); n; n = walk.nextNode()) if (n.data.trim()) out.push(n);
  return out;
}`;

// The text node at `index` among the non-blank texts below the element
// `holder` (a backend node id) while it is in the page: where a ticking
// clock's new text stands when the one the tree was read with has left the
// page. Its remote object, or null.
async function textAt(session, holder, index) {
  try {
    const { object } = await session.send('DOM.resolveNode', { backendNodeId: holder });
    const { result } = await session.send('Runtime.callFunctionOn', { objectId: object.objectId,
      functionDeclaration: `function (i) { ${TEXTS}; return this.isConnected ? texts(this)[i] ?? null : null; }`,
      arguments: [{ value: index }] });
    return result.objectId ? result : null;
  } catch {
    return null;
  }
}

// Where a text node in the page stands: its place among the texts of its
// parent element, and of the two elements above (a player may replace the
// element that holds a clock's digits too), each [element, index] for
// textAt; null once it has left the page.
async function textPlaces(session, backendNodeId) {
  try {
    const { object } = await session.send('DOM.resolveNode', { backendNodeId });
    const { result } = await session.send('Runtime.callFunctionOn', { objectId: object.objectId,
      functionDeclaration: `function () { ${TEXTS};
        const out = [];
        for (let e = this.isConnected ? this.parentElement : null; e && out.length < 6; e = e.parentElement) {
          out.push(e, texts(e).indexOf(this));
        }
        return out.length ? out : null; }` });
    if (!result.objectId) return null;
    const { result: parts } = await session.send('Runtime.getProperties', { objectId: result.objectId, ownProperties: true });
    const at = (i) => parts.find((p) => p.name === String(i))?.value;
    const places = [];
    for (let i = 0; at(i); i += 2) {
      const { node } = await session.send('DOM.describeNode', { objectId: at(i).objectId });
      places.push([node.backendNodeId, at(i + 1).value]);
    }
    return places.length ? places : null;
  } catch {
    return null;
  }
}

async function domFacts(session, backendNodeId, isText) {
  const facts = { attributes: {}, nodeName: '', frameId: null, rect: null };
  try {
    const { node } = await session.send('DOM.describeNode', { backendNodeId });
    facts.nodeName = node.nodeName;
    facts.frameId = node.frameId && node.nodeName === 'IFRAME' ? node.frameId : null;
    const list = node.attributes ?? [];
    for (let i = 0; i + 1 < list.length; i += 2) facts.attributes[list[i]] = list[i + 1];
  } catch {
    // A node the DOM agent no longer knows keeps no attributes.
  }
  try {
    if (!isText) {
      const { model } = await session.send('DOM.getBoxModel', { backendNodeId });
      facts.rect = boundsOf([model.border], session.origin);
      facts.content = boundsOf([model.content], session.origin);
    }
  } catch {
    // Fall through to the content quads.
  }
  if (!facts.rect) {
    try {
      const { quads } = await session.send('DOM.getContentQuads', { backendNodeId });
      facts.rect = boundsOf(quads, session.origin);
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

async function markClickable(session, elements) {
  const objectGroup = 'record-pages-clickable';
  await Promise.all(elements.map(async (el) => {
    if (el.ax.backendDOMNodeId === undefined) return;
    try {
      const { object } = await session.send('DOM.resolveNode', { backendNodeId: el.ax.backendDOMNodeId, objectGroup });
      const { listeners } = await session.send('DOMDebugger.getEventListeners', { objectId: object.objectId, depth: 0 });
      el.facts.clickable = listeners.some((l) => CLICK_EVENTS.has(l.type));
    } catch {
      // A node without a script object has no handler.
    }
  }));
  await session.send('Runtime.releaseObjectGroup', { objectGroup });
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

// The browser's own hit test at `point` of the page's viewport, into frames:
// the DOM node found and the session that knows it. The protocol's hit test
// takes document coordinates; in a frame, the frame's document answers
// elementFromPoint in its own viewport's coordinates. `remote`: the page's
// out-of-process frames (outOfProcessFrames).
export async function hitTestAt(client, point, remote) {
  const page = pageSession(client);
  const scroll = (await page.send('Runtime.evaluate', { expression: '[scrollX, scrollY]', returnByValue: true })).result.value;
  const hit = await page.send('DOM.getNodeForLocation', { x: point.x + scroll[0], y: point.y + scroll[1],
    includeUserAgentShadowDOM: true, ignorePointerEventsNone: false });
  let hitSession = page;
  let backend = hit.backendNodeId;
  let inFrame = false;
  for (let depth = 0; depth < 4; ++depth) {
    const { node } = await hitSession.send('DOM.describeNode', { backendNodeId: backend });
    if (node.nodeName !== 'IFRAME' || !node.frameId) break;
    const box = boundsOf([(await hitSession.send('DOM.getBoxModel', { backendNodeId: backend })).model.content],
      hitSession.origin);
    const at = `document.elementFromPoint(${point.x + CONTENT.l - box.l}, ${point.y + CONTENT.t - box.t})`;
    let inner;
    if (remote.has(node.frameId)) {
      hitSession = remote.get(node.frameId);
      hitSession.origin = { x: box.l, y: box.t };
      inner = await hitSession.send('Runtime.evaluate', { expression: at });
    } else {
      const world = await hitSession.send('Page.createIsolatedWorld', { frameId: node.frameId });
      inner = await hitSession.send('Runtime.evaluate', { contextId: world.executionContextId, expression: at });
    }
    if (!inner.result.objectId) break;
    backend = (await hitSession.send('DOM.describeNode', { objectId: inner.result.objectId })).node.backendNodeId;
    inFrame = true;
  }
  return { hitSession, backend, inFrame };
}

export async function readPageTree(client, point, { siteUrl, renderHwnd }) {
  const page = pageSession(client);
  const remote = await outOfProcessFrames(client);
  // The browser's own hit test at the pointer first: players hide their
  // controls soon after the pointer stops moving.
  const hitTest = (at) => hitTestAt(client, at, remote);
  const hit = await hitTest(point);

  // Every frame with the session that reads it: the page's frames through
  // the page's session, each out-of-process frame (and its own same-site
  // frames) through its own.
  const frames = [];
  const walkFrames = (session, t, top = true) => {
    if (session === page && remote.has(t.frame.id)) return;
    frames.push({ id: t.frame.id, session, top });
    for (const c of t.childFrames ?? []) walkFrames(session, c, false);
  };
  const { frameTree } = await page.send('Page.getFrameTree');
  const pageUrl = frameTree.frame.url;
  walkFrames(page, frameTree);
  for (const session of remote.values()) {
    try {
      walkFrames(session, (await session.send('Page.getFrameTree')).frameTree);
    } catch {
      // A frame that went away since it attached.
    }
  }

  // Every frame's nodes, keyed by frame and node id; node ids are made unique
  // across frames for the runtime ids, DOM nodes are known by session.
  const byBackend = new Map();
  const frameRoots = new Map();
  const all = new Map();
  let offset = 0;
  for (const { id: frameId, session, top } of frames) {
    let nodes;
    try {
      ({ nodes } = await session.send('Accessibility.getFullAXTree', top ? {} : { frameId }));
    } catch {
      continue;
    }
    const local = new Map(nodes.map((n) => [n.nodeId, n]));
    let highest = 0;
    for (const n of nodes) {
      const key = `${frameId}:${n.nodeId}`;
      n.key = key;
      n.session = session;
      n.uid = Number(n.nodeId) + offset;
      highest = Math.max(highest, Number(n.nodeId));
      n.parentKey = n.parentId ? `${frameId}:${n.parentId}` : null;
      n.childKeys = (n.childIds ?? []).filter((id) => local.has(id)).map((id) => `${frameId}:${id}`);
      all.set(key, n);
      if (n.backendDOMNodeId !== undefined) byBackend.set(`${session.key}:${n.backendDOMNodeId}`, n);
      if (!n.parentId) frameRoots.set(frameId, n);
    }
    offset += highest + 1;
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
  if (!mainRoot) throw new Error('the page has no accessibility tree');
  const rootEl = build(mainRoot, null, []);

  const readFacts = async (list) => {
    await Promise.all(list.map(async (el) => {
      el.facts = el.ax.backendDOMNodeId !== undefined
        ? await domFacts(el.ax.session, el.ax.backendDOMNodeId, role(el.ax) === 'StaticText')
        : { attributes: {}, nodeName: '', frameId: null, rect: null };
    }));
    // A clock that ticks gets a new text node at every update, so the one the
    // tree was read with may have left the page by now: the text now at its
    // place among its holder's text nodes stands where it stood. Asked of the
    // DOM: the accessibility tree takes its time to follow a busy page.
    // A text with digits (a clock, maybe) is found again so in a live check:
    // by its place in the DOM where it still stands, else by its place among
    // its holder's texts in the tree.
    const texts = (nodes) => nodes.filter((n) => n && role(n) === 'StaticText');
    // Its place among the texts below each of up to three elements above it,
    // as the tree has them: for a text that left the page as it was read. A
    // player that redraws the element around its digits (innerHTML) keeps
    // the element above that one.
    const treePlaces = (ax) => {
      const places = [];
      for (let up = all.get(ax.parentKey); up && places.length < 3; up = all.get(up.parentKey)) {
        if (up.backendDOMNodeId === undefined) continue;
        const below = [];
        const walk = (n) => {
          for (const child of n.childKeys.map((k) => all.get(k)).filter(Boolean)) {
            if (role(child) !== 'StaticText') walk(child);
            else if ((child.name?.value ?? '').trim()) below.push(child);
          }
        };
        walk(up);
        places.push([up.backendDOMNodeId, below.indexOf(ax)]);
      }
      return places;
    };
    await Promise.all(list.filter((e) => role(e.ax) === 'StaticText').map(async (el) => {
      const holder = all.get(el.ax.parentKey);
      const digits = /\d/.test(el.ax.name?.value ?? '');
      el.places = digits && el.ax.backendDOMNodeId !== undefined
        ? await textPlaces(el.ax.session, el.ax.backendDOMNodeId) : null;
      if (holder?.backendDOMNodeId !== undefined) {
        el.holder = holder.backendDOMNodeId;
        el.textIndex = texts(holder.childKeys.map((k) => all.get(k))).indexOf(el.ax);
        el.places ??= digits ? treePlaces(el.ax) : [[el.holder, el.textIndex]];
      }
    }));
    await Promise.all(list.filter((el) => el.holder !== undefined && !el.facts.rect &&
      el.ax.backendDOMNodeId !== undefined).map(async (el) => {
      const { session } = el.ax;
      if (await connected(session, el.ax.backendDOMNodeId)) return;
      let text = null;
      for (const [holder, index] of el.places ?? []) if ((text = await textAt(session, holder, index))) break;
      if (!text) return;
      try {
        const { node } = await session.send('DOM.describeNode', { objectId: text.objectId });
        const { quads } = await session.send('DOM.getContentQuads', { backendNodeId: node.backendNodeId });
        el.facts.rect = boundsOf(quads, session.origin);
      } catch {
        // Gone as well: no rectangle.
      }
    }));
    for (const session of new Set(list.map((el) => el.ax.session))) {
      await markClickable(session, list.filter((el) => el.ax.session === session && !el.ax.name?.value &&
        GENERIC_ROLES.has(role(el.ax))));
    }
  };
  await readFacts(pending);
  // Join each child frame's document below its iframe element (frames in
  // frames too: the list grows as they join).
  for (let i = 0; i < pending.length; ++i) {
    const el = pending[i];
    if (!el.facts.frameId || !frameRoots.has(el.facts.frameId)) continue;
    const from = pending.length;
    const frameRoot = frameRoots.get(el.facts.frameId);
    // An out-of-process frame's boxes are in its own viewport, which starts at its iframe's content box.
    if (frameRoot.session !== el.ax.session && el.facts.content) {
      frameRoot.session.origin = { x: el.facts.content.l, y: el.facts.content.t };
    }
    el.children = [build(frameRoot, el, [role(el.ax), ...el.ancestorsRoles])];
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
      // element (in the session that reads its frame), a slider's range and a
      // toggle button's state.
      backend: ax.backendDOMNodeId ?? null,
      session: ax.session.key,
      // A text's place among its holder's texts (textAt), where it is found again once replaced.
      textPlaces: el.places ?? null,
      range: rangeOf(ax),
      pressed: prop(ax, 'pressed'),
    };
    el.node = node;
    node.children = el.children.map((c) => toNode(c, node));
    return node;
  };
  const root = toNode(rootEl, null);

  // The element the hit test found, in the tree: its own, or that of its
  // nearest DOM ancestor with one, then on into a text leaf under the pointer.
  const pointedAt = async ({ hitSession, backend, inFrame }, point) => {
    let ax = byBackend.get(`${hitSession.key}:${backend}`);
    if (!ax && !inFrame && (await page.send('DOM.describeNode', { backendNodeId: backend })).node.nodeName.startsWith('::')) {
      // An empty pseudo-element (an icon font's ::after) has no accessibility node and no node
      // that script can climb from: its element is what the page's own hit test finds there.
      const el = await page.send('Runtime.evaluate', { expression: `document.elementFromPoint(${point.x}, ${point.y})` });
      if (el.result.objectId) {
        backend = (await page.send('DOM.describeNode', { objectId: el.result.objectId })).node.backendNodeId;
        ax = byBackend.get(`${page.key}:${backend}`);
      }
    }
    for (let steps = 0; !ax && steps < 40; ++steps) {
      // No accessibility node for this DOM node: its nearest DOM ancestor has one.
      const { object } = await hitSession.send('DOM.resolveNode', { backendNodeId: backend });
      const up = await hitSession.send('Runtime.callFunctionOn', { objectId: object.objectId,
        functionDeclaration: 'function () { return this.parentNode instanceof ShadowRoot ? this.parentNode.host : this.parentNode; }' });
      if (!up.result.objectId) break;
      backend = (await hitSession.send('DOM.describeNode', { objectId: up.result.objectId })).node.backendNodeId;
      ax = byBackend.get(`${hitSession.key}:${backend}`);
    }
    let pointedEl = null;
    while (ax && !pointedEl) {
      pointedEl = elements.get(ax.key)?.node ? elements.get(ax.key) : null;
      if (!pointedEl) ax = ax.parentKey ? all.get(ax.parentKey) : null;
    }
    let pointed = pointedEl ? pointedEl.node : root;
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
    return pointed;
  };
  // `locate(point)`: the element under another point of the same tree, for a
  // page that has not changed since it was read.
  return { root, pointed: await pointedAt(hit, point), title: mainRoot.name?.value ?? '',
    locate: async (at) => pointedAt(await hitTest(at), at) };
}

// What the elements of a recorded desktop (desktop.mjs) show on the live page
// now, for the check of a move: each element the program may read a position
// or a state from (a range, a toggle, a name or value that may be a clock) with its
// name, value, range and toggle state as the recorded tree has them. Gives a
// function that reads them all: {rid: {name, value, range, toggle}}, without
// the elements that left the page.
const MOST_SHOWN = 80;
// A text that may be a clock, a part of one or a share: digits and a clock's
// signs only ("0:54", "00", "1:04 / 3:00", "-0:42", "45%"), or a time with its
// words ("0:54 of 3:00").
const CLOCK_LIKE = /^[-\d\s:./%]*\d[-\d\s:./%]*$|\d:\d\d/;
// The elements of `desktop` the program may read a position or a state from,
// the first MOST_SHOWN.
export function shownNodes(desktop) {
  const picked = new Map();
  const visit = (node) => {
    const p = node.patterns ?? {};
    // Links aside: a page's list of other videos shows their lengths.
    const clock = node.type !== 'hyperlink' &&
      (CLOCK_LIKE.test(node.name ?? '') || (p.Value && CLOCK_LIKE.test(node.value ?? '')));
    if (desktop.dom[node.rid] !== undefined && (p.RangeValue || p.Toggle || clock)) picked.set(node.rid, node);
    for (const child of node.children ?? []) visit(child);
  };
  desktop.levels.forEach((level, depth) => {
    visit({ ...level.node, children: depth === 0 ? desktop.descendants : level.children });
  });
  return [...picked.values()].slice(0, MOST_SHOWN);
}
export function shownReader(client, desktop) {
  const nodes = shownNodes(desktop);
  let sessions = null;
  const text = async (session, objectId) => (await session.send('Runtime.callFunctionOn', { objectId, returnByValue: true,
    functionDeclaration: 'function () { return this.isConnected ? this.textContent : null; }' })).result.value ?? null;
  const shown = async (node) => {
    const session = sessions.get(desktop.dom_frames[node.rid] ?? 'page');
    const backendNodeId = desktop.dom[node.rid];
    if (!session) return null;
    try {
      if (node.type === 'text') {
        // Asked of the DOM: the accessibility tree takes its time to follow a
        // clock, whose text node may have been replaced since.
        let words = null;
        try {
          const { object } = await session.send('DOM.resolveNode', { backendNodeId });
          words = await text(session, object.objectId);
        } catch {
          // Gone from the DOM agent too: found by its place.
        }
        for (const [holder, index] of words === null ? desktop.dom_texts?.[node.rid] ?? [] : []) {
          const now = await textAt(session, holder, index);
          words = now ? await text(session, now.objectId) : null;
          if (words !== null) break;
        }
        return words === null ? null : { name: words.replace(/\s+/g, ' ').trim() };
      }
      const { nodes: axNodes } = await session.send('Accessibility.getPartialAXTree', { backendNodeId, fetchRelatives: false });
      const ax = axNodes.find((n) => n.backendDOMNodeId === backendNodeId);
      if (!ax || ax.ignored) return null;
      const out = { name: ax.name?.value ?? '' };
      const range = rangeOf(ax);
      if (range) {
        // As the tree was read: the page's own value text first.
        const { node: dom } = await session.send('DOM.describeNode', { backendNodeId });
        const list = dom.attributes ?? [];
        const spoken = list.findIndex((a, i) => i % 2 === 0 && a === 'aria-valuetext');
        out.range = range;
        out.value = String((spoken >= 0 ? list[spoken + 1] : undefined) ?? prop(ax, 'valuetext') ??
          (ax.value?.value !== undefined ? String(ax.value.value) : '')).trim();
      } else if (node.patterns?.Value && node.type !== 'hyperlink') {
        out.value = String(ax.value?.value ?? '').trim();
      }
      if (node.patterns?.Toggle) out.toggle = ['true', true].includes(prop(ax, 'pressed')) ? 1 : 0;
      return out;
    } catch {
      return null;  // gone from the page
    }
  };
  return async () => {
    if (!sessions) {
      sessions = new Map([['page', pageSession(client)]]);
      for (const s of (await outOfProcessFrames(client)).values()) sessions.set(s.key, s);
    }
    const now = {};
    await Promise.all(nodes.map(async (node) => {
      const facts = await shown(node);
      if (facts) now[node.rid] = facts;
    }));
    return now;
  };
}
