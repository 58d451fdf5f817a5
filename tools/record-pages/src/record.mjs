// Records the cases of cases.mjs: serves the pages, renders them in headless
// Chromium, rests the pointer where each case says, reads the accessibility
// tree and writes the UI-tree sample that the capture would write on Windows.
import fs from 'node:fs';
import path from 'node:path';

import { CASES } from './cases.mjs';
import { CAPTURE_PID, moveWindow } from './frame.mjs';
import { SEED, allWords } from './markup.mjs';
import { SAMPLES_DIR, PENDING_DIR, manifestKey, pageWordsIn, readManifest, writeManifest } from './manifest.mjs';
import { buildSample, sampleText } from './sample.mjs';
import { buildDesktop } from './desktop.mjs';
import { readCase, runPages, desktopFile } from './browser.mjs';

// --desktops also writes each video case's whole page as an in-memory desktop
// below out/desktops/ (see desktop.mjs).
const withDesktops = process.argv.includes('--desktops');
// --firefox records every case a second time in Firefox instead (firefox-record.mjs).
const inFirefox = process.argv.includes('--firefox');
const only = process.argv.slice(2).filter((a) => a !== '--desktops' && a !== '--firefox');

async function recordCase(client, item, page, index, manifest) {
  const { hwnd, tree, framed, cursor: seen } = await readCase(client, item, page, index);
  let cursor = seen;
  if (page.screen) {
    moveWindow(framed, page.screen);
    cursor = { x: seen.x + page.screen.dx, y: seen.y + page.screen.dy };
  }
  const sample = buildSample({
    pointed: tree.pointed,
    cursor,
    pid: CAPTURE_PID,
    window: { title: framed.windowName, process: framed.process, hwnd, url: page.url },
  });
  // A case still waiting in pending/ is recorded there again, so that a full
  // run leaves samples/ with only what the rules already decide well.
  const waiting = path.join(PENDING_DIR, item.file);
  const file = fs.existsSync(waiting) ? waiting : path.join(SAMPLES_DIR, item.file);
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, sampleText(sample) + '\n');
  manifest.cases[manifestKey(file)] = { library: page.library, page: pageWordsIn(sample, allWords()) };
  if (withDesktops && item.file.startsWith('video-cases/')) {
    const out = desktopFile(item);
    fs.mkdirSync(path.dirname(out), { recursive: true });
    fs.writeFileSync(out, JSON.stringify(buildDesktop({ framed, pointed: tree.pointed, cursor, pid: CAPTURE_PID,
      url: page.url })) + '\n');
  }
  const p0 = sample.levels[0].node;
  console.log(`${item.file}: P0 ${p0.type} "${p0.name.slice(0, 40)}" class="${p0.class.slice(0, 40)}"`);
}

async function main() {
  const cases = CASES.filter((c) => only.length === 0 || only.some((o) => c.file.includes(o)));
  console.log(`page-level words of this run from seed ${SEED} (KV_RECORD_SEED repeats them)`);
  const manifest = readManifest();
  let failures = 0;
  let index = 0;
  await runPages(cases, async (client, item, page) => {
    try {
      await recordCase(client, item, page, ++index, manifest);
    } catch (error) {
      ++failures;
      console.error(`${item.file}: not recorded: ${error.message}`);
    }
  });
  writeManifest(manifest);
  if (failures) {
    console.error(`${failures} case(s) not recorded`);
    process.exitCode = 1;
  }
}

(inFirefox ? import('./firefox-record.mjs').then((m) => m.recordInFirefox(only)) : main()).catch((error) => {
  console.error(error.stack ?? String(error));
  process.exitCode = 1;
});
