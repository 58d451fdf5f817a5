// Writes a UI-tree sample as the program's capture does from a tree of UI
// Automation elements: the element under the pointer and each ancestor up to
// the desktop (through the raw view), the first children of each (through the
// control view), and the control-view subtree under the pointer, with the
// capture's own limits. Texts are lower-cased as the capture reads them.

// The capture's limits (src/capture/sample_writer.h).
export const MAX_ANCESTORS = 60;
export const MAX_LEVEL_CHILDREN = 60;
export const DESCENDANT_BUDGET = 1400;
export const MAX_CHILD_DEPTH = 29;

const MAX_EXTENT = 2147483646;

// A raw-view node: { type, ctltype, localized, cls, id, name, value, focusable,
// rid, rect: {l, t, r, b} | null, control, children: [], parent }.

export function controlChildren(node) {
  const out = [];
  for (const child of node.children) {
    if (child.control) out.push(child);
    else out.push(...controlChildren(child));
  }
  return out;
}

export function rectJson(rect) {
  if (!rect) return null;
  const width = rect.r - rect.l;
  const height = rect.b - rect.t;
  if (width < 0 || height < 0 || width > MAX_EXTENT || height > MAX_EXTENT) return null;
  // Signed, as the reader takes any integer to its low 32 bits: a box above
  // a scrolled page or on a monitor left of the primary one reads the same.
  return { l: rect.l | 0, t: rect.t | 0, w: width + 1, h: height + 1 };
}

const lower = (text) => String(text ?? '').toLowerCase();

export function elementJson(node, withRid) {
  const out = {
    type: node.type,
    ctltype: node.ctltype,
    localized: lower(node.localized),
    class: lower(node.cls),
    id: lower(node.id),
    name: lower(node.name),
    value: String(node.value ?? '').trim(),
    focusable: Boolean(node.focusable),
  };
  if (withRid) out.rid = node.rid;
  const rect = rectJson(node.rect);
  if (rect) out.rect = rect;
  return out;
}

function levelChildren(node) {
  const children = controlChildren(node);
  const listed = Math.min(children.length, MAX_LEVEL_CHILDREN);
  const out = [];
  for (let k = 1; k <= listed; ++k) {
    const json = elementJson(children[k - 1], false);
    if (k < children.length && k < MAX_LEVEL_CHILDREN) json.more_siblings = true;
    out.push(json);
  }
  return out;
}

function subtree(node, depth, budget) {
  const out = [];
  if (depth > MAX_CHILD_DEPTH || budget.left === 0) return out;
  for (const child of controlChildren(node)) {
    if (budget.left === 0) break;
    --budget.left;
    const json = elementJson(child, true);
    json.children = subtree(child, depth + 1, budget);
    out.push(json);
  }
  return out;
}

export function buildSample({ pointed, cursor, pid, window }) {
  const chain = [pointed];
  for (let i = 1; i <= MAX_ANCESTORS && chain[chain.length - 1].parent; ++i) {
    chain.push(chain[chain.length - 1].parent);
  }
  const levels = chain.map((node, depth) => ({
    depth,
    node: elementJson(node, true),
    children: levelChildren(node),
  }));
  return {
    cursor: { x: cursor.x, y: cursor.y },
    pid,
    window,
    count_levels: chain.length,
    levels,
    descendants: subtree(pointed, 0, { left: DESCENDANT_BUDGET }),
  };
}

export function sampleText(sample) {
  return JSON.stringify(sample, null, 2);
}
