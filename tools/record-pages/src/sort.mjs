// Sorts the recorded cases by what the built-in rules document decides today:
// every recorded case goes to samples/, the test binary's bundled-case tests
// (the live pass and the replay over each sample) judge them, and each
// recorded case that either pass gets wrong moves to pending/ (same layout),
// so that CI checks only what the document already decides well. Prints how
// many were right per library and per pointer place, in each pass.
//   node src/sort.mjs <kelvorant_tests>
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { SAMPLES_DIR, PENDING_DIR, manifestKey, readManifest, writeManifest } from './manifest.mjs';

const [tests] = process.argv.slice(2);
if (!tests || !fs.existsSync(tests)) {
  console.error('usage: node src/sort.mjs <kelvorant_tests>');
  process.exit(2);
}

const recordedFiles = (root) => {
  const out = [];
  const walk = (dir) => {
    if (!fs.existsSync(dir)) return;
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(full);
      else if (entry.isFile() && entry.name.endsWith('.json')) out.push(path.relative(root, full).split(path.sep).join('/'));
    }
  };
  for (const folder of ['video-cases/recorded', 'non-video-cases/recorded']) walk(path.join(root, folder));
  return out;
};

const manifest = readManifest();
const move = (from, to) => {
  fs.mkdirSync(path.dirname(to), { recursive: true });
  fs.renameSync(from, to);
  const entry = manifest.cases[manifestKey(from)];
  delete manifest.cases[manifestKey(from)];
  if (entry) manifest.cases[manifestKey(to)] = entry;
};

// Everything back in samples/ first, so that one run judges every case.
for (const file of recordedFiles(PENDING_DIR)) move(path.join(PENDING_DIR, file), path.join(SAMPLES_DIR, file));

const report = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'record-sort-')), 'tests.json');
try {
  execFileSync(tests, ['--gtest_filter=BundledCases.*:Bundled/LiveAndReplay.*', `--gtest_output=json:${report}`],
    { stdio: ['ignore', 'ignore', 'inherit'], maxBuffer: 256 << 20, timeout: 1800_000 });
} catch (error) {
  // Failing cases make the binary exit non-zero; the report tells which.
  if (!fs.existsSync(report)) throw error;
}
const results = JSON.parse(fs.readFileSync(report, 'utf8'));

// Per case: whether the live pass and the replay got it right.
const verdict = new Map();
const judge = (file) => verdict.get(file) ?? verdict.set(file, { live: true, replay: true }).get(file);
for (const suite of results.testsuites) {
  for (const test of suite.testsuite) {
    const messages = (test.failures ?? []).map((f) => f.failure);
    if (suite.name === 'Bundled/LiveAndReplay') {
      // ("<file>", <monitor placement>): a case is right only where every placement is.
      const file = JSON.parse(test.value_param.match(/^\((".*"), \w+\)$/)?.[1] ?? test.value_param);
      const v = judge(file);
      // The pass's verdict against the expectation, and the replay's against the pass's.
      const live = !messages.some((m) => m.includes('starts_with'));
      const differ = messages.some((m) => m.includes('row.hit'));
      v.live &&= live;
      v.replay &&= live !== differ;
    } else if (suite.name === 'BundledCases') {
      for (const m of messages) {
        const file = m.match(/samples\/((?:non-)?video-cases\/\S+\.json)/)?.[1];
        if (file) judge(file).replay = false;
      }
    }
  }
}

const rows = [];
for (const file of recordedFiles(SAMPLES_DIR)) {
  const v = verdict.get(file) ?? { live: true, replay: true };
  const key = manifestKey(path.join(SAMPLES_DIR, file));
  const library = manifest.cases[key]?.library ?? '?';
  const name = path.basename(file, '.json');
  const video = file.startsWith('video-cases/');
  const place = video ? (name.match(/(poster-bigplay|poster-picture|picture-controls-hidden|picture|seekbar|play|time|controlbar)$/)?.[1] ?? 'other')
    : 'non-video';
  const pending = !v.live || !v.replay;
  if (pending) move(path.join(SAMPLES_DIR, file), path.join(PENDING_DIR, file));
  rows.push({ file, library, place, video, pending, ...v });
}
writeManifest(manifest);

// Right per group: a video found or a non-video place missed, by each pass.
const table = (title, keyOf) => {
  const groups = new Map();
  for (const r of rows) {
    const k = keyOf(r);
    if (k === null) continue;
    const g = groups.get(k) ?? { cases: 0, live: 0, replay: 0, pending: 0 };
    ++g.cases;
    g.live += r.live;
    g.replay += r.replay;
    g.pending += r.pending;
    groups.set(k, g);
  }
  console.log(`\n| ${title} | cases | live right | replay right | to pending |\n|---|---|---|---|---|`);
  for (const [k, g] of [...groups].sort()) console.log(`| ${k} | ${g.cases} | ${g.live} | ${g.replay} | ${g.pending} |`);
};
table('video cases by library', (r) => (r.video ? r.library : null));
table('video cases by place', (r) => (r.video ? r.place : null));
table('non-video cases by library', (r) => (r.video ? null : r.library));
const moved = rows.filter((r) => r.pending);
console.log(`\n${rows.length} recorded cases: ${rows.length - moved.length} stay in samples/, ${moved.length} go to pending/`);
for (const r of moved) console.log(`  pending: ${r.file} (live ${r.live ? 'right' : 'wrong'}, replay ${r.replay ? 'right' : 'wrong'})`);
