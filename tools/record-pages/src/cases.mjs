// The recorded cases: a page, where the pointer rests, and the file the
// sample goes to below samples/. `at` names an element by selector (inside
// an iframe when `frame` is given) and a point in its box as fractions.
const V = 'video-cases/recorded/';
const N = 'non-video-cases/recorded/';

// Where each library draws what the pointer can rest on.
const PLACES = {
  native: {
    picture: { selector: 'video', fy: 0.4 },
    // The browser's own controls live in the element's shadow tree; they sit along its bottom edge.
    seekbar: { selector: 'video', fx: 0.5, fy: 1, dy: -12 },
    play: { selector: 'video', fx: 0, fy: 1, dx: 24, dy: -48 },
    time: { selector: 'video', fx: 0, fy: 1, dx: 110, dy: -48 },
    controlbar: { selector: 'video', fx: 0.6, fy: 1, dy: -48 },
  },
  videojs: {
    picture: { selector: '.vjs-tech', fy: 0.4 },
    seekbar: { selector: '.vjs-progress-holder', fx: 0.3 },
    play: { selector: '.vjs-play-control' },
    time: { selector: '.vjs-remaining-time' },
    controlbar: { selector: '.vjs-control-bar', fx: 0.995 },
    bigplay: { selector: '.vjs-big-play-button' },
    poster: { selector: '.vjs-poster', fx: 0.25, fy: 0.3 },
  },
  plyr: {
    picture: { selector: '.plyr__video-wrapper', fy: 0.35 },
    seekbar: { selector: '.plyr__progress input[type=range]', fx: 0.4 },
    play: { selector: '.plyr__controls [data-plyr="play"]' },
    time: { selector: '.plyr__time--current' },
    controlbar: { selector: '.plyr__controls', fx: 0.004, fy: 0.8 },
    bigplay: { selector: '.plyr__control--overlaid' },
    poster: { selector: '.plyr__poster', fx: 0.25, fy: 0.3 },
  },
  mediachrome: {
    picture: { selector: 'video', fy: 0.4 },
    seekbar: { selector: 'media-time-range', fx: 0.4 },
    play: { selector: 'media-play-button' },
    time: { selector: 'media-time-display' },
    controlbar: { selector: 'media-control-bar', fx: 0.998 },
  },
  shaka: {
    picture: { selector: '.shaka-video-container', fy: 0.3, fx: 0.3 },
    seekbar: { selector: '.shaka-seek-bar', fx: 0.4 },
    play: { selector: '.shaka-controls-button-panel .shaka-play-button' },
    time: { selector: '.shaka-current-time' },
    controlbar: { selector: '.shaka-controls-button-panel', fx: 0.6 },
    bigplay: { selector: '.shaka-play-button' },
  },
  mediaelement: {
    picture: { selector: '.mejs__mediaelement', fy: 0.4 },
    seekbar: { selector: '.mejs__time-total', fx: 0.4 },
    play: { selector: '.mejs__playpause-button button' },
    time: { selector: '.mejs__currenttime' },
    controlbar: { selector: '.mejs__controls', fx: 0.998 },
    bigplay: { selector: '.mejs__overlay-button' },
  },
  clappr: {
    picture: { selector: '#clappr-player', fy: 0.35 },
    seekbar: { selector: '.bar-container', fx: 0.4 },
    play: { selector: '.media-control-button[data-playpause]' },
    time: { selector: '.media-control-indicator[data-position]' },
    controlbar: { selector: '.media-control-layer', fx: 0.6, fy: 0.9 },
    bigplay: { selector: '.player-poster .play-wrapper' },
  },
};

// Places beside the player on a watch page, where the wheel scrolls.
const BESIDE = {
  description: { selector: '.description p', fx: 0.3 },
  comment: { selector: '.comment:nth-child(2) .comment-text', fx: 0.2 },
  'up-next': { selector: '.up-next li:nth-child(2) .thumb', fx: 0.5 },
  nav: { selector: 'header.site nav li:nth-child(2) a' },
};

export const CASES = [];
for (const [lib, places] of Object.entries(PLACES)) {
  for (const place of ['picture', 'seekbar', 'play', 'time', 'controlbar']) {
    CASES.push({ file: `${V}${lib}-${place}.json`, page: `${lib}-watch`, at: places[place],
      browser: place === 'time' ? 'edge' : 'chromium' });
  }
  if (places.bigplay) CASES.push({ file: `${V}${lib}-poster-bigplay.json`, page: `${lib}-poster`, at: places.bigplay });
  CASES.push({ file: `${V}${lib}-poster-picture.json`, page: `${lib}-poster`, at: places.poster ?? places.picture });
  for (const [place, at] of Object.entries(BESIDE)) {
    CASES.push({ file: `${N}${lib}-watch-${place}.json`, page: `${lib}-watch`, at });
  }
}
