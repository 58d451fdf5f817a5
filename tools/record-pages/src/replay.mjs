// Replays the input log of the in-memory desktop on the page in Chromium,
// each action as Chromium on Windows receives it (see README.md, "The seek
// check"). Returns the actions that have no faithful equivalent here.
import { outOfProcessFrames } from './ax-tree.mjs';
import { CONTENT, WINDOW } from './frame.mjs';

// Virtual-key codes to the DevTools key event.
const KEYS = {
  0x08: ['Backspace', 'Backspace'], 0x09: ['Tab', 'Tab'], 0x0d: ['Enter', 'Enter'], 0x10: ['Shift', 'ShiftLeft'],
  0x11: ['Control', 'ControlLeft'], 0x12: ['Alt', 'AltLeft'], 0x1b: ['Escape', 'Escape'], 0x20: [' ', 'Space'],
  0x21: ['PageUp', 'PageUp'], 0x22: ['PageDown', 'PageDown'], 0x23: ['End', 'End'], 0x24: ['Home', 'Home'],
  0x25: ['ArrowLeft', 'ArrowLeft'], 0x26: ['ArrowUp', 'ArrowUp'], 0x27: ['ArrowRight', 'ArrowRight'],
  0x28: ['ArrowDown', 'ArrowDown'],
};
const MODIFIER = { 0x12: 1, 0x11: 2, 0x10: 8 };

function keyOf(vk) {
  if (KEYS[vk]) return KEYS[vk];
  if ((vk >= 0x30 && vk <= 0x39) || (vk >= 0x41 && vk <= 0x5a)) {
    const ch = String.fromCharCode(vk).toLowerCase();
    return [ch, vk <= 0x39 ? `Digit${ch}` : `Key${ch.toUpperCase()}`];
  }
  return null;
}

// A window's client area on the screen: the render widget's is the page's
// viewport, the top-level window's starts at the window's corner.
function clientOrigin(hwnd, renderHwnd, windowHwnd) {
  if (hwnd === renderHwnd) return { x: CONTENT.l, y: CONTENT.t };
  if (hwnd === windowHwnd) return { x: WINDOW.l, y: WINDOW.t };
  return null;
}

const POSTED_MOUSE = { 0x200: 'mouseMoved', 0x201: 'mousePressed', 0x202: 'mouseReleased' };
const NO_PAGE_EFFECT = /^(foreground|getobject|hide) /;

// Sets a native range input's value as Blink's set-value action does: the
// value, then the input and change events.
const SET_RANGE_VALUE = `function (value) {
  if (!(this instanceof this.ownerDocument.defaultView.HTMLInputElement) || this.type !== 'range') return false;
  this.value = String(value);
  this.dispatchEvent(new Event('input', { bubbles: true }));
  this.dispatchEvent(new Event('change', { bubbles: true }));
  return true;
}`;

// `offset`: how far the browser window was moved onto another monitor; the
// logged screen points are taken back by it to the page's viewport. `frames`
// (the desktop's `dom_frames`): the session of each element in a frame of
// another site, whose node ids are that session's own.
export async function replayNotch(client, input, dom, options) {
  const replayer = notchReplayer(client, dom, options);
  await replayer.play(input);
  return { notReplayable: replayer.notReplayable };
}

// A notch's input replayed in parts, as a live check gives it (the state of
// keys and buttons carries over from one part to the next): `play(lines)`
// plays the next part; `notReplayable` gathers what had no equivalent.
export function notchReplayer(client, dom, { renderHwnd, windowHwnd, offset, frames = {} }) {
  const left = CONTENT.l + (offset?.dx ?? 0);
  const top = CONTENT.t + (offset?.dy ?? 0);
  const { Input } = client;
  let sessions = null;
  // The element's DOM node and the session that knows it.
  const nodeOf = (rid) => {
    if (dom[rid] === undefined) return null;
    if (!frames[rid]) return { send: (method, params) => client.send(method, params), backendNodeId: dom[rid] };
    const session = sessions.find((s) => s.key === frames[rid]);
    return session ? { send: session.send, backendNodeId: dom[rid] } : null;
  };
  const notReplayable = [];
  let modifiers = 0;
  let buttons = 0;
  const cursor = { x: 0, y: 0 };
  const mouse = (type, x, y) => {
    if (type === 'mousePressed') buttons = 1;
    if (type === 'mouseReleased') buttons = 0;
    return Input.dispatchMouseEvent({ type, x, y, button: type === 'mouseMoved' && !buttons ? 'none' : 'left',
      buttons, clickCount: type === 'mouseMoved' ? 0 : 1, modifiers });
  };
  const play = async (input) => {
    sessions ??= Object.keys(frames).length ? [...(await outOfProcessFrames(client)).values()] : [];
    for (const line of input) {
      let m;
      if (NO_PAGE_EFFECT.test(line)) continue;
      if ((m = line.match(/^sleep (\d+)$/))) {
        // The program waited here (for the page to answer its pointer's move).
        await new Promise((resolve) => setTimeout(resolve, Math.min(Number(m[1]), 2000)));
        continue;
      }
      if ((m = line.match(/^uia set_focus rid=(\S+)( failed)?$/))) {
        if (m[2]) continue;
        const target = nodeOf(m[1]);
        if (!target) { notReplayable.push(line); continue; }
        try {
          await target.send('DOM.focus', { backendNodeId: target.backendNodeId });
        } catch {
          // Blink's focus action on an element that cannot take focus clears the
          // focus: keys then go to the document.
          await target.send('Runtime.evaluate', { expression: 'document.activeElement?.blur()' });
        }
      } else if ((m = line.match(/^key (down|up) vk=0x([0-9a-f]+)/))) {
        const vk = parseInt(m[2], 16);
        const key = keyOf(vk);
        if (!key) { notReplayable.push(line); continue; }
        const down = m[1] === 'down';
        if (MODIFIER[vk]) modifiers = down ? modifiers | MODIFIER[vk] : modifiers & ~MODIFIER[vk];
        const text = key[0].length === 1 && !(modifiers & 3) ? key[0] : undefined;
        await Input.dispatchKeyEvent({ type: down ? (text ? 'keyDown' : 'rawKeyDown') : 'keyUp', key: key[0],
          code: key[1], windowsVirtualKeyCode: vk, nativeVirtualKeyCode: vk, text, unmodifiedText: text, modifiers });
      } else if ((m = line.match(/^cursor (-?\d+),(-?\d+)$/))) {
        cursor.x = Number(m[1]) - left;
        cursor.y = Number(m[2]) - top;
        await mouse('mouseMoved', cursor.x, cursor.y);
      } else if ((m = line.match(/^mouse left_(down|up) at=(-?\d+),(-?\d+)/))) {
        await mouse(m[1] === 'down' ? 'mousePressed' : 'mouseReleased', Number(m[2]) - left, Number(m[3]) - top);
      } else if ((m = line.match(/^post hwnd=0x([0-9a-f]+) msg=0x([0-9a-f]+) wparam=\d+ lparam=(-?\d+)$/))) {
        const origin = clientOrigin(parseInt(m[1], 16), renderHwnd, windowHwnd);
        const type = POSTED_MOUSE[parseInt(m[2], 16)];
        if (!origin || !type) { notReplayable.push(line); continue; }
        const lparam = Number(m[3]);
        const x = (lparam << 16) >> 16;
        const y = lparam >> 16;
        await mouse(type, origin.x + x - CONTENT.l, origin.y + y - CONTENT.t);
      } else if ((m = line.match(/^uia (range|value|legacy)_set_value rid=(\S+) arg=(.*?)( failed)?$/))) {
        if (m[4]) continue;
        const target = nodeOf(m[2]);
        const value = m[3].replace(/^"|"$/g, '');
        let done = false;
        if (target) {
          const { object } = await target.send('DOM.resolveNode', { backendNodeId: target.backendNodeId });
          done = (await target.send('Runtime.callFunctionOn', { objectId: object.objectId,
            functionDeclaration: SET_RANGE_VALUE, arguments: [{ value }], returnByValue: true })).result.value;
        }
        if (!done) notReplayable.push(line);
      } else if ((m = line.match(/^uia (toggle|legacy_default_action) rid=(\S+)( failed)?$/))) {
        if (m[3]) continue;
        const target = nodeOf(m[2]);
        if (!target) { notReplayable.push(line); continue; }
        // Blink's default action: a simulated click on the element.
        const { object } = await target.send('DOM.resolveNode', { backendNodeId: target.backendNodeId });
        await target.send('Runtime.callFunctionOn', { objectId: object.objectId,
          functionDeclaration: 'function () { this.click(); }' });
      } else {
        notReplayable.push(line);
      }
      // SendInput and the posted messages reach the page one after another.
      await new Promise((resolve) => setTimeout(resolve, 30));
    }
  };
  return { play, notReplayable };
}
