// What Firefox on Windows exposes for an accessible of its tree, through its
// own UI Automation provider and through Windows' proxy of its MSAA objects
// when that provider is off. The tables follow Firefox's
// accessible/base/RoleMap.h (the msaaRole, uiaControlType and nameRule
// columns), accessible/windows/uia/uiaRawElmProvider.cpp (IsControl,
// GetControlType), accessible/base/nsAccUtils.cpp (MustPrune) and the MSAA
// proxy's role table (see README.md).
import { CT } from './uia-map.mjs';

// MSAA roles (oleacc.h).
export const MSAA = {
  MENUBAR: 2, SCROLLBAR: 3, ALERT: 8, CLIENT: 10, MENUPOPUP: 11, MENUITEM: 12, TOOLTIP: 13, APPLICATION: 14,
  DOCUMENT: 15, DIALOG: 18, GROUPING: 20, SEPARATOR: 21, TOOLBAR: 22, STATUSBAR: 23, TABLE: 24, COLUMNHEADER: 25,
  ROWHEADER: 26, ROW: 28, CELL: 29, LINK: 30, LIST: 33, LISTITEM: 34, OUTLINE: 35, OUTLINEITEM: 36, PAGETAB: 37,
  PROPERTYPAGE: 38, GRAPHIC: 40, STATICTEXT: 41, TEXT: 42, PUSHBUTTON: 43, CHECKBUTTON: 44, RADIOBUTTON: 45,
  COMBOBOX: 46, PROGRESSBAR: 48, SLIDER: 51, SPINBUTTON: 52, DIAGRAM: 53, ANIMATION: 54, EQUATION: 55,
  BUTTONDROPDOWN: 56, BUTTONMENU: 57, WHITESPACE: 59, PAGETABLIST: 60,
};

// Control types the native tables name that uia-map.mjs leaves out.
const UIA = { ...CT, splitbutton: 50031, headeritem: 50035 };

// Name rules: S from the subtree, R from the subtree when required, V from
// the value, N none.
const S = 'S', R = 'R', V = 'V', N = 'N';

// RoleMap.h by the role's string (nsIAccessibilityService.getStringRole):
// [UIA control type, MSAA role, name rule]. "radio group" stands for
// RADIO_GROUP, whose string is "grouping" as GROUPING's is.
const M = MSAA;
const ROLES = {
  nothing: [UIA.custom, M.CLIENT, R],
  menubar: [UIA.menubar, M.MENUBAR, N],
  scrollbar: [UIA.scrollbar, M.SCROLLBAR, V],
  alert: [UIA.group, M.ALERT, R],
  'internal frame': [UIA.pane, M.GROUPING, N],
  menupopup: [UIA.menu, M.MENUPOPUP, N],
  menuitem: [UIA.menuitem, M.MENUITEM, S],
  tooltip: [UIA.tooltip, M.TOOLTIP, S],
  application: [UIA.pane, M.APPLICATION, N],
  document: [UIA.document, M.DOCUMENT, N],
  pane: [UIA.pane, M.GROUPING, N],
  dialog: [UIA.pane, M.DIALOG, N],
  grouping: [UIA.group, M.GROUPING, R],
  separator: [UIA.separator, M.SEPARATOR, N],
  toolbar: [UIA.toolbar, M.TOOLBAR, N],
  statusbar: [UIA.group, M.STATUSBAR, N],
  table: [UIA.table, M.TABLE, R],
  columnheader: [UIA.dataitem, M.COLUMNHEADER, S],
  rowheader: [UIA.headeritem, M.ROWHEADER, S],
  row: [UIA.dataitem, M.ROW, S],
  cell: [UIA.dataitem, M.CELL, R],
  link: [UIA.hyperlink, M.LINK, S],
  list: [UIA.list, M.LIST, R],
  listitem: [UIA.listitem, M.LISTITEM, S],
  outline: [UIA.tree, M.OUTLINE, N],
  outlineitem: [UIA.treeitem, M.OUTLINEITEM, S],
  pagetab: [UIA.tabitem, M.PAGETAB, S],
  propertypage: [UIA.pane, M.PROPERTYPAGE, N],
  graphic: [UIA.image, M.GRAPHIC, N],
  statictext: [UIA.text, M.STATICTEXT, N],
  'text leaf': [UIA.text, M.TEXT, N],
  pushbutton: [UIA.button, M.PUSHBUTTON, S],
  checkbutton: [UIA.checkbox, M.CHECKBUTTON, S],
  radiobutton: [UIA.radiobutton, M.RADIOBUTTON, S],
  combobox: [UIA.combobox, M.COMBOBOX, V],
  progressbar: [UIA.progressbar, M.PROGRESSBAR, V],
  slider: [UIA.slider, M.SLIDER, V],
  spinbutton: [UIA.spinner, M.SPINBUTTON, V],
  diagram: [UIA.image, M.DIAGRAM, N],
  animation: [UIA.group, M.ANIMATION, N],
  buttondropdown: [UIA.splitbutton, M.BUTTONDROPDOWN, S],
  buttonmenu: [UIA.button, M.BUTTONMENU, S],
  whitespace: [UIA.text, M.WHITESPACE, N],
  pagetablist: [UIA.tab, M.PAGETABLIST, N],
  canvas: [UIA.image, M.GRAPHIC, N],
  'check menu item': [UIA.menuitem, M.MENUITEM, S],
  'date editor': [UIA.group, M.GROUPING, N],
  'chrome window': [UIA.window, M.APPLICATION, N],
  label: [UIA.group, M.STATICTEXT, S],
  'password text': [UIA.edit, M.TEXT, N],
  'radio menu item': [UIA.menuitem, M.MENUITEM, S],
  'text container': [UIA.group, M.GROUPING, R],
  'toggle button': [UIA.button, M.PUSHBUTTON, S],
  'tree table': [UIA.datagrid, M.OUTLINE, N],
  paragraph: [UIA.text, M.GROUPING, R],
  entry: [UIA.edit, M.TEXT, V],
  caption: [UIA.text, M.GROUPING, R],
  'non-native document': [UIA.document, M.DOCUMENT, N],
  heading: [UIA.text, M.GROUPING, S],
  section: [UIA.group, M.GROUPING, R],
  form: [UIA.group, M.GROUPING, N],
  'app root': [UIA.window, M.APPLICATION, N],
  'parent menuitem': [UIA.menuitem, M.MENUITEM, S],
  'combobox list': [UIA.list, M.LIST, N],
  'combobox option': [UIA.listitem, M.LISTITEM, S],
  'image map': [UIA.image, M.GRAPHIC, N],
  'listbox option': [UIA.listitem, M.LISTITEM, S],
  'listbox rich option': [UIA.listitem, M.LISTITEM, S],
  listbox: [UIA.list, M.LIST, V],
  'flat equation': [UIA.group, M.EQUATION, N],
  gridcell: [UIA.dataitem, M.CELL, S],
  note: [UIA.group, M.GROUPING, R],
  figure: [UIA.group, M.GROUPING, N],
  'check rich option': [UIA.checkbox, M.CHECKBUTTON, S],
  definitionlist: [UIA.list, M.LIST, R],
  term: [UIA.text, M.LISTITEM, S],
  definition: [UIA.group, M.GROUPING, S],
  key: [UIA.button, M.PUSHBUTTON, S],
  switch: [UIA.button, M.CHECKBUTTON, S],
  math: [UIA.group, M.EQUATION, N],
  'radio group': [UIA.list, M.GROUPING, N],
  text: [UIA.group, M.GROUPING, R],
  details: [UIA.group, M.GROUPING, N],
  summary: [UIA.button, M.PUSHBUTTON, S],
  landmark: [UIA.group, M.GROUPING, N],
  navigation: [UIA.group, M.GROUPING, N],
  footnote: [UIA.group, M.GROUPING, N],
  article: [UIA.group, M.DOCUMENT, N],
  region: [UIA.group, M.GROUPING, N],
  editcombobox: [UIA.combobox, M.COMBOBOX, V],
  blockquote: [UIA.group, M.GROUPING, N],
  'content deletion': [UIA.text, M.GROUPING, R],
  'content insertion': [UIA.text, M.GROUPING, R],
  mark: [UIA.group, M.GROUPING, R],
  suggestion: [UIA.group, M.GROUPING, N],
  comment: [UIA.group, M.GROUPING, N],
  code: [UIA.text, M.GROUPING, R],
  'time editor': [UIA.group, M.GROUPING, R],
  'list item marker': [UIA.text, M.STATICTEXT, N],
  meter: [UIA.progressbar, M.PROGRESSBAR, V],
  subscript: [UIA.text, M.GROUPING, R],
  superscript: [UIA.text, M.GROUPING, R],
  emphasis: [UIA.text, M.GROUPING, R],
  strong: [UIA.text, M.GROUPING, R],
  time: [UIA.text, M.GROUPING, R],
  grid: [UIA.datagrid, M.TABLE, R],
  rowgroup: [UIA.group, M.GROUPING, R],
  searchbox: [UIA.edit, M.TEXT, V],
};
// MathML's own roles: groups to UIA, no MSAA role; the token elements take
// their name from their content.
for (const math of ['identifier', 'number', 'operator', 'text', 'string literal', 'glyph']) {
  ROLES[`mathml ${math}`] = [UIA.group, 0, S];
}
for (const math of ['row', 'fraction', 'square root', 'root', 'enclosed', 'style', 'sub', 'sup', 'sub sup', 'under',
  'over', 'under over', 'multiscripts', 'table', 'labeled row', 'table row', 'cell', 'action', 'error', 'stack',
  'long division', 'stack group', 'stack row', 'stack carries', 'stack carry', 'stack line']) {
  ROLES[`mathml ${math}`] = [UIA.group, 0, N];
}

const entry = (role) => ROLES[role] ?? ROLES.nothing;

// uiaRawElmProvider::GetControlType: the RoleMap's UIA column.
export const nativeControlType = (role) => entry(role)[0];

// MsaaAccessible::get_accRole: the RoleMap's MSAA column; a row inside a tree
// table is an outline item.
export const msaaRole = (role, parentRole) =>
  (role === 'row' && parentRole === 'tree table' ? M.OUTLINEITEM : entry(role)[1]);

// nsTextEquivUtils::HasNameRule(acc, eNameFromSubtreeRule); an HTML table row
// without an ARIA role takes its name from its subtree only when required.
export function namesFromSubtree(node) {
  if (node.role === 'row' && node.tag === 'tr' && !node.xmlRoles) return false;
  return entry(node.role)[2] === S;
}

// nsAccUtils::MustPrune: a slider, progress bar or meter, and a button, menu
// item, option, entry, equation, image or separator whose one child is text,
// have no children for UIA and MSAA.
const PRUNED_WITH_ONE_TEXT = new Set(['menuitem', 'combobox option', 'listbox option', 'entry', 'flat equation',
  'password text', 'pushbutton', 'toggle button', 'graphic', 'separator']);
export function mustPrune(node) {
  if (node.role === 'slider' || node.role === 'progressbar' || node.role === 'meter') return true;
  if (!PRUNED_WITH_ONE_TEXT.has(node.role) || node.children.length !== 1) return false;
  const child = node.children[0].role;
  return child === 'text leaf' || child === 'statictext';
}

// uiaRawElmProvider::IsControl: whether the accessible is in UIA's control
// view. `ancestors`: its ancestors, parent first.
const TEXT_CONTAINERS = new Set(['emphasis', 'mark', 'paragraph', 'section', 'strong', 'subscript', 'superscript',
  'text', 'text container']);
export function isControl(node, ancestors) {
  if (node.role === 'text leaf') {
    for (const up of ancestors) {
      if (up.isDoc) break;
      if (namesFromSubtree(up)) return false;
    }
    return true;
  }
  if (node.numeric || node.actions > 0 || node.focusable) return true;
  if (node.editable && !(ancestors[0]?.editable)) return true;
  if (TEXT_CONTAINERS.has(node.role)) return Boolean(node.name || node.description || node.live);
  return true;
}

// The MSAA proxy's control type for an MSAA role, after the public
// reimplementation of UIAutomationCore's proxy (Wine's
// dlls/uiautomationcore/uia_provider.c, msaa_role_to_uia_control_type); a role
// it does not map gives no control type, which UI Automation reads as Custom.
const PROXY = {
  [M.MENUBAR]: UIA.menubar, [M.SCROLLBAR]: UIA.scrollbar, [M.APPLICATION]: UIA.window, [M.MENUPOPUP]: UIA.menu,
  [M.TOOLTIP]: UIA.tooltip, [M.DOCUMENT]: UIA.document, [M.GROUPING]: UIA.group, [M.SEPARATOR]: UIA.separator,
  [M.TOOLBAR]: UIA.toolbar, [M.STATUSBAR]: UIA.statusbar, [M.TABLE]: UIA.table, [M.COLUMNHEADER]: 50034,
  [M.ROWHEADER]: 50034, [M.CELL]: UIA.dataitem, [M.LINK]: UIA.hyperlink, [M.LIST]: UIA.list,
  [M.LISTITEM]: UIA.listitem, [M.OUTLINE]: UIA.tree, [M.OUTLINEITEM]: UIA.treeitem, [M.PAGETAB]: UIA.tabitem,
  [M.GRAPHIC]: UIA.image, [M.STATICTEXT]: UIA.text, [M.TEXT]: UIA.edit, [M.PUSHBUTTON]: UIA.button,
  [M.CHECKBUTTON]: UIA.checkbox, [M.RADIOBUTTON]: UIA.radiobutton, [M.COMBOBOX]: UIA.combobox,
  [M.PROGRESSBAR]: UIA.progressbar, [M.SLIDER]: UIA.slider, [M.SPINBUTTON]: UIA.spinner,
  [M.BUTTONMENU]: UIA.menuitem, [M.MENUITEM]: UIA.menuitem, [M.PAGETABLIST]: UIA.tab,
  [M.BUTTONDROPDOWN]: UIA.splitbutton,
};
export const proxyControlType = (role) => PROXY[role] ?? UIA.custom;
