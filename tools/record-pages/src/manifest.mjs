// samples/recorded-markup.json: for the generality check, which class and id
// words are each library's own, and for every recorded case its library and
// the page-level words this recorder made up for it (markup.mjs). Cases in
// pending/ are listed as "pending/<path below pending/>".
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const repoDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
export const SAMPLES_DIR = path.join(repoDir, 'samples');
export const PENDING_DIR = path.join(repoDir, 'tools/record-pages/pending');
export const MANIFEST = path.join(SAMPLES_DIR, 'recorded-markup.json');

// The class and id prefixes or words each library writes itself: what a
// check renames to stand for a library nobody recorded.
export const LIBRARY_MARKUP = {
  videojs: ['vjs-', 'video-js'],
  plyr: ['plyr'],
  mediachrome: ['media-', 'range', 'range-label', 'container'],
  shaka: ['shaka-'],
  mediaelement: ['mejs__', 'mejs-', 'mep_', 'mediaelement'],
  clappr: ['media-control', 'bar-', 'player-poster', 'poster-icon', 'play-wrapper', 'pointer-enabled', 'clickable',
    'container', 'seek-time', 'drawer-', 'clappr'],
  xgplayer: ['xgplayer', 'xg-', 'controls-autohide', 'controls-follow', 'lang-is-', 'short-line', 'no-thumbnail'],
  artplayer: ['art-', 'hint--'],
  nplayer: ['nplayer'],
  flowplayer: ['fp-', 'flowplayer', 'is-'],
  dplayer: ['dplayer'],
  'mux-player': ['mux-', 'center-controls', 'pre-playback', 'animated', 'range', 'range-label', 'container', 'media-'],
  openplayerjs: ['op-'],
  aplayer: ['aplayer'],
  // More libraries: web-component, React and Vue players, players of plain elements.
  vidstack: ['vds-'],
  vime: ['vm-', 'hydrated', 'clicktoplay', 'controlgroup', 'fullwidth', 'nottouch', 'ontop', 'spacetop', 'scrubber',
    'timeprogress', 'volumecontrol', 'controls', 'tooltip', 'player', 'video', 'lazy'],
  'video-react': ['video-react'],
  'vue3-video-play': ['d-player', 'd-control', 'd-progress', 'd-slider', 'd-tool', 'd-icon', 'd-play-btn', 'd-status',
    'd-loading', 'iconfont', 'icon-', '-btn', 'refplayerwrap', 'dplayervideo'],
  'vue-core-player': ['vcp-', 'vue-core-video-player', 'btn-', '-layer', 'playback-control', 'setting-control',
    'volume-control', 'settings-control', 'thumb-drag', 'timespan', 'time-current', 'time-duration'],
  oplayer: ['css-'],
  indigo: ['ig-', 'ig_', 'igui'],
  ovenplayer: ['op-', 'ovenplayer', 'medium', 'playlist-holder', 'setting-holder', 'fullscreen-holder'],
  // Another round: a skin of video.js 7, a sticky player, jPlayer, a carousel around a player, a podcast player.
  sopplayer: ['vjs-', 'video-js', 'sopplayer'],
  vlitejs: ['v-'],
  jplayer: ['jp-', 'jp_'],
  swiper: ['swiper'],
  shikwasa: ['shk', 'shikwasa', 'js-focus-visible'],
  // Four more: CSS-module hashes, a sprite-drawn skin, a lecture player, React components.
  playable: ['__', 'wix-playable'],
  'fluid-player': ['fluid_', 'js-fluid-player', 'fade_in', 'fade_out', 'initial_controls_show'],
  paella: ['paella', 'player-container', 'video-container', 'base-video-rect', 'video-canvas', 'video-player', 'button-',
    'playback-bar', 'progress-', 'preview-', 'interactive-button-content', 'canvas-layer', 'top-mode', 'left-side',
    'right-side', 'fixed-width', 'over-playback-bar', 'container', 'top-left', 'top-middle', 'top-right', 'center-left',
    'center-middle', 'center-right', 'bottom-left', 'bottom-middle', 'bottom-right'],
  'reactjs-media': ['video-module_', 'audio-module_'],
  // Sound players and look-alikes: a waveform player, a music player bound by
  // class words, an animation player and a slideshow.
  wavesurfer: ['wavesurfer', 'scroll', 'wrapper', 'canvases', 'progress', 'cursor'],
  amplitude: ['amplitude-'],
  lottie: ['lottie-', 'main', 'animation', 'toolbar', 'seeker', 'active', 'btn-spacing-', 'error'],
  splide: ['splide', 'is-'],
};

// The made-up words in a sample's classes and ids, among `words` (all words
// of this run). Ids may carry a word inside a library's own (video.js
// names its parts after the video's id).
export function pageWordsIn(sample, words) {
  const found = new Set();
  const visit = (node) => {
    for (const text of [node.class, node.id]) {
      for (const m of String(text ?? '').matchAll(/[a-z0-9]+/g)) {
        for (let i = 0; i + 6 <= m[0].length; ++i) if (words.has(m[0].slice(i, i + 6))) found.add(m[0].slice(i, i + 6));
      }
    }
    for (const child of node.children ?? []) visit(child);
  };
  for (const level of sample.levels ?? []) {
    visit(level.node);
    for (const child of level.children ?? []) visit(child);
  }
  for (const node of sample.descendants ?? []) visit(node);
  return [...found].sort();
}

// The key of a recorded sample file: its path below samples/, or below
// pending/ with "pending/" before it.
export function manifestKey(file) {
  const pending = path.relative(PENDING_DIR, file);
  if (!pending.startsWith('..')) return `pending/${pending.split(path.sep).join('/')}`;
  return path.relative(SAMPLES_DIR, file).split(path.sep).join('/');
}

export function readManifest() {
  try {
    const json = JSON.parse(fs.readFileSync(MANIFEST, 'utf8'));
    return { libraries: LIBRARY_MARKUP, cases: json.cases ?? {} };
  } catch {
    return { libraries: LIBRARY_MARKUP, cases: {} };
  }
}

// Writes the manifest with the entries of files that exist, in key order.
export function writeManifest(manifest) {
  const cases = {};
  for (const key of Object.keys(manifest.cases).sort()) {
    const file = key.startsWith('pending/') ? path.join(PENDING_DIR, key.slice(8)) : path.join(SAMPLES_DIR, key);
    if (fs.existsSync(file)) cases[key] = manifest.cases[key];
  }
  // One line for each library and each case, so that a run's changes read as lines.
  const block = (object) => Object.entries(object).map(([k, v]) => `    ${JSON.stringify(k)}: ${JSON.stringify(v)}`)
    .join(',\n');
  fs.writeFileSync(MANIFEST, `{\n  "libraries": {\n${block(manifest.libraries)}\n  },\n  "cases": {\n${block(cases)}\n  }\n}\n`);
}
