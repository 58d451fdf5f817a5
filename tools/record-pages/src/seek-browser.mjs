// What the seek check does differently in each browser: open the pages, read
// a page as a desktop, play the driver's input, read the page back. Chromium
// by default; KV_SEEK_CHECK_BROWSER=firefox (seek-check.sh --firefox) takes
// Firefox's side (seek-firefox.mjs).
import { CONTENT as CHROMIUM_CONTENT } from './frame.mjs';
import { buildDesktop as chromiumDesktop } from './desktop.mjs';
import { shownReader as chromiumShown } from './ax-tree.mjs';
import * as chromium from './browser.mjs';
import * as chromiumReplay from './replay.mjs';

export const FIREFOX = process.env.KV_SEEK_CHECK_BROWSER === 'firefox';
export const BROWSER_NAME = FIREFOX ? 'Firefox' : 'Chromium';

// The Firefox side, with its own findVideo, pageState and liveHitTest; null in Chromium.
export const firefox = FIREFOX ? await import('./seek-firefox.mjs') : null;

export const { CONTENT, buildDesktop, shownReader, readAt, readCase, runPages, desktopFile, notchReplayer,
  replayNotch } = firefox ?? {
  CONTENT: CHROMIUM_CONTENT, buildDesktop: chromiumDesktop, shownReader: chromiumShown, readAt: chromium.readAt,
  readCase: chromium.readCase, runPages: chromium.runPages, desktopFile: chromium.desktopFile,
  notchReplayer: chromiumReplay.notchReplayer, replayNotch: chromiumReplay.replayNotch,
};
