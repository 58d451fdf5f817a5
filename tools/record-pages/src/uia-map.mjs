// What Chromium on Windows exposes through UI Automation for a node of the
// accessibility tree that the DevTools protocol reports: the control type by
// role, the localized type, and whether the node is in the control view.
// The tables follow Chromium's ui/accessibility/platform/ax_platform_node_win.cc
// (ComputeUIAControlType, IsUIAControl, ComputeUIALandmarkType); see README.md.

export const CT = {
  button: 50000, checkbox: 50002, combobox: 50003, edit: 50004, hyperlink: 50005, image: 50006,
  listitem: 50007, list: 50008, menu: 50009, menubar: 50010, menuitem: 50011, progressbar: 50012,
  radiobutton: 50013, scrollbar: 50014, slider: 50015, spinner: 50016, statusbar: 50017, tab: 50018,
  tabitem: 50019, text: 50020, toolbar: 50021, tooltip: 50022, tree: 50023, treeitem: 50024, custom: 50025,
  group: 50026, datagrid: 50028, dataitem: 50029, document: 50030, window: 50032, pane: 50033,
  table: 50036, separator: 50038,
};

// The type names the program's own table gives each id (lower case).
export const TYPE_NAME = Object.fromEntries(Object.entries(CT).map(([name, id]) => [id, name]));
TYPE_NAME[CT.datagrid] = 'datatable';

// LocalizedControlType that UI Automation itself supplies (en-US) when the
// provider leaves it empty, by control type.
const DEFAULT_LOCALIZED = {
  [CT.button]: 'button', [CT.checkbox]: 'check box', [CT.combobox]: 'combo box', [CT.edit]: 'edit',
  [CT.hyperlink]: 'link', [CT.image]: 'image', [CT.listitem]: 'list item', [CT.list]: 'list',
  [CT.menu]: 'menu', [CT.menubar]: 'menu bar', [CT.menuitem]: 'menu item', [CT.progressbar]: 'progress bar',
  [CT.radiobutton]: 'radio button', [CT.scrollbar]: 'scroll bar', [CT.slider]: 'slider', [CT.spinner]: 'spinner',
  [CT.statusbar]: 'status bar', [CT.tab]: 'tab', [CT.tabitem]: 'tab item', [CT.text]: 'text',
  [CT.toolbar]: 'tool bar', [CT.tooltip]: 'tool tip', [CT.tree]: 'tree', [CT.treeitem]: 'tree item',
  [CT.custom]: 'custom', [CT.group]: 'group', [CT.datagrid]: 'data grid', [CT.dataitem]: 'data item',
  [CT.document]: 'document', [CT.window]: 'window', [CT.pane]: 'pane', [CT.table]: 'table',
  [CT.separator]: 'separator',
};

// Roles for which Chromium supplies its own role description, which becomes
// the LocalizedControlType.
const ROLE_DESCRIPTION = {
  article: 'article', Audio: 'audio', banner: 'banner', header: 'banner', complementary: 'complementary',
  contentinfo: 'content information', footer: 'content information', figure: 'figure', form: 'form',
  heading: 'heading', main: 'main', mark: 'highlight', meter: 'meter', navigation: 'navigation',
  search: 'search', switch: 'switch', time: 'time', Video: 'video', region: 'region', searchbox: 'search box',
  dialog: 'dialog', alertdialog: 'alert dialog', status: 'output', timer: 'timer',
};

// Blink role names as the protocol spells them, to the UIA control type.
const ROLE_TYPE = {
  alert: CT.text, alertdialog: CT.text, application: CT.pane, article: CT.group, Audio: CT.group,
  banner: CT.group, header: CT.group, blockquote: CT.group, button: CT.button, Canvas: CT.image,
  caption: CT.text, cell: CT.dataitem, gridcell: CT.dataitem, checkbox: CT.checkbox, code: CT.text,
  columnheader: CT.dataitem, combobox: CT.combobox, ComboBoxGrouping: CT.combobox,
  ComboBoxMenuButton: CT.combobox, ComboBoxSelect: CT.combobox, complementary: CT.group,
  contentinfo: CT.group, footer: CT.group, definition: CT.group, DescriptionListDetails: CT.text,
  DescriptionList: CT.list, DescriptionListTerm: CT.listitem, details: CT.group, dialog: CT.pane,
  DisclosureTriangle: CT.button, document: CT.document, RootWebArea: CT.document, WebArea: CT.document,
  emphasis: CT.text, feed: CT.group, Figcaption: CT.text, figure: CT.group, form: CT.group,
  generic: CT.group, GenericContainer: CT.group, grid: CT.datagrid, group: CT.group, heading: CT.text,
  Iframe: CT.document, IframePresentational: CT.group, image: CT.image, img: CT.image, LabelText: CT.text,
  legend: CT.text, LayoutTable: CT.table, LayoutTableCell: CT.dataitem, LayoutTableRow: CT.dataitem,
  link: CT.hyperlink, list: CT.list, listbox: CT.list, option: CT.listitem, listitem: CT.listitem,
  ListMarker: CT.text, log: CT.group, main: CT.group, mark: CT.text, marquee: CT.text, math: CT.group,
  menu: CT.menu, menubar: CT.menubar, menuitem: CT.menuitem, menuitemcheckbox: CT.checkbox,
  menuitemradio: CT.radiobutton, MenuListPopup: CT.list, MenuListOption: CT.listitem, meter: CT.progressbar,
  navigation: CT.group, note: CT.group, paragraph: CT.group, PopUpButton: CT.button, Pre: CT.pane,
  progressbar: CT.progressbar, radio: CT.radiobutton, radiogroup: CT.group, region: CT.group,
  row: CT.dataitem, rowgroup: CT.group, rowheader: CT.dataitem, Ruby: CT.pane, section: CT.group,
  Section: CT.group, scrollbar: CT.scrollbar, search: CT.group, slider: CT.slider, SliderThumb: CT.slider,
  spinbutton: CT.spinner, switch: CT.button, StaticText: CT.text, status: CT.statusbar, strong: CT.text,
  separator: CT.separator, splitter: CT.separator, SvgRoot: CT.image, tab: CT.tabitem, table: CT.table,
  tablist: CT.tab, tabpanel: CT.pane, term: CT.listitem, textbox: CT.edit, searchbox: CT.edit,
  TextFieldWithComboBox: CT.combobox, abbr: CT.text, time: CT.text, timer: CT.pane, toolbar: CT.toolbar,
  tooltip: CT.tooltip, tree: CT.tree, treegrid: CT.datagrid, treeitem: CT.treeitem, LineBreak: CT.separator,
  Video: CT.group, ToggleButton: CT.button, subscript: CT.text, superscript: CT.text, deletion: CT.group,
  insertion: CT.group, comment: CT.group, sectionheader: CT.group, sectionfooter: CT.group,
};

const LANDMARK_ROLES = new Set(['banner', 'header', 'complementary', 'contentinfo', 'footer', 'main',
  'navigation', 'search']);
const CONTROL_ROLES = new Set(['button', 'checkbox', 'ColorWell', 'combobox', 'ComboBoxGrouping',
  'ComboBoxMenuButton', 'ComboBoxSelect', 'Date', 'DateTime', 'DisclosureTriangle', 'InputTime', 'link',
  'listbox', 'MenuListPopup', 'menu', 'menubar', 'menuitem', 'menuitemcheckbox', 'menuitemradio',
  'MenuListOption', 'option', 'PopUpButton', 'radio', 'scrollbar', 'searchbox', 'slider', 'SliderThumb',
  'spinbutton', 'switch', 'tab', 'textbox', 'TextFieldWithComboBox', 'ToggleButton', 'tree', 'treegrid',
  'treeitem', 'toolbar', 'tablist', 'radiogroup', 'grid', 'tooltip', 'dialog', 'alertdialog']);
const TABLE_OR_LIST = new Set(['table', 'grid', 'treegrid', 'LayoutTable', 'list', 'listbox',
  'DescriptionList', 'directory', 'MenuListPopup', 'row', 'cell', 'gridcell', 'columnheader', 'rowheader']);
const ALWAYS_CONTROL = new Set(['article', 'blockquote', 'details', 'figure', 'footer', 'contentinfo',
  'header', 'banner', 'LabelText', 'option', 'listitem', 'meter', 'progressbar', 'section', 'splitter',
  'separator', 'time', 'image', 'img', 'Canvas', 'SvgRoot', 'RootWebArea', 'Iframe', 'document']);
// A text leaf under one of these is read out with its parent and is not a
// control of its own.
const NAME_FROM_CONTENTS = new Set(['button', 'checkbox', 'group', 'heading', 'LineBreak', 'link', 'option',
  'listitem', 'menuitem', 'menuitemcheckbox', 'menuitemradio', 'MenuListOption', 'radio', 'row', 'rowgroup',
  'StaticText', 'switch', 'tab', 'tooltip', 'treeitem', 'cell', 'gridcell', 'columnheader', 'rowheader',
  'ToggleButton', 'PopUpButton']);

export function controlType(role) {
  return ROLE_TYPE[role] ?? CT.group;
}

export function localizedType(role, controlTypeId, props) {
  if (props.roledescription) return props.roledescription;
  if (role === 'region' && !props.name) return DEFAULT_LOCALIZED[controlTypeId];
  if (role === 'button' && props.pressed !== undefined) return 'toggle button';
  return ROLE_DESCRIPTION[role] ?? DEFAULT_LOCALIZED[controlTypeId] ?? 'group';
}

// Whether a node is in the control view. `node` has role, name, focusable,
// ariaAttribute, description; `ancestors` is its list of roles, parent first.
export function inControlView(node, ancestors) {
  const role = node.role;
  if (role === 'StaticText') {
    for (const up of ancestors) if (NAME_FROM_CONTENTS.has(up)) return false;
  }
  if (CONTROL_ROLES.has(role) || LANDMARK_ROLES.has(role) || TABLE_OR_LIST.has(role)) return true;
  if ((role === 'image' || role === 'img') && node.explicitlyEmptyAlt) return false;
  if (ALWAYS_CONTROL.has(role)) return true;
  return Boolean(node.ariaAttribute || node.name || node.description || node.focusable || node.clickable);
}
