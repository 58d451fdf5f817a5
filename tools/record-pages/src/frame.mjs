// The browser around the page as UI Automation shows it on Windows: the
// desktop, the top-level Chrome_WidgetWin_1 window named after the page, its
// views (tab strip, toolbar with the address field, the contents view) and
// the render widget's legacy window that holds the document.
import { CT } from './uia-map.mjs';

export const SCREEN = { w: 1920, h: 1080 };
export const WINDOW = { l: 0, t: 0, w: 1920, h: 1040 };
// Where the page's viewport starts on the screen, below the tab strip and toolbar.
export const CONTENT = { l: 0, t: 80, w: 1920, h: 960 };
export const CAPTURE_PID = 7344;

export const BROWSERS = {
  chromium: { suffix: ' - Chromium', process: 'chrome.exe', newTab: 'New Tab' },
  edge: { suffix: ' - Edge', process: 'msedge.exe', newTab: 'New tab' },
};

function node(props) {
  return {
    type: props.type, ctltype: CT[props.type], localized: props.localized ?? props.type,
    cls: props.cls ?? '', id: props.id ?? '', name: props.name ?? '', value: props.value ?? '',
    focusable: props.focusable ?? false, rid: props.rid, rect: props.rect ?? null,
    control: true, children: [], parent: null,
  };
}

function adopt(parent, child) {
  child.parent = parent;
  parent.children.push(child);
  return child;
}

const ltrb = (r) => ({ l: r.l, t: r.t, r: r.l + r.w, b: r.t + r.h });

// Builds the frame around `documentNode` (the page's root web area node) and
// returns the desktop node. `hwnd` is the window handle; the render widget's
// handle follows it.
export function wrapInBrowser({ documentNode, title, url, browser, hwnd }) {
  const kind = BROWSERS[browser];
  const render = hwnd + 2;
  const windowName = title + kind.suffix;
  const desktop = node({ type: 'pane', cls: '#32769', name: 'Desktop 1', rid: '42,65552',
    rect: ltrb({ l: 0, t: 0, ...SCREEN }) });
  const win = adopt(desktop, node({ type: 'window', cls: 'Chrome_WidgetWin_1', name: windowName,
    rid: `42,${hwnd}`, rect: ltrb(WINDOW), focusable: true }));
  const view = (cls, n, rect) => node({ type: 'pane', cls, rid: `42,${hwnd},4,${n}`, rect: ltrb(rect) });
  const root = adopt(win, view('BrowserRootView', 1, WINDOW));
  const nonClient = adopt(root, view('NonClientView', 2, WINDOW));
  const frameView = adopt(nonClient, view('BrowserFrameViewWin', 3, WINDOW));
  const tabStrip = adopt(frameView, node({ type: 'tab', cls: 'TabStrip', name: '', rid: `42,${hwnd},4,4`,
    rect: ltrb({ l: 0, t: 0, w: WINDOW.w, h: 40 }) }));
  adopt(tabStrip, node({ type: 'tabitem', localized: 'tab item', cls: 'Tab', name: title,
    rid: `42,${hwnd},4,5`, rect: ltrb({ l: 8, t: 4, w: 240, h: 34 }), focusable: true }));
  adopt(tabStrip, node({ type: 'button', cls: 'NewTabButton', name: kind.newTab, rid: `42,${hwnd},4,6`,
    rect: ltrb({ l: 252, t: 8, w: 28, h: 28 }), focusable: true }));
  const toolbar = adopt(frameView, node({ type: 'toolbar', localized: 'tool bar', cls: 'ToolbarView',
    rid: `42,${hwnd},4,7`, rect: ltrb({ l: 0, t: 40, w: WINDOW.w, h: 40 }) }));
  adopt(toolbar, node({ type: 'edit', cls: 'OmniboxViewViews', name: 'Address and search bar', value: url,
    rid: `42,${hwnd},4,8`, rect: ltrb({ l: 120, t: 44, w: 1500, h: 32 }), focusable: true }));
  const contents = adopt(frameView, view('View', 10, CONTENT));
  const legacy = adopt(contents, node({ type: 'pane', cls: 'Chrome_RenderWidgetHostHWND',
    name: 'Chrome Legacy Window', rid: `42,${render}`, rect: ltrb(CONTENT), focusable: true }));
  adopt(legacy, documentNode);
  return { desktop, window: win, render, windowName, process: kind.process };
}

// Moves the browser window and everything in it by `dx`, `dy` screen pixels,
// onto a monitor beside the primary one; the desktop then spans both
// monitors, as UI Automation's root element spans the virtual screen.
export function moveWindow(framed, { dx, dy }) {
  const shift = (node) => {
    if (node.rect) node.rect = { l: node.rect.l + dx, t: node.rect.t + dy, r: node.rect.r + dx, b: node.rect.b + dy };
    for (const child of node.children) shift(child);
  };
  shift(framed.window);
  const screen = ltrb({ l: 0, t: 0, ...SCREEN });
  framed.desktop.rect = { l: Math.min(screen.l, screen.l + dx), t: Math.min(screen.t, screen.t + dy),
    r: Math.max(screen.r, screen.r + dx), b: Math.max(screen.b, screen.b + dy) };
  framed.offset = { dx, dy };
}
