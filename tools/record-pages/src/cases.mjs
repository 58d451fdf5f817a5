// The recorded cases: a page, where the pointer rests, and the file the
// sample goes to below samples/. `at` names an element by selector (inside
// an iframe when `frame` is given) and a point in its box as fractions.
// A file name never holds "player": the replay takes such a path for a
// desktop player's sample.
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

// Players inside an iframe of a blog post.
const IN_FRAME = {
  videojs: ['picture', 'seekbar', 'play'],
  plyr: ['picture', 'seekbar', 'time'],
  native: ['picture', 'seekbar'],
  mediaelement: ['picture', 'seekbar', 'play'],
};
for (const [lib, places] of Object.entries(IN_FRAME)) {
  for (const place of places) {
    CASES.push({ file: `${V}${lib}-iframe-${place}.json`, page: `${lib}-iframe`,
      at: { ...PLACES[lib][place], frame: '#embed-frame' } });
  }
  CASES.push({ file: `${N}${lib}-iframe-article-text.json`, page: `${lib}-iframe`, at: { selector: '.lede', fx: 0.4 } });
}

const more = (folder, page, list) => {
  for (const [name, at, extra] of list) CASES.push({ file: `${folder}${name}.json`, page, at, ...extra });
};
more(V, 'news-embed-overlay', [
  ['news-embed-overlay-picture', { selector: '.news-player__overlay', fx: 0.25, fy: 0.3 }],
  ['news-embed-overlay-play-icon', { selector: '.news-player__play-icon' }],
  ['news-embed-overlay-label', { selector: '.news-player__label' }],
]);
more(N, 'news-embed-overlay', [['news-embed-overlay-caption', { selector: 'figcaption', fx: 0.2 }],
  ['news-embed-overlay-body-text', { selector: '.body-text', fx: 0.5 }]]);
more(V, 'news-embed-playing', [
  ['news-embed-videojs-picture', { selector: '.vjs-tech', fy: 0.4 }],
  ['news-embed-videojs-seekbar', { selector: '.vjs-progress-holder', fx: 0.6 }],
]);
more(V, 'short-feed', [
  ['short-feed-picture', { selector: '.reel:nth-child(1) .reel-video', fy: 0.3 }],
  ['short-feed-overlay', { selector: '.reel:nth-child(1) .reel-overlay', fx: 0.3, fy: 0.5 }],
  ['short-feed-caption', { selector: '.reel:nth-child(1) .reel-caption', fx: 0.3 }],
  ['short-feed-second-reel', { selector: '.reel:nth-child(2) .reel-overlay', fx: 0.4, fy: 0.2 }],
]);
more(N, 'short-feed', [['short-feed-like-button', { selector: '.reel:nth-child(1) .reel-like' }],
  ['short-feed-header', { selector: 'header.site nav li:nth-child(3) a' }]]);
more(V, 'videojs-live', [
  ['videojs-live-picture', { selector: '.vjs-tech', fy: 0.4 }],
]);
more(V, 'mediachrome-live', [
  ['mediachrome-live-picture', { selector: 'video', fy: 0.4 }],
  ['mediachrome-live-button', { selector: 'media-live-button' }],
]);
more(V, 'native-live', [
  ['native-live-picture', { selector: '#live-video', fy: 0.4 }],
  ['native-live-badge', { selector: '.live-badge' }],
  ['native-live-controls', { selector: '.live-controls', fx: 0.7 }],
]);
more(N, 'native-live', [['native-live-description', { selector: '.description p', fx: 0.3 }]]);

more(N, 'article-text', [
  ['article-headline', { selector: '.headline', fx: 0.3 }],
  ['article-lede', { selector: '.lede', fx: 0.3 }],
  ['article-body-text', { selector: '.body-text', fx: 0.5 }],
  ['article-photo', { selector: 'figure img' }],
]);
more(N, 'thumbnail-grid', [
  ['thumbnail-grid-thumb', { selector: '.video-card:nth-child(2) .thumb img' }],
  ['thumbnail-grid-duration', { selector: '.video-card:nth-child(3) .duration' }],
  ['thumbnail-grid-title', { selector: '.video-card:nth-child(6) .card-title', fx: 0.3 }],
  ['thumbnail-grid-gap', { selector: '.video-grid', fx: 0.5, fy: 0.02, dy: 180 }],
]);
more(N, 'player-apps-article', [
  ['apps-article-headline', { selector: '.headline', fx: 0.3 }],
  ['apps-article-screenshot', { selector: 'figure img' }],
  ['apps-article-section', { selector: 'article h2', fx: 0.3 }],
]);
more(N, 'settings-dialog', [
  ['settings-dialog-speed-slider', { selector: '#speed', fx: 0.5 }],
  ['settings-dialog-quality-slider', { selector: '#quality', fx: 0.7 }],
  ['settings-dialog-heading', { selector: '#player-settings h2', fx: 0.3 }],
]);
more(N, 'cookie-banner', [
  ['cookie-banner-text', { selector: '.cookie-text', fx: 0.3 }],
  ['cookie-banner-accept', { selector: '.cookie-banner .accept' }],
]);
more(N, 'background-video', [
  ['background-video-picture', { selector: '.hero__background', fx: 0.8, fy: 0.7 }],
  ['background-video-title', { selector: '.hero__title', fx: 0.3 }],
]);
more(N, 'audio-native', [
  ['audio-native-scrubber', { selector: '#episode-audio', fx: 0.5 }],
  ['audio-native-play', { selector: '#episode-audio', fx: 0, dx: 24 }],
  ['audio-native-notes', { selector: '.notes', fx: 0.3 }],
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
more(N, 'music-app', [
  ['music-app-progress-bar', { selector: '.playback-bar', fx: 0.4 }],
  ['music-app-pause', { selector: '.player-controls__play' }],
  ['music-app-position', { selector: '.playback-position' }],
  ['music-app-volume', { selector: '.volume-bar', fx: 0.5 }],
  ['music-app-tracklist', { selector: '.track:nth-child(2)', fx: 0.3 }],
]);
more(N, 'range-settings', [
  ['range-settings-volume', { selector: '#volume', fx: 0.5 }],
  ['range-settings-brightness', { selector: '#brightness', fx: 0.3 }],
]);
more(N, 'image-carousel', [
  ['image-carousel-slider', { selector: '.carousel__slider', fx: 0.3 }],
  ['image-carousel-photo', { selector: '.carousel__slide img', fx: 0.4 }],
  ['image-carousel-next', { selector: '.carousel__next' }],
]);
more(V, 'music-video', [
  ['music-video-plyr-seekbar', PLACES.plyr.seekbar],
  ['music-video-plyr-play', PLACES.plyr.play],
  ['music-video-plyr-picture', PLACES.plyr.picture],
]);
