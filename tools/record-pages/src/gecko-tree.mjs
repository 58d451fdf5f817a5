// Reads Firefox's accessibility tree from the browser itself: a script in the
// parent process's chrome (through Marionette) asks Firefox's accessibility
// service (nsIAccessibilityService) for the window's root accessible and walks
// it, the page's document and its frames included (the parent process holds
// every content process's tree in its cache), as a plain tree: each
// accessible's role, name, value, description, states, action count, whether
// it has a numeric value, its DOM node's class, id and tag, and its box in
// screen pixels. Firefox's own hit test (getDeepestChildAtPoint, the one its
// UI Automation and MSAA objects answer with) finds the accessible under the
// pointer.

// Runs in the chrome of the browser window; arguments: the pointer's screen
// point, and whether to keep the accessibles read (the seek check acts on
// them and reads them again: `kvKept`, by their unique id, `kvPlace`, each
// one's parent and index there, and `kvKind`, its role and class). Gives,
// as JSON, { root, hit, hitRole, content: {x, y} }: `hit` is the `u` of the accessible
// under the pointer (-1 when there is none), `hitRole` its role.
export const READ_TREE = `
const [px, py, keep] = arguments;
if (keep) {
  window.kvKept ??= new Map();
  window.kvPlace ??= new Map();
  window.kvKind ??= new Map();
}
const svc = Cc['@mozilla.org/accessibilityService;1'].getService(Ci.nsIAccessibilityService);
const S = Ci.nsIAccessibleStates;
const root = svc.getAccessibleFor(document);
if (!root) return null;
// The hit test before the walk, which takes a while on a busy page: what it
// found may be gone by the end of it (a clock's text is replaced as it ticks),
// and then its nearest ancestor still there stands for it.
let found = null;
const foundChain = [];
try {
  found = root.getDeepestChildAtPoint(px, py);
  for (let a = found; a; a = a.parent) foundChain.push(a);
} catch {}
const ids = new Map();
let next = 0;
const attribute = (attrs, key) => { try { return attrs.getStringProperty(key); } catch { return ''; } };
const walk = (a, depth) => {
  const u = next++;
  ids.set(a, u);
  const x = {}, y = {}, w = {}, h = {};
  try { a.getBounds(x, y, w, h); } catch { x.value = y.value = w.value = h.value = 0; }
  const state = {}, extra = {};
  a.getState(state, extra);
  let attrs = null;
  try { attrs = a.attributes; } catch {}
  let numeric = false;
  let range = null;
  try {
    const v = a.QueryInterface(Ci.nsIAccessibleValue);
    numeric = !Number.isNaN(v.currentValue);
    if (numeric) range = { value: v.currentValue, min: v.minimumValue, max: v.maximumValue };
  } catch {}
  let uid = -1;
  try { uid = a.uniqueID; } catch {}
  if (keep && uid !== -1) window.kvKept.set(uid, a);
  let isDoc = false;
  try { a.QueryInterface(Ci.nsIAccessibleDocument); isDoc = true; } catch {}
  const node = {
    u, role: a.role === Ci.nsIAccessibleRole.ROLE_RADIO_GROUP ? 'radio group' : svc.getStringRole(a.role),
    name: a.name ?? '', value: a.value ?? '', description: a.description ?? '', id: a.id ?? '',
    cls: attrs ? attribute(attrs, 'class') : '', tag: attrs ? attribute(attrs, 'tag') : '',
    live: attrs ? attribute(attrs, 'live') : '', xmlRoles: attrs ? attribute(attrs, 'xml-roles') : '',
    box: [x.value, y.value, w.value, h.value], actions: a.actionCount, numeric, isDoc,
    focusable: Boolean(state.value & S.STATE_FOCUSABLE), invisible: Boolean(state.value & S.STATE_INVISIBLE),
    editable: Boolean(extra.value & S.EXT_STATE_EDITABLE), kids: [],
    uid, range, checkable: Boolean(state.value & S.STATE_CHECKABLE),
    on: Boolean(state.value & (S.STATE_CHECKED | S.STATE_PRESSED)),
    expandable: Boolean(extra.value & S.EXT_STATE_EXPANDABLE || state.value & S.STATE_HASPOPUP),
    expanded: Boolean(state.value & S.STATE_EXPANDED), selectable: Boolean(state.value & S.STATE_SELECTABLE),
    selected: Boolean(state.value & S.STATE_SELECTED), readonly: Boolean(state.value & S.STATE_READONLY),
  };
  if (keep && uid !== -1) window.kvKind.set(uid, svc.getStringRole(a.role) + '|' + node.cls);
  if (depth < 200) {
    for (let c = a.firstChild; c; c = c.nextSibling) {
      const kid = walk(c, depth + 1);
      if (keep && kid.uid !== -1) window.kvPlace.set(kid.uid, [uid, node.kids.length]);
      node.kids.push(kid);
    }
  }
  return node;
};
const tree = walk(root, 0);
const hit = foundChain.map((a) => ids.get(a)).find((u) => u !== undefined) ?? -1;
const box = gBrowser.selectedBrowser.getBoundingClientRect();
// As one string: Marionette's own conversion of a returned object, which
// looks at every value for an element reference, took longer than the walk.
return JSON.stringify({ root: tree, hit, hitRole: found ? svc.getStringRole(found.role) : '',
  content: { x: Math.round(window.mozInnerScreenX + box.left), y: Math.round(window.mozInnerScreenY + box.top) } });
`;

// Whether the page's accessibility tree has caught up with the page: the
// document of the selected tab is there and no longer busy loading.
export const TREE_READY = `
const svc = Cc['@mozilla.org/accessibilityService;1'].getService(Ci.nsIAccessibilityService);
const frame = svc.getAccessibleFor(gBrowser.selectedBrowser);
const doc = frame?.firstChild;
if (!doc) return false;
const state = {}, extra = {};
doc.getState(state, extra);
return !(state.value & Ci.nsIAccessibleStates.STATE_BUSY) && doc.childCount > 0;
`;

// Firefox's hit test alone: the role of the accessible under the screen point
// and its box, to see when the answer settled.
export const HIT_TEST = `
const [px, py] = arguments;
const svc = Cc['@mozilla.org/accessibilityService;1'].getService(Ci.nsIAccessibilityService);
const found = svc.getAccessibleFor(document)?.getDeepestChildAtPoint(px, py);
if (!found) return null;
const x = {}, y = {}, w = {}, h = {};
found.getBounds(x, y, w, h);
return { role: svc.getStringRole(found.role), box: [x.value, y.value, w.value, h.value] };
`;
