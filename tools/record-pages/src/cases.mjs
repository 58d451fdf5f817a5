// The recorded cases: a page, where the pointer rests, and the file the
// sample goes to below samples/. `at` names an element by selector (inside
// a same-origin iframe when `frame` is given) and a point in its box as
// fractions; `idle` waits that many milliseconds with the pointer still, so
// that controls which hide while the pointer rests are hidden.
// Selectors mark the page's own class names and ids with "%" (`.%reel`):
// they are drawn anew for every run (markup.mjs).
import { resolveSelector } from './markup.mjs';

const V = 'video-cases/recorded/';
const N = 'non-video-cases/recorded/';

// Where each player draws what the pointer can rest on. Players whose
// controls live in shadow trees or another site's frame are pointed at by
// where they draw them in the outer element.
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
    picture: { selector: '#%clappr-player', fy: 0.35 },
    seekbar: { selector: '.bar-container', fx: 0.4 },
    play: { selector: '.media-control-button[data-playpause]' },
    time: { selector: '.media-control-indicator[data-position]' },
    controlbar: { selector: '.media-control-layer', fx: 0.6, fy: 0.9 },
    bigplay: { selector: '.player-poster .play-wrapper' },
  },
  xgplayer: {
    picture: { selector: '.xgplayer video', fy: 0.4 },
    seekbar: { selector: '.xgplayer-progress', fx: 0.3 },
    play: { selector: '.xgplayer-play' },
    time: { selector: '.xgplayer-time' },
    controlbar: { selector: '.xgplayer-controls', fx: 0.6, fy: 0.75 },
    bigplay: { selector: '.xgplayer-start' },
    poster: { selector: '.xgplayer-poster', fx: 0.25, fy: 0.3 },
  },
  artplayer: {
    picture: { selector: '.art-video', fy: 0.4 },
    seekbar: { selector: '.art-control-progress', fx: 0.3 },
    play: { selector: '.art-control-playAndPause' },
    time: { selector: '.art-control-time' },
    controlbar: { selector: '.art-controls', fx: 0.6 },
    bigplay: { selector: '.art-state' },
    poster: { selector: '.art-video', fx: 0.25, fy: 0.3 },
  },
  nplayer: {
    picture: { selector: '.nplayer_video', fy: 0.4 },
    seekbar: { selector: '.nplayer_progress', fx: 0.3 },
    play: { selector: '.nplayer_control_bar:nth-child(2) > .nplayer_tooltip' },
    time: { selector: '.nplayer_control_time' },
    controlbar: { selector: '.nplayer_spacer', fx: 0.5, dy: -8 },
    poster: { selector: '.nplayer_video', fx: 0.25, fy: 0.3 },
  },
  flowplayer: {
    picture: { selector: '.fp-engine', fy: 0.4 },
    seekbar: { selector: '.fp-timeline', fx: 0.3 },
    play: { selector: '.fp-controls .fp-playbtn' },
    time: { selector: '.fp-elapsed' },
    controlbar: { selector: '.fp-controls', fx: 0.99 },
    poster: { selector: '.fp-player', fx: 0.25, fy: 0.3 },
  },
  dplayer: {
    picture: { selector: '.dplayer-video-current', fy: 0.4 },
    seekbar: { selector: '.dplayer-bar-wrap', fx: 0.3 },
    play: { selector: '.dplayer-play-icon' },
    time: { selector: '.dplayer-time' },
    controlbar: { selector: '.dplayer-controller', fx: 0.6, fy: 0.7 },
    poster: { selector: '.dplayer-video-wrap', fx: 0.25, fy: 0.3 },
  },
  // The controls live in mux-player's shadow trees: places by where the theme draws them.
  'mux-player': {
    picture: { selector: 'mux-player', fy: 0.4 },
    seekbar: { selector: 'mux-player', fx: 0.4, fy: 0, dy: 500 },
    play: { selector: 'mux-player', fx: 0, fy: 0, dx: 21, dy: 521 },
    time: { selector: 'mux-player', fx: 0, fy: 0, dx: 150, dy: 521 },
    controlbar: { selector: 'mux-player', fx: 0, fy: 0, dx: 600, dy: 521 },
    bigplay: { selector: 'mux-player', fx: 0.5, fy: 0.5 },
    poster: { selector: 'mux-player', fx: 0.25, fy: 0.3 },
  },
  openplayerjs: {
    picture: { selector: '.op-player__media', fy: 0.4 },
    seekbar: { selector: '.op-controls__progress', fx: 0.3 },
    play: { selector: '.op-controls__playpause' },
    time: { selector: '.op-controls__current' },
    controlbar: { selector: '.op-controls', fx: 0.6, fy: 0.7 },
    bigplay: { selector: '.op-player__play' },
  },
  // ---- More libraries: web-component, React and Vue players, players of plain elements ----
  vidstack: {
    picture: { selector: 'media-provider', fy: 0.4 },
    seekbar: { selector: 'media-time-slider', fx: 0.3 },
    play: { selector: 'media-play-button' },
    time: { selector: 'media-time[type=current]' },
    controlbar: { selector: '.%vds-buttons', fx: 0.6 },
    poster: { selector: 'media-poster', fx: 0.25, fy: 0.3 },
  },
  // The controls live in shadow roots; their hosts are in the page's tree.
  vime: {
    picture: { selector: 'vm-video video', fy: 0.4 },
    seekbar: { selector: 'vm-scrubber-control', fx: 0.3 },
    play: { selector: 'vm-playback-control' },
    time: { selector: 'vm-time-progress', fx: 0.2 },
    controlbar: { selector: 'vm-control-spacer', fx: 0.5 },
    poster: { selector: 'vm-poster', fx: 0.25, fy: 0.3 },
  },
  'video-react': {
    picture: { selector: '.video-react-video', fy: 0.4 },
    seekbar: { selector: '.video-react-progress-holder', fx: 0.3 },
    play: { selector: '.video-react-play-control' },
    time: { selector: '.video-react-current-time' },
    controlbar: { selector: '.video-react-control-bar', fx: 0.6, fy: 0.8 },
    bigplay: { selector: '.video-react-big-play-button' },
    poster: { selector: '.video-react-poster', fx: 0.25, fy: 0.3 },
  },
  'vue-videojs': {
    picture: { selector: '.vjs-tech', fy: 0.4 },
    seekbar: { selector: '.vjs-progress-control', fx: 0.3 },
    play: { selector: '.vjs-play-control' },
    time: { selector: '.vjs-remaining-time' },
    controlbar: { selector: '.vjs-control-bar', fx: 0.995 },
    bigplay: { selector: '.vjs-big-play-button' },
    poster: { selector: '.vjs-poster', fx: 0.25, fy: 0.3 },
  },
  'vue3-video-play': {
    picture: { selector: '.d-player-video-main', fy: 0.4 },
    seekbar: { selector: '.d-progress-bar', fx: 0.3 },
    play: { selector: '.d-tool-bar .d-tool-item' },
    time: { selector: '.d-tool-time', fx: 0.25 },
    controlbar: { selector: '.d-control-tool', fx: 0.6 },
    bigplay: { selector: '.d-play-btn' },
    poster: { selector: '.d-player-video-main', fx: 0.25, fy: 0.3 },
  },
  'vue-core-player': {
    picture: { selector: '.vcp-container video', fy: 0.4 },
    seekbar: { selector: '.vcp-progress-hover', fx: 0.3 },
    play: { selector: '.playback-control .btn-control' },
    time: { selector: '.time-current' },
    controlbar: { selector: '.vcp-controls', fx: 0.6 },
    poster: { selector: '.vcp-container video', fx: 0.25, fy: 0.3 },
  },
  // Its class words are hashes of its styles (fixed for a version).
  oplayer: {
    picture: { selector: '[data-player] video', fy: 0.4 },
    seekbar: { selector: '.css-nyks6b', fx: 0.3 },
    play: { selector: '.css-76twjl > button' },
    time: { selector: '.css-17dq96f' },
    controlbar: { selector: '.css-10e6w9z', fx: 0.5 },
    bigplay: { selector: '.css-1d9k47s button' },
    poster: { selector: '[data-player] video', fx: 0.25, fy: 0.3 },
  },
  indigo: {
    picture: { selector: '.ig-player video', fy: 0.4 },
    seekbar: { selector: '.igui_seekbar', fx: 0.3 },
    play: { selector: '.igui_button_name-play' },
    time: { selector: '.igui_timestat_position' },
    controlbar: { selector: '.igui_container_controls', fx: 0.6, fy: 0.7 },
    bigplay: { selector: '.igui_view_start .igui_icon_play' },
    poster: { selector: '.igui_view_start', fx: 0.25, fy: 0.3 },
  },
  ovenplayer: {
    picture: { selector: '.op-media-element-container video', fy: 0.4 },
    seekbar: { selector: '.op-progressbar', fx: 0.3 },
    play: { selector: '.op-play-button' },
    time: { selector: '.op-time-current' },
    controlbar: { selector: '.op-controls', fx: 0.6, fy: 0.6 },
    poster: { selector: '.op-media-element-container video', fx: 0.25, fy: 0.3 },
  },
  'site-player': {
    picture: { selector: '.%sp-layer', fy: 0.4 },
    seekbar: { selector: '.%sp-bar', fx: 0.3 },
    play: { selector: '.%sp-toggle' },
    time: { selector: '.%sp-time' },
    controlbar: { selector: '.%sp-row', fx: 0.6 },
    poster: { selector: '.%sp-layer', fx: 0.25, fy: 0.3 },
  },
};
PLACES['site-aria-player'] = PLACES['site-player'];
// Site-built players of four more shapes.
Object.assign(PLACES, {
  'site-icon-player': {
    picture: { selector: '.%ip-video', fy: 0.4 },
    // Right of the playhead, where the press lands on the buffered and hover layers.
    seekbar: { selector: '.%ip-scrub', fx: 0.55 },
    play: { selector: '.%ip-play' },
    time: { selector: '.%ip-position' },
    controlbar: { selector: '.%ip-row', fx: 0.995 },
    bigplay: { selector: '.%ip-play' },
    poster: { selector: '.%ip-video', fx: 0.25, fy: 0.3 },
  },
  'site-canvas-player': {
    picture: { selector: '.%cp-media', fy: 0.25 },
    seekbar: { selector: '.%cp-track', fx: 0.3 },
    play: { selector: '.%cp-center .%cp-play' },
    time: { selector: '.%cp-elapsed' },
    controlbar: { selector: '.%cp-bottom', fx: 0.005 },
    bigplay: { selector: '.%cp-center .%cp-play' },
    poster: { selector: '.%cp-media', fx: 0.25, fy: 0.3 },
  },
  'site-link-player': {
    picture: { selector: '.%lp-hit', fy: 0.4 },
    // On the played part while the check holds the video at 30 % (its frame's case rests beyond it).
    seekbar: { selector: '.%lp-progress', fx: 0.2 },
    play: { selector: '.%lp-toggle' },
    time: { selector: '.%lp-now' },
    controlbar: { selector: '.%lp-actions', fx: 0.5 },
    bigplay: { selector: '.%lp-card-play' },
    poster: { selector: '.%lp-card', fx: 0.75, fy: 0.5 },
  },
  'site-strip-player': {
    picture: { selector: '.%jp-video', fy: 0.4 },
    seekbar: { selector: '.%jp-seekbar', fx: 0.3 },
    play: { selector: '.%jp-play' },
    time: { selector: '.%jp-time-now' },
    controlbar: { selector: '.%jp-strip', fx: 0.002 },
    poster: { selector: '.%jp-video', fx: 0.25, fy: 0.3 },
  },
});
// More players of the shapes the wheel found hard on pages nobody recorded.
Object.assign(PLACES, {
  // Ahead of the playhead and of the slider's lagging knob.
  'site-lag-player': {
    picture: { selector: '.%lg-beeld', fy: 0.4 },
    seekbar: { selector: '.%lg-rail', fx: 0.6 },
    play: { selector: '.%lg-toggle' },
    time: { selector: '.%lg-klok' },
    controlbar: { selector: '.%lg-line', fx: 0.55 },
    poster: { selector: '.%lg-beeld', fx: 0.25, fy: 0.3 },
  },
  // The controls live in the element's shadow root: places by where it draws them.
  'site-shadow-player': {
    picture: { selector: '.%sh-media', fy: 0.4 },
    seekbar: { selector: '.%sh-host', fx: 0.6, fy: 1, dy: -68 },
    play: { selector: '.%sh-host', fx: 0, fy: 1, dx: 68, dy: -30 },
    time: { selector: '.%sh-host', fx: 0, fy: 1, dx: 150, dy: -30 },
    controlbar: { selector: '.%sh-host', fx: 0.6, fy: 1, dy: -30 },
    poster: { selector: '.%sh-media', fx: 0.25, fy: 0.3 },
  },
  // On the 6 px bar along the bottom edge, ahead of the playhead.
  'site-edge-player': {
    picture: { selector: '.%ep-schermata', fy: 0.4 },
    seekbar: { selector: '.%ep-pista', fx: 0.6 },
    play: { selector: '.%ep-play' },
    time: { selector: '.%ep-resto' },
    controlbar: { selector: '.%ep-fila', fx: 0.6 },
    poster: { selector: '.%ep-schermata', fx: 0.25, fy: 0.3 },
  },
  'site-stale-player': {
    picture: { selector: '.%sp2-obraz', fy: 0.4 },
    seekbar: { selector: '.%sp2-postep', fx: 0.6 },
    play: { selector: '.%sp2-toggle' },
    time: { selector: '.%sp2-czas' },
    controlbar: { selector: '.%sp2-dol', fx: 0.5 },
    poster: { selector: '.%sp2-obraz', fx: 0.25, fy: 0.3 },
  },
  'videojs-sea': {
    picture: { selector: '.vjs-tech', fy: 0.4 },
    seekbar: { selector: '.vjs-progress-holder', fx: 0.6 },
    play: { selector: '.vjs-play-control' },
    time: { selector: '.vjs-remaining-time' },
    controlbar: { selector: '.vjs-control-bar', fx: 0.995 },
    bigplay: { selector: '.vjs-big-play-button' },
    poster: { selector: '.vjs-poster', fx: 0.25, fy: 0.3 },
  },
});

// Another round: a skin of video.js 7 and video.js 7 inside React, a light
// player of a range input, jPlayer with its strip above the picture, and
// site-built players of shapes the recorded pages lacked.
const VJS7 = {
  picture: { selector: '.vjs-tech', fy: 0.4 },
  seekbar: { selector: '.vjs-progress-holder', fx: 0.6 },
  play: { selector: '.vjs-play-control' },
  time: { selector: '.vjs-remaining-time' },
  controlbar: { selector: '.vjs-control-bar', fx: 0.995 },
  bigplay: { selector: '.vjs-big-play-button' },
  poster: { selector: '.vjs-poster', fx: 0.25, fy: 0.3 },
};
const VLITE = {
  picture: { selector: '.v-media', fy: 0.4 },
  seekbar: { selector: '.v-progressBar', fx: 0.6 },
  play: { selector: '.v-playPauseButton' },
  time: { selector: '.v-currentTime' },
  controlbar: { selector: '.v-controlBar', fx: 0.5, fy: 0.85 },
  bigplay: { selector: '.v-bigPlay' },
  poster: { selector: '.v-poster', fx: 0.25, fy: 0.3 },
};
Object.assign(PLACES, {
  sopplayer: VJS7,
  'videojs7-react': VJS7,
  vlitejs: VLITE,
  jplayer: {
    picture: { selector: '.jp-jplayer video', fy: 0.4 },
    seekbar: { selector: '.jp-seek-bar', fx: 0.6 },
    // Play and pause take turns in the first place of the strip.
    play: { selector: '.jp-controls', fx: 0.2 },
    time: { selector: '.jp-current-time' },
    // Above the strip's items, on the strip itself.
    controlbar: { selector: '.jp-gui', fx: 0.5, fy: 0.08 },
    poster: { selector: '.jp-jplayer', fx: 0.25, fy: 0.3 },
  },
  // Its video is out of the accessibility tree: the picture is its aria-hidden holder.
  'site-veil-player': {
    picture: { selector: '.%vp-bild', fy: 0.4 },
    seekbar: { selector: '.%vp-spar', fx: 0.6 },
    play: { selector: '.%vp-spela' },
    time: { selector: '.%vp-nu' },
    controlbar: { selector: '.%vp-rad', fx: 0.6 },
    poster: { selector: '.%vp-bild', fx: 0.25, fy: 0.3 },
  },
  'site-upright-player': {
    picture: { selector: '.%up-box video', fx: 0.4, fy: 0.4 },
    seekbar: { selector: '.%up-line', fx: 0.6 },
    play: { selector: '.%up-toggle' },
    time: { selector: '.%up-now' },
    // Between the first two buttons of the column.
    controlbar: { selector: '.%up-side', fx: 0.5, fy: 0.235 },
    bigplay: { selector: '.%up-big' },
    poster: { selector: '.%up-box video', fx: 0.25, fy: 0.3 },
  },
  'site-side-player': {
    picture: { selector: '.%sd-cadre video', fx: 0.3, fy: 0.4 },
    seekbar: { selector: '.%sd-curseur', fy: 0.6 },
    play: { selector: '.%sd-lecture' },
    time: { selector: '.%sd-temps' },
    controlbar: { selector: '.%sd-colonne', fx: 0.1, fy: 0.5 },
    poster: { selector: '.%sd-cadre video', fx: 0.25, fy: 0.3 },
  },
  'site-top-player': {
    picture: { selector: '.%tp-oynatici video', fy: 0.6 },
    seekbar: { selector: '.%tp-cubuk', fx: 0.6 },
    play: { selector: '.%tp-oynat' },
    time: { selector: '.%tp-saat' },
    controlbar: { selector: '.%tp-ust', fx: 0.5, fy: 0.08 },
    bigplay: { selector: '.%tp-kapak span' },
    poster: { selector: '.%tp-kapak', fx: 0.25, fy: 0.3 },
  },
  // The press on the bar lands on the chapter layer over it.
  'site-course-player': {
    picture: { selector: '.%cr-shell video', fy: 0.4 },
    seekbar: { selector: '.%cr-marks', fx: 0.6 },
    play: { selector: '.%cr-row .%cr-btn' },
    time: { selector: '.%cr-time' },
    controlbar: { selector: '.%cr-row', fx: 0.6 },
    poster: { selector: '.%cr-shell video', fx: 0.25, fy: 0.3 },
  },
  // A carousel's current slide that is a video with the browser's own controls.
  'site-slide-video-player': { ...PLACES.native, picture: { selector: 'video', fx: 0.3, fy: 0.4 },
    poster: { selector: 'video', fx: 0.3, fy: 0.3 } },
  'site-carousel-video-player': { ...PLACES.native, picture: { selector: 'video', fx: 0.3, fy: 0.4 },
    poster: { selector: 'video', fx: 0.3, fy: 0.3 } },
  // Clear of the carousel's arrows at the slide's sides.
  'site-carousel-player': {
    picture: { selector: '.%cs-caja video', fx: 0.3, fy: 0.4 },
    seekbar: { selector: '.%cs-progreso', fx: 0.6 },
    play: { selector: '.%cs-play' },
    time: { selector: '.%cs-reloj' },
    controlbar: { selector: '.%cs-mandos', fx: 0.5, fy: 0.08 },
    poster: { selector: '.%cs-caja video', fx: 0.3, fy: 0.3 },
  },
});

// Places beside the player on a watch page, where the wheel scrolls.
const BESIDE = {
  description: { selector: '.%description p', fx: 0.3 },
  comment: { selector: '.%comment:nth-child(2) .%comment-text', fx: 0.2 },
  'up-next': { selector: '.%up-next li:nth-child(2) .%thumb', fx: 0.5 },
  nav: { selector: '.%site nav li:nth-child(2) a' },
};

const cases = [];
const add = (file, page, at, extra = {}) => cases.push({ file, page, at, ...extra });

for (const [lib, places] of Object.entries(PLACES)) {
  for (const place of ['picture', 'seekbar', 'play', 'time', 'controlbar']) {
    add(`${V}${lib}-${place}.json`, `${lib}-watch`, places[place], { browser: place === 'time' ? 'edge' : 'chromium' });
  }
  if (places.bigplay) add(`${V}${lib}-poster-bigplay.json`, `${lib}-poster`, places.bigplay);
  add(`${V}${lib}-poster-picture.json`, `${lib}-poster`, places.poster ?? places.picture);
  for (const [place, at] of Object.entries(BESIDE)) add(`${N}${lib}-watch-${place}.json`, `${lib}-watch`, at);
}

// Controls that hide while the pointer rests on a playing video: the
// pointer on the picture with the bar gone.
for (const lib of ['artplayer', 'xgplayer', 'site-player']) {
  add(`${V}${lib}-picture-controls-hidden.json`, `${lib}-watch`, { ...PLACES[lib].picture, idle: 5000 });
}

// More libraries: the picture with their controls faded.
for (const lib of ['vidstack', 'vime', 'video-react', 'vue-videojs', 'vue3-video-play', 'vue-core-player', 'oplayer', 'indigo',
  'ovenplayer']) {
  add(`${V}${lib}-picture-controls-hidden.json`, `${lib}-watch`, { ...PLACES[lib].picture, idle: 5000 });
}

// A browser window on a monitor left of the primary one and on one above it.
for (const [lib, page] of [['plyr', 'plyr-watch-left-monitor'], ['videojs', 'videojs-watch-upper-monitor']]) {
  const where = page.slice(page.indexOf('-watch-') + 7);
  for (const place of ['picture', 'seekbar']) add(`${V}${lib}-${where}-${place}.json`, page, PLACES[lib][place]);
}

// Players inside an iframe of a blog post, of the same site (the selectors
// reach into the frame) or of another (places by where the player draws them
// in the frame, from its top left corner).
const IN_FRAME = {
  videojs: ['picture', 'seekbar', 'play'],
  plyr: ['picture', 'seekbar', 'time'],
  native: ['picture', 'seekbar'],
  mediaelement: ['picture', 'seekbar', 'play'],
};
for (const [lib, places] of Object.entries(IN_FRAME)) {
  for (const place of places) {
    add(`${V}${lib}-iframe-${place}.json`, `${lib}-iframe`, { ...PLACES[lib][place], frame: '#%embed-frame' },
      { framePage: `${lib}-embedded` });
  }
  add(`${N}${lib}-iframe-article-text.json`, `${lib}-iframe`, { selector: '.%lede', fx: 0.4 });
}
const OTHER_SITE = {
  dplayer: { picture: [480, 216], seekbar: [300, 500], play: [40, 521], time: [167, 521] },
  'site-player': { picture: [480, 216], seekbar: [300, 490], play: [30, 517], time: [152, 517] },
  'site-icon-player': { picture: [480, 216], seekbar: [460, 514], play: [30, 514], time: [760, 514] },
  'site-link-player': { picture: [480, 216], seekbar: [300, 481], play: [32, 512], time: [34, 465] },
  // As wide as the frame: 976 by 549.
  'site-edge-player': { picture: [488, 216], seekbar: [600, 546], play: [28, 513], time: [125, 513] },
  'site-veil-player': { picture: [480, 216], seekbar: [576, 483], play: [34, 512], time: [212, 512] },
};
for (const [lib, places] of Object.entries(OTHER_SITE)) {
  for (const [place, [dx, dy]] of Object.entries(places)) {
    add(`${V}${lib}-other-site-iframe-${place}.json`, `${lib}-iframe`, { selector: '#%embed-frame', fx: 0, fy: 0, dx, dy });
  }
  add(`${N}${lib}-other-site-iframe-article-text.json`, `${lib}-iframe`, { selector: '.%lede', fx: 0.4 });
}

const more = (folder, page, list) => {
  for (const [name, at, extra] of list) add(`${folder}${name}.json`, page, at, extra);
};
more(V, 'news-embed-overlay', [
  ['news-embed-overlay-picture', { selector: '.%news-player__overlay', fx: 0.25, fy: 0.3 }],
  ['news-embed-overlay-play-icon', { selector: '.%news-player__play-icon' }],
  ['news-embed-overlay-label', { selector: '.%news-player__label' }],
]);
more(N, 'news-embed-overlay', [['news-embed-overlay-caption', { selector: 'figcaption', fx: 0.2 }],
  ['news-embed-overlay-body-text', { selector: '.%body-text', fx: 0.5 }]]);
more(V, 'news-embed-playing', [
  ['news-embed-videojs-picture', { selector: '.vjs-tech', fy: 0.4 }],
  ['news-embed-videojs-seekbar', { selector: '.vjs-progress-holder', fx: 0.6 }],
]);
more(V, 'short-feed', [
  ['short-feed-picture', { selector: '.%reel:nth-child(1) .%reel-video', fy: 0.3 }],
  ['short-feed-overlay', { selector: '.%reel:nth-child(1) .%reel-overlay', fx: 0.3, fy: 0.5 }],
  ['short-feed-caption', { selector: '.%reel:nth-child(1) .%reel-caption', fx: 0.3 }],
  ['short-feed-second-reel', { selector: '.%reel:nth-child(2) .%reel-overlay', fx: 0.4, fy: 0.2 }],
]);
more(N, 'short-feed', [['short-feed-like-button', { selector: '.%reel:nth-child(1) .%reel-like' }],
  ['short-feed-header', { selector: '.%site nav li:nth-child(3) a' }]]);
more(V, 'videojs-live', [
  ['videojs-live-picture', { selector: '.vjs-tech', fy: 0.4 }],
]);
more(V, 'mediachrome-live', [
  ['mediachrome-live-picture', { selector: 'video', fy: 0.4 }],
  ['mediachrome-live-button', { selector: 'media-live-button' }],
]);
more(V, 'native-live', [
  ['native-live-picture', { selector: '#%live-video', fy: 0.4 }],
  ['native-live-badge', { selector: '.%live-badge' }],
  ['native-live-controls', { selector: '.%live-controls', fx: 0.7 }],
]);
more(N, 'native-live', [['native-live-description', { selector: '.%description p', fx: 0.3 }]]);
more(V, 'live-chat', [['live-chat-picture', { selector: '.%live-stage-video', fy: 0.4 }]]);
more(N, 'live-chat', [
  ['live-chat-message', { selector: '.%chat-message:nth-child(5)', fx: 0.4 }],
  ['live-chat-list', { selector: '.%chat-list', fx: 0.5, fy: 0.5 }],
  ['live-chat-input', { selector: '.%chat-input', fx: 0.3 }],
]);

more(N, 'article-text', [
  ['article-headline', { selector: '.%headline', fx: 0.3 }],
  ['article-lede', { selector: '.%lede', fx: 0.3 }],
  ['article-body-text', { selector: '.%body-text', fx: 0.5 }],
  ['article-photo', { selector: 'figure img' }],
]);
more(N, 'thumbnail-grid', [
  ['thumbnail-grid-thumb', { selector: '.%video-card:nth-child(2) .%thumb img' }],
  ['thumbnail-grid-duration', { selector: '.%video-card:nth-child(3) .%duration' }],
  ['thumbnail-grid-title', { selector: '.%video-card:nth-child(6) .%card-title', fx: 0.3 }],
  ['thumbnail-grid-gap', { selector: '.%video-grid', fx: 0.5, fy: 0.02, dy: 180 }],
]);
more(N, 'continue-watching', [
  ['continue-watching-progress', { selector: '.%tile:nth-child(2) .%tile-track', fx: 0.3 }],
  ['continue-watching-thumb', { selector: '.%tile:nth-child(3) img', fy: 0.4 }],
]);
more(N, 'video-preview-card', [
  ['video-preview-card-play-icon', { selector: '.video-preview:nth-child(2) .play-overlay' }],
  ['video-preview-card-picture', { selector: '.video-preview:nth-child(2) .video-overlay', fx: 0.2, fy: 0.3 }],
]);
more(N, 'player-apps-article', [
  ['player-apps-article-headline', { selector: '.%headline', fx: 0.3 }],
  ['player-apps-article-screenshot', { selector: 'figure img' }],
  ['player-apps-article-section', { selector: 'article h2', fx: 0.3 }],
]);
more(N, 'settings-dialog', [
  ['settings-dialog-speed-slider', { selector: '#%speed', fx: 0.5 }],
  ['settings-dialog-quality-slider', { selector: '#%quality', fx: 0.7 }],
  ['settings-dialog-heading', { selector: '#%player-settings h2', fx: 0.3 }],
]);
more(N, 'playback-settings', [
  ['playback-settings-seek-step', { selector: '#%seek-step', fx: 0.4 }],
  ['playback-settings-speed', { selector: '#%speed', fx: 0.3 }],
  ['playback-settings-quality', { selector: '#%quality', fx: 0.8 }],
]);
more(N, 'cookie-banner', [
  ['cookie-banner-text', { selector: '.%cookie-text', fx: 0.3 }],
  ['cookie-banner-accept', { selector: '.%cookie-banner .%accept' }],
]);
more(N, 'background-video', [
  ['background-video-picture', { selector: '.%hero__background', fx: 0.8, fy: 0.7 }],
  ['background-video-title', { selector: '.%hero__title', fx: 0.3 }],
]);
more(N, 'audio-native', [
  ['audio-native-scrubber', { selector: '#%episode-audio', fx: 0.5 }],
  ['audio-native-play', { selector: '#%episode-audio', fx: 0, dx: 24 }],
  ['audio-native-notes', { selector: '.%notes', fx: 0.3 }],
]);
more(N, 'plyr-audio', [
  ['plyr-audio-seekbar', { selector: '.plyr__progress input[type=range]', fx: 0.4 }],
  ['plyr-audio-play', { selector: '.plyr__controls [data-plyr="play"]' }],
  ['plyr-audio-time', { selector: '.plyr__time--current' }],
]);
more(N, 'mediaelement-audio', [
  ['mediaelement-audio-seekbar', { selector: '.mejs__time-total', fx: 0.4 }],
  ['mediaelement-audio-play', { selector: '.mejs__playpause-button button' }],
]);
more(N, 'mediachrome-audio', [
  ['mediachrome-audio-seekbar', { selector: 'media-time-range', fx: 0.4 }],
  ['mediachrome-audio-time', { selector: 'media-time-display' }],
]);
more(N, 'aplayer-audio', [
  ['aplayer-audio-seekbar', { selector: '.aplayer-bar-wrap', fx: 0.4 }],
  ['aplayer-audio-play', { selector: '.aplayer-play' }],
  ['aplayer-audio-time', { selector: '.aplayer-time-inner, .aplayer-time', fx: 0.1 }],
]);
more(N, 'openplayerjs-audio', [
  ['openplayerjs-audio-seekbar', { selector: '.op-controls__progress', fx: 0.4 }],
  ['openplayerjs-audio-play', { selector: '.op-controls__playpause' }],
  ['openplayerjs-audio-time', { selector: '.op-controls__current' }],
]);
more(N, 'mux-player-audio', [
  ['mux-player-audio-seekbar', { selector: 'mux-player', fx: 0.6 }],
  ['mux-player-audio-play', { selector: 'mux-player', fx: 0, dx: 20 }],
]);
more(N, 'music-app', [
  ['music-app-progress-bar', { selector: '.%playback-bar', fx: 0.4 }],
  ['music-app-pause', { selector: '.%player-controls__play' }],
  ['music-app-position', { selector: '.%playback-position' }],
  ['music-app-volume', { selector: '.%volume-bar', fx: 0.5 }],
  ['music-app-tracklist', { selector: '.%track:nth-child(2)', fx: 0.3 }],
]);
more(N, 'radio-station', [
  ['radio-station-volume', { selector: '.%radio-volume', fx: 0.5 }],
  ['radio-station-play', { selector: '.%radio-play' }],
  ['radio-station-now-playing', { selector: '.%radio-now', fx: 0.3 }],
]);
more(N, 'range-settings', [
  ['range-settings-volume', { selector: '#%volume', fx: 0.5 }],
  ['range-settings-brightness', { selector: '#%brightness', fx: 0.3 }],
]);
more(N, 'image-carousel', [
  ['image-carousel-slider', { selector: '.%carousel__slider', fx: 0.3 }],
  ['image-carousel-photo', { selector: '.%carousel__slide img', fx: 0.4 }],
  ['image-carousel-next', { selector: '.%carousel__next' }],
]);
more(N, 'house-sale', [
  ['house-sale-photo-slider', { selector: '.%gallery-track', fx: 0.4 }],
  ['house-sale-photo', { selector: '.%gallery img', fy: 0.4 }],
  ['house-sale-photo-count', { selector: '.%gallery-count' }],
]);
more(N, 'stories', [
  ['stories-segments', { selector: '.%segment:nth-child(3)', fx: 0.5 }],
  ['stories-photo', { selector: '.%viewer img', fy: 0.45 }],
]);
more(V, 'music-video', [
  ['music-video-plyr-seekbar', PLACES.plyr.seekbar],
  ['music-video-plyr-play', PLACES.plyr.play],
  ['music-video-plyr-picture', PLACES.plyr.picture],
]);

// Site-built players of four more shapes: three of them hide their controls
// while the pointer rests on a playing video (the fourth keeps its strip).
for (const lib of ['site-icon-player', 'site-canvas-player', 'site-link-player']) {
  add(`${V}${lib}-picture-controls-hidden.json`, `${lib}-watch`, { ...PLACES[lib].picture, idle: 5000 });
}

// The same with their controls faded (video.js fades for a second after its 4 s).
for (const [lib, idle] of [['site-lag-player', 5000], ['site-shadow-player', 5000], ['videojs-sea', 6500],
  ['site-edge-player', 5000], ['site-stale-player', 5000]]) {
  add(`${V}${lib}-picture-controls-hidden.json`, `${lib}-watch`, { ...PLACES[lib].picture, idle });
}

// The last round's players with their controls faded.
for (const lib of ['sopplayer', 'videojs7-react', 'vlitejs', 'jplayer', 'site-veil-player', 'site-upright-player',
  'site-side-player', 'site-top-player', 'site-course-player', 'site-carousel-player', 'site-slide-video-player',
  'site-carousel-video-player']) {
  add(`${V}${lib}-picture-controls-hidden.json`, `${lib}-watch`, { ...PLACES[lib].picture, idle: 5000 });
}

// Mini-players docked in the lower right corner of an article whose column
// scrolled past them: a site's own and a library's sticky one. Only places on
// the docked player: a point beside it would scroll the column and undock it.
const DOCKED = {
  'site-dock-player': {
    picture: { selector: '.%dk-player video', fy: 0.4 },
    seekbar: { selector: '.%dk-seek', fx: 0.6 },
    play: { selector: '.%dk-toggle' },
    time: { selector: '.%dk-time' },
    controlbar: { selector: '.%dk-buttons', fx: 0.6 },
    poster: { selector: '.%dk-player video', fx: 0.3, fy: 0.3 },
  },
  vlitejs: { ...VLITE, poster: undefined },
};
for (const place of ['picture', 'seekbar', 'play', 'time', 'controlbar']) {
  add(`${V}site-dock-player-${place}.json`, 'site-dock-player-watch', DOCKED['site-dock-player'][place]);
  add(`${V}vlitejs-docked-${place}.json`, 'vlitejs-docked', DOCKED.vlitejs[place]);
}
add(`${V}site-dock-player-picture-controls-hidden.json`, 'site-dock-player-watch', { ...DOCKED['site-dock-player'].picture, idle: 5000 });
add(`${V}vlitejs-docked-picture-controls-hidden.json`, 'vlitejs-docked', { ...DOCKED.vlitejs.picture, idle: 5000 });
add(`${V}site-dock-player-poster-picture.json`, 'site-dock-player-poster', DOCKED['site-dock-player'].poster);

// Four more libraries and three site-built players of shapes the wheel found
// hard (a carousel of the shop's own whose current slide is the video, a
// player box that takes the keys while a heat map covers its bar, a cover
// over the poster's bar): each place, its picture faded and its poster (the
// places beside the player are those of every watch page).
const NEWER = {
  // Class words hashed by its CSS modules; buttons found by their icons.
  playable: {
    picture: { selector: '[data-player] video', fy: 0.4 },
    seekbar: { selector: '[data-player] [aria-valuetext]', fx: 0.6 },
    play: { selector: '[data-player] button:has(.wix-playable--play-svg-fill)' },
    time: { selector: '.wix-playable--time-text' },
    // The empty middle of the row below the bar.
    controlbar: { selector: '[data-player] [aria-valuetext]', fx: 0.5, dy: 30 },
    poster: { selector: '[data-player] video', fx: 0.25, fy: 0.3 },
  },
  'fluid-player': {
    picture: { selector: '.fluid_video_wrapper video', fy: 0.4 },
    seekbar: { selector: '.fluid_controls_progress_container', fx: 0.6 },
    play: { selector: '.fluid_control_playpause' },
    time: { selector: '.fluid_fluid_control_duration' },
    controlbar: { selector: '.fluid_controls_container', fx: 0.75, fy: 0.5 },
    bigplay: { selector: '.fluid_initial_play' },
    poster: { selector: '.fluid_video_wrapper', fx: 0.25, fy: 0.3 },
  },
  paella: {
    picture: { selector: '.video-player', fy: 0.4 },
    seekbar: { selector: '.progress-indicator', fx: 0.6 },
    play: { selector: '.button-plugins .button-plugin' },
    time: { selector: '.progress-indicator-timer' },
    controlbar: { selector: '.playback-bar', fx: 0.6, fy: 0.8 },
    poster: { selector: '.video-player', fx: 0.25, fy: 0.3 },
  },
  'reactjs-media': {
    picture: { selector: '[class*=videoRoot] video', fy: 0.4 },
    seekbar: { selector: '[class*=videoProgressBar__]', fx: 0.6 },
    play: { selector: '[class*=videoControlsBarLeft] button' },
    time: { selector: '[class*=videoTime__] span' },
    controlbar: { selector: '[class*=videoControlsBar__]', fx: 0.55 },
    bigplay: { selector: '[class*=videoPosterPlayButton]' },
    poster: { selector: '[class*=videoPoster__]', fx: 0.25, fy: 0.3 },
  },
  'site-slides-player': {
    picture: { selector: '.%sl-player video', fx: 0.3, fy: 0.4 },
    seekbar: { selector: '.%sl-bar', fx: 0.6 },
    play: { selector: '.%sl-play' },
    time: { selector: '.%sl-clock' },
    controlbar: { selector: '.%sl-gap' },
    poster: { selector: '.%sl-player video', fx: 0.3, fy: 0.3 },
  },
  // The press on the bar lands on the heat map over it.
  'site-heat-player': {
    picture: { selector: '.%hm-box video', fy: 0.4 },
    seekbar: { selector: '.%hm-heat', fx: 0.6 },
    play: { selector: '.%hm-play' },
    time: { selector: '.%hm-time' },
    controlbar: { selector: '.%hm-gap' },
    poster: { selector: '.%hm-box video', fx: 0.25, fy: 0.3 },
  },
  // On the poster the cover lies over the bar.
  'site-cover-player': {
    picture: { selector: '.%kp-player video', fy: 0.4 },
    seekbar: { selector: '.%kp-rail', fx: 0.6 },
    play: { selector: '.%kp-play' },
    time: { selector: '.%kp-time' },
    controlbar: { selector: '.%kp-gap' },
    bigplay: { selector: '.%kp-cover-play' },
    poster: { selector: '.%kp-cover', fx: 0.25, fy: 0.3 },
  },
};
for (const [lib, places] of Object.entries(NEWER)) {
  for (const place of ['picture', 'seekbar', 'play', 'time', 'controlbar']) {
    add(`${V}${lib}-${place}.json`, `${lib}-watch`, places[place], { browser: place === 'time' ? 'edge' : 'chromium' });
  }
  add(`${V}${lib}-picture-controls-hidden.json`, `${lib}-watch`, { ...places.picture, idle: 5000 });
  if (places.bigplay) add(`${V}${lib}-poster-bigplay.json`, `${lib}-poster`, places.bigplay);
  add(`${V}${lib}-poster-picture.json`, `${lib}-poster`, places.poster);
}

// An audio stream's time-shift bar with the show's picture over it, and a
// podcast player's bar beside the episode's cover: no video.
more(N, 'radio-timeshift', [
  ['radio-timeshift-bar-under-picture', { selector: '.%show-card', fx: 0.5, fy: 0.85 }],
  ['radio-timeshift-bar', { selector: '.%shift', fx: 0.2 }],
  ['radio-timeshift-picture', { selector: '.%show-card img', fy: 0.4 }],
]);
more(N, 'shikwasa-audio', [
  ['shikwasa-audio-seekbar', { selector: '.shk-bar_wrap', fx: 0.4 }],
  ['shikwasa-audio-play', { selector: '.shk-btn_toggle' }],
  ['shikwasa-audio-rewind', { selector: '.shk-btn_backward' }],
  ['shikwasa-audio-cover', { selector: '.shk-cover', fx: 0.5, fy: 0.5 }],
]);

// Look-alikes of a player without a video to seek: a slider or a
// picture-sized element under the pointer.
more(N, 'before-after', [
  ['before-after-photo', { selector: '.%compare', fx: 0.25, fy: 0.4 }],
  ['before-after-handle', { selector: '.%compare-grip' }],
]);
more(N, 'product-360', [
  ['product-360-rotate-slider', { selector: '.%spin-angle', fx: 0.5 }],
  ['product-360-photo', { selector: '.%spin-stage', fy: 0.4 }],
]);
more(N, 'photo-editor', [
  ['photo-editor-brightness', { selector: '#%brightness', fx: 0.5 }],
  ['photo-editor-photo', { selector: '.%photo', fy: 0.4 }],
]);
more(N, 'slide-deck', [
  ['slide-deck-progress', { selector: '.%deck-progress', fx: 0.4 }],
  ['slide-deck-slide', { selector: '.%slide img', fy: 0.4 }],
  ['slide-deck-count', { selector: '.%deck-count' }],
]);
more(N, 'hover-preview', [
  ['hover-preview-picture', { selector: '.%card:nth-child(2) .%card-thumb', fx: 0.4, fy: 0.4 }],
  ['hover-preview-title', { selector: '.%card:nth-child(2) .%card-title', fx: 0.3 }],
]);
more(N, 'waveform-editor', [
  ['waveform-editor-waveform', { selector: '.%waveform', fx: 0.7 }],
  ['waveform-editor-playhead', { selector: '.%playhead' }],
]);
more(N, 'animation-timeline', [
  ['animation-timeline-slider', { selector: '.%anim-timeline', fx: 0.5 }],
  ['animation-timeline-picture', { selector: '.%engine', fx: 0.25, fy: 0.4 }],
]);

// Sound players and look-alikes as large as a player: a bar across a box of
// a video's size and shape, a clock, skip buttons, a play toggle; no video.
more(N, 'podcast-card', [
  ['podcast-card-seekbar', { selector: '.%seek', fx: 0.4 }],
  ['podcast-card-play', { selector: '.%toggle' }],
  ['podcast-card-back', { selector: '.%back' }],
  ['podcast-card-clock', { selector: '.%elapsed' }],
  ['podcast-card-cover', { selector: '.%cover', fy: 0.4 }],
  ['podcast-card-chapter', { selector: '.%chapter', fx: 0.3 }],
  ['podcast-card-backdrop', { selector: '.%card', fx: 0.8, fy: 0.35 }],
]);
more(N, 'wavesurfer-podcast', [
  ['wavesurfer-podcast-waveform', { selector: '.%wave', fx: 0.4, fy: 0.5 }],
  ['wavesurfer-podcast-play', { selector: '.%toggle' }],
  ['wavesurfer-podcast-clock', { selector: '.%clock', fx: 0.3 }],
  ['wavesurfer-podcast-cover', { selector: '.%cover', fy: 0.4 }],
]);
more(N, 'audiobook-player', [
  ['audiobook-player-position', { selector: '.%position', fx: 0.4 }],
  ['audiobook-player-play', { selector: '[data-k=toggle]' }],
  ['audiobook-player-skip', { selector: '[data-k=back]' }],
  ['audiobook-player-cover', { selector: '.%cover', fy: 0.4 }],
]);
more(N, 'lecture-audio', [
  ['lecture-audio-seekbar', { selector: '.%seek', fx: 0.4 }],
  ['lecture-audio-play', { selector: '[data-k=toggle]' }],
  ['lecture-audio-clock', { selector: '[data-k=now]' }],
  ['lecture-audio-slide', { selector: '.%slide', fy: 0.4 }],
]);
more(N, 'radio-live-picture', [
  ['radio-live-picture-play', { selector: '[data-k=toggle]' }],
  ['radio-live-picture-badge', { selector: '.%badge' }],
  ['radio-live-picture-volume', { selector: '.%volume', fx: 0.5 }],
  ['radio-live-picture-picture', { selector: '.%scene img', fy: 0.4 }],
]);
more(N, 'amplitude-music', [
  ['amplitude-music-slider', { selector: '.amplitude-song-slider', fx: 0.4 }],
  ['amplitude-music-play', { selector: '.amplitude-play-pause' }],
  ['amplitude-music-time', { selector: '.amplitude-current-time' }],
  ['amplitude-music-cover', { selector: '.%cover', fy: 0.4 }],
]);
more(N, 'chat-voice-message', [
  ['chat-voice-message-bar', { selector: '.%wave', fx: 0.4 }],
  ['chat-voice-message-play', { selector: '.%bubble [data-k=toggle]' }],
]);
more(N, 'channel-thumbnails', [
  ['channel-thumbnails-badge', { selector: '.%feature .%badge' }],
  ['channel-thumbnails-feature', { selector: '.%feature', fx: 0.3, fy: 0.4 }],
  ['channel-thumbnails-icon', { selector: '.%feature .%icon' }],
  ['channel-thumbnails-watched', { selector: '.%feature .%seen', fx: 0.2 }],
  ['channel-thumbnails-small-badge', { selector: '.%row a:nth-child(2) .%badge' }],
]);
more(N, 'app-review-figures', [
  ['app-review-figures-screenshot', { selector: '.%shot:nth-of-type(1) img', fy: 0.4 }],
  ['app-review-figures-screenshot-bottom', { selector: '.%shot:nth-of-type(1) img', fx: 0.5, fy: 0.95 }],
  ['app-review-figures-caption', { selector: '.%shot:nth-of-type(1) figcaption', fx: 0.3 }],
]);
more(N, 'lottie-animation', [
  ['lottie-animation-seeker', { selector: 'lottie-player', fx: 0.5, fy: 1, dy: -16 }],
  ['lottie-animation-play', { selector: 'lottie-player', fx: 0, fy: 1, dx: 18, dy: -16 }],
  ['lottie-animation-picture', { selector: 'lottie-player', fy: 0.4 }],
]);
more(N, 'splide-slideshow', [
  ['splide-slideshow-progress', { selector: '.splide__progress', fx: 0.4 }],
  ['splide-slideshow-toggle', { selector: '.splide__toggle' }],
  ['splide-slideshow-slide', { selector: '.splide__slide.is-active img', fy: 0.4 }],
  ['splide-slideshow-next', { selector: '.splide__arrow--next' }],
]);

// Shapes a player takes, two players of each: an upright picture with its
// controls down a rail beside it (site-rail-player, site-reel-cards-player),
// cards over the picture (suggestions on a pause, an end screen:
// site-reel-cards-player, site-endscreen-player), a play button drawn as an
// image (site-rail-player, site-sprite-player), a bar drawn on a canvas
// (site-endscreen-player, site-sprite-player).
more(V, 'site-rail-player-watch', [
  ['site-rail-player-picture', { selector: '.%rl-box video', fy: 0.4 }],
  ['site-rail-player-play-image', { selector: '.%rl-toggle' }],
  ['site-rail-player-seekbar', { selector: '.%rl-bar', fy: 0.4 }],
  ['site-rail-player-time', { selector: '.%rl-clock', fx: 0.3 }],
]);
more(V, 'site-reel-cards-player-watch', [
  ['site-reel-cards-player-picture', { selector: '.%rc-box video', fy: 0.8 }],
  ['site-reel-cards-player-card', { selector: '.%rc-card:nth-child(1)', fx: 0.6 }],
  ['site-reel-cards-player-card-title', { selector: '.%rc-card:nth-child(2) .%rc-card-title', fx: 0.3 }],
  ['site-reel-cards-player-play', { selector: '.%rc-toggle' }],
]);
more(V, 'site-endscreen-player-watch', [
  ['site-endscreen-player-card', { selector: '.%es-card:nth-child(1)', fx: 0.6 }],
  ['site-endscreen-player-card-length', { selector: '.%es-card:nth-child(4) .%es-card-length' }],
  ['site-endscreen-player-canvas-bar', { selector: '.%es-bar', fx: 0.3 }],
  ['site-endscreen-player-picture', { selector: '.%es-box video', fx: 0.5, fy: 0.9, dy: -70 }],
]);
more(V, 'site-sprite-player-watch', [
  ['site-sprite-player-picture', { selector: '.%sp-box video', fy: 0.4 }],
  ['site-sprite-player-play-image', { selector: '.%sp-toggle' }],
  ['site-sprite-player-canvas-bar', { selector: '.%sp-bar', fx: 0.6 }],
  ['site-sprite-player-time', { selector: '.%sp-clock' }],
]);

// Players flush with the page's text (a headline and a column directly under
// them): two with a strip of controls below the picture, one with its bar
// over the picture's top edge, one with a strip above the picture. The first
// case of each page is where the runs outside the player start from.
for (const [lib, p] of [['site-flush-news-player', 'fn'], ['site-flush-shop-player', 'fs'],
  ['site-flush-top-player', 'ft'], ['site-flush-above-player', 'fa']]) {
  more(V, `${lib}-watch`, [
    [`${lib}-picture`, { selector: `.%${p}-box video`, fy: 0.6 }],
    [`${lib}-seekbar`, { selector: `.%${p}-bar`, fx: 0.6 }],
    [`${lib}-play`, { selector: `.%${p}-toggle` }],
    [`${lib}-time`, { selector: `.%${p}-clock` }],
    [`${lib}-controlbar`, { selector: `.%${p}-strip`, fx: 0.5, fy: 0.1 }],
    [`${lib}-picture-controls-hidden`, { selector: `.%${p}-box video`, fy: 0.6, idle: 5000 }],
  ]);
  // Just off the player: on the headline 1 and 16 px below it, on the column 4 px right of it.
  more(N, `${lib}-watch`, [
    [`${lib}-watch-headline-edge`, { selector: `.%${p}-box`, fy: 1 }],
    [`${lib}-watch-headline`, { selector: `.%${p}-box`, fy: 1, dy: 15 }],
    [`${lib}-watch-column-right`, { selector: `.%${p}-box`, fx: 1, dx: 3, fy: 0.5 }],
  ]);
}

// Moments a player stands at, two players of each: a video that has ended,
// under its end screen (site-ended-player, site-finale-player: the picture
// beside the suggestions, the bar), and a live stream's window of its last
// minutes (site-live-window-player, site-live-dvr-player).
more(V, 'site-ended-player-watch', [
  ['site-ended-player-picture', { selector: '.%ed-box video', fx: 0.06, fy: 0.5 }],
  ['site-ended-player-seekbar', { selector: '.%ed-bar', fx: 0.4 }],
]);
more(V, 'site-finale-player-watch', [
  ['site-finale-player-picture', { selector: '.%fi-box video', fx: 0.02, fy: 0.5 }],
  ['site-finale-player-seekbar', { selector: '.%fi-bar', fx: 0.5 }],
]);
more(V, 'site-live-window-player-watch', [
  ['site-live-window-player-picture', { selector: '.%lw-box video', fy: 0.4 }],
  ['site-live-window-player-seekbar', { selector: '.%lw-bar', fx: 0.5 }],
]);
more(V, 'site-live-dvr-player-watch', [
  ['site-live-dvr-player-picture', { selector: '.%ld-box video', fy: 0.4 }],
  ['site-live-dvr-player-seekbar', { selector: '.%ld-bar', fx: 0.5 }],
]);
more(V, 'site-live-window-player-edge', [['site-live-window-player-edge-seekbar', { selector: '.%lw-bar', fx: 0.5 }]]);
more(V, 'site-live-dvr-player-edge', [['site-live-dvr-player-edge-seekbar', { selector: '.%ld-bar', fx: 0.5 }]]);

// Shapes read differently from a bar across the picture, two players of
// each: an upright clip with a bar of plain elements beside the time alone
// (site-upright-bar-player, site-upright-clip-player), an upright clip with a
// vertical slider down its right edge (site-side-rail-player,
// site-side-dial-player), a bar of plain elements below the picture
// (site-bar-below-player, site-strip-below-player).
for (const [lib, p, bar] of [['site-upright-bar-player', 'ub', 'bar'], ['site-upright-clip-player', 'uc', 'bar'],
  ['site-side-rail-player', 'sr', 'rail'], ['site-side-dial-player', 'sd', 'rail'],
  ['site-bar-below-player', 'bb', 'bar'], ['site-strip-below-player', 'sb', 'bar']]) {
  more(V, `${lib}-watch`, [
    [`${lib}-picture`, { selector: `.%${p}-box video`, fx: 0.4, fy: 0.4 }],
    [`${lib}-seekbar`, bar === 'rail' ? { selector: `.%${p}-bar`, fy: 0.5 } : { selector: `.%${p}-bar`, fx: 0.6 }],
    [`${lib}-time`, { selector: `.%${p}-clock` }],
  ]);
}

// The page-level names in each selector become the page's words of this run.
export const CASES = cases.map((c) => ({
  ...c,
  at: {
    ...c.at,
    selector: resolveSelector(c.framePage ?? c.page, c.at.selector),
    ...(c.at.frame ? { frame: resolveSelector(c.page, c.at.frame) } : {}),
  },
}));
