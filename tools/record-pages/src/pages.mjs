// The local pages: what real pages hold (a site header with navigation, the
// article or the player, its description, comments, an up-next list) around
// the players of the libraries in node_modules, the browser's own, and
// players that sites write themselves.
//
// Every class name and id that a page writes itself comes from its namer
// (markup.mjs, `n('logical-name')`), drawn anew for each recording run; only
// the markup that a library needs to find its element keeps the library's
// words, and look-alikes keep the words that make them look alike. Texts a
// user reads (titles, labels, aria names) stay as written.
import { namer } from './markup.mjs';

const NM = '/node_modules';
const CLIP = '/media/clip.webm';
const SONG = '/media/song.webm';
const POSTER = '/media/poster.png';
// The origin of the pages that another site embeds: localhost is another
// site than 127.0.0.1, so Chromium puts its frame in a process of its own.
export const SECOND_ORIGIN = '{{second-origin}}';

const style = (n) => `
  * { box-sizing: border-box; }
  body { margin: 0; font: 16px/1.5 sans-serif; color: #222; }
  .${n('site')} { display: flex; align-items: center; gap: 24px; height: 60px; padding: 0 24px; background: #14161a; color: #fff; }
  .${n('site')} a { color: #fff; text-decoration: none; }
  .${n('site')} nav ul { display: flex; gap: 18px; list-style: none; margin: 0; padding: 0; }
  .${n('site')} input { margin-left: auto; width: 320px; height: 32px; }
  .${n('layout')} { display: flex; gap: 32px; padding: 20px 24px; }
  .${n('primary')} { width: 1000px; flex: none; }
  .${n('up-next')} { width: 400px; }
  .${n('up-next')} li { display: flex; gap: 10px; margin-bottom: 12px; }
  .${n('up-next')} img { width: 168px; height: 94px; background: #ccc; }
  .${n('thumb')} { position: relative; display: inline-block; }
  .${n('duration')} { position: absolute; right: 4px; bottom: 4px; background: #000c; color: #fff; font-size: 12px; padding: 0 4px; }
  .${n('player-box')} { width: 960px; height: 540px; position: relative; background: #000; }
  .${n('player-box')} video { width: 100%; height: 100%; }
  .${n('comments')} li { margin-bottom: 10px; }
  .${n('plain')} { list-style: none; padding: 0; }
  .${n('footer')} { padding: 24px; background: #eee; }
`;

const NAV = ['Home', 'Trending', 'Subscriptions', 'Library', 'History'];
const COMMENTS = [
  ['Mara K.', 'The part at the harbour is beautiful, I watched it twice.'],
  ['dev_ollie', 'What camera did you use for the night shots?'],
  ['Jun', 'Great pacing. The music fits perfectly.'],
  ['Ana Lopes', 'Could you make a follow-up about the old town?'],
];
const UP_NEXT = [
  ['Sunrise over the dunes', '12:04'], ['Ten minutes of rain on a tin roof', '10:00'],
  ['How bridges are inspected', '18:31'], ['Street food at midnight', '8:47'], ['A quiet train ride north', '25:12'],
];

function siteHeader(n, site) {
  return `<header class="${n('site')}" id="${n('masthead')}">
    <a class="${n('logo')}" href="/">${site}</a>
    <nav aria-label="Main"><ul>${NAV.map((x) => `<li><a href="/${x.toLowerCase()}">${x}</a></li>`).join('')}</ul></nav>
    <input type="search" id="${n('search')}" placeholder="Search" aria-label="Search">
  </header>`;
}

function upNext(n) {
  return `<aside class="${n('up-next')}" aria-label="Up next"><h2>Up next</h2><ul class="${n('plain')}">
    ${UP_NEXT.map(([t, d], i) => `<li><a class="${n('thumb')}" href="/watch/${100 + i}"><img src="${POSTER}" alt="">
      <span class="${n('duration')}">${d}</span></a><div><a class="${n('title')}" href="/watch/${100 + i}">${t}</a>
      <div class="${n('channel')}">Channel ${i + 1} · ${(i + 2) * 13}K views</div></div></li>`).join('')}
  </ul></aside>`;
}

function comments(n) {
  return `<section class="${n('comments')}" aria-label="Comments"><h3>${COMMENTS.length} comments</h3><ul class="${n('plain')}">
    ${COMMENTS.map(([who, text]) => `<li class="${n('comment')}"><strong class="${n('author')}">${who}</strong>
      <p class="${n('comment-text')}">${text}</p><button class="${n('reply')}">Reply</button></li>`).join('')}
  </ul></section>`;
}

function page(n, { title, head = '', body, script = '' }) {
  return `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>${title}</title>
    <style>${style(n)}</style>${head}</head><body>${body}${script}</body></html>`;
}

function watchPage(n, { site, title, player, head, script, description, aside }) {
  return page(n, {
    title: `${title} - ${site}`, head, script,
    body: `${siteHeader(n, site)}<div class="${n('layout')}"><main class="${n('primary')}" id="${n('content')}">
      ${player}
      <h1 class="${n('video-title')}">${title}</h1>
      <div class="${n('description')}"><p>${description ?? 'Filmed over three evenings. Chapters: the harbour, the market, the old town.'}</p></div>
      ${comments(n)}</main>${aside ?? upNext(n)}</div>
      <footer class="${n('footer')}"><p>© ${site} · About · Privacy · Terms</p></footer>`,
  });
}

// Plays a player's media once the page is up, for players whose media the
// recorder cannot reach (inside a shadow tree or another origin).
const playWhenReady = (selector) => `<script>addEventListener('load', () => setTimeout(() => {
  for (const p of document.querySelectorAll('${selector}')) { p.muted = true; p.play?.().catch(() => {}); } }, 300));</script>`;

// Each player: the markup inside the page, what goes in the head, and the
// script that sets it up, for the page's namer `n` (`play`: the page starts
// playback by itself, for players the recorder cannot start).
// `data-player` marks the outer element the pointer wakes the controls on.
export const PLAYERS = {
  native: (n) => ({
    player: `<div class="${n('player-box')}" data-player><video id="${n('main-video')}" controls src="${CLIP}" poster="${POSTER}" loop></video></div>`,
  }),
  videojs: (n) => ({
    head: `<link rel="stylesheet" href="${NM}/video.js/dist/video-js.min.css">`,
    player: `<video id="${n('vjs-player')}" class="video-js vjs-big-play-centered" controls preload="auto" width="960" height="540"
      poster="${POSTER}" data-setup="{}"><source src="${CLIP}" type="video/webm"></video>`,
    script: `<script src="${NM}/video.js/dist/video.min.js"></script>`,
  }),
  plyr: (n) => ({
    head: `<link rel="stylesheet" href="${NM}/plyr/dist/plyr.css">`,
    player: `<div class="${n('player-box')}" data-player><video id="${n('plyr-player')}" playsinline controls poster="${POSTER}">
      <source src="${CLIP}" type="video/webm"></video></div>`,
    script: `<script src="${NM}/plyr/dist/plyr.min.js"></script><script>
      window.player = new Plyr('#${n('plyr-player')}', { iconUrl: '${NM}/plyr/dist/plyr.svg', blankVideo: '${CLIP}', loop: { active: true } });
    </script>`,
  }),
  mediachrome: (n) => ({
    player: `<media-controller class="${n('player-box')}" id="${n('mc-player')}" data-player>
      <video slot="media" src="${CLIP}" poster="${POSTER}" loop></video>
      <media-loading-indicator slot="centered-chrome" noautohide></media-loading-indicator>
      <media-control-bar>
        <media-play-button></media-play-button><media-seek-backward-button></media-seek-backward-button>
        <media-seek-forward-button></media-seek-forward-button><media-mute-button></media-mute-button>
        <media-volume-range></media-volume-range><media-time-range></media-time-range>
        <media-time-display showduration></media-time-display><media-playback-rate-button></media-playback-rate-button>
        <media-fullscreen-button></media-fullscreen-button>
      </media-control-bar></media-controller>`,
    script: `<script src="${NM}/media-chrome/dist/iife/index.js"></script>`,
  }),
  shaka: (n) => ({
    head: `<link rel="stylesheet" href="${NM}/shaka-player/dist/controls.css">`,
    player: `<div class="${n('player-box')}" data-shaka-player-container data-player><video data-shaka-player id="${n('shaka-video')}"
      poster="${POSTER}" style="width:100%;height:100%" loop></video></div>`,
    script: `<script src="${NM}/shaka-player/dist/shaka-player.ui.js"></script><script>
      document.addEventListener('shaka-ui-loaded', async () => {
        const video = document.getElementById('${n('shaka-video')}');
        await video.ui.getControls().getPlayer().load('${CLIP}', null, 'video/webm');
      });
    </script>`,
  }),
  mediaelement: (n) => ({
    head: `<link rel="stylesheet" href="${NM}/mediaelement/build/mediaelementplayer.min.css">`,
    player: `<video id="${n('me-player')}" width="960" height="540" poster="${POSTER}" preload="auto" loop>
      <source src="${CLIP}" type="video/webm"></video>`,
    script: `<script src="${NM}/mediaelement/build/mediaelement-and-player.min.js"></script><script>
      window.player = new MediaElementPlayer('${n('me-player')}', { iconSprite: '${NM}/mediaelement/build/mejs-controls.svg',
        stretching: 'none', alwaysShowControls: false });
    </script>`,
  }),
  clappr: (n) => ({
    player: `<div id="${n('clappr-player')}" class="${n('player-box')}" data-player></div>`,
    script: `<script src="${NM}/@clappr/player/dist/clappr.min.js"></script><script>
      window.player = new Clappr.Player({ source: '${CLIP}', poster: '${POSTER}', parentId: '#${n('clappr-player')}',
        width: 960, height: 540, mute: true, loop: true });
    </script>`,
  }),
  // Custom unregistered elements (xg-*), no roles: class names only.
  xgplayer: (n) => ({
    head: `<link rel="stylesheet" href="${NM}/xgplayer/dist/index.min.css">`,
    player: `<div id="${n('xg-player')}" data-player></div>`,
    script: `<script src="${NM}/xgplayer/dist/index.min.js"></script><script>
      window.player = new Player({ id: '${n('xg-player')}', url: '${CLIP}', poster: '${POSTER}', width: 960, height: 540,
        loop: true, volume: 0 });
    </script>`,
  }),
  // Divs and <i> icons, no roles; the controls hide while the pointer rests.
  artplayer: (n) => ({
    player: `<div id="${n('art-player')}" data-player style="width:960px;height:540px"></div>`,
    script: `<script src="${NM}/artplayer/dist/artplayer.js"></script><script>
      window.player = new Artplayer({ container: '#${n('art-player')}', url: '${CLIP}', poster: '${POSTER}', loop: true,
        muted: true, setting: true, playbackRate: true, fullscreen: true });
    </script>`,
  }),
  // Divs only, tooltips as text.
  nplayer: (n) => ({
    player: `<div id="${n('n-player')}" data-player style="width:960px;height:540px"></div>`,
    script: `<script src="${NM}/nplayer/dist/index.min.js"></script><script>
      window.player = new NPlayer.Player({ src: '${CLIP}', poster: '${POSTER}' });
      window.player.mount('#${n('n-player')}');
      window.player.video.loop = true;
    </script>`,
  }),
  // Divs and anchors without an address, no roles.
  flowplayer: (n) => ({
    head: `<link rel="stylesheet" href="${NM}/flowplayer/dist/skin/skin.css">`,
    player: `<div id="${n('fp-player')}" data-player style="width:960px;height:540px"></div>`,
    script: `<script src="${NM}/flowplayer/dist/flowplayer.min.js"></script><script>
      window.player = flowplayer('#${n('fp-player')}', { clip: { sources: [{ type: 'video/webm', src: '${CLIP}' }] },
        poster: '${POSTER}', loop: true, muted: true });
    </script>`,
  }),
  // A div seek bar; its buttons are <button> elements without names.
  dplayer: (n) => ({
    player: `<div id="${n('d-player')}" data-player style="width:960px;height:540px"></div>`,
    script: `<script src="${NM}/dplayer/dist/DPlayer.min.js"></script><script>
      window.player = new DPlayer({ container: document.getElementById('${n('d-player')}'), loop: true, volume: 0,
        video: { url: '${CLIP}', pic: '${POSTER}' } });
    </script>`,
  }),
  // A web component: the whole player (media-chrome inside) lives in shadow trees.
  'mux-player': (n, { play } = {}) => ({
    player: `<mux-player id="${n('mux')}" data-player src="${CLIP}" poster="${POSTER}" type="mp4" stream-type="on-demand"
      disable-tracking muted loop style="display:block;width:960px;height:540px"></mux-player>`,
    script: `<script src="${NM}/@mux/mux-player/dist/mux-player.js"></script>${play ? playWhenReady('mux-player') : ''}`,
  }),
  // Buttons and a range input in a role=slider wrapper.
  openplayerjs: (n) => ({
    head: `<link rel="stylesheet" href="${NM}/openplayerjs/dist/openplayer.min.css">`,
    player: `<div data-player style="width:960px"><video class="op-player__media" id="${n('op-player')}" controls playsinline
      poster="${POSTER}" width="960" height="540" loop><source src="${CLIP}" type="video/webm"></video></div>`,
    script: `<script src="${NM}/openplayerjs/dist/openplayer.min.js"></script><script>
      window.player = new (window.OpenPlayerJS || openplayerjs.default)('${n('op-player')}');
      window.player.init();
    </script>`,
  }),

  // ---- More libraries: web-component, React and Vue players, players of plain elements ----

  // Web components in the page's own tree (no shadow roots for the controls): a layout of the
  // library's elements as sites build their own, with "Seek backward/forward 30 seconds" buttons.
  // The library imports its icons and caption parser by CDN address; the import map serves both
  // from node_modules.
  vidstack: (n) => ({
    head: `<link rel="stylesheet" href="${NM}/vidstack/player/styles/default/theme.css">
      <style>.${n('vds-chrome')} { position: absolute; inset: 0; display: flex; flex-direction: column; justify-content: flex-end;
        transition: opacity .3s; z-index: 1 } .${n('vds-chrome')}:not([data-visible]) { opacity: 0 }
      .${n('vds-row')} { display: flex; align-items: center; gap: 4px; padding: 0 10px 6px; color: #fff; pointer-events: auto }</style>
      <script type="importmap">{"imports": {
        "https://cdn.jsdelivr.net/npm/media-icons@1.1.5/dist/cdn.js/+esm": "${NM}/media-icons/dist/cdn.js",
        "https://cdn.jsdelivr.net/npm/media-captions@1.0.4/dist/prod.js/+esm": "${NM}/media-captions/dist/prod.js"}}</script>
      <script type="module" src="${NM}/vidstack/cdn/vidstack.js"></script>`,
    player: `<div data-player style="width:960px"><media-player class="${n('vds-player')}" title="Coastal birds" src="${CLIP}" loop muted>
      <media-provider><media-poster class="vds-poster" src="${POSTER}"></media-poster></media-provider>
      <media-controls class="${n('vds-chrome')}" hide-delay="2500">
        <media-controls-group class="vds-controls-group ${n('vds-row')}"><media-time-slider class="vds-time-slider vds-slider"><div class="vds-slider-track"></div>
          <div class="vds-slider-track-fill vds-slider-track"></div><div class="vds-slider-thumb"></div></media-time-slider></media-controls-group>
        <media-controls-group class="vds-controls-group ${n.all('vds-row vds-buttons')}">
          <media-seek-button class="vds-button" seconds="-30"><media-icon type="seek-backward-30"></media-icon></media-seek-button>
          <media-play-button class="vds-button"><media-icon type="play" class="vds-play-icon"></media-icon>
            <media-icon type="pause" class="vds-pause-icon"></media-icon></media-play-button>
          <media-seek-button class="vds-button" seconds="30"><media-icon type="seek-forward-30"></media-icon></media-seek-button>
          <media-mute-button class="vds-button"><media-icon type="mute"></media-icon></media-mute-button>
          <media-time class="vds-time" type="current"></media-time>&nbsp;/&nbsp;<media-time class="vds-time" type="duration"></media-time>
          <div style="flex:1"></div>
          <media-fullscreen-button class="vds-button"><media-icon type="fullscreen"></media-icon></media-fullscreen-button>
        </media-controls-group></media-controls></media-player></div>`,
  }),
  // Web components whose controls live in shadow roots (a native range input inside); the
  // seek buttons are the library's own control element with a label and a handler of the page.
  // The library loads its icons by CDN address unless its icon library is given a resolver.
  vime: (n) => ({
    head: `<link rel="stylesheet" href="${NM}/@vime/core/themes/default.css">
      <script type="module">import { defineCustomElements } from '${NM}/@vime/core/loader/index.es2017.js'; defineCustomElements();</script>`,
    player: `<div data-player style="width:960px;height:540px"><vm-player class="${n('vm-player')}" muted loop>
      <vm-icon-library name="vime"></vm-icon-library>
      <vm-video poster="${POSTER}"><source data-src="${CLIP}" type="video/webm"></vm-video>
      <vm-ui><vm-click-to-play></vm-click-to-play><vm-poster></vm-poster><vm-spinner></vm-spinner>
        <vm-controls class="${n('vm-bar')}" full-width pin="bottomLeft" direction="column" active-duration="2000">
          <vm-control-group><vm-scrubber-control></vm-scrubber-control></vm-control-group>
          <vm-control-group space="top">
          <vm-playback-control></vm-playback-control>
          <vm-control class="${n('vm-back')}" label="Seek backward 30 seconds"><vm-icon name="rewind"></vm-icon></vm-control>
          <vm-control class="${n('vm-forward')}" label="Seek forward 30 seconds"><vm-icon name="fast-forward"></vm-icon></vm-control>
          <vm-volume-control></vm-volume-control><vm-time-progress></vm-time-progress><vm-control-spacer></vm-control-spacer>
          <vm-fullscreen-control></vm-fullscreen-control></vm-control-group></vm-controls></vm-ui></vm-player></div>`,
    script: `<script>customElements.whenDefined('vm-icon-library').then(() => {
      document.querySelector('vm-icon-library').resolver = (name) => '${NM}/@vime/core/icons/vime/vm-' + name + '.svg';
    });
    for (const [cls, by] of [['${n('vm-back')}', -30], ['${n('vm-forward')}', 30]]) {
      document.querySelector('.' + cls).addEventListener('click', () => {
        const player = document.querySelector('vm-player');
        player.currentTime = Math.max(0, Math.min(player.duration, player.currentTime + by));
      });
    }</script>`,
  }),
  // React (the UMD builds, no bundler): a clone of video.js's markup and behaviour.
  'video-react': (n) => ({
    head: `<link rel="stylesheet" href="${NM}/video-react/dist/video-react.css">`,
    player: `<div id="${n('vr-root')}" data-player style="width:960px"></div>`,
    script: `<script src="${NM}/react/umd/react.production.min.js"></script>
      <script src="${NM}/react-dom/umd/react-dom.production.min.js"></script>
      <script src="${NM}/video-react/dist/video-react.full.min.js"></script><script>(() => {
        const h = React.createElement, VR = window['video-react'];
        ReactDOM.createRoot(document.getElementById('${n('vr-root')}')).render(h(VR.Player, { src: '${CLIP}', poster: '${POSTER}',
          fluid: false, width: 960, height: 540, muted: true, loop: true }, h(VR.BigPlayButton, { position: 'center' })));
      })();</script>`,
  }),
  // video.js inside a Vue component, as Vue sites embed it: another theme (a thin bar along
  // the top of the control bar, the remaining time only) and size, controls that fade sooner.
  'vue-videojs': (n) => ({
    head: `<link rel="stylesheet" href="${NM}/video.js/dist/video-js.min.css">
      <link rel="stylesheet" href="${NM}/@videojs/themes/dist/city/index.css">`,
    player: `<div id="${n('vue-app')}" data-player style="width:800px"><lesson-video src="${CLIP}" poster="${POSTER}"></lesson-video></div>`,
    script: `<script src="${NM}/vue/dist/vue.global.prod.js"></script><script src="${NM}/video.js/dist/video.min.js"></script><script>
      Vue.createApp({}).component('lesson-video', {
        props: ['src', 'poster'],
        template: '<div class="${n('lesson-video')}"><video ref="video" class="video-js vjs-theme-city" :poster="poster" ' +
          'width="800" height="450" loop muted playsinline><source :src="src" type="video/webm"></video></div>',
        mounted() {
          this.player = videojs(this.$refs.video, { controls: true, inactivityTimeout: 1200 });
        },
        beforeUnmount() { this.player.dispose(); },
      }).mount('#${n('vue-app')}');
    </script>`,
  }),
  // Vue: divs and icon-font glyphs, texts in Chinese, a transparent focusable input over the
  // picture (it takes the player's keys). Its state follows only its own play call, so the
  // watch page starts it through the player (`autoPlay`).
  'vue3-video-play': (n, { play } = {}) => ({
    head: `<link rel="stylesheet" href="${NM}/vue3-video-play/dist/style.css">`,
    player: `<div id="${n('vp-app')}" data-player style="width:960px;height:540px"><video-play v-bind="options"></video-play></div>`,
    script: `<script src="${NM}/vue/dist/vue.global.prod.js"></script><script src="${NM}/vue3-video-play/dist/index.umd.js"></script><script>
      Vue.createApp({ data: () => ({ options: { width: '960px', height: '540px', src: '${CLIP}', poster: '${POSTER}',
        type: 'video/webm', muted: true, loop: true, autoPlay: ${Boolean(play)} } }) })
        .component('video-play', window.index.videoPlay).mount('#${n('vp-app')}');
    </script>`,
  }),
  // Vue: divs and svg icons with tooltips as text, a layer of anchors over the picture.
  'vue-core-player': (n) => ({
    head: `<link rel="stylesheet" href="${NM}/@cloudgeek/vue3-video-player/dist/vue3-video-player.css">`,
    player: `<div id="${n('vcp-app')}" data-player style="width:960px;height:540px">
      <vue3-video-player src="${CLIP}" cover="${POSTER}" :muted="true" :loop="true"></vue3-video-player></div>`,
    script: `<script src="${NM}/vue/dist/vue.global.prod.js"></script>
      <script src="${NM}/@cloudgeek/vue3-video-player/dist/vue3-video-player.umd.min.js"></script><script>
      Vue.createApp({}).use(window['vue3-video-player'].default ?? window['vue3-video-player']).mount('#${n('vcp-app')}');
    </script>`,
  }),
  // Hashed class words (css-in-js), named buttons, a div seek bar.
  oplayer: (n) => ({
    player: `<div id="${n('o-player')}" data-player style="width:960px;height:540px"></div>`,
    script: `<script src="${NM}/@oplayer/core/dist/index.min.js"></script><script src="${NM}/@oplayer/ui/dist/index.min.js"></script><script>
      window.player = OPlayer.make('#${n('o-player')}', { source: { src: '${CLIP}', poster: '${POSTER}' }, muted: true, loop: true })
        .use([OUI()]).create();
    </script>`,
  }),
  // Unnamed buttons with icon-font glyphs, a div seek bar. Its interface follows only its own
  // play call, so the watch page starts it through the player (`autoplay`). The native provider
  // is chosen by the "mp4" type; it plays the webm clip as well.
  indigo: (n, { play } = {}) => ({
    player: `<div id="${n('ig-player')}" data-player style="width:960px;height:540px"></div>`,
    script: `<script src="${NM}/indigo-player/lib/indigo-player.js"></script><script>
      IndigoPlayer.setChunksPath('${NM}/indigo-player/lib/');
      window.player = IndigoPlayer.init(document.getElementById('${n('ig-player')}'), {
        sources: [{ type: 'mp4', src: '${CLIP}' }], ui: { image: '${POSTER}' }, autoplay: ${Boolean(play)} });
      // Its autoplay waits on a probe that gives up after 250 ms: on a busy
      // machine the player stays on its start view with the video playing
      // behind it. Played through the player, as a user's press on it does.
      ${play ? "window.player.once(IndigoPlayer.Events.READY, () => window.player.play());" : ''}
    </script>`,
  }),
  // Unnamed buttons with icon elements, a focusable div seek bar without a role.
  ovenplayer: (n) => ({
    player: `<div data-player style="width:960px;height:540px"><div id="${n('oven')}"></div></div>`,
    script: `<script src="${NM}/ovenplayer/dist/ovenplayer.js"></script><script>
      window.player = OvenPlayer.create('${n('oven')}', { sources: [{ type: 'webm', file: '${CLIP}' }], image: '${POSTER}',
        mute: true, loop: true });
    </script>`,
  }),  // video.js in French with the sea theme (a control bar of buttons and the seek bar as tall as the bar
  // itself), wide and low, controls that fade after 4 s.
  'videojs-sea': (n) => ({
    head: `<link rel="stylesheet" href="${NM}/video.js/dist/video-js.min.css">
      <link rel="stylesheet" href="${NM}/@videojs/themes/dist/sea/index.css">`,
    player: `<div data-player style="width:1000px"><video id="${n('vjs-sea')}" class="video-js vjs-theme-sea" width="1000" height="420"
      poster="${POSTER}" loop muted playsinline preload="auto"><source src="${CLIP}" type="video/webm"></video></div>`,
    script: `<script src="${NM}/video.js/dist/video.min.js"></script><script src="${NM}/video.js/dist/lang/fr.js"></script><script>
      window.player = videojs('${n('vjs-sea')}', { controls: true, language: 'fr', inactivityTimeout: 4000 });
    </script>`,
  }),
};

// Players written the way big sites write their own. `site-player`: a div
// progress bar, divs with click handlers for buttons, no roles, a layer over
// the picture, controls that fade out while the pointer rests on a playing video.
// `site-aria-player`: a role=slider with aria-valuetext and named buttons.
function sitePlayer(n, { aria }) {
  const c = (x) => n(`sp-${x}`);
  const button = (cls, label, glyph) => aria
    ? `<button class="${c(cls)}" aria-label="${label}" style="background:none;border:0;color:#fff;font-size:20px;width:36px;height:32px">${glyph}</button>`
    : `<div class="${c(cls)}" style="width:36px;height:32px;cursor:pointer;color:#fff;font-size:20px;text-align:center">${glyph}</div>`;
  const bar = aria
    ? `<div class="${c('bar')}" role="slider" tabindex="0" aria-label="Video progress" aria-valuemin="0" aria-valuemax="60"
        aria-valuenow="0" aria-valuetext="0:00 of 1:00" style="position:absolute;left:12px;right:12px;top:6px;height:8px;background:#fff4;cursor:pointer">`
    : `<div class="${c('bar')}" style="position:absolute;left:12px;right:12px;top:6px;height:8px;background:#fff4;cursor:pointer">`;
  return {
    player: `<div class="${c('root')}" id="${c('main')}" data-player style="position:relative;width:960px;height:540px;background:#000;overflow:hidden">
      <video class="${c('video')}" src="${CLIP}" poster="${POSTER}" loop muted playsinline style="width:100%;height:100%;display:block"></video>
      <div class="${c('layer')}" style="position:absolute;inset:0 0 60px 0"></div>
      <div class="${c('controls')}" style="position:absolute;left:0;right:0;bottom:0;height:60px;background:linear-gradient(#0000,#000c);transition:opacity .25s">
        ${bar}<div class="${c('fill')}" style="height:100%;width:0;background:#e22"></div></div>
        <div class="${c('row')}" style="position:absolute;left:12px;right:12px;bottom:6px;height:34px;display:flex;gap:12px;align-items:center;color:#fff">
          ${button('toggle', 'Play', '▶')}${button('mute', 'Unmute', '🔇')}
          <div class="${c('time')}"><span class="${c('current')}">0:00</span> / <span class="${c('length')}">1:00</span></div>
          <div style="flex:1"></div>${button('settings', 'Settings', '⚙')}${button('full', 'Full screen', '⛶')}</div></div></div>`,
    script: `<script>(() => {
      const root = document.querySelector('.${c('root')}'), video = root.querySelector('video');
      const controls = root.querySelector('.${c('controls')}'), bar = root.querySelector('.${c('bar')}');
      const fill = root.querySelector('.${c('fill')}'), toggle = root.querySelector('.${c('toggle')}');
      const clock = (s) => Math.floor(s / 60) + ':' + String(Math.floor(s % 60)).padStart(2, '0');
      const flip = () => (video.paused ? video.play() : video.pause());
      toggle.addEventListener('click', flip);
      root.querySelector('.${c('layer')}').addEventListener('click', flip);
      root.querySelector('.${c('mute')}').addEventListener('click', () => { video.muted = !video.muted; });
      bar.addEventListener('click', (e) => {
        const r = bar.getBoundingClientRect();
        video.currentTime = (e.clientX - r.left) / r.width * (video.duration || 60);
      });
      ${aria ? `bar.addEventListener('keydown', (e) => {
        if (e.key === 'ArrowRight') video.currentTime += 5; else if (e.key === 'ArrowLeft') video.currentTime -= 5;
      });` : ''}
      const show = () => {
        const d = video.duration || 60;
        fill.style.width = (video.currentTime / d * 100) + '%';
        root.querySelector('.${c('current')}').textContent = clock(video.currentTime);
        // The length as the video has it, as a site shows it once the media loaded.
        root.querySelector('.${c('length')}').textContent = clock(d);
        ${aria ? `bar.setAttribute('aria-valuemax', Math.floor(d));
        bar.setAttribute('aria-valuenow', Math.floor(video.currentTime));
        bar.setAttribute('aria-valuetext', clock(video.currentTime) + ' of ' + clock(d));` : ''}
      };
      video.addEventListener('timeupdate', show);
      video.addEventListener('loadedmetadata', show);
      if (video.readyState >= 1) show();
      video.addEventListener('play', () => { ${aria ? "toggle.setAttribute('aria-label', 'Pause');" : ''} toggle.textContent = '❚❚'; });
      video.addEventListener('pause', () => { ${aria ? "toggle.setAttribute('aria-label', 'Play');" : ''} toggle.textContent = '▶'; });
      // The controls fade out two seconds after the pointer stops, while playing.
      let timer = 0;
      const wake = () => {
        controls.style.opacity = 1;
        clearTimeout(timer);
        timer = setTimeout(() => { if (!video.paused) controls.style.opacity = 0; }, 2000);
      };
      root.addEventListener('mousemove', wake);
      video.addEventListener('play', wake);
    })();</script>`,
  };
}
PLAYERS['site-player'] = (n) => sitePlayer(n, { aria: false });
PLAYERS['site-aria-player'] = (n) => sitePlayer(n, { aria: true });

// ---- Site-built players of four more shapes ----------------------------------
// Written as sites write their own, unlike the two above and each other in
// layout, in how their buttons are named and in how their bar takes a press;
// each seeks for a user by its bar and by keys where it takes the focus.

// m:ss (mm:ss with `pad`) of a time in seconds, for the players' scripts.
const CLOCK_JS = `const clock = (s, pad) => { s = Math.max(0, Math.floor(s || 0));
  const m = String(Math.floor(s / 60)); return (pad ? m.padStart(2, '0') : m) + ':' + String(s % 60).padStart(2, '0'); };`;

// Icon-font buttons, each named only by its private-use code point, in one
// row with the bar and the time. The bar is stacked layers (track, buffered,
// played, hover fill, chapter gaps, knob; a preview with a frame and its time
// above it), so a press on it lands on a layer; it seeks on mousedown and
// drags. The player takes the focus and seeks 5 s by the arrow keys. The row
// fades 2.5 s after the pointer stops on a playing video; before the first
// play it stands at the bottom with the play button at its left end.
function siteIconPlayer(n) {
  const c = (x) => n(`ip-${x}`);
  const button = (cls, glyph) => `<button type="button" class="${c('btn')} ${c(cls)}"><span class="${c('glyph')}">${glyph}</span></button>`;
  const layer = (cls, style = '') => `<div class="${c('layer')} ${c(cls)}" style="${style}"></div>`;
  return {
    head: `<style>
      .${c('root')} { position:relative; width:960px; height:540px; background:#000; overflow:hidden; outline:none; }
      .${c('row')} { position:absolute; left:0; right:0; bottom:0; height:52px; display:flex; align-items:center; gap:2px;
        padding:0 10px; background:linear-gradient(#0000,#000b); color:#fff; transition:opacity .3s; }
      .${c('root')}.${c('still')} .${c('row')} { opacity:0; }
      .${c('root')}.${c('still')} { cursor:none; }
      .${c('btn')} { flex:none; width:40px; height:40px; border:0; background:none; color:#fff; font:20px/40px sans-serif; cursor:pointer; }
      .${c('scrub')} { position:relative; flex:1; height:24px; margin:0 10px; cursor:pointer; }
      .${c('layer')} { position:absolute; left:0; top:10px; height:4px; transition:height .1s, top .1s; }
      .${c('scrub')}:hover .${c('layer')} { top:9px; height:6px; }
      .${c('track')} { right:0; background:#fff3; }
      .${c('buffered')} { background:#fff6; }
      .${c('played')} { background:#3ea6ff; }
      .${c('hover')} { background:#fff5; display:none; }
      .${c('scrub')}:hover .${c('hover')} { display:block; }
      .${c('gap')} { width:3px; background:#000; }
      .${c('knob')} { width:12px; height:12px; top:6px; margin-left:-6px; border-radius:50%; background:#3ea6ff; }
      .${c('scrub')}:hover .${c('knob')} { top:5px; height:14px; }
      .${c('preview')} { position:absolute; bottom:30px; width:160px; margin-left:-80px; display:none; text-align:center;
        font-size:13px; color:#fff; }
      .${c('scrub')}:hover .${c('preview')} { display:block; }
      .${c('time')} { flex:none; margin:0 10px; font-size:14px; white-space:nowrap; }
    </style>`,
    player: `<div class="${c('root')}" id="${c('main')}" data-player tabindex="0">
      <video class="${c('video')}" src="${CLIP}" poster="${POSTER}" loop muted playsinline preload="auto" style="width:100%;height:100%;display:block"></video>
      <div class="${c('row')}">
        ${button('play', '&#xe037;')}${button('back', '&#xe059;')}${button('ahead', '&#xe056;')}
        <div class="${c('scrub')}">
          ${layer('track')}${layer('buffered', 'width:0')}${layer('played', 'width:0')}${layer('hover', 'width:0')}
          ${[22, 47, 71].map((at) => layer('gap', `left:${at}%`)).join('')}${layer('knob', 'left:0')}
          <div class="${c('preview')}"><img src="${POSTER}" alt="" width="160" height="90"><div class="${c('preview-time')}">0:00</div></div>
        </div>
        <div class="${c('time')}"><span class="${c('position')}">0:00</span> / <span class="${c('length')}">0:00</span></div>
        ${button('sound', '&#xe04f;')}${button('captions', '&#xe01c;')}${button('full', '&#xe5d0;')}
      </div></div>`,
    script: `<script>(() => {
      ${CLOCK_JS}
      const root = document.querySelector('.${c('root')}'), video = root.querySelector('video');
      const q = (name) => root.querySelector('.' + name);
      const scrub = q('${c('scrub')}'), play = q('${c('play')}'), sound = q('${c('sound')}');
      const length = () => video.duration || 0;
      const at = (x) => { const r = scrub.getBoundingClientRect(); return Math.min(1, Math.max(0, (x - r.left) / r.width)); };
      const draw = () => {
        const f = length() ? video.currentTime / length() : 0;
        q('${c('played')}').style.width = q('${c('knob')}').style.left = f * 100 + '%';
        const b = video.buffered;
        if (b.length && length()) q('${c('buffered')}').style.width = b.end(b.length - 1) / length() * 100 + '%';
        q('${c('position')}').textContent = clock(video.currentTime);
        q('${c('length')}').textContent = clock(length());
      };
      for (const e of ['timeupdate', 'seeked', 'loadedmetadata', 'progress']) video.addEventListener(e, draw);
      let dragging = false;
      scrub.addEventListener('mousedown', (e) => {
        if (e.button !== 0) return;
        dragging = true;
        video.currentTime = at(e.clientX) * length();
        e.preventDefault();
      });
      addEventListener('mousemove', (e) => { if (dragging) video.currentTime = at(e.clientX) * length(); });
      addEventListener('mouseup', () => { dragging = false; });
      scrub.addEventListener('mousemove', (e) => {
        const f = at(e.clientX);
        q('${c('hover')}').style.width = q('${c('preview')}').style.left = f * 100 + '%';
        q('${c('preview-time')}').textContent = clock(f * length());
      });
      const flip = () => (video.paused ? video.play() : video.pause());
      play.addEventListener('click', flip);
      video.addEventListener('click', flip);
      q('${c('back')}').addEventListener('click', () => { video.currentTime -= 10; });
      q('${c('ahead')}').addEventListener('click', () => { video.currentTime += 10; });
      sound.addEventListener('click', () => { video.muted = !video.muted; });
      video.addEventListener('volumechange', () => { sound.firstChild.textContent = video.muted ? '\\ue04f' : '\\ue050'; });
      video.addEventListener('play', () => { play.firstChild.textContent = '\\ue034'; });
      video.addEventListener('pause', () => { play.firstChild.textContent = '\\ue037'; });
      root.addEventListener('keydown', (e) => {
        if (e.key === 'ArrowLeft') video.currentTime -= 5;
        else if (e.key === 'ArrowRight') video.currentTime += 5;
        else if ((e.key === ' ' || e.key === 'k') && e.target === root) flip();
        else return;
        e.preventDefault();
      });
      let timer = 0;
      const wake = () => {
        root.classList.remove('${c('still')}');
        clearTimeout(timer);
        timer = setTimeout(() => { if (!video.paused && !dragging) root.classList.add('${c('still')}'); }, 2500);
      };
      root.addEventListener('mousemove', wake);
      video.addEventListener('play', wake);
      video.addEventListener('pause', wake);
    })();</script>`,
  };
}

// A public broadcaster's player, in German: the bar is drawn on a canvas
// eight wrappers below the player box, with the elapsed and the whole time at
// its ends; skip back, play and skip ahead stand in the middle of the picture;
// buttons are named by their German labels. The player box takes the focus
// and seeks 10 s by the arrow keys; a click on the canvas seeks. Three seconds
// after the pointer stops on a playing video the controls fade and leave the
// page's tree (visibility hidden).
function siteCanvasPlayer(n) {
  const c = (x) => n(`cp-${x}`);
  const ICONS = {
    play: 'M8 5v14l11-7z', pause: 'M6 5h4v14H6zm8 0h4v14h-4z',
    back: 'M12 5V1L7 6l5 5V7a6 6 0 1 1-6 6H4a8 8 0 1 0 8-8z', ahead: 'M12 5V1l5 5-5 5V7a6 6 0 1 0 6 6h2a8 8 0 1 1-8-8z',
    sound: 'M3 9v6h4l5 5V4L7 9z', subtitles: 'M4 5h16v14H4zm2 8h4v2H6zm6 0h6v2h-6z',
    gear: 'M12 8a4 4 0 1 0 0 8 4 4 0 0 0 0-8z', full: 'M5 5h5v2H7v3H5zm9 0h5v5h-2V7h-3zM5 14h2v3h3v2H5zm12 0h2v5h-5v-2h3z',
  };
  const svg = (icon, size) => `<svg viewBox="0 0 24 24" width="${size}" height="${size}" aria-hidden="true" focusable="false"><path d="${ICONS[icon]}" fill="currentColor"/></svg>`;
  const button = (cls, label, icon, size = 26) => `<button type="button" class="${c('btn')} ${c(cls)}" aria-label="${label}">${svg(icon, size)}</button>`;
  return {
    head: `<style>
      .${c('root')} { position:relative; width:960px; height:540px; background:#000; overflow:hidden; outline:none; }
      .${c('ui')} { position:absolute; inset:0; transition:opacity .4s, visibility 0s linear 0s; }
      .${c('root')}.${c('rest')} .${c('ui')} { opacity:0; visibility:hidden; transition:opacity .4s, visibility 0s linear .4s; }
      .${c('btn')} { border:0; background:none; color:#fff; cursor:pointer; padding:6px; }
      .${c('center')} { position:absolute; left:50%; top:50%; transform:translate(-50%,-50%); display:flex; gap:48px; align-items:center; }
      .${c('center')} .${c('btn')} { border-radius:50%; background:#0007; }
      .${c('bottom')} { position:absolute; left:0; right:0; bottom:0; height:56px; display:flex; align-items:center; gap:8px;
        padding:0 16px; background:linear-gradient(#0000,#000c); color:#fff; font:14px sans-serif; }
      .${c('timeline')} { flex:1; }
      .${c('timeline-inner')} { display:flex; align-items:center; gap:12px; }
      .${c('track-wrap')} { flex:1; }
      .${c('track-box')} { padding:4px 0; }
      .${c('track-hit')} { height:24px; cursor:pointer; }
      .${c('track')} { display:block; width:100%; height:24px; }
    </style>`,
    player: `<div class="${c('root')}" id="${c('player')}" data-player tabindex="0" role="region" aria-label="Videoplayer">
      <video class="${c('media')}" src="${CLIP}" poster="${POSTER}" loop muted playsinline preload="auto" style="width:100%;height:100%;display:block"></video>
      <div class="${c('ui')}">
        <div class="${c('center')}">${button('back', '10 Sekunden zurückspulen', 'back', 40)}${button('play', 'Abspielen', 'play', 64)}${button('ahead', '10 Sekunden vorspulen', 'ahead', 40)}</div>
        <div class="${c('bottom')}">
          <div class="${c('timeline')}"><div class="${c('timeline-inner')}">
            <span class="${c('elapsed')}">00:00</span>
            <div class="${c('track-wrap')}"><div class="${c('track-box')}"><div class="${c('track-hit')}"><canvas class="${c('track')}" width="700" height="24"></canvas></div></div></div>
            <span class="${c('total')}">00:00</span></div></div>
          ${button('sound', 'Ton einschalten', 'sound')}${button('subtitles', 'Untertitel', 'subtitles')}${button('settings', 'Einstellungen', 'gear')}${button('full', 'Vollbild', 'full')}
        </div></div></div>`,
    script: `<script>(() => {
      ${CLOCK_JS}
      const root = document.querySelector('.${c('root')}'), video = root.querySelector('video');
      const q = (name) => root.querySelector('.' + name);
      const canvas = q('${c('track')}'), play = q('${c('play')}'), sound = q('${c('sound')}');
      const length = () => video.duration || 0;
      const draw = () => {
        canvas.width = canvas.clientWidth || canvas.width;
        const g = canvas.getContext('2d'), w = canvas.width, h = canvas.height;
        const f = length() ? video.currentTime / length() : 0;
        const b = video.buffered.length && length() ? video.buffered.end(video.buffered.length - 1) / length() : 0;
        g.clearRect(0, 0, w, h);
        g.fillStyle = '#ffffff44'; g.fillRect(0, h / 2 - 2, w, 4);
        g.fillStyle = '#ffffff88'; g.fillRect(0, h / 2 - 2, w * b, 4);
        g.fillStyle = '#4aa3df'; g.fillRect(0, h / 2 - 2, w * f, 4);
        g.beginPath(); g.arc(Math.max(7, Math.min(w - 7, w * f)), h / 2, 7, 0, 2 * Math.PI); g.fill();
        q('${c('elapsed')}').textContent = clock(video.currentTime, true);
        q('${c('total')}').textContent = clock(length(), true);
      };
      for (const e of ['timeupdate', 'seeked', 'loadedmetadata', 'progress']) video.addEventListener(e, draw);
      canvas.addEventListener('click', (e) => {
        const r = canvas.getBoundingClientRect();
        video.currentTime = Math.min(1, Math.max(0, (e.clientX - r.left) / r.width)) * length();
      });
      const flip = () => (video.paused ? video.play() : video.pause());
      const icon = (button, name, label) => { button.setAttribute('aria-label', label); button.querySelector('path').setAttribute('d', name); };
      play.addEventListener('click', flip);
      video.addEventListener('click', flip);
      video.addEventListener('play', () => icon(play, '${ICONS.pause}', 'Pausieren'));
      video.addEventListener('pause', () => icon(play, '${ICONS.play}', 'Abspielen'));
      q('${c('back')}').addEventListener('click', () => { video.currentTime -= 10; });
      q('${c('ahead')}').addEventListener('click', () => { video.currentTime += 10; });
      sound.addEventListener('click', () => { video.muted = !video.muted; });
      video.addEventListener('volumechange', () => sound.setAttribute('aria-label', video.muted ? 'Ton einschalten' : 'Ton ausschalten'));
      root.addEventListener('keydown', (e) => {
        if (e.key === 'ArrowLeft') video.currentTime -= 10;
        else if (e.key === 'ArrowRight') video.currentTime += 10;
        else if ((e.key === ' ' || e.key === 'k') && e.target === root) flip();
        else if (e.key === 'm') video.muted = !video.muted;
        else return;
        e.preventDefault();
      });
      let timer = 0;
      const wake = () => {
        root.classList.remove('${c('rest')}');
        clearTimeout(timer);
        timer = setTimeout(() => { if (!video.paused) root.classList.add('${c('rest')}'); }, 3000);
      };
      root.addEventListener('mousemove', wake);
      video.addEventListener('play', wake);
      video.addEventListener('pause', wake);
    })();</script>`,
  };
}

// A news site's player, in Portuguese: a transparent link over the picture
// plays and pauses (before the first play it covers a title card with the
// headline and a play button in its lower left corner). Once playing, the time
// stands above the bar and the buttons (divs named by their titles) below it;
// the bar is plain divs that seek on a click. Keys that reach the player (from
// the link, once it has the focus) seek 10 s once it played. The controls fade
// two seconds after the pointer stops on a playing video.
function siteLinkPlayer(n) {
  const c = (x) => n(`lp-${x}`);
  const ICONS = { play: 'M8 5v14l11-7z', pause: 'M6 5h4v14H6zm8 0h4v14h-4z', back: 'M11 6v12l-8-6zm9 0v12l-8-6z',
    ahead: 'M4 6v12l8-6zm9 0v12l8-6z', sound: 'M3 9v6h4l5 5V4L7 9z', captions: 'M4 6h16v12H4z', full: 'M4 4h6v2H6v4H4zm10 0h6v6h-2V6h-4zM4 14h2v4h4v2H4zm14 0h2v6h-6v-2h4z' };
  const svg = (icon, size = 22) => `<svg viewBox="0 0 24 24" width="${size}" height="${size}" aria-hidden="true"><path d="${ICONS[icon]}" fill="currentColor"/></svg>`;
  const button = (cls, title, icon) => `<div class="${c('action')} ${c(cls)}" title="${title}">${svg(icon)}</div>`;
  const headline = 'Chuva forte alaga ruas do centro e deixa bairros sem energia';
  return {
    head: `<style>
      .${c('root')} { position:relative; width:960px; height:540px; background:#000; overflow:hidden; font-family:sans-serif; }
      .${c('card')} { position:absolute; inset:0; padding:48px; color:#fff; background:linear-gradient(90deg,#000d,#0000 65%); }
      .${c('root')}:not(.${c('fresh')}) .${c('card')} { display:none; }
      .${c('kicker')} { font-size:13px; letter-spacing:2px; color:#ff5a4d; }
      .${c('card-title')} { width:560px; font-size:34px; line-height:1.2; margin:12px 0; }
      .${c('card-play')} { position:absolute; left:48px; bottom:48px; width:68px; height:68px; border-radius:50%; background:#c4170c;
        display:flex; align-items:center; justify-content:center; }
      .${c('hit')} { position:absolute; inset:0 0 88px 0; }
      .${c('root')}.${c('fresh')} .${c('hit')} { inset:0; }
      .${c('controls')} { position:absolute; left:0; right:0; bottom:0; height:88px; padding:0 16px; color:#fff;
        background:linear-gradient(#0000,#000d); transition:opacity .25s; }
      .${c('root')}.${c('fresh')} .${c('controls')} { display:none; }
      .${c('root')}.${c('calm')} .${c('controls')} { opacity:0; pointer-events:none; }
      .${c('clock')} { height:22px; font-size:13px; padding-top:4px; }
      .${c('progress')} { position:relative; height:14px; cursor:pointer; background:linear-gradient(#0000 5px,#fff3 5px,#fff3 9px,#0000 9px); }
      .${c('progress')} > div { position:absolute; left:0; top:5px; height:4px; }
      .${c('loaded')} { background:#fff6; }
      .${c('elapsed')} { background:#c4170c; }
      .${c('dot')} { position:absolute; right:-6px; top:-4px; width:12px; height:12px; border-radius:50%; background:#c4170c; }
      .${c('actions')} { display:flex; gap:14px; align-items:center; height:48px; }
      .${c('action')} { width:32px; height:32px; display:flex; align-items:center; justify-content:center; cursor:pointer; }
    </style>`,
    player: `<div class="${c('root')} ${c('fresh')}" id="${c('box')}" data-player>
      <video class="${c('video')}" src="${CLIP}" poster="${POSTER}" loop muted playsinline preload="auto" style="width:100%;height:100%;display:block"></video>
      <div class="${c('card')}"><span class="${c('kicker')}">VÍDEO</span><h2 class="${c('card-title')}">${headline}</h2>
        <p class="${c('card-meta')}">Jornal da Cidade · 3 min</p><span class="${c('card-play')}">${svg('play', 36)}</span></div>
      <a class="${c('hit')}" href="#" aria-label="Reproduzir vídeo: ${headline}"></a>
      <div class="${c('controls')}">
        <div class="${c('clock')}"><span class="${c('now')}">00:00</span> / <span class="${c('duration')}">00:00</span></div>
        <div class="${c('progress')}"><div class="${c('loaded')}" style="width:0"></div><div class="${c('elapsed')}" style="width:0"><span class="${c('dot')}"></span></div></div>
        <div class="${c('actions')}">${button('toggle', 'Reproduzir', 'play')}${button('back', 'Voltar 10 segundos', 'back')}${button('ahead', 'Avançar 10 segundos', 'ahead')}
          ${button('sound', 'Ativar som', 'sound')}<div style="flex:1"></div>${button('captions', 'Legendas', 'captions')}${button('full', 'Tela cheia', 'full')}</div>
      </div></div>`,
    script: `<script>(() => {
      ${CLOCK_JS}
      const root = document.querySelector('.${c('root')}'), video = root.querySelector('video');
      const q = (name) => root.querySelector('.' + name);
      const hit = q('${c('hit')}'), toggle = q('${c('toggle')}'), sound = q('${c('sound')}'), progress = q('${c('progress')}');
      const length = () => video.duration || 0;
      const draw = () => {
        const b = video.buffered;
        q('${c('elapsed')}').style.width = (length() ? video.currentTime / length() * 100 : 0) + '%';
        if (b.length && length()) q('${c('loaded')}').style.width = b.end(b.length - 1) / length() * 100 + '%';
        q('${c('now')}').textContent = clock(video.currentTime, true);
        q('${c('duration')}').textContent = clock(length(), true);
      };
      for (const e of ['timeupdate', 'seeked', 'loadedmetadata', 'progress']) video.addEventListener(e, draw);
      progress.addEventListener('click', (e) => {
        const r = progress.getBoundingClientRect();
        video.currentTime = Math.min(1, Math.max(0, (e.clientX - r.left) / r.width)) * length();
      });
      const flip = () => (video.paused ? video.play() : video.pause());
      hit.addEventListener('click', (e) => { e.preventDefault(); flip(); });
      toggle.addEventListener('click', flip);
      q('${c('back')}').addEventListener('click', () => { video.currentTime -= 10; });
      q('${c('ahead')}').addEventListener('click', () => { video.currentTime += 10; });
      sound.addEventListener('click', () => { video.muted = !video.muted; });
      video.addEventListener('volumechange', () => { sound.title = video.muted ? 'Ativar som' : 'Desativar som'; });
      const shows = (label, icon) => {
        hit.setAttribute('aria-label', label + ' vídeo: ${headline}');
        toggle.title = label;
        toggle.querySelector('path').setAttribute('d', icon);
      };
      video.addEventListener('play', () => { root.classList.remove('${c('fresh')}'); shows('Pausar', '${ICONS.pause}'); });
      video.addEventListener('pause', () => shows('Reproduzir', '${ICONS.play}'));
      root.addEventListener('keydown', (e) => {
        if (root.classList.contains('${c('fresh')}')) return;
        if (e.key === 'ArrowLeft') video.currentTime -= 10;
        else if (e.key === 'ArrowRight') video.currentTime += 10;
        else return;
        e.preventDefault();
      });
      let timer = 0;
      const wake = () => {
        root.classList.remove('${c('calm')}');
        clearTimeout(timer);
        timer = setTimeout(() => { if (!video.paused) root.classList.add('${c('calm')}'); }, 2000);
      };
      root.addEventListener('mousemove', wake);
      video.addEventListener('play', wake);
      video.addEventListener('pause', wake);
    })();</script>`,
  };
}

// A video site's player, in Japanese: the controls are a strip below the
// picture that never fades, its buttons named by their Japanese text; the bar
// is a slider seven wrappers below the player box, which takes the focus and
// seeks 5 s by the arrow keys, and seeks on mousedown and drags.
function siteStripPlayer(n) {
  const c = (x) => n(`jp-${x}`);
  const button = (cls, text) => `<button type="button" class="${c('btn')} ${c(cls)}">${text}</button>`;
  const wrappers = ['seek-area', 'seek-layout', 'seek-container', 'seek-wrap', 'seek-inner'];
  return {
    head: `<style>
      .${c('root')} { width:960px; background:#000; }
      .${c('screen')} { position:relative; width:960px; height:540px; }
      .${c('strip')} { display:flex; align-items:center; gap:6px; height:44px; padding:0 8px; background:#252525; color:#eee; font:13px sans-serif; }
      .${c('btn')} { flex:none; height:30px; padding:0 10px; border:1px solid #555; border-radius:3px; background:#333; color:#eee; font:13px sans-serif; cursor:pointer; }
      .${c('seek-area')} { flex:1; margin:0 8px; }
      .${c('seekbar')} { position:relative; height:18px; cursor:pointer; outline:none; background:linear-gradient(#0000 7px,#444 7px,#444 11px,#0000 11px); }
      .${c('seekbar')} > div { position:absolute; left:0; top:7px; height:4px; }
      .${c('seek-buffered')} { background:#666; }
      .${c('seek-played')} { background:#0af; }
      .${c('seek-thumb')} { width:10px !important; height:14px !important; top:2px !important; margin-left:-5px; background:#fff; border-radius:2px; }
    </style>`,
    player: `<div class="${c('root')}" id="${c('player')}" data-player>
      <div class="${c('screen')}"><video class="${c('video')}" src="${CLIP}" poster="${POSTER}" loop muted playsinline preload="auto" style="width:100%;height:100%;display:block"></video></div>
      <div class="${c('strip')}">
        ${button('play', '再生')}${button('back', '10秒戻る')}
        ${wrappers.map((w) => `<div class="${c(w)}">`).join('')}
          <div class="${c('seekbar')}" role="slider" tabindex="0" aria-label="再生位置" aria-valuemin="0" aria-valuemax="0" aria-valuenow="0" aria-valuetext="00:00">
            <div class="${c('seek-buffered')}" style="width:0"></div><div class="${c('seek-played')}" style="width:0"></div><div class="${c('seek-thumb')}" style="left:0"></div></div>
        ${wrappers.map(() => '</div>').join('')}
        <span class="${c('time')}"><span class="${c('time-now')}">00:00</span> / <span class="${c('time-all')}">00:00</span></span>
        ${button('mute', 'ミュート解除')}${button('settings', '設定')}${button('full', '全画面')}
      </div></div>`,
    script: `<script>(() => {
      ${CLOCK_JS}
      const root = document.querySelector('.${c('root')}'), video = root.querySelector('video');
      const q = (name) => root.querySelector('.' + name);
      const bar = q('${c('seekbar')}'), play = q('${c('play')}'), mute = q('${c('mute')}');
      const length = () => video.duration || 0;
      const at = (x) => { const r = bar.getBoundingClientRect(); return Math.min(1, Math.max(0, (x - r.left) / r.width)); };
      const draw = () => {
        const f = length() ? video.currentTime / length() : 0, b = video.buffered;
        q('${c('seek-played')}').style.width = q('${c('seek-thumb')}').style.left = f * 100 + '%';
        if (b.length && length()) q('${c('seek-buffered')}').style.width = b.end(b.length - 1) / length() * 100 + '%';
        q('${c('time-now')}').textContent = clock(video.currentTime, true);
        q('${c('time-all')}').textContent = clock(length(), true);
        bar.setAttribute('aria-valuemax', Math.floor(length()));
        bar.setAttribute('aria-valuenow', Math.floor(video.currentTime));
        bar.setAttribute('aria-valuetext', clock(video.currentTime, true));
      };
      for (const e of ['timeupdate', 'seeked', 'loadedmetadata', 'progress']) video.addEventListener(e, draw);
      let dragging = false;
      bar.addEventListener('mousedown', (e) => {
        if (e.button !== 0) return;
        dragging = true;
        video.currentTime = at(e.clientX) * length();
      });
      addEventListener('mousemove', (e) => { if (dragging) video.currentTime = at(e.clientX) * length(); });
      addEventListener('mouseup', () => { dragging = false; });
      bar.addEventListener('keydown', (e) => {
        if (e.key === 'ArrowLeft') video.currentTime -= 5;
        else if (e.key === 'ArrowRight') video.currentTime += 5;
        else if (e.key === 'Home') video.currentTime = 0;
        else return;
        e.preventDefault();
      });
      const flip = () => (video.paused ? video.play() : video.pause());
      play.addEventListener('click', flip);
      video.addEventListener('click', flip);
      video.addEventListener('play', () => { play.textContent = '一時停止'; });
      video.addEventListener('pause', () => { play.textContent = '再生'; });
      q('${c('back')}').addEventListener('click', () => { video.currentTime -= 10; });
      mute.addEventListener('click', () => { video.muted = !video.muted; });
      video.addEventListener('volumechange', () => { mute.textContent = video.muted ? 'ミュート解除' : 'ミュート'; });
    })();</script>`,
  };
}
PLAYERS['site-icon-player'] = siteIconPlayer;
PLAYERS['site-canvas-player'] = siteCanvasPlayer;
PLAYERS['site-link-player'] = siteLinkPlayer;
PLAYERS['site-strip-player'] = siteStripPlayer;

// ---- More players of the shapes the wheel found hard on pages nobody recorded ----

// A Dutch broadcaster's player with rounded corners and a floating panel: its
// slider (role=slider, value in whole seconds) and the knob are drawn from a
// copy of the position that the page refreshes every 4 s while the video plays
// and when it pauses, never on a seek; so the slider's value lags playback (a
// click or a key moves the video, the slider catches up later) while the clock
// beside it follows playback. A click on the slider seeks; the slider takes
// the focus and seeks 5 s by the arrow keys. The panel fades and slides down
// 1.5 s after the pointer stops on a playing video.
function siteLagPlayer(n) {
  const c = (x) => n(`lg-${x}`);
  const button = (cls, label, glyph) => `<button type="button" class="${c('knop')} ${c(cls)}" aria-label="${label}">${glyph}</button>`;
  return {
    head: `<style>
      .${c('root')} { position:relative; width:854px; height:480px; border-radius:14px; overflow:hidden; background:#111; }
      .${c('panel')} { position:absolute; left:14px; right:14px; bottom:14px; padding:8px 12px 4px; border-radius:10px;
        background:#000b; color:#fff; font:13px sans-serif; transition:opacity .4s, transform .4s; }
      .${c('root')}.${c('rest')} .${c('panel')} { opacity:0; transform:translateY(18px); }
      .${c('rail')} { position:relative; height:18px; cursor:pointer; outline:none;
        background:linear-gradient(#0000 7px,#fff4 7px,#fff4 11px,#0000 11px); }
      .${c('done')} { position:absolute; left:0; top:7px; height:4px; background:#f08a00; }
      .${c('grip')} { position:absolute; top:3px; width:12px; height:12px; margin-left:-6px; border-radius:50%; background:#fff; }
      .${c('line')} { display:flex; align-items:center; gap:6px; height:40px; }
      .${c('knop')} { flex:none; width:32px; height:32px; border:0; border-radius:50%; background:#fff2; color:#fff; font:15px sans-serif; cursor:pointer; }
      .${c('klok')} { margin-left:8px; font-variant-numeric:tabular-nums; }
    </style>`,
    player: `<div class="${c('root')}" id="${c('speler')}" data-player>
      <video class="${c('beeld')}" src="${CLIP}" poster="${POSTER}" loop muted playsinline preload="auto" style="width:100%;height:100%;display:block"></video>
      <div class="${c('panel')}">
        <div class="${c('rail')}" role="slider" tabindex="0" aria-label="Afspeelpositie" aria-valuemin="0" aria-valuemax="0"
          aria-valuenow="0" aria-valuetext="0 van 0 seconden"><div class="${c('done')}" style="width:0"></div><div class="${c('grip')}" style="left:0"></div></div>
        <div class="${c('line')}">${button('toggle', 'Afspelen', '▶')}${button('sound', 'Geluid aan', '♪')}
          <span class="${c('klok')}">0:00 / 0:00</span><div style="flex:1"></div>
          ${button('subs', 'Ondertiteling', 'ᴼ')}${button('full', 'Volledig scherm', '⤢')}</div>
      </div></div>`,
    script: `<script>(() => {
      ${CLOCK_JS}
      const root = document.querySelector('.${c('root')}'), video = root.querySelector('video');
      const q = (name) => root.querySelector('.' + name);
      const rail = q('${c('rail')}'), toggle = q('${c('toggle')}'), sound = q('${c('sound')}');
      const length = () => video.duration || 0;
      // The copy of the position the slider is drawn from.
      let copy = 0;
      const refresh = () => {
        copy = video.currentTime;
        const whole = Math.floor(length()), now = Math.floor(copy), f = length() ? copy / length() * 100 : 0;
        rail.setAttribute('aria-valuemax', whole);
        rail.setAttribute('aria-valuenow', now);
        rail.setAttribute('aria-valuetext', now + ' van ' + whole + ' seconden');
        q('${c('done')}').style.width = q('${c('grip')}').style.left = f + '%';
      };
      video.addEventListener('loadedmetadata', refresh);
      video.addEventListener('pause', refresh);
      setInterval(() => { if (!video.paused) refresh(); }, 4000);
      video.addEventListener('timeupdate', () => { q('${c('klok')}').textContent = clock(video.currentTime) + ' / ' + clock(length()); });
      rail.addEventListener('click', (e) => {
        const r = rail.getBoundingClientRect();
        video.currentTime = Math.min(1, Math.max(0, (e.clientX - r.left) / r.width)) * length();
      });
      rail.addEventListener('keydown', (e) => {
        if (e.key === 'ArrowLeft') video.currentTime -= 5;
        else if (e.key === 'ArrowRight') video.currentTime += 5;
        else return;
        e.preventDefault();
      });
      const flip = () => (video.paused ? video.play() : video.pause());
      toggle.addEventListener('click', flip);
      video.addEventListener('click', flip);
      video.addEventListener('play', () => { toggle.setAttribute('aria-label', 'Pauzeren'); toggle.textContent = '❚❚'; });
      video.addEventListener('pause', () => { toggle.setAttribute('aria-label', 'Afspelen'); toggle.textContent = '▶'; });
      sound.addEventListener('click', () => { video.muted = !video.muted; });
      video.addEventListener('volumechange', () => { sound.setAttribute('aria-label', video.muted ? 'Geluid aan' : 'Geluid uit'); });
      let timer = 0;
      const wake = () => {
        root.classList.remove('${c('rest')}');
        clearTimeout(timer);
        timer = setTimeout(() => { if (!video.paused) root.classList.add('${c('rest')}'); }, 1500);
      };
      root.addEventListener('mousemove', wake);
      video.addEventListener('play', wake);
      video.addEventListener('pause', wake);
    })();</script>`,
  };
}

// A web component of a Spanish site: <film-frame> holds the video (slotted from
// the page's tree) and draws its controls in an open shadow root: a native range
// input (whole seconds, its value text the clock) and "Retroceder/Avanzar 30
// segundos" buttons beside play, the clock, sound and full screen. Three seconds
// after the pointer stops on a playing video the controls are hidden (they leave
// the tree) until the pointer moves again.
function siteShadowPlayer(n) {
  const c = (x) => n(`sh-${x}`);
  const button = (cls, label, glyph) => `<button type="button" class="${c('bt')} ${c(cls)}" aria-label="${label}">${glyph}</button>`;
  const shadow = `<style>
      * { box-sizing:border-box; }
      :host { display:block; position:relative; width:880px; height:495px; background:#000; }
      ::slotted(video) { width:100%; height:100%; display:block; }
      .${c('deck')} { position:absolute; left:0; right:0; bottom:0; height:84px; padding:8px 12px 0; color:#fff;
        background:linear-gradient(#0000,#000d); font:14px sans-serif; }
      .${c('deck')}[hidden] { display:none; }
      .${c('range')} { display:block; width:100%; height:16px; margin:0; accent-color:#e4002b; cursor:pointer; }
      .${c('fila')} { display:flex; align-items:center; gap:2px; height:44px; margin-top:8px; }
      .${c('bt')} { flex:none; width:36px; height:36px; border:0; background:none; color:#fff; font:15px sans-serif; cursor:pointer; }
      .${c('reloj')} { margin-left:10px; white-space:nowrap; }
    </style><slot></slot>
    <div class="${c('deck')}">
      <input class="${c('range')}" type="range" min="0" max="0" step="1" value="0" aria-label="Posición" aria-valuetext="0:00 de 0:00">
      <div class="${c('fila')}">${button('back', 'Retroceder 30 segundos', '«')}${button('toggle', 'Reproducir', '▶')}${button('ahead', 'Avanzar 30 segundos', '»')}
        <span class="${c('reloj')}">0:00 / 0:00</span><div style="flex:1"></div>
        ${button('sound', 'Activar sonido', '♪')}${button('full', 'Pantalla completa', '⛶')}</div>
    </div>`;
  return {
    player: `<div data-player style="width:880px"><film-frame class="${c('host')}" id="${c('frame')}">
      <video class="${c('media')}" src="${CLIP}" poster="${POSTER}" loop muted playsinline preload="auto"></video></film-frame></div>`,
    script: `<script>(() => {
      ${CLOCK_JS}
      customElements.define('film-frame', class extends HTMLElement {
        connectedCallback() {
          if (this.shadowRoot) return;
          const root = this.attachShadow({ mode: 'open' });
          root.innerHTML = ${JSON.stringify(shadow)};
          const video = this.querySelector('video'), q = (name) => root.querySelector('.' + name);
          const range = q('${c('range')}'), toggle = q('${c('toggle')}'), sound = q('${c('sound')}'), deck = q('${c('deck')}');
          const length = () => video.duration || 0;
          const draw = () => {
            range.max = Math.floor(length());
            range.value = Math.floor(video.currentTime);
            const text = clock(video.currentTime) + ' de ' + clock(length());
            range.setAttribute('aria-valuetext', text);
            q('${c('reloj')}').textContent = clock(video.currentTime) + ' / ' + clock(length());
          };
          for (const e of ['timeupdate', 'seeked', 'loadedmetadata']) video.addEventListener(e, draw);
          range.addEventListener('input', () => { video.currentTime = Number(range.value); });
          const by = (s) => { video.currentTime = Math.max(0, Math.min(length(), video.currentTime + s)); };
          q('${c('back')}').addEventListener('click', () => by(-30));
          q('${c('ahead')}').addEventListener('click', () => by(30));
          const flip = () => (video.paused ? video.play() : video.pause());
          toggle.addEventListener('click', flip);
          video.addEventListener('click', flip);
          video.addEventListener('play', () => { toggle.setAttribute('aria-label', 'Pausa'); toggle.textContent = '❚❚'; });
          video.addEventListener('pause', () => { toggle.setAttribute('aria-label', 'Reproducir'); toggle.textContent = '▶'; });
          sound.addEventListener('click', () => { video.muted = !video.muted; });
          video.addEventListener('volumechange', () => { sound.setAttribute('aria-label', video.muted ? 'Activar sonido' : 'Silenciar'); });
          let timer = 0;
          const wake = () => {
            deck.hidden = false;
            clearTimeout(timer);
            timer = setTimeout(() => { if (!video.paused) deck.hidden = true; }, 3000);
          };
          this.addEventListener('mousemove', wake);
          video.addEventListener('play', wake);
          video.addEventListener('pause', wake);
        }
      });
    })();</script>`,
  };
}
PLAYERS['site-lag-player'] = siteLagPlayer;
PLAYERS['site-shadow-player'] = siteShadowPlayer;

// An Italian sports site's player of plain divs, as wide as its column: no
// roles and no names (the buttons are divs drawn by CSS backgrounds, the clock
// shows the time left as "-2:06"); the bar is a 6 px track flush with the
// player's bottom edge, under the row of buttons, of stacked layers (loaded,
// played, a 16 px handle), that seeks on pointerdown; nothing in it takes the
// focus or keys. One second after the pointer stops on a playing video the row
// and the bar slide down out of sight (visibility hidden after the slide).
function siteEdgePlayer(n) {
  const c = (x) => n(`ep-${x}`);
  const ICON = (d) => `url("data:image/svg+xml,${encodeURIComponent(`<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 24 24'><path d='${d}' fill='white'/></svg>`)}")`;
  const div = (cls) => `<div class="${c('tasto')} ${c(cls)}"></div>`;
  return {
    head: `<style>
      .${c('root')} { position:relative; width:100%; max-width:1000px; aspect-ratio:16/9; background:#000; overflow:hidden; }
      .${c('sotto')} { position:absolute; left:0; right:0; bottom:0; height:64px; background:linear-gradient(#0000,#000a);
        transition:transform .3s, visibility 0s; }
      .${c('root')}.${c('fermo')} .${c('sotto')} { transform:translateY(64px); visibility:hidden; transition:transform .3s, visibility 0s .3s; }
      .${c('fila')} { position:absolute; left:8px; right:8px; top:8px; height:40px; display:flex; align-items:center; gap:10px; color:#fff; font:bold 14px sans-serif; }
      .${c('tasto')} { flex:none; width:40px; height:40px; cursor:pointer; background:center/24px no-repeat; }
      .${c('play')} { background-image:${ICON('M8 5v14l11-7z')}; }
      .${c('root')}.${c('va')} .${c('play')} { background-image:${ICON('M6 5h4v14H6zm8 0h4v14h-4z')}; }
      .${c('audio')} { background-image:${ICON('M3 9v6h4l5 5V4L7 9z')}; }
      .${c('schermo')} { background-image:${ICON('M4 4h6v2H6v4H4zm10 0h6v6h-2V6h-4zM4 14h2v4h4v2H4zm14 0h2v6h-6v-2h4z')}; }
      .${c('pista')} { position:absolute; left:0; right:0; bottom:0; height:6px; background:#ffffff38; cursor:pointer; }
      .${c('pista')} > div { position:absolute; left:0; top:0; bottom:0; }
      .${c('carico')} { background:#ffffff70; }
      .${c('fatto')} { background:#0a8f3c; }
      .${c('maniglia')} { width:16px; height:16px; top:-5px !important; margin-left:-8px; border-radius:50%; background:#0a8f3c; }
    </style>`,
    player: `<div class="${c('root')}" id="${c('lettore')}" data-player>
      <video class="${c('schermata')}" src="${CLIP}" poster="${POSTER}" loop muted playsinline preload="auto" style="width:100%;height:100%;display:block"></video>
      <div class="${c('sotto')}">
        <div class="${c('fila')}">${div('play')}${div('audio')}<span class="${c('resto')}">-0:00</span><div style="flex:1"></div>${div('schermo')}</div>
        <div class="${c('pista')}"><div class="${c('carico')}" style="width:0"></div><div class="${c('fatto')}" style="width:0"></div><div class="${c('maniglia')}" style="left:0"></div></div>
      </div></div>`,
    script: `<script>(() => {
      ${CLOCK_JS}
      const root = document.querySelector('.${c('root')}'), video = root.querySelector('video');
      const q = (name) => root.querySelector('.' + name);
      const track = q('${c('pista')}');
      const length = () => video.duration || 0;
      const draw = () => {
        const f = length() ? video.currentTime / length() * 100 : 0, b = video.buffered;
        q('${c('fatto')}').style.width = q('${c('maniglia')}').style.left = f + '%';
        if (b.length && length()) q('${c('carico')}').style.width = b.end(b.length - 1) / length() * 100 + '%';
        q('${c('resto')}').textContent = '-' + clock(length() - video.currentTime);
      };
      for (const e of ['timeupdate', 'seeked', 'loadedmetadata', 'progress']) video.addEventListener(e, draw);
      track.addEventListener('pointerdown', (e) => {
        if (e.button !== 0) return;
        const r = track.getBoundingClientRect();
        video.currentTime = Math.min(1, Math.max(0, (e.clientX - r.left) / r.width)) * length();
      });
      const flip = () => (video.paused ? video.play() : video.pause());
      q('${c('play')}').addEventListener('click', flip);
      video.addEventListener('click', flip);
      video.addEventListener('play', () => root.classList.add('${c('va')}'));
      video.addEventListener('pause', () => root.classList.remove('${c('va')}'));
      q('${c('audio')}').addEventListener('click', () => { video.muted = !video.muted; });
      let timer = 0;
      const wake = () => {
        root.classList.remove('${c('fermo')}');
        clearTimeout(timer);
        timer = setTimeout(() => { if (!video.paused) root.classList.add('${c('fermo')}'); }, 1000);
      };
      root.addEventListener('mousemove', wake);
      video.addEventListener('play', wake);
      video.addEventListener('pause', wake);
    })();</script>`,
  };
}
PLAYERS['site-edge-player'] = siteEdgePlayer;

// A Polish news site's player whose slider is drawn from a copy of the
// position taken at most every 5 s while the video plays, never on a pause or
// a seek: it lags playback ("0:45 z 3:00" while it plays at 0:49) and, once
// paused and sought, stays where playback last stood; the clock beside it
// follows playback. The slider (role=slider) takes no focus and the player no
// keys: a press on it seeks. Its buttons are anchors with role=button. The
// controls fade 2.2 s after the pointer stops on a playing video.
function siteStalePlayer(n) {
  const c = (x) => n(`sp2-${x}`);
  const link = (cls, text) => `<a href="#" role="button" class="${c('lnk')} ${c(cls)}">${text}</a>`;
  return {
    head: `<style>
      .${c('root')} { position:relative; width:768px; height:432px; background:#000; }
      .${c('pasek')} { position:absolute; left:0; right:0; bottom:0; padding:10px 16px 8px; background:#0009; color:#fff;
        font:12px sans-serif; transition:opacity .6s; }
      .${c('root')}.${c('cisza')} .${c('pasek')} { opacity:0; }
      .${c('postep')} { position:relative; height:10px; border-radius:5px; background:#ffffff40; cursor:pointer; }
      .${c('wypelnienie')} { position:absolute; left:0; top:0; bottom:0; border-radius:5px; background:#d6001c; }
      .${c('dol')} { display:flex; align-items:center; gap:14px; margin-top:8px; }
      .${c('lnk')} { color:#fff; text-decoration:none; text-transform:uppercase; letter-spacing:1px; }
      .${c('czas')} { margin-left:auto; }
    </style>`,
    player: `<div class="${c('root')}" id="${c('odtwarzacz')}" data-player>
      <video class="${c('obraz')}" src="${CLIP}" poster="${POSTER}" loop muted playsinline preload="auto" style="width:100%;height:100%;display:block"></video>
      <div class="${c('pasek')}">
        <div class="${c('postep')}" role="slider" aria-label="Postęp" aria-valuemin="0" aria-valuemax="0" aria-valuenow="0"
          aria-valuetext="0:00 z 0:00"><div class="${c('wypelnienie')}" style="width:0"></div></div>
        <div class="${c('dol')}">${link('toggle', 'Odtwórz')}${link('sound', 'Włącz dźwięk')}${link('full', 'Pełny ekran')}
          <span class="${c('czas')}">0:00 / 0:00</span></div>
      </div></div>`,
    script: `<script>(() => {
      ${CLOCK_JS}
      const root = document.querySelector('.${c('root')}'), video = root.querySelector('video');
      const q = (name) => root.querySelector('.' + name);
      const bar = q('${c('postep')}'), toggle = q('${c('toggle')}'), sound = q('${c('sound')}');
      const length = () => video.duration || 0;
      let taken = 0;
      const refresh = () => {
        taken = performance.now();
        const now = video.currentTime, whole = Math.floor(length());
        bar.setAttribute('aria-valuemax', whole);
        bar.setAttribute('aria-valuenow', Math.floor(now));
        bar.setAttribute('aria-valuetext', clock(now) + ' z ' + clock(length()));
        q('${c('wypelnienie')}').style.width = (length() ? now / length() * 100 : 0) + '%';
      };
      video.addEventListener('loadedmetadata', refresh);
      video.addEventListener('timeupdate', () => {
        q('${c('czas')}').textContent = clock(video.currentTime) + ' / ' + clock(length());
        if (!video.paused && performance.now() - taken >= 5000) refresh();
      });
      bar.addEventListener('mousedown', (e) => {
        if (e.button !== 0) return;
        const r = bar.getBoundingClientRect();
        video.currentTime = Math.min(1, Math.max(0, (e.clientX - r.left) / r.width)) * length();
      });
      const flip = () => (video.paused ? video.play() : video.pause());
      toggle.addEventListener('click', (e) => { e.preventDefault(); flip(); });
      video.addEventListener('click', flip);
      video.addEventListener('play', () => { toggle.textContent = 'Wstrzymaj'; });
      video.addEventListener('pause', () => { toggle.textContent = 'Odtwórz'; });
      sound.addEventListener('click', (e) => { e.preventDefault(); video.muted = !video.muted; });
      video.addEventListener('volumechange', () => { sound.textContent = video.muted ? 'Włącz dźwięk' : 'Wycisz'; });
      q('${c('full')}').addEventListener('click', (e) => e.preventDefault());
      let timer = 0;
      const wake = () => {
        root.classList.remove('${c('cisza')}');
        clearTimeout(timer);
        timer = setTimeout(() => { if (!video.paused) root.classList.add('${c('cisza')}'); }, 2200);
      };
      root.addEventListener('mousemove', wake);
      video.addEventListener('play', wake);
      video.addEventListener('pause', wake);
    })();</script>`,
  };
}
PLAYERS['site-stale-player'] = siteStalePlayer;

// ---- Another round: video.js 7 (a skin of it, and inside React), a player
// with a sticky mini-player, a jQuery player of divs, and site-built players
// of shapes the recorded pages lacked ----

// video.js 7.10 under a skin of its own (a bundle of the library with its CSS),
// set up from the element's data-setup as the skin's page shows.
PLAYERS.sopplayer = (n) => ({
  head: `<link rel="stylesheet" href="${NM}/sopplayer/sopplayer.css">`,
  player: `<div data-player style="width:960px"><video id="${n('sop-video')}" class="sopplayer" controls preload="auto" data-setup="{}"
    width="960" height="540" poster="${POSTER}" loop muted playsinline><source src="${CLIP}" type="video/webm"></video></div>`,
  script: `<script src="${NM}/sopplayer/sopplayer.js"></script>`,
});
// video.js 7 inside a React component, as its guide for React shows: the
// component makes the element, the library builds the player into it and is
// disposed with it; the forest theme, controls that fade after 2 s.
PLAYERS['videojs7-react'] = (n) => ({
  head: `<link rel="stylesheet" href="${NM}/video.js-7/dist/video-js.min.css">
    <link rel="stylesheet" href="${NM}/@videojs/themes/dist/forest/index.css">`,
  player: `<div id="${n('course-root')}" data-player style="width:960px"></div>`,
  script: `<script src="${NM}/react/umd/react.production.min.js"></script>
    <script src="${NM}/react-dom/umd/react-dom.production.min.js"></script>
    <script src="${NM}/video.js-7/dist/video.min.js"></script><script>(() => {
      const h = React.createElement;
      function VideoJS({ options }) {
        const holder = React.useRef(null);
        React.useEffect(() => {
          const el = document.createElement('video-js');
          el.classList.add('vjs-theme-forest', 'vjs-big-play-centered');
          holder.current.appendChild(el);
          const player = videojs(el, options);
          window.player = player;
          return () => player.dispose();
        }, [options]);
        return h('div', { 'data-vjs-player': '' }, h('div', { ref: holder }));
      }
      const options = { controls: true, width: 960, height: 540, poster: '${POSTER}', loop: true, muted: true,
        playsinline: true, preload: 'auto', inactivityTimeout: 2000, sources: [{ src: '${CLIP}', type: 'video/webm' }] };
      ReactDOM.createRoot(document.getElementById('${n('course-root')}')).render(h(VideoJS, { options }));
    })();</script>`,
});
// A light player of buttons and a range input; the bar hides 2.5 s after the
// pointer stops on a playing video. Its interface follows only its own play
// call, so the watch page starts it through the player.
PLAYERS.vlitejs = (n, { play } = {}) => ({
  head: `<link rel="stylesheet" href="${NM}/vlitejs/dist/vlite.css">`,
  player: `<div data-player style="width:960px"><video id="${n('vl-video')}" src="${CLIP}" loop muted playsinline></video></div>`,
  script: `<script type="module">
    import Vlitejs from '${NM}/vlitejs/dist/vlite.js';
    new Vlitejs('#${n('vl-video')}', { options: { poster: '${POSTER}', loop: true, muted: true, autoHide: true, autoHideDelay: 2500 },
      onReady: (player) => { window.player = player; ${play ? 'player.play();' : ''} } });
  </script>`,
});
// jPlayer, whose interface is the page's own markup with the library's class
// words: here a control strip above the picture (play, stop, the time, a seek
// bar of divs, the length, mute), anchors and divs without roles or names. The
// strip fades out of the page (display none) 1.5 s after the pointer stops.
PLAYERS.jplayer = (n) => ({
  head: `<style>
    .${n('jp-box')} { position:relative; width:960px; padding-top:44px; background:#111; color:#ddd; font:13px sans-serif; }
    .${n('jp-box')} .jp-gui { position:absolute; left:0; right:0; top:0; display:flex; align-items:center; gap:10px; height:44px;
      padding:0 12px; background:#222; }
    .${n('jp-box')} .jp-controls a { display:inline-block; width:28px; height:28px; line-height:28px; text-align:center; color:#fff;
      background:#3a3a3a; border-radius:3px; cursor:pointer; }
    .${n('jp-box')} .jp-progress { flex:1; height:10px; background:#444; cursor:pointer; }
    .${n('jp-box')} .jp-seek-bar { height:100%; background:#666; }
    .${n('jp-box')} .jp-play-bar { height:100%; background:#e8a317; }
    .${n('jp-box')} .jp-jplayer { width:960px; height:540px; background:#000; }
    .${n('jp-box')}.jp-state-playing .jp-play { display:none; }
    .${n('jp-box')}:not(.jp-state-playing) .jp-pause { display:none; }
  </style>`,
  player: `<div id="${n('jp-container')}" class="${n('jp-box')}" data-player>
    <div class="jp-gui jp-interface">
      <div class="jp-controls"><a class="jp-play" title="Play">&#9654;</a><a class="jp-pause" title="Pause">&#10074;&#10074;</a><a class="jp-stop" title="Stop">&#9632;</a></div>
      <div class="jp-current-time">00:00</div>
      <div class="jp-progress"><div class="jp-seek-bar"><div class="jp-play-bar"></div></div></div>
      <div class="jp-duration">00:00</div>
      <div class="jp-volume-controls"><a class="jp-mute" title="Mute">&#128264;</a><a class="jp-unmute" title="Unmute" style="display:none">&#128263;</a></div>
    </div>
    <div id="${n('jp-media')}" class="jp-jplayer"></div></div>`,
  script: `<script src="${NM}/jquery/dist/jquery.min.js"></script><script src="${NM}/jplayer/dist/jplayer/jquery.jplayer.min.js"></script><script>
    $('#${n('jp-media')}').jPlayer({
      ready() { $(this).jPlayer('setMedia', { webmv: '${CLIP}', poster: '${POSTER}' }); },
      supplied: 'webmv', cssSelectorAncestor: '#${n('jp-container')}', size: { width: '960px', height: '540px' },
      loop: true, muted: true, useStateClassSkin: true, autoBlur: false, keyEnabled: true,
      autohide: { restored: true, fadeIn: 200, fadeOut: 400, hold: 1500 },
    });
  </script>`,
});

// A Swedish site's player that keeps its video out of the accessibility tree
// (the picture's holder is aria-hidden; the player box is a plain div): the
// buttons are icon-only <button>s without names, the bar is divs without a
// role that seek on a click, the clock shows the time and the length. Nothing
// takes keys. Two seconds after the pointer stops on a playing video the
// controls leave the page (display none). The headline stands 16 px below.
function siteVeilPlayer(n) {
  const c = (x) => n(`vp-${x}`);
  const PATHS = { play: 'M8 5v14l11-7z', pause: 'M6 5h4v14H6zm8 0h4v14h-4z', back: 'M11 18V6l-8.5 6zm.5-6 8.5 6V6z',
    ahead: 'M4 18l8.5-6L4 6zm9-12v12l8.5-6z', sound: 'M3 9v6h4l5 5V4L7 9z', full: 'M4 4h6v2H6v4H4zm10 0h6v6h-2V6h-4zM4 14h2v4h4v2H4zm14 0h2v6h-6v-2h4z' };
  const icon = (d) => `<svg viewBox="0 0 24 24" width="22" height="22" aria-hidden="true"><path d="${d}" fill="currentColor"/></svg>`;
  const button = (cls, d) => `<button type="button" class="${c('knapp')} ${c(cls)}">${icon(PATHS[d])}</button>`;
  return {
    head: `<style>
      .${c('ram')} { position:relative; width:960px; height:540px; background:#000; overflow:hidden; }
      .${c('bild')} { position:absolute; inset:0; }
      .${c('bild')} video { width:100%; height:100%; display:block; }
      .${c('panel')} { position:absolute; left:0; right:0; bottom:0; padding:0 14px 8px; background:linear-gradient(#0000,#000b); color:#fff; }
      .${c('ram')}.${c('vilar')} .${c('panel')} { display:none; }
      .${c('spar')} { position:relative; height:18px; cursor:pointer; }
      .${c('spar')} > div { position:absolute; left:0; top:7px; height:4px; border-radius:2px; }
      .${c('bakgrund')} { right:0; background:#ffffff4d; }
      .${c('spelat')} { background:#ffd200; }
      .${c('rad')} { display:flex; align-items:center; gap:4px; height:40px; font:14px sans-serif; }
      .${c('knapp')} { width:40px; height:40px; border:0; background:none; color:#fff; cursor:pointer; }
      .${c('tid')} { margin-left:8px; }
      .${n('video-title')} { margin:16px 0 8px; }
    </style>`,
    player: `<div class="${c('ram')}" id="${c('spelare')}" data-player>
      <div class="${c('bild')}" aria-hidden="true"><video src="${CLIP}" poster="${POSTER}" loop muted playsinline preload="auto"></video></div>
      <div class="${c('panel')}">
        <div class="${c('spar')}"><div class="${c('bakgrund')}"></div><div class="${c('spelat')}" style="width:0"></div></div>
        <div class="${c('rad')}">${button('spela', 'play')}${button('bakat', 'back')}${button('framat', 'ahead')}${button('ljud', 'sound')}
          <span class="${c('tid')}"><span class="${c('nu')}">0:00</span> / <span class="${c('langd')}">0:00</span></span>
          <div style="flex:1"></div>${button('helskarm', 'full')}</div>
      </div></div>`,
    script: `<script>(() => {
      ${CLOCK_JS}
      const root = document.querySelector('.${c('ram')}'), video = root.querySelector('video');
      const q = (name) => root.querySelector('.' + name);
      const track = q('${c('spar')}'), play = q('${c('spela')}');
      const length = () => video.duration || 0;
      const draw = () => {
        q('${c('spelat')}').style.width = (length() ? video.currentTime / length() * 100 : 0) + '%';
        q('${c('nu')}').textContent = clock(video.currentTime);
        q('${c('langd')}').textContent = clock(length());
      };
      for (const e of ['timeupdate', 'seeked', 'loadedmetadata']) video.addEventListener(e, draw);
      track.addEventListener('click', (e) => {
        const r = track.getBoundingClientRect();
        video.currentTime = Math.min(1, Math.max(0, (e.clientX - r.left) / r.width)) * length();
      });
      const flip = () => (video.paused ? video.play() : video.pause());
      play.addEventListener('click', flip);
      q('${c('bild')}').addEventListener('click', flip);
      video.addEventListener('play', () => { play.innerHTML = '${icon(PATHS.pause)}'; });
      video.addEventListener('pause', () => { play.innerHTML = '${icon(PATHS.play)}'; });
      q('${c('bakat')}').addEventListener('click', () => { video.currentTime = Math.max(0, video.currentTime - 10); });
      q('${c('framat')}').addEventListener('click', () => { video.currentTime = Math.min(length(), video.currentTime + 10); });
      q('${c('ljud')}').addEventListener('click', () => { video.muted = !video.muted; });
      let timer = 0;
      const wake = () => {
        root.classList.remove('${c('vilar')}');
        clearTimeout(timer);
        timer = setTimeout(() => { if (!video.paused) root.classList.add('${c('vilar')}'); }, 2000);
      };
      root.addEventListener('mousemove', wake);
      video.addEventListener('play', wake);
      video.addEventListener('pause', wake);
    })();</script>`,
  };
}
PLAYERS['site-veil-player'] = siteVeilPlayer;

// A Korean site's upright (9:16) player: the video fills a 405 by 720 box, the
// buttons (named in Korean) stand in a column down its right edge, a 4 px bar
// of divs without a role runs along the bottom and seeks on a click, the clock
// sits in the top left corner once the video played (before the first play:
// no time and no length, a play button over the poster). The column and the
// clock fade 2 s after the pointer stops on a playing video. The headline
// stands 16 px below.
function siteUprightPlayer(n) {
  const c = (x) => n(`up-${x}`);
  const button = (cls, label, glyph) => `<button type="button" class="${c('btn')} ${c(cls)}" aria-label="${label}">${glyph}</button>`;
  return {
    head: `<style>
      .${c('box')} { position:relative; width:405px; height:720px; background:#000; border-radius:12px; overflow:hidden; }
      .${c('box')} video { width:100%; height:100%; object-fit:cover; display:block; }
      .${c('side')} { position:absolute; right:10px; bottom:64px; display:flex; flex-direction:column; gap:14px; transition:opacity .3s; }
      .${c('btn')} { width:48px; height:48px; border:0; border-radius:50%; background:#0008; color:#fff; font:18px sans-serif; cursor:pointer; }
      .${c('clock')} { position:absolute; left:12px; top:12px; color:#fff; font:13px sans-serif; background:#0007; padding:2px 8px; border-radius:10px; transition:opacity .3s; }
      .${c('box')}.${c('fresh')} .${c('clock')} { display:none; }
      .${c('box')}.${c('calm')} .${c('side')}, .${c('box')}.${c('calm')} .${c('clock')} { opacity:0; }
      .${c('big')} { position:absolute; left:50%; top:50%; width:80px; height:80px; margin:-40px 0 0 -40px; border:0; border-radius:50%;
        background:#fff3; color:#fff; font:32px sans-serif; cursor:pointer; }
      .${c('box')}:not(.${c('fresh')}) .${c('big')} { display:none; }
      .${c('line')} { position:absolute; left:0; right:0; bottom:0; height:4px; background:#ffffff40; cursor:pointer; }
      .${c('line')}::before { content:''; position:absolute; left:0; right:0; top:-10px; bottom:0; }
      .${c('done')} { height:100%; width:0; background:#ff2d55; }
      .${n('video-title')} { margin:16px 0 8px; }
    </style>`,
    player: `<div class="${c('box')} ${c('fresh')}" id="${c('shorts')}" data-player>
      <video src="${CLIP}" poster="${POSTER}" loop muted playsinline preload="auto"></video>
      <span class="${c('clock')}"><span class="${c('now')}">0:00</span> / <span class="${c('all')}">0:00</span></span>
      ${button('big', '재생', '▶')}
      <div class="${c('side')}">${button('toggle', '재생', '▶')}${button('back', '10초 뒤로', '«')}${button('ahead', '10초 앞으로', '»')}${button('sound', '소리 켜기', '♪')}</div>
      <div class="${c('line')}"><div class="${c('done')}"></div></div></div>`,
    script: `<script>(() => {
      ${CLOCK_JS}
      const root = document.querySelector('.${c('box')}'), video = root.querySelector('video');
      const q = (name) => root.querySelector('.' + name);
      const line = q('${c('line')}'), toggle = q('${c('toggle')}');
      const length = () => video.duration || 0;
      const draw = () => {
        q('${c('done')}').style.width = (length() ? video.currentTime / length() * 100 : 0) + '%';
        q('${c('now')}').textContent = clock(video.currentTime);
        q('${c('all')}').textContent = clock(length());
      };
      for (const e of ['timeupdate', 'seeked', 'loadedmetadata']) video.addEventListener(e, draw);
      line.addEventListener('click', (e) => {
        const r = line.getBoundingClientRect();
        video.currentTime = Math.min(1, Math.max(0, (e.clientX - r.left) / r.width)) * length();
      });
      const flip = () => (video.paused ? video.play() : video.pause());
      toggle.addEventListener('click', flip);
      q('${c('big')}').addEventListener('click', flip);
      video.addEventListener('click', flip);
      video.addEventListener('play', () => { root.classList.remove('${c('fresh')}'); toggle.setAttribute('aria-label', '일시정지'); toggle.textContent = '❚❚'; });
      video.addEventListener('pause', () => { toggle.setAttribute('aria-label', '재생'); toggle.textContent = '▶'; });
      q('${c('back')}').addEventListener('click', () => { video.currentTime = Math.max(0, video.currentTime - 10); });
      q('${c('ahead')}').addEventListener('click', () => { video.currentTime = Math.min(length(), video.currentTime + 10); });
      q('${c('sound')}').addEventListener('click', () => { video.muted = !video.muted; });
      let timer = 0;
      const wake = () => {
        root.classList.remove('${c('calm')}');
        clearTimeout(timer);
        timer = setTimeout(() => { if (!video.paused) root.classList.add('${c('calm')}'); }, 2000);
      };
      root.addEventListener('mousemove', wake);
      video.addEventListener('play', wake);
      video.addEventListener('pause', wake);
    })();</script>`,
  };
}
PLAYERS['site-upright-player'] = siteUprightPlayer;

// A French news site's upright clip (360 by 640): its controls stand down the
// right edge, the bar too: a vertical range input without a name (the frame's
// step, 0.04 s, so an arrow key moves the video a hair) between the play and
// the sound buttons, with the clock above it. The column fades 2.5 s after the
// pointer stops on a playing video.
function siteSidePlayer(n) {
  const c = (x) => n(`sd-${x}`);
  return {
    head: `<style>
      .${c('cadre')} { position:relative; width:360px; height:640px; background:#000; }
      .${c('cadre')} video { width:100%; height:100%; object-fit:cover; display:block; }
      .${c('colonne')} { position:absolute; right:0; top:0; bottom:0; width:56px; display:flex; flex-direction:column; align-items:center;
        gap:10px; padding:12px 0; background:linear-gradient(90deg,#0000,#0009); color:#fff; font:12px sans-serif; transition:opacity .3s; }
      .${c('cadre')}.${c('repos')} .${c('colonne')} { opacity:0; }
      .${c('bouton')} { width:40px; height:40px; border:0; background:none; color:#fff; font:18px sans-serif; cursor:pointer; }
      .${c('curseur')} { writing-mode:vertical-lr; direction:rtl; width:20px; flex:1; margin:0; accent-color:#00a3e0; cursor:pointer; }
    </style>`,
    player: `<div class="${c('cadre')}" id="${c('lecteur')}" data-player>
      <video src="${CLIP}" poster="${POSTER}" loop muted playsinline preload="auto"></video>
      <div class="${c('colonne')}">
        <button type="button" class="${c('bouton')} ${c('lecture')}" aria-label="Lecture">▶</button>
        <span class="${c('temps')}">0:00</span>
        <input type="range" class="${c('curseur')}" min="0" max="0" step="0.04" value="0">
        <span class="${c('duree')}">0:00</span>
        <button type="button" class="${c('bouton')} ${c('son')}" aria-label="Activer le son">♪</button>
      </div></div>`,
    script: `<script>(() => {
      ${CLOCK_JS}
      const root = document.querySelector('.${c('cadre')}'), video = root.querySelector('video');
      const q = (name) => root.querySelector('.' + name);
      const range = q('${c('curseur')}'), play = q('${c('lecture')}');
      const draw = () => {
        range.max = video.duration || 0;
        range.value = video.currentTime;
        q('${c('temps')}').textContent = clock(video.currentTime);
        q('${c('duree')}').textContent = clock(video.duration);
      };
      for (const e of ['timeupdate', 'seeked', 'loadedmetadata']) video.addEventListener(e, draw);
      range.addEventListener('input', () => { video.currentTime = Number(range.value); });
      const flip = () => (video.paused ? video.play() : video.pause());
      play.addEventListener('click', flip);
      video.addEventListener('click', flip);
      video.addEventListener('play', () => { play.setAttribute('aria-label', 'Pause'); play.textContent = '❚❚'; });
      video.addEventListener('pause', () => { play.setAttribute('aria-label', 'Lecture'); play.textContent = '▶'; });
      q('${c('son')}').addEventListener('click', () => { video.muted = !video.muted; });
      let timer = 0;
      const wake = () => {
        root.classList.remove('${c('repos')}');
        clearTimeout(timer);
        timer = setTimeout(() => { if (!video.paused) root.classList.add('${c('repos')}'); }, 2500);
      };
      root.addEventListener('mousemove', wake);
      video.addEventListener('play', wake);
      video.addEventListener('pause', wake);
    })();</script>`,
  };
}
PLAYERS['site-side-player'] = siteSidePlayer;

// A Turkish site's player whose control bar runs along the top of the picture:
// play, the clock, a range input without a name whose arrow keys move the video
// a tenth of a second (its step), sound and full screen. Before the first play
// a poster picture with a play button covers the whole player, bar included
// (the bar stays in the page under it). The bar fades 3 s after the pointer
// stops on a playing video.
function siteTopPlayer(n) {
  const c = (x) => n(`tp-${x}`);
  return {
    head: `<style>
      .${c('oynatici')} { position:relative; width:960px; height:540px; background:#000; }
      .${c('oynatici')} video { width:100%; height:100%; display:block; }
      .${c('ust')} { position:absolute; left:0; right:0; top:0; height:48px; display:flex; align-items:center; gap:10px; padding:0 12px;
        background:linear-gradient(#000c,#0000); color:#fff; font:14px sans-serif; transition:opacity .4s; }
      .${c('oynatici')}.${c('sakin')} .${c('ust')} { opacity:0; }
      .${c('dugme')} { width:36px; height:36px; border:0; background:none; color:#fff; font:18px sans-serif; cursor:pointer; }
      .${c('cubuk')} { flex:1; margin:0; accent-color:#e30a17; cursor:pointer; }
      .${c('kapak')} { position:absolute; inset:0; background:#000 url(${POSTER}) center/cover; border:0; cursor:pointer; }
      .${c('kapak')} span { position:absolute; left:50%; top:50%; width:96px; height:96px; margin:-48px 0 0 -48px; border-radius:50%;
        background:#e30a17; color:#fff; font:40px/96px sans-serif; text-align:center; }
      .${c('oynatici')}:not(.${c('yeni')}) .${c('kapak')} { display:none; }
    </style>`,
    player: `<div class="${c('oynatici')} ${c('yeni')}" id="${c('video')}" data-player>
      <video src="${CLIP}" loop muted playsinline preload="auto"></video>
      <div class="${c('ust')}">
        <button type="button" class="${c('dugme')} ${c('oynat')}" aria-label="Oynat">▶</button>
        <span class="${c('saat')}">0:00 / 0:00</span>
        <input type="range" class="${c('cubuk')}" min="0" max="0" step="0.1" value="0">
        <button type="button" class="${c('dugme')} ${c('ses')}" aria-label="Sesi aç">♪</button>
        <button type="button" class="${c('dugme')} ${c('tam')}" aria-label="Tam ekran">⛶</button>
      </div>
      <button type="button" class="${c('kapak')}" aria-label="Videoyu oynat"><span>▶</span></button></div>`,
    script: `<script>(() => {
      ${CLOCK_JS}
      const root = document.querySelector('.${c('oynatici')}'), video = root.querySelector('video');
      const q = (name) => root.querySelector('.' + name);
      const range = q('${c('cubuk')}'), play = q('${c('oynat')}');
      const draw = () => {
        range.max = video.duration || 0;
        range.value = video.currentTime;
        q('${c('saat')}').textContent = clock(video.currentTime) + ' / ' + clock(video.duration);
      };
      for (const e of ['timeupdate', 'seeked', 'loadedmetadata']) video.addEventListener(e, draw);
      range.addEventListener('input', () => { video.currentTime = Number(range.value); });
      const flip = () => (video.paused ? video.play() : video.pause());
      play.addEventListener('click', flip);
      q('${c('kapak')}').addEventListener('click', () => video.play());
      video.addEventListener('click', flip);
      video.addEventListener('play', () => { root.classList.remove('${c('yeni')}'); play.setAttribute('aria-label', 'Duraklat'); play.textContent = '❚❚'; });
      video.addEventListener('pause', () => { play.setAttribute('aria-label', 'Oynat'); play.textContent = '▶'; });
      q('${c('ses')}').addEventListener('click', () => { video.muted = !video.muted; });
      let timer = 0;
      const wake = () => {
        root.classList.remove('${c('sakin')}');
        clearTimeout(timer);
        timer = setTimeout(() => { if (!video.paused) root.classList.add('${c('sakin')}'); }, 3000);
      };
      root.addEventListener('mousemove', wake);
      video.addEventListener('play', wake);
      video.addEventListener('pause', wake);
    })();</script>`,
  };
}
PLAYERS['site-top-player'] = siteTopPlayer;

// An online course's player built with React: the control bar is a component
// that is left out of the page while it rests (2.5 s after the pointer stops
// on a playing video). The bar is a role=slider with value text ("1:23 of
// 3:00") that takes the focus but no keys; a layer of chapter marks lies over
// it and takes the click that seeks. The player box (a focusable region) seeks
// 5 s by the arrow keys. Buttons are named ("Rewind 10 seconds").
function siteCoursePlayer(n) {
  const c = (x) => n(`cr-${x}`);
  const CHAPTERS = [0, 0.18, 0.41, 0.66];
  return {
    head: `<style>
      .${c('shell')} { position:relative; width:960px; height:540px; background:#000; outline:none; font:14px sans-serif; }
      .${c('shell')} video { width:100%; height:100%; display:block; }
      .${c('bar')} { position:absolute; left:0; right:0; bottom:0; padding:6px 14px 6px; background:#1c1d1fe6; color:#fff; }
      .${c('scrub')} { position:relative; height:14px; }
      .${c('rail')} { position:absolute; left:0; right:0; top:5px; height:4px; background:#6a6f73; }
      .${c('fill')} { height:100%; background:#a435f0; }
      .${c('marks')} { position:absolute; inset:0; cursor:pointer; }
      .${c('mark')} { position:absolute; top:5px; width:3px; height:4px; background:#1c1d1f; }
      .${c('row')} { display:flex; align-items:center; gap:6px; height:40px; }
      .${c('btn')} { height:34px; min-width:34px; border:0; background:none; color:#fff; font:15px sans-serif; cursor:pointer; }
    </style>`,
    player: `<div id="${c('app')}" data-player style="width:960px"></div>`,
    script: `<script src="${NM}/react/umd/react.production.min.js"></script>
      <script src="${NM}/react-dom/umd/react-dom.production.min.js"></script><script>(() => {
      ${CLOCK_JS}
      const h = React.createElement, { useState, useEffect, useRef } = React;
      function ControlBar({ video, time, length }) {
        const seekTo = (e) => {
          const r = e.currentTarget.getBoundingClientRect();
          video.currentTime = Math.min(1, Math.max(0, (e.clientX - r.left) / r.width)) * length;
        };
        const by = (s) => () => { video.currentTime = Math.min(length, Math.max(0, video.currentTime + s)); };
        const button = (label, glyph, onClick) => h('button', { type: 'button', className: '${c('btn')}', 'aria-label': label, onClick }, glyph);
        return h('div', { className: '${c('bar')}' },
          h('div', { className: '${c('scrub')}' },
            h('div', { className: '${c('rail')}', role: 'slider', tabIndex: 0, 'aria-label': 'Progress bar', 'aria-valuemin': 0,
              'aria-valuemax': Math.floor(length), 'aria-valuenow': Math.floor(time), 'aria-valuetext': clock(time) + ' of ' + clock(length) },
              h('div', { className: '${c('fill')}', style: { width: (length ? time / length * 100 : 0) + '%' } })),
            h('div', { className: '${c('marks')}', onClick: seekTo },
              ${JSON.stringify(CHAPTERS)}.map((at) => h('span', { key: at, className: '${c('mark')}', style: { left: at * 100 + '%' } })))),
          h('div', { className: '${c('row')}' },
            button(video.paused ? 'Play' : 'Pause', video.paused ? '▶' : '❚❚', () => (video.paused ? video.play() : video.pause())),
            button('Rewind 10 seconds', '↺', by(-10)), button('Forward 10 seconds', '↻', by(10)),
            h('span', { className: '${c('time')}' }, clock(time) + ' / ' + clock(length)),
            h('div', { style: { flex: 1 } }),
            button('Playback rate 1x', '1x'), button('Captions', 'CC'), button('Enter full screen', '⛶')));
      }
      function CoursePlayer({ src, poster }) {
        const ref = useRef(null);
        const [, redraw] = useState(0);
        const [awake, setAwake] = useState(true);
        const timer = useRef(0);
        const video = ref.current;
        const wake = () => {
          setAwake(true);
          clearTimeout(timer.current);
          timer.current = setTimeout(() => { if (!ref.current.paused) setAwake(false); }, 2500);
        };
        useEffect(() => {
          const v = ref.current, tick = () => redraw((k) => k + 1);
          for (const e of ['timeupdate', 'seeked', 'loadedmetadata', 'play', 'pause']) v.addEventListener(e, tick);
          v.addEventListener('play', wake);
          v.addEventListener('pause', wake);
          tick();
        }, []);
        const onKeyDown = (e) => {
          const v = ref.current;
          if (e.key === 'ArrowLeft') v.currentTime = Math.max(0, v.currentTime - 5);
          else if (e.key === 'ArrowRight') v.currentTime = Math.min(v.duration, v.currentTime + 5);
          else return;
          e.preventDefault();
        };
        return h('div', { className: '${c('shell')}', id: '${c('player')}', tabIndex: 0, role: 'region', 'aria-label': 'Video player',
          onMouseMove: wake, onKeyDown },
          h('video', { ref, src, poster, loop: true, muted: true, playsInline: true, preload: 'auto',
            onClick: (e) => (e.target.paused ? e.target.play() : e.target.pause()) }),
          awake && video ? h(ControlBar, { video, time: video.currentTime, length: video.duration || 0 }) : null);
      }
      ReactDOM.createRoot(document.getElementById('${c('app')}')).render(h(CoursePlayer, { src: '${CLIP}', poster: '${POSTER}' }));
    })();</script>`,
  };
}
PLAYERS['site-course-player'] = siteCoursePlayer;

// A Spanish hotel's gallery built with Swiper: the current slide (the second)
// holds the hotel's film with a small player of the site's own (a named play
// button, a range input "Progreso" with its value text, the clock, sound);
// the slides around it are photos. The player's controls fade 2 s after the
// pointer stops on a playing video.
function siteCarouselPlayer(n) {
  const c = (x) => n(`cs-${x}`);
  const photo = (alt) => `<div class="swiper-slide"><img src="${POSTER}" alt="${alt}" width="960" height="540"></div>`;
  return {
    head: `<link rel="stylesheet" href="${NM}/swiper/swiper-bundle.min.css"><style>
      .${c('galeria')} { width:960px; height:540px; }
      .${c('galeria')} .swiper-slide img { display:block; width:960px; height:540px; object-fit:cover; }
      .${c('caja')} { position:relative; width:960px; height:540px; background:#000; }
      .${c('caja')} video { width:100%; height:100%; display:block; }
      .${c('mandos')} { position:absolute; left:64px; right:64px; bottom:40px; display:flex; align-items:center; gap:12px; padding:6px 12px;
        border-radius:8px; background:#000a; color:#fff; font:14px sans-serif; transition:opacity .3s; }
      .${c('caja')}.${c('quieto')} .${c('mandos')} { opacity:0; }
      .${c('boton')} { width:34px; height:34px; border:0; background:none; color:#fff; font:16px sans-serif; cursor:pointer; }
      .${c('progreso')} { flex:1; margin:0; accent-color:#f5a623; }
    </style>`,
    player: `<div class="swiper ${c('galeria')}"><div class="swiper-wrapper">
      ${photo('Vista de la piscina al atardecer')}
      <div class="swiper-slide"><div class="${c('caja')}" data-player>
        <video src="${CLIP}" poster="${POSTER}" loop muted playsinline preload="auto"></video>
        <div class="${c('mandos')}">
          <button type="button" class="${c('boton')} ${c('play')}" aria-label="Reproducir">▶</button>
          <input type="range" class="${c('progreso')}" min="0" max="0" step="1" value="0" aria-label="Progreso" aria-valuetext="0:00 de 0:00">
          <span class="${c('reloj')}">0:00 / 0:00</span>
          <button type="button" class="${c('boton')} ${c('sonido')}" aria-label="Activar sonido">♪</button>
        </div></div></div>
      ${photo('Habitación doble con terraza')}${photo('Desayuno en el patio')}
    </div><div class="swiper-button-prev"></div><div class="swiper-button-next"></div><div class="swiper-pagination"></div></div>`,
    script: `<script src="${NM}/swiper/swiper-bundle.min.js"></script><script>(() => {
      ${CLOCK_JS}
      new Swiper('.${c('galeria')}', { initialSlide: 1, allowTouchMove: false, a11y: { enabled: true },
        navigation: { nextEl: '.swiper-button-next', prevEl: '.swiper-button-prev' }, pagination: { el: '.swiper-pagination', clickable: true } });
      const root = document.querySelector('.${c('caja')}'), video = root.querySelector('video');
      const q = (name) => root.querySelector('.' + name);
      const range = q('${c('progreso')}'), play = q('${c('play')}');
      const draw = () => {
        range.max = Math.floor(video.duration || 0);
        range.value = Math.floor(video.currentTime);
        range.setAttribute('aria-valuetext', clock(video.currentTime) + ' de ' + clock(video.duration));
        q('${c('reloj')}').textContent = clock(video.currentTime) + ' / ' + clock(video.duration);
      };
      for (const e of ['timeupdate', 'seeked', 'loadedmetadata']) video.addEventListener(e, draw);
      range.addEventListener('input', () => { video.currentTime = Number(range.value); });
      const flip = () => (video.paused ? video.play() : video.pause());
      play.addEventListener('click', flip);
      video.addEventListener('click', flip);
      video.addEventListener('play', () => { play.setAttribute('aria-label', 'Pausar'); play.textContent = '❚❚'; });
      video.addEventListener('pause', () => { play.setAttribute('aria-label', 'Reproducir'); play.textContent = '▶'; });
      q('${c('sonido')}').addEventListener('click', () => { video.muted = !video.muted; });
      let timer = 0;
      const wake = () => {
        root.classList.remove('${c('quieto')}');
        clearTimeout(timer);
        timer = setTimeout(() => { if (!video.paused) root.classList.add('${c('quieto')}'); }, 2000);
      };
      root.addEventListener('mousemove', wake);
      video.addEventListener('play', wake);
      video.addEventListener('pause', wake);
    })();</script>`,
  };
}
PLAYERS['site-carousel-player'] = siteCarouselPlayer;

// A news site's article player that docks as a mini-player (400 by 225) in
// the lower right corner once its column scrolled past it. Its bar is a
// role=slider without value text that takes the focus but no keys; a press on
// it seeks. Named buttons, the clock and a close button; the controls fade
// 2.5 s after the pointer stops on a playing video.
function siteDockPlayer(n) {
  const c = (x) => n(`dk-${x}`);
  return {
    head: `<style>
      .${c('slot')} { width:960px; height:540px; background:#000; }
      .${c('player')} { position:relative; width:960px; height:540px; background:#000; }
      .${c('player')}.${c('docked')} { position:fixed; right:24px; bottom:24px; width:400px; height:225px; z-index:20;
        box-shadow:0 4px 18px #0007; }
      .${c('player')} video { width:100%; height:100%; display:block; }
      .${c('chrome')} { position:absolute; inset:auto 0 0 0; padding:4px 10px 4px; background:linear-gradient(#0000,#000c); color:#fff;
        font:13px sans-serif; transition:opacity .3s; }
      .${c('player')}.${c('idle')} .${c('chrome')}, .${c('player')}.${c('idle')} .${c('close')} { opacity:0; }
      .${c('seek')} { height:12px; cursor:pointer; display:flex; align-items:center; }
      .${c('seek-track')} { flex:1; height:4px; background:#ffffff55; }
      .${c('seek-fill')} { height:100%; width:0; background:#0a66c2; }
      .${c('buttons')} { display:flex; align-items:center; gap:6px; height:32px; }
      .${c('b')} { width:30px; height:30px; border:0; background:none; color:#fff; font:15px sans-serif; cursor:pointer; }
      .${c('close')} { position:absolute; right:6px; top:6px; display:none; }
      .${c('docked')} .${c('close')} { display:block; }
    </style>`,
    player: `<div class="${c('slot')}"><div class="${c('player')}" id="${c('article-player')}" data-player>
      <video src="${CLIP}" poster="${POSTER}" loop muted playsinline preload="auto"></video>
      <button type="button" class="${c('b')} ${c('close')}" aria-label="Close mini player">✕</button>
      <div class="${c('chrome')}">
        <div class="${c('seek')}" role="slider" tabindex="0" aria-label="Seek" aria-valuemin="0" aria-valuemax="0" aria-valuenow="0">
          <div class="${c('seek-track')}"><div class="${c('seek-fill')}"></div></div></div>
        <div class="${c('buttons')}"><button type="button" class="${c('b')} ${c('toggle')}" aria-label="Play">▶</button>
          <button type="button" class="${c('b')} ${c('mute')}" aria-label="Unmute">♪</button>
          <span class="${c('time')}">0:00 / 0:00</span><div style="flex:1"></div>
          <button type="button" class="${c('b')} ${c('expand')}" aria-label="Full screen">⛶</button></div>
      </div></div></div>`,
    script: `<script>(() => {
      ${CLOCK_JS}
      const root = document.querySelector('.${c('player')}'), video = root.querySelector('video');
      const q = (name) => root.querySelector('.' + name);
      const seek = q('${c('seek')}'), toggle = q('${c('toggle')}');
      const length = () => video.duration || 0;
      const draw = () => {
        q('${c('seek-fill')}').style.width = (length() ? video.currentTime / length() * 100 : 0) + '%';
        seek.setAttribute('aria-valuemax', Math.floor(length()));
        seek.setAttribute('aria-valuenow', Math.floor(video.currentTime));
        q('${c('time')}').textContent = clock(video.currentTime) + ' / ' + clock(length());
      };
      for (const e of ['timeupdate', 'seeked', 'loadedmetadata']) video.addEventListener(e, draw);
      seek.addEventListener('mousedown', (e) => {
        if (e.button !== 0) return;
        const r = seek.getBoundingClientRect();
        video.currentTime = Math.min(1, Math.max(0, (e.clientX - r.left) / r.width)) * length();
      });
      const flip = () => (video.paused ? video.play() : video.pause());
      toggle.addEventListener('click', flip);
      video.addEventListener('click', flip);
      video.addEventListener('play', () => { toggle.setAttribute('aria-label', 'Pause'); toggle.textContent = '❚❚'; });
      video.addEventListener('pause', () => { toggle.setAttribute('aria-label', 'Play'); toggle.textContent = '▶'; });
      q('${c('mute')}').addEventListener('click', () => { video.muted = !video.muted; });
      let closed = false;
      q('${c('close')}').addEventListener('click', () => { closed = true; root.classList.remove('${c('docked')}'); });
      // Docks once the slot left the column's view, back in place when it returns.
      const column = root.closest('[data-column]'), slot = root.parentElement;
      const dock = () => {
        const out = slot.getBoundingClientRect().bottom < column.getBoundingClientRect().top;
        root.classList.toggle('${c('docked')}', out && !closed);
      };
      column.addEventListener('scroll', dock, { passive: true });
      let timer = 0;
      const wake = () => {
        root.classList.remove('${c('idle')}');
        clearTimeout(timer);
        timer = setTimeout(() => { if (!video.paused) root.classList.add('${c('idle')}'); }, 2500);
      };
      root.addEventListener('mousemove', wake);
      video.addEventListener('play', wake);
      video.addEventListener('pause', wake);
    })();</script>`,
  };
}
PLAYERS['site-dock-player'] = siteDockPlayer;

// Video pages: one watch page per player.
const WATCH_TITLES = {
  native: ['Night walk through the harbour', 'Harbourlight'],
  videojs: ['Knife skills for beginners', 'Kitchen Lessons'],
  plyr: ['Product tour: the new desk lamp', 'Lampworks'],
  mediachrome: ['Bouldering technique: flagging', 'Crux Channel'],
  shaka: ['City council meeting, March session', 'Civic Stream'],
  mediaelement: ['Lecture 4: Thermodynamics', 'Open Lectures'],
  clappr: ['Match highlights: semi-final', 'Sportsdesk'],
  xgplayer: ['Hand-pulled noodles at home', 'Wok Hei'],
  artplayer: ['Trailer: The Long Winter', 'Cinemaroom'],
  nplayer: ['Speedrun: level 4 in 3 minutes', 'Pixel Runs'],
  flowplayer: ['Webinar: budgeting for small teams', 'Ledgerly'],
  dplayer: ['Drawing hands, part 2', 'Sketch Hour'],
  'mux-player': ['Keynote: the year in open source', 'DevConf'],
  openplayerjs: ['Repairing a bicycle wheel', 'Spoke & Chain'],
  // More libraries: web-component, React and Vue players, players of plain elements.
  vidstack: ['Coastal birds in winter', 'Field Guide'],
  vime: ['Sourdough from scratch', 'Crumb & Crust'],
  'video-react': ['Tiling a bathroom floor', 'Fix It Friday'],
  'vue-videojs': ['Intro to watercolour washes', 'Paint Along'],
  'vue3-video-play': ['Night market in Taipei', 'Wander Asia'],
  'vue-core-player': ['Building a bird box', 'Woodshop Weekly'],
  oplayer: ['Synth basics: the filter', 'Patch Notes'],
  indigo: ['Morning yoga, 20 minutes', 'Stillpoint'],
  ovenplayer: ['Rally stage 7 onboard', 'Gravel Line'],
  'site-player': ['Episode 3: The lighthouse keeper', 'Northwave'],
  'site-aria-player': ['Documentary: rivers of the north', 'Streamly'],
};

// A page whose video nothing on it can seek says why in `noSeek`: there the
// wheel must scroll the page (the seek check expects every notch refused).
// video.js keeps its control bar out of the page until the first play, and
// takes no seek keys on the player itself; xgplayer and Flowplayer show only
// their poster and a play icon until then (no bar, no clock, no button in the
// page's tree, nothing that takes the focus). video.js in a Vue component is
// video.js; video-react, its clone, keeps its bar hidden and ignores its keys
// until the first play.
const NO_SEEK_BEFORE_PLAY = {
  videojs: 'no seek bar and no seek keys before the first play',
  xgplayer: 'only the poster and a play icon before the first play: no seek bar, no clock, nothing that takes keys',
  flowplayer: 'only the poster and a play icon before the first play: no seek bar, no clock, nothing that takes keys',
  // More libraries.
  'vue-videojs': 'no seek bar and no seek keys before the first play',
  'video-react': 'only the poster and a big play button before the first play: no seek bar, no clock, and its keys ' +
    'do nothing until then',
};

// The site-built players of four more shapes: their pages, and the one whose
// poster has nothing that seeks (a title card: no bar until the first play,
// and keys only from then on).
Object.assign(WATCH_TITLES, {
  'site-icon-player': ['Building a tiny house in 30 days', 'Tinyframe'],
  'site-canvas-player': ['Wattenmeer: Leben zwischen den Gezeiten', 'Nordkanal Mediathek'],
  'site-link-player': ['Chuva forte alaga ruas do centro', 'Jornal da Cidade'],
  'site-strip-player': ['港町の夜景を歩く', 'Minato Douga'],
});
NO_SEEK_BEFORE_PLAY['site-link-player'] = 'a title card and its play button before the first play: no seek bar, no clock, ' +
  'no seek keys until it played';

// More of the kinds the wheel found hard: two sliders whose value lags playback, a web component
// with 30-second buttons, video.js in another theme and language, a bar of unnamed divs.
Object.assign(WATCH_TITLES, {
  'site-lag-player': ['Zo bouw je een dijk', 'Polderpost'],
  'site-shadow-player': ['Ruta de tapas por Sevilla', 'Canal Sur Viajes'],
  'videojs-sea': ['Tailler ses rosiers en hiver', 'Jardin Facile'],
  'site-edge-player': ['Gli highlights della 15ª giornata', 'Stadio Live'],
  'site-stale-player': ['Nowy most na Wiśle otwarty', 'Wiadomości Dnia'],
});
NO_SEEK_BEFORE_PLAY['videojs-sea'] = 'no seek bar and no seek keys before the first play';

// A page whose video only its bar seeks, where that bar starts a paused video
// playing, says why in `noSeekPaused`: paused (the check's run with the
// controls shown), every notch must go back to the wheel.
const NO_SEEK_WHILE_PAUSED = {
  xgplayer: 'paused: its bar seek starts playback (xgplayer plays after every seek from its bar) and nothing in ' +
    'the player takes keys',
};

// A poster that seeks, but only by what the program holds back on every poster,
// says why in `noRoad`: its forward notch must come back changing nothing, with
// the program's reason in its log.
const HELD_ON_POSTERS = 'a poster before the first play: arrow keys start some players there, so the program holds ' +
  'them back, and nothing else on this poster seeks';
const NO_ROAD_BEFORE_PLAY = { 'mux-player': HELD_ON_POSTERS, nplayer: HELD_ON_POSTERS,
  'site-upright-player': 'a poster that shows no time and no length (its clock comes only once it played): the ' +
    'program holds its seek buttons back on posters, and nothing tells how far along its bar of divs a press lands ' +
    'in time, nor shows that a press moved the video' };
// Posters laid over their bar: a press aimed at the bar lands on the layer
// (which may start playback), so the program looks before it presses and
// sends nothing.
const COVERED_ON_POSTERS = (layer) => `a poster before the first play whose bar lies under ${layer}: a press there ` +
  'would land on that layer, and the program holds arrow keys back on posters';
Object.assign(NO_ROAD_BEFORE_PLAY, {
  vlitejs: COVERED_ON_POSTERS('the poster layer'),
  'reactjs-media': COVERED_ON_POSTERS('the poster, which covers the whole player'),
  'site-heat-player': COVERED_ON_POSTERS('the heat-map canvas'),
  'site-top-player': COVERED_ON_POSTERS('the poster picture, which covers the whole player'),
  'site-cover-player': COVERED_ON_POSTERS('the cover, which covers the whole player'),
  indigo: 'a poster before the first play: its start view shows no bar, no clock and no length until it plays, and ' +
    'the program holds arrow keys back on posters',
});
// Posters whose clock reads 0:00 with no length until the first play, over a
// bar that shows no time either: nothing tells where in time a press lands.
const NO_LENGTH_ON_POSTERS = (bar) => `a poster before the first play whose clock shows 0:00 and no length, over ${bar}: ` +
  'nothing tells where in time a press lands, and the program holds arrow keys back on posters';
Object.assign(NO_ROAD_BEFORE_PLAY, {
  'fluid-player': NO_LENGTH_ON_POSTERS('a bar of divs'),
  paella: NO_LENGTH_ON_POSTERS('a bar drawn on a canvas'),
});
// The site's carousel player draws its clock and its range on the video's
// events; in Firefox it has not caught the video's length on its poster: it
// shows "0:00 / 0:00" over a range from 0 to 0 until the first play, so a
// press or a value written there seeks to 0, and the video, without controls
// of its own, takes no keys. (In Chromium it shows the length, and seeks.)
NO_ROAD_BEFORE_PLAY['site-carousel-player'] = 'a poster whose clock reads 0:00 / 0:00 over a range from 0 to 0 ' +
  '(the page has not caught the video\'s length): nothing on the page seeks until the first play, and the video has ' +
  'no controls of its own';

export const PAGES = {};

// Adds the page `name`, built by `make(n)` with the page's namer; `library` names the
// player library whose markup it holds ("native" for the browser's own
// controls, "site" for a player the site wrote, "none" without a player).
function define(name, make) {
  PAGES[name] = { library: 'none', ...make(namer(name)) };
}
// Players that are another library's player inside a framework's component.
const LIBRARY_OF = { 'vue-videojs': 'videojs', 'videojs-sea': 'videojs' };
const libraryOf = (lib) => LIBRARY_OF[lib] ?? (lib.startsWith('site-') ? 'site' : lib);

Object.assign(WATCH_TITLES, {
  sopplayer: ['Learn to juggle three balls', 'Hobby Hub'],
  'videojs7-react': ['Module 2: Reading a balance sheet', 'Coursebase'],
  vlitejs: ['Five knots every sailor needs', 'Sea Skills'],
  jplayer: ['Town hall recording, 4 March', 'Parish News'],
  'site-veil-player': ['Så odlar du tomater på balkongen', 'Trädgårdskanalen'],
  'site-upright-player': ['오늘의 길거리 음식', 'Mukbang Daily'],
  'site-side-player': ['La minute météo', 'Info Express'],
  'site-top-player': ['Boğaz turu: bir günde İstanbul', 'Gezi Kanalı'],
  'site-course-player': ['Lecture 7: Recursion and the call stack', 'Learnly'],
  'site-carousel-player': ['Hotel Mirador del Puerto', 'Viajes Sol'],
  'site-dock-player': ['Flood defences hold as river peaks', 'The Ledger'],
});
// video.js 7 keeps its control bar out of the page until the first play, as 8 does.
NO_SEEK_BEFORE_PLAY.sopplayer = 'no seek bar and no seek keys before the first play';
NO_SEEK_BEFORE_PLAY['videojs7-react'] = 'no seek bar and no seek keys before the first play';
LIBRARY_OF['videojs7-react'] = 'videojs';
LIBRARY_OF['site-carousel-player'] = 'swiper';

// Carousels whose current slide is a `<video controls>` (the browser's own
// controls) classed by the slide it fills: the class words "slide" and
// "carousel" stay, they are what the page says of its video.
function slideVideoPlayer(videoClass, { lang, label, photos, swiper }) {
  return (n) => {
    const c = (x) => n(`sv-${x}`);
    const photo = (alt) => swiper ? `<div class="swiper-slide"><img src="${POSTER}" alt="${alt}" width="960" height="540"></div>`
      : `<div class="${c('slide')}" role="group" aria-roledescription="slide" hidden><img src="${POSTER}" alt="${alt}" width="960" height="540"></div>`;
    const video = `<video class="${videoClass}" controls src="${CLIP}" poster="${POSTER}" loop muted playsinline preload="auto"></video>`;
    const slides = swiper
      ? `${photo(photos[0])}<div class="swiper-slide">${video}</div>${photo(photos[1])}${photo(photos[2])}`
      : `${photo(photos[0])}<div class="${c('slide')}" role="group" aria-roledescription="slide" aria-label="${label(2, 4)}">${video}</div>` +
        `${photo(photos[1])}${photo(photos[2])}`;
    return {
      head: `${swiper ? `<link rel="stylesheet" href="${NM}/swiper/swiper-bundle.min.css">` : ''}<style>
        .${c('carousel')} { position:relative; width:960px; height:540px; overflow:hidden; background:#000; }
        .${c('carousel')} video, .${c('carousel')} img { display:block; width:960px; height:540px; object-fit:cover; }
        .${c('arrow')} { position:absolute; top:246px; width:40px; height:48px; border:0; background:#0008; color:#fff; font:20px sans-serif; }
        .${c('prev')} { left:0; } .${c('next')} { right:0; }
      </style>`,
      player: swiper
        ? `<div class="swiper ${c('carousel')}" lang="${lang}"><div class="swiper-wrapper">${slides}</div>` +
          '<div class="swiper-button-prev"></div><div class="swiper-button-next"></div><div class="swiper-pagination"></div></div>'
        : `<section class="${c('carousel')}" lang="${lang}" aria-roledescription="carousel">${slides}` +
          `<button type="button" class="${c('arrow')} ${c('prev')}" aria-label="‹">‹</button>` +
          `<button type="button" class="${c('arrow')} ${c('next')}" aria-label="›">›</button></section>`,
      script: swiper ? `<script src="${NM}/swiper/swiper-bundle.min.js"></script><script>
        new Swiper('.${c('carousel')}', { initialSlide: 1, allowTouchMove: false, a11y: { enabled: true },
          navigation: { nextEl: '.swiper-button-next', prevEl: '.swiper-button-prev' }, pagination: { el: '.swiper-pagination', clickable: true } });
      </script>` : '',
    };
  };
}
PLAYERS['site-slide-video-player'] = slideVideoPlayer('slide__video', { lang: 'es', swiper: true,
  photos: ['Terraza con vistas al mar', 'Suite junior', 'Spa y piscina climatizada'] });
PLAYERS['site-carousel-video-player'] = slideVideoPlayer('carousel__media', { lang: 'nl', swiper: false,
  label: (i, of) => `${i} van ${of}`, photos: ['Woonkamer met erker', 'Keuken met kookeiland', 'Tuin op het zuiden'] });
Object.assign(WATCH_TITLES, {
  'site-slide-video-player': ['Hotel Bahía Azul: recorrido', 'Escapadas Sur'],
  'site-carousel-video-player': ['Herenhuis aan de gracht te koop', 'Huizenzoeker'],
});
LIBRARY_OF['site-slide-video-player'] = 'swiper';

// ---- Four more libraries ---------------------------------------------------
// Playable (Wix's player: its own bundle), Fluid Player (loaded from its ES
// sources), paella-core (a lecture player, its configuration and video
// manifest handed over by the page) and reactjs-media (React components).

// Fluid Player ships its sources only; their imports name files without the
// ".js" a browser needs, so an import map names each.
const FLUID_SRC = `${NM}/fluid-player/src`;
const FLUID_IMPORTS = Object.fromEntries(['constants/constants', ...['vpaid', 'vast', 'cardboard', 'subtitles', 'timeline',
  'adsupport', 'streaming', 'utils', 'suggestedVideos', 'miniplayer'].map((m) => `modules/${m}`)]
  .map((m) => [`${FLUID_SRC}/${m}`, `${FLUID_SRC}/${m}.js`]));

// reactjs-media is an ES module that imports React by its bare name: an import
// map hands it the page's own React (its UMD build), as a bundler would.
const REACT_SHIMS = {
  react: `data:text/javascript,const R=window.React;export default R;export const {createContext,useRef,useState,useEffect,
useContext,forwardRef,useCallback,useMemo,useLayoutEffect,Fragment}=R;`.replace(/\n/g, ''),
  'react/jsx-runtime': `data:text/javascript,const R=window.React;export const Fragment=R.Fragment;
export const jsx=(t,p,k)=>R.createElement(t,k===undefined?p:{...p,key:k});export const jsxs=jsx;`.replace(/\n/g, ''),
};

// paella-core's configuration, trimmed to one stream: the HTML video format,
// the single-video layout, its play button and its keys.
const PAELLA_CONFIG = {
  defaultLayout: 'presenter', defaultLanguage: 'en', defaultAudioStream: 'presenter', logLevel: 'WARN',
  ui: { hideUITimer: 2000, hideOnMouseLeave: true },
  progressIndicator: { showTotal: true, parentContainer: 'progressIndicator', side: 'left', visible: true, showHandler: true,
    hideHandlerOnMouseOut: true, showRemainingProgress: true, inlineMode: false },
  videoContainer: { overPlaybackBar: true, restoreVolume: false, restorePlaybackRate: false,
    restoreLastTime: { enabled: false } },
  plugins: {
    'es.upv.paella.singleVideo': { enabled: true, validContent: [{ id: 'presenter', content: ['presenter'], icon: '',
      title: 'Presenter' }] },
    'es.upv.paella.htmlVideoFormat': { enabled: true, order: 1 },
    'es.upv.paella.videoCanvas': { enabled: true, order: 1 },
    'es.upv.paella.playPauseButton': { enabled: true, order: 1, tabIndex: 1, container: 'playbackBar', side: 'left',
      description: 'Play/pause' },
    'es.upv.paella.defaultShortcuts': { enabled: true, skipBackwards: 10, skipForward: 10, order: 1 },
  },
};

Object.assign(PLAYERS, {
  // Divs and icon buttons with class names, a div seek bar with a knob; the
  // player box takes the keys. The controls fade while the pointer rests.
  playable: (n) => ({
    player: `<div id="${n('pl-stage')}" data-player style="width:960px;height:540px"></div>`,
    script: `<script src="${NM}/playable/dist/statics/playable.bundle.min.js"></script><script>
      window.player = Playable.create({ src: '${CLIP}', poster: '${POSTER}', width: 960, height: 540, loop: true, muted: true,
        preload: 'auto', title: 'Weekly market round-up' });
      window.player.attachToElement(document.getElementById('${n('pl-stage')}'));
    </script>`,
  }),
  // Buttons drawn by one sprite sheet, without names or roles; a div bar; the
  // control bar hides 2.5 s after the pointer stops.
  'fluid-player': (n) => ({
    head: `<link rel="stylesheet" href="${FLUID_SRC}/css/fluidplayer.css">
      <script type="importmap">${JSON.stringify({ imports: FLUID_IMPORTS })}</script>
      <script>Object.assign(globalThis, { FP_HOMEPAGE: '', FP_BUILD_VERSION: 'v3', FP_ENV: 'production', FP_DEBUG: false });</script>`,
    player: `<div data-player style="width:960px;height:540px"><video id="${n('fluid')}" width="960" height="540" loop muted
      playsinline preload="auto"><source src="${CLIP}" type="video/webm"></video></div>`,
    script: `<script type="module">
      import fluidPlayer from '${FLUID_SRC}/fluidplayer.js';
      window.player = fluidPlayer('${n('fluid')}', { layoutControls: { posterImage: '${POSTER}', mute: true, loop: true,
        keyboardControl: true, allowTheatre: false, miniPlayer: { enabled: false }, playPauseAnimation: false,
        controlBar: { autoHide: true, autoHideTimeout: 2.5 } } });
    </script>`,
  }),
  // A lecture player, loaded at once (its preview alone holds no video
  // until a press loads the player): on the poster page it stands paused.
  paella: (n, { play } = {}) => ({
    player: `<div id="${n('paella')}" data-player style="width:960px;height:540px;position:relative"></div>`,
    script: `<script src="${NM}/paella-core/dist/paella-core.js"></script><script>
      const manifest = { metadata: { duration: 180, title: 'Lecture 3: Sorting in linear time', preview: '${POSTER}' },
        streams: [{ sources: { html: [{ src: '${CLIP}', mimetype: 'video/webm' }] }, content: 'presenter', role: 'mainAudio' }] };
      window.player = new window['paella-core'].Paella('${n('paella')}', {
        configResourcesUrl: '${NM}/paella-core/config/',
        loadConfig: async () => (${JSON.stringify(PAELLA_CONFIG)}),
        getVideoId: async () => 'lecture-3', getManifestUrl: async () => '', getManifestFileUrl: async () => '',
        loadVideoManifest: async () => manifest });
      window.player.load().then(() => {
        for (const v of document.querySelectorAll('video')) { v.muted = true; v.loop = true; }
        ${play ? 'return window.player.play();' : ''}
      });
    </script>`,
  }),
  // React components: a range input "Seek", buttons with icons.
  'reactjs-media': (n) => ({
    head: `<script type="importmap">${JSON.stringify({ imports: REACT_SHIMS })}</script>`,
    player: `<div id="${n('rm-root')}" data-player style="width:960px;height:540px"></div>`,
    script: `<script src="${NM}/react/umd/react.production.min.js"></script>
      <script src="${NM}/react-dom/umd/react-dom.production.min.js"></script><script type="module">
      import { Video } from '${NM}/reactjs-media/dist/index.esm.js';
      ReactDOM.createRoot(document.getElementById('${n('rm-root')}'))
        .render(React.createElement(Video, { src: '${CLIP}', poster: '${POSTER}', controls: true }));
    </script>`,
  }),
});
Object.assign(WATCH_TITLES, {
  playable: ['Weekly market round-up', 'Marketplace TV'],
  'fluid-player': ['Three ways to fold a fitted sheet', 'Tidy Home'],
  paella: ['Lecture 3: Sorting in linear time', 'Campus Media'],
  'reactjs-media': ['Drone flight over the fjord', 'Skyframe'],
});

// ---- Second instances of shapes the wheel found hard --------------------------
// A carousel of the page's own whose current slide is a video, a player box
// that takes the keys while a heat map covers its bar, a poster that covers
// the bar below it.

// The controls of the three players below fade `after` ms after the pointer
// stops on a playing video (the class `idle` on the root).
const fadeJs = (root, idle, after) => `let timer = 0;
      const wake = () => {
        ${root}.classList.remove('${idle}');
        clearTimeout(timer);
        timer = setTimeout(() => { if (!video.paused) ${root}.classList.add('${idle}'); }, ${after});
      };
      ${root}.addEventListener('mousemove', wake);
      video.addEventListener('play', wake);
      video.addEventListener('pause', wake);`;

// A German furniture shop's product gallery, a carousel the shop wrote
// itself: slides with role=group ("2 von 4"), arrows over the slide's sides,
// dots and thumbnails below. The current slide holds the product film with a
// small player: a role=slider "Fortschritt" with value text that seeks 5 s by
// the arrow keys and on a click, named buttons, the clock.
function siteSlidesPlayer(n) {
  const c = (x) => n(`sl-${x}`);
  const photo = (alt, k) => `<div class="${c('slide')}" role="group" aria-roledescription="Folie" aria-label="${k} von 4">
    <img src="${POSTER}" alt="${alt}" width="960" height="540"></div>`;
  return {
    head: `<style>
      .${c('gallery')} { position:relative; width:960px; }
      .${c('viewport')} { width:960px; height:540px; overflow:hidden; }
      .${c('track')} { display:flex; transform:translateX(-960px); }
      .${c('slide')} { flex:none; width:960px; height:540px; }
      .${c('slide')} img { display:block; width:960px; height:540px; object-fit:cover; }
      .${c('arrow')} { position:absolute; top:230px; width:44px; height:80px; border:0; background:#fffc; font:32px sans-serif; cursor:pointer; }
      .${c('prev')} { left:0; } .${c('next')} { right:0; }
      .${c('dots')} { display:flex; justify-content:center; gap:8px; padding:8px; }
      .${c('dot')} { width:10px; height:10px; border-radius:50%; border:0; background:#bbb; }
      .${c('dot')}[aria-selected=true] { background:#333; }
      .${c('thumbs')} { display:flex; gap:8px; }
      .${c('thumbs')} img { width:120px; height:68px; object-fit:cover; opacity:.6; }
      .${c('player')} { position:relative; width:960px; height:540px; background:#000; }
      .${c('player')} video { width:100%; height:100%; display:block; }
      .${c('controls')} { position:absolute; left:56px; right:56px; bottom:12px; display:flex; align-items:center; gap:10px; padding:4px 10px;
        background:#222d; color:#fff; font:13px sans-serif; border-radius:4px; transition:opacity .3s; }
      .${c('player')}.${c('idle')} .${c('controls')} { opacity:0; }
      .${c('btn')} { width:32px; height:32px; border:0; background:none; color:#fff; font:15px sans-serif; cursor:pointer; }
      .${c('bar')} { flex:1; height:16px; display:flex; align-items:center; cursor:pointer; }
      .${c('rail')} { flex:1; height:4px; background:#fff6; }
      .${c('fill')} { height:100%; width:0; background:#7bb369; }
      .${c('gap')} { width:40px; height:32px; }
    </style>`,
    player: `<section class="${c('gallery')}" aria-roledescription="Karussell" aria-label="Produktbilder">
      <div class="${c('viewport')}"><div class="${c('track')}">
        ${photo('Sofa Lindholm in Salbeigrün', 1)}
        <div class="${c('slide')} ${c('current')}" role="group" aria-roledescription="Folie" aria-label="2 von 4">
          <div class="${c('player')}" data-player>
            <video src="${CLIP}" poster="${POSTER}" loop muted playsinline preload="auto"></video>
            <div class="${c('controls')}">
              <button type="button" class="${c('btn')} ${c('play')}" aria-label="Abspielen">▶</button>
              <div class="${c('bar')}" role="slider" tabindex="0" aria-label="Fortschritt" aria-valuemin="0" aria-valuemax="0"
                aria-valuenow="0" aria-valuetext="0:00 von 0:00"><div class="${c('rail')}"><div class="${c('fill')}"></div></div></div>
              <span class="${c('clock')}">0:00 / 0:00</span><div class="${c('gap')}"></div>
              <button type="button" class="${c('btn')} ${c('sound')}" aria-label="Ton an">♪</button>
              <button type="button" class="${c('btn')} ${c('full')}" aria-label="Vollbild">⛶</button>
            </div></div></div>
        ${photo('Sofa Lindholm, Detail der Naht', 3)}${photo('Sofa Lindholm im Wohnzimmer', 4)}
      </div></div>
      <button type="button" class="${c('arrow')} ${c('prev')}" aria-label="Vorheriges Bild">‹</button>
      <button type="button" class="${c('arrow')} ${c('next')}" aria-label="Nächstes Bild">›</button>
      <div class="${c('dots')}" role="tablist">${[1, 2, 3, 4].map((k) => `<button type="button" class="${c('dot')}" role="tab"
        aria-label="Bild ${k}" aria-selected="${k === 2}"></button>`).join('')}</div>
      <div class="${c('thumbs')}">${[1, 2, 3, 4].map(() => `<img src="${POSTER}" alt="">`).join('')}</div></section>`,
    script: `<script>(() => {
      ${CLOCK_JS}
      const gallery = document.querySelector('.${c('gallery')}'), track = gallery.querySelector('.${c('track')}');
      let current = 1;
      const go = (k) => {
        current = (k + 4) % 4;
        track.style.transform = 'translateX(' + (-960 * current) + 'px)';
        gallery.querySelectorAll('.${c('dot')}').forEach((d, i) => d.setAttribute('aria-selected', String(i === current)));
      };
      gallery.querySelector('.${c('prev')}').addEventListener('click', () => go(current - 1));
      gallery.querySelector('.${c('next')}').addEventListener('click', () => go(current + 1));
      const root = gallery.querySelector('.${c('player')}'), video = root.querySelector('video');
      const q = (name) => root.querySelector('.' + name);
      const bar = q('${c('bar')}'), play = q('${c('play')}');
      const length = () => video.duration || 0;
      const draw = () => {
        q('${c('fill')}').style.width = (length() ? video.currentTime / length() * 100 : 0) + '%';
        bar.setAttribute('aria-valuemax', Math.floor(length()));
        bar.setAttribute('aria-valuenow', Math.floor(video.currentTime));
        bar.setAttribute('aria-valuetext', clock(video.currentTime) + ' von ' + clock(length()));
        q('${c('clock')}').textContent = clock(video.currentTime) + ' / ' + clock(length());
      };
      for (const e of ['timeupdate', 'seeked', 'loadedmetadata']) video.addEventListener(e, draw);
      bar.addEventListener('click', (e) => {
        const r = bar.getBoundingClientRect();
        video.currentTime = Math.min(1, Math.max(0, (e.clientX - r.left) / r.width)) * length();
      });
      bar.addEventListener('keydown', (e) => {
        if (e.key === 'ArrowRight') video.currentTime = Math.min(length(), video.currentTime + 5);
        else if (e.key === 'ArrowLeft') video.currentTime = Math.max(0, video.currentTime - 5);
        else return;
        e.preventDefault();
      });
      const flip = () => (video.paused ? video.play() : video.pause());
      play.addEventListener('click', flip);
      video.addEventListener('click', flip);
      video.addEventListener('play', () => { play.setAttribute('aria-label', 'Pause'); play.textContent = '❚❚'; });
      video.addEventListener('pause', () => { play.setAttribute('aria-label', 'Abspielen'); play.textContent = '▶'; });
      q('${c('sound')}').addEventListener('click', () => { video.muted = !video.muted; });
      ${fadeJs('root', c('idle'), 2000)}
    })();</script>`,
  };
}
PLAYERS['site-slides-player'] = siteSlidesPlayer;

// A Czech news portal's player: the player box (a focusable region) seeks
// 10 s by the arrow keys; its bar is a range input that takes no keys of its
// own, covered by a canvas that draws how often each moment was watched and
// takes the press that seeks. Named buttons, the clock; the controls fade
// 2.5 s after the pointer stops on a playing video.
function siteHeatPlayer(n) {
  const c = (x) => n(`hm-${x}`);
  return {
    head: `<style>
      .${c('box')} { position:relative; width:960px; height:540px; background:#000; outline:none; }
      .${c('box')} video { width:100%; height:100%; display:block; }
      .${c('panel')} { position:absolute; left:0; right:0; bottom:0; padding:0 12px 4px; background:linear-gradient(#0000,#000d);
        color:#fff; font:13px sans-serif; transition:opacity .3s; }
      .${c('box')}.${c('idle')} .${c('panel')} { opacity:0; }
      .${c('seek')} { position:relative; height:34px; }
      .${c('range')} { position:absolute; left:0; right:0; bottom:0; width:100%; margin:0; accent-color:#d7141a; }
      .${c('heat')} { position:absolute; left:0; right:0; bottom:0; width:100%; height:34px; cursor:pointer; }
      .${c('row')} { display:flex; align-items:center; gap:6px; height:36px; }
      .${c('btn')} { height:32px; min-width:32px; border:0; background:none; color:#fff; font:15px sans-serif; cursor:pointer; }
      .${c('gap')} { flex:1; height:32px; }
    </style>`,
    player: `<div class="${c('box')}" id="${c('player')}" data-player tabindex="0" role="region" aria-label="Přehrávač videa">
      <video src="${CLIP}" poster="${POSTER}" loop muted playsinline preload="auto"></video>
      <div class="${c('panel')}"><div class="${c('seek')}">
        <input type="range" class="${c('range')}" tabindex="-1" min="0" max="0" step="0.1" value="0" aria-label="Průběh videa">
        <canvas class="${c('heat')}" width="936" height="34"></canvas></div>
        <div class="${c('row')}">
          <button type="button" class="${c('btn')} ${c('play')}" aria-label="Přehrát">▶</button>
          <button type="button" class="${c('btn')} ${c('back')}" aria-label="Zpět o 10 sekund">↺</button>
          <button type="button" class="${c('btn')} ${c('fwd')}" aria-label="Vpřed o 10 sekund">↻</button>
          <span class="${c('time')}">0:00 / 0:00</span><div class="${c('gap')}"></div>
          <button type="button" class="${c('btn')} ${c('mute')}" aria-label="Zapnout zvuk">♪</button>
          <button type="button" class="${c('btn')} ${c('full')}" aria-label="Celá obrazovka">⛶</button></div></div></div>`,
    script: `<script>(() => {
      ${CLOCK_JS}
      const root = document.querySelector('.${c('box')}'), video = root.querySelector('video');
      const q = (name) => root.querySelector('.' + name);
      const range = q('${c('range')}'), heat = q('${c('heat')}'), play = q('${c('play')}');
      const length = () => video.duration || 0;
      // How often each moment was watched: a hill early and one near the end.
      const g = heat.getContext('2d');
      g.fillStyle = '#ffffff40';
      g.beginPath();
      g.moveTo(0, 34);
      for (let x = 0; x <= 936; x += 4) g.lineTo(x, 34 - 22 * Math.exp(-(((x - 180) / 90) ** 2)) - 14 * Math.exp(-(((x - 760) / 60) ** 2)) - 3);
      g.lineTo(936, 34);
      g.fill();
      const draw = () => {
        range.max = length();
        range.value = video.currentTime;
        q('${c('time')}').textContent = clock(video.currentTime) + ' / ' + clock(length());
      };
      for (const e of ['timeupdate', 'seeked', 'loadedmetadata']) video.addEventListener(e, draw);
      range.addEventListener('keydown', (e) => { if (e.key.startsWith('Arrow')) e.preventDefault(); });
      heat.addEventListener('mousedown', (e) => {
        if (e.button !== 0) return;
        const r = heat.getBoundingClientRect();
        video.currentTime = Math.min(1, Math.max(0, (e.clientX - r.left) / r.width)) * length();
      });
      const by = (s) => { video.currentTime = Math.min(length(), Math.max(0, video.currentTime + s)); };
      root.addEventListener('keydown', (e) => {
        if (e.key === 'ArrowRight') by(10); else if (e.key === 'ArrowLeft') by(-10); else return;
        e.preventDefault();
      });
      const flip = () => (video.paused ? video.play() : video.pause());
      play.addEventListener('click', flip);
      video.addEventListener('click', flip);
      q('${c('back')}').addEventListener('click', () => by(-10));
      q('${c('fwd')}').addEventListener('click', () => by(10));
      video.addEventListener('play', () => { play.setAttribute('aria-label', 'Pozastavit'); play.textContent = '❚❚'; });
      video.addEventListener('pause', () => { play.setAttribute('aria-label', 'Přehrát'); play.textContent = '▶'; });
      q('${c('mute')}').addEventListener('click', () => { video.muted = !video.muted; });
      ${fadeJs('root', c('idle'), 2500)}
    })();</script>`,
  };
}
PLAYERS['site-heat-player'] = siteHeatPlayer;

// A Greek recipe site's player: before the first play a cover (the dish's
// photo, the title, a play button in its lower left corner) lies over the
// whole player, its control bar included, which stands below it with the
// clock and the length. The bar is a role=slider with value text that seeks
// 5 s by the arrow keys and on a press; the controls fade after 2 s.
function siteCoverPlayer(n) {
  const c = (x) => n(`kp-${x}`);
  return {
    head: `<style>
      .${c('player')} { position:relative; width:960px; height:540px; background:#000; }
      .${c('player')} video { width:100%; height:100%; display:block; }
      .${c('bar')} { position:absolute; left:0; right:0; bottom:0; height:52px; padding:0 14px; display:flex; align-items:center; gap:12px;
        background:#1b1b1bd9; color:#fff; font:13px sans-serif; transition:opacity .3s; }
      .${c('player')}.${c('idle')} .${c('bar')} { opacity:0; }
      .${c('btn')} { width:34px; height:34px; border:0; background:none; color:#fff; font:16px sans-serif; cursor:pointer; }
      .${c('rail')} { flex:1; height:6px; background:#fff5; border-radius:3px; cursor:pointer; }
      .${c('fill')} { height:100%; width:0; background:#f28c28; border-radius:3px; }
      .${c('gap')} { width:48px; height:34px; }
      .${c('cover')} { position:absolute; inset:0; cursor:pointer; background:#000; }
      .${c('cover')} img { display:block; width:100%; height:100%; object-fit:cover; }
      .${c('cover-title')} { position:absolute; left:32px; bottom:96px; color:#fff; font:bold 30px sans-serif; text-shadow:0 2px 6px #000; }
      .${c('cover-play')} { position:absolute; left:32px; bottom:28px; height:52px; padding:0 22px; border:0; border-radius:26px;
        background:#f28c28; color:#fff; font:bold 17px sans-serif; cursor:pointer; }
      .${c('player')}.${c('started')} .${c('cover')} { display:none; }
    </style>`,
    player: `<div class="${c('player')}" id="${c('recipe-video')}" data-player>
      <video src="${CLIP}" loop muted playsinline preload="auto"></video>
      <div class="${c('bar')}">
        <button type="button" class="${c('btn')} ${c('play')}" aria-label="Αναπαραγωγή">▶</button>
        <div class="${c('rail')}" role="slider" tabindex="0" aria-label="Πρόοδος" aria-valuemin="0" aria-valuemax="0" aria-valuenow="0"
          aria-valuetext="0:00 από 0:00"><div class="${c('fill')}"></div></div>
        <span class="${c('time')}">0:00 / 0:00</span><div class="${c('gap')}"></div>
        <button type="button" class="${c('btn')} ${c('mute')}" aria-label="Ήχος">♪</button>
        <button type="button" class="${c('btn')} ${c('full')}" aria-label="Πλήρης οθόνη">⛶</button></div>
      <div class="${c('cover')}"><img src="${POSTER}" alt="">
        <div class="${c('cover-title')}">Παστίτσιο όπως της γιαγιάς</div>
        <button type="button" class="${c('cover-play')}" aria-label="Αναπαραγωγή βίντεο">▶ Δείτε τη συνταγή · 3:00</button></div></div>`,
    script: `<script>(() => {
      ${CLOCK_JS}
      const root = document.querySelector('.${c('player')}'), video = root.querySelector('video');
      const q = (name) => root.querySelector('.' + name);
      const rail = q('${c('rail')}'), play = q('${c('play')}');
      const length = () => video.duration || 0;
      const draw = () => {
        q('${c('fill')}').style.width = (length() ? video.currentTime / length() * 100 : 0) + '%';
        rail.setAttribute('aria-valuemax', Math.floor(length()));
        rail.setAttribute('aria-valuenow', Math.floor(video.currentTime));
        rail.setAttribute('aria-valuetext', clock(video.currentTime) + ' από ' + clock(length()));
        q('${c('time')}').textContent = clock(video.currentTime) + ' / ' + clock(length());
      };
      for (const e of ['timeupdate', 'seeked', 'loadedmetadata']) video.addEventListener(e, draw);
      rail.addEventListener('mousedown', (e) => {
        if (e.button !== 0) return;
        const r = rail.getBoundingClientRect();
        video.currentTime = Math.min(1, Math.max(0, (e.clientX - r.left) / r.width)) * length();
      });
      rail.addEventListener('keydown', (e) => {
        if (e.key === 'ArrowRight') video.currentTime = Math.min(length(), video.currentTime + 5);
        else if (e.key === 'ArrowLeft') video.currentTime = Math.max(0, video.currentTime - 5);
        else return;
        e.preventDefault();
      });
      const flip = () => (video.paused ? video.play() : video.pause());
      play.addEventListener('click', flip);
      video.addEventListener('click', flip);
      q('${c('cover')}').addEventListener('click', () => video.play());
      video.addEventListener('play', () => { root.classList.add('${c('started')}'); play.setAttribute('aria-label', 'Παύση'); play.textContent = '❚❚'; });
      video.addEventListener('pause', () => { play.setAttribute('aria-label', 'Αναπαραγωγή'); play.textContent = '▶'; });
      q('${c('mute')}').addEventListener('click', () => { video.muted = !video.muted; });
      ${fadeJs('root', c('idle'), 2000)}
    })();</script>`,
  };
}
PLAYERS['site-cover-player'] = siteCoverPlayer;
Object.assign(WATCH_TITLES, {
  'site-slides-player': ['Sofa Lindholm, 3-Sitzer', 'Wohnwerk'],
  'site-heat-player': ['Povodně na Moravě: situace v pondělí', 'Zprávy Dnes'],
  'site-cover-player': ['Παστίτσιο όπως της γιαγιάς', 'Κουζίνα Μας'],
});

const host = (site) => site.toLowerCase().replace(/[^a-z]/g, '');

// A player's watch page: playing (`play`) or on its poster.
function watch(lib, n, { play }) {
  const [title, site] = WATCH_TITLES[lib];
  return watchPage(n, { site, title, ...PLAYERS[lib](n, { play }) });
}
const watchUrl = (lib, k) => `https://${host(WATCH_TITLES[lib][1])}.example/watch/${lib.length * k}`;

for (const lib of Object.keys(PLAYERS)) {
  define(`${lib}-watch`, (n) => ({ url: watchUrl(lib, 137), library: libraryOf(lib),
    noSeekPaused: NO_SEEK_WHILE_PAUSED[lib], html: watch(lib, n, { play: true }) }));
  // The same player before it starts: the poster and the big play button cover the picture.
  define(`${lib}-poster`, (n) => ({
    url: watchUrl(lib, 139), library: libraryOf(lib),
    play: false,
    noSeek: NO_SEEK_BEFORE_PLAY[lib],
    noRoad: NO_ROAD_BEFORE_PLAY[lib],
    html: watch(lib, n, { play: false }),
  }));
}

// Watch pages in a browser window moved to a monitor left of the primary one
// and to one above it: `screen` moves the window (and all it holds) there.
define('plyr-watch-left-monitor', (n) => ({ url: watchUrl('plyr', 137), library: 'plyr', screen: { dx: -1920, dy: 0 },
  html: watch('plyr', n, { play: true }) }));
define('videojs-watch-upper-monitor', (n) => ({ url: watchUrl('videojs', 137), library: 'videojs', screen: { dx: 0, dy: -1080 },
  html: watch('videojs', n, { play: true }) }));

// A news or blog article around a figure.
function article(n, { site, title, lede, figure, more = '', head = '', script = '' }) {
  return page(n, {
    title: `${title} | ${site}`, head, script,
    body: `${siteHeader(n, site)}<div class="${n('layout')}"><main class="${n('primary')}" id="${n('content')}"><article class="${n('story')}">
      <h1 class="${n('headline')}">${title}</h1><p class="${n('byline')}">By Lena Hart · 6 min read</p>
      <p class="${n('lede')}">${lede}</p>${figure}
      <p class="${n('body-text')}">Officials said the work would continue through the spring. Residents who live near the
      site can expect short closures on weekday mornings, and the city has published a map of the detours.</p>
      <p class="${n('body-text')}">The council will review the budget again in June, when the first phase is complete.</p>
      ${more}</article>${comments(n)}</main>${upNext(n)}</div>`,
  });
}

// A blog post with a player of another site in an iframe: same origin for the
// first four (the browser's hit test reaches into it), another site for the
// rest (an out-of-process frame, read through its own DevTools target).
const EMBEDS = { videojs: '', plyr: '', native: '', mediaelement: '', dplayer: SECOND_ORIGIN, 'site-player': SECOND_ORIGIN,
  'site-icon-player': SECOND_ORIGIN, 'site-link-player': SECOND_ORIGIN, 'site-edge-player': SECOND_ORIGIN,
  'site-veil-player': SECOND_ORIGIN };
for (const [lib, origin] of Object.entries(EMBEDS)) {
  const [title, site] = WATCH_TITLES[lib];
  define(`${lib}-embedded`, (n) => {
    const p = PLAYERS[lib](n, { play: true });
    return {
      url: `https://embed.${host(site)}.example/v/${lib.length * 71}`, library: libraryOf(lib),
      html: page(n, { title, head: p.head, script: p.script + (origin ? playWhenReady('video') : ''),
        body: `<div class="${n('embed')}">${p.player}</div>` }),
    };
  });
  define(`${lib}-iframe`, (n) => ({
    url: `https://blog.example/posts/${lib}-walkthrough`, library: libraryOf(lib),
    html: article(n, { site: 'Field Notes', title: `Walkthrough: ${title}`,
      lede: 'The full video is below; the notes after it list every step with its time.',
      figure: `<iframe class="${n('video-embed')}" id="${n('embed-frame')}" title="${title}" width="976" height="556"
        style="border:0" src="${origin}/pages/${lib}-embedded.html" allowfullscreen data-player></iframe>` }),
  }));
}

// A news article whose embedded player sits behind a click-to-play overlay
// (headline, duration, big play icon) that covers the picture.
define('news-embed-overlay', (n) => ({
  noSeek: 'a click-to-play overlay over a video without controls', library: 'site',
  url: 'https://dailyherald.example/news/2026/12/bridge-reopens',
  html: article(n, { site: 'Daily Herald', title: 'Old bridge reopens after two years of repairs',
    lede: 'Traffic crossed the river on the old bridge for the first time since 2024 on Saturday morning.',
    figure: `<figure class="${n('article-video')}" style="position:relative;width:960px;height:540px">
      <div class="${n('player-box')}" data-player><video id="${n('news-video')}" class="${n('news-player__video')}" src="${CLIP}" loop muted playsinline></video></div>
      <div class="${n('news-player__overlay')}" role="button" tabindex="0" aria-label="Watch: the bridge reopens (1:42)"
        style="position:absolute;inset:0;background:linear-gradient(#0000,#000a);color:#fff;display:flex;align-items:flex-end;padding:24px">
        <span class="${n('news-player__play-icon')}" style="position:absolute;left:430px;top:220px;width:100px;height:100px;border-radius:50%;background:#fffc"></span>
        <span class="${n('news-player__label')}">Watch: the bridge reopens</span> <span class="${n('news-player__duration')}">1:42</span></div>
      <figcaption>The bridge on Saturday. Video: Daily Herald</figcaption></figure>` }),
}));

// A news article with the same player after the overlay was clicked: the
// video plays with its own controls.
define('news-embed-playing', (n) => {
  const p = PLAYERS.videojs(n);
  return {
    url: 'https://dailyherald.example/news/2026/12/bridge-reopens?play=1', library: 'videojs',
    html: article(n, { site: 'Daily Herald', title: 'Old bridge reopens after two years of repairs', head: p.head,
      script: p.script,
      lede: 'Traffic crossed the river on the old bridge for the first time since 2024 on Saturday morning.',
      figure: `<figure class="${n('article-video')}">${p.player}<figcaption>The bridge on Saturday.</figcaption></figure>` }),
  };
});

// A vertical short-video feed: looping videos without a seek bar, each with
// the pause and sound toggles every feed puts over its reels, and an overlay
// with the caption, the author and the action buttons; a tap on the picture
// pauses, as on the sites.
define('short-feed', (n) => ({
  noSeek: 'looping reels without a seek bar or seek keys', library: 'site',
  url: 'https://shorts.example/feed',
  html: page(n, {
    title: 'Shorts feed',
    body: `${siteHeader(n, 'Shorts')}<main class="${n('feed')}" id="${n('feed-main')}" style="display:flex;flex-direction:column;align-items:center;gap:24px;padding:16px">
      ${[0, 1, 2].map((i) => `<div class="${n('reel')}" data-player style="position:relative;width:400px;height:711px;background:#000">
        <video class="${n('reel-video')}" src="${CLIP}" loop muted playsinline autoplay style="width:100%;height:100%;object-fit:cover"></video>
        <div class="${n('reel-overlay')}" style="position:absolute;inset:0;display:flex;flex-direction:column;justify-content:flex-end;padding:16px;color:#fff">
          <a class="${n('reel-author')}" href="/@baker${i}">@baker${i}</a>
          <p class="${n('reel-caption')}">Three ways to fold a dumpling #cooking #shorts</p>
          <div class="${n('reel-actions')}" style="position:absolute;right:8px;bottom:120px;display:flex;flex-direction:column;gap:12px">
            <button class="${n('reel-like')}" aria-label="Like (12K)">♥</button><button class="${n('reel-comment')}" aria-label="Comments (311)">💬</button>
            <button class="${n('reel-share')}" aria-label="Share">↗</button></div></div>
        <div class="${n('reel-top')}" style="position:absolute;left:0;right:0;top:0;display:flex;justify-content:space-between;padding:12px">
          <button class="${n('reel-toggle')}" aria-label="Pause" style="width:40px;height:40px">❚❚</button>
          <button class="${n('reel-sound')}" aria-label="Unmute" style="width:40px;height:40px">🔇</button></div></div>`).join('')}
    </main>`,
    script: `<script>for (const reel of document.querySelectorAll('.${n('reel')}')) {
      const video = reel.querySelector('video'), toggle = reel.querySelector('.${n('reel-toggle')}');
      const sound = reel.querySelector('.${n('reel-sound')}');
      const flip = () => { if (video.paused) video.play(); else video.pause(); };
      reel.querySelector('.${n('reel-overlay')}').addEventListener('click', (e) => { if (e.target === e.currentTarget) flip(); });
      toggle.addEventListener('click', flip);
      video.addEventListener('play', () => toggle.setAttribute('aria-label', 'Pause'));
      video.addEventListener('pause', () => toggle.setAttribute('aria-label', 'Play'));
      sound.addEventListener('click', () => { video.muted = !video.muted; sound.setAttribute('aria-label', video.muted ? 'Unmute' : 'Mute'); });
    }</script>`,
  }),
}));

// Live streams: the libraries' live modes (no seek bar; a live badge).
define('videojs-live', (n) => {
  const p = PLAYERS.videojs(n);
  return {
    url: 'https://livecity.example/live/harbour-cam', library: 'videojs',
    html: watchPage(n, { site: 'Live City', title: 'LIVE: Harbour webcam', ...p,
      description: '24/7 view of the harbour entrance. Chat is open.',
      script: `${p.script}<script>videojs('${n('vjs-player')}').ready(function () { this.addClass('vjs-live'); });</script>` }),
  };
});
define('mediachrome-live', (n) => {
  const p = PLAYERS.mediachrome(n);
  return {
    url: 'https://stagestream.example/live/concert', library: 'mediachrome',
    html: watchPage(n, { site: 'Stage Stream', title: 'Live now: Evening concert', ...p,
      description: 'Streaming live from the city hall.',
      player: p.player.replace('<media-controller', '<media-controller defaultstreamtype="live"')
        .replace('<media-time-range></media-time-range>', '<media-live-button></media-live-button>') }),
  };
});
const liveBadge = (n) => `<span class="${n('live-badge')}" style="position:absolute;left:12px;top:12px;background:#c00;color:#fff;padding:2px 6px">LIVE</span>`;
define('native-live', (n) => ({
  noSeek: 'a live stream without a seek bar or seek keys', library: 'site',
  url: 'https://newsnow.example/live',
  html: watchPage(n, { site: 'News Now', title: 'Live coverage: election night', description: 'Our live coverage continues.',
    player: `<div class="${n.all('live-player player-box')}" data-player><video id="${n('live-video')}" src="${CLIP}" loop muted playsinline></video>
      ${liveBadge(n)}
      <div class="${n('live-controls')}" style="position:absolute;left:0;right:0;bottom:0;height:48px;display:flex;gap:8px;align-items:center;padding:0 12px;background:#0008">
        <button class="${n('live-play')}" aria-label="Pause">❚❚</button><button class="${n('live-mute')}" aria-label="Unmute">🔇</button>
        <span class="${n('live-viewers')}" style="color:#fff">12,408 watching</span></div></div>` }),
}));

// A live stream beside its chat column: a page's own player without a seek
// bar, and the chat where the wheel scrolls the messages.
const CHAT = [['kayak_kim', 'the view from the bridge is unreal'], ['Tomasz', 'greetings from Gdańsk!'],
  ['mira', 'what camera is this?'], ['host_bot', 'Welcome! Be kind in chat.'], ['sunny_d', 'is the ferry running today?'],
  ['Leo', 'sound is great now'], ['ana.b', 'clip that!'], ['Rui', 'first time here, love it']];
define('live-chat', (n) => ({
  noSeek: 'a live stream without a seek bar or seek keys', library: 'site',
  url: 'https://streamhall.example/live/bridge-cam',
  html: watchPage(n, { site: 'Stream Hall', title: 'LIVE: Bridge cam and chat', description: 'Live from the old bridge.',
    player: `<div class="${n('live-stage')}" data-player style="position:relative;width:960px;height:540px;background:#000">
      <video class="${n('live-stage-video')}" src="${CLIP}" loop muted playsinline autoplay style="width:100%;height:100%"></video>
      ${liveBadge(n)}</div>`,
    aside: `<aside class="${n('chat')}" aria-label="Live chat" style="width:400px;height:700px;display:flex;flex-direction:column;border:1px solid #ccc">
      <h2 class="${n('chat-title')}" style="margin:0;padding:8px 12px">Live chat</h2>
      <ul class="${n('chat-list')}" style="flex:1;overflow-y:auto;list-style:none;margin:0;padding:8px 12px">
      ${Array.from({ length: 3 }, () => CHAT).flat().map(([who, text]) => `<li class="${n('chat-message')}"><span class="${n('chat-author')}"
        style="font-weight:bold">${who}</span> <span class="${n('chat-text')}">${text}</span></li>`).join('')}</ul>
      <input class="${n('chat-input')}" aria-label="Chat message" placeholder="Say something..." style="margin:8px;height:36px"></aside>` }),
}));

// ---- Pages without a video to seek -------------------------------------------

const IMG = (alt, w = 300, h = 169) => `<img src="${POSTER}" alt="${alt}" width="${w}" height="${h}">`;

define('article-text', (n) => ({
  url: 'https://dailyherald.example/news/2026/12/winter-budget',
  html: article(n, { site: 'Daily Herald', title: 'City approves winter road budget',
    lede: 'The council voted on Tuesday to spend more on gritting and snow clearing this winter.',
    figure: `<figure>${IMG('A gritting truck on the ring road', 960, 400)}<figcaption>A gritting truck on the ring road.</figcaption></figure>` }),
}));

define('thumbnail-grid', (n) => ({
  url: 'https://clipbay.example/category/video-player',
  html: page(n, { title: 'Video player - Clipbay', body: `${siteHeader(n, 'Clipbay')}<main id="${n('content')}" style="padding:20px 24px">
    <section class="${n('video-grid')}" aria-label="Video player" style="display:grid;grid-template-columns:repeat(4,320px);gap:20px">
    ${Array.from({ length: 12 }, (_, i) => `<div class="${n('video-card')}"><a class="${n('thumb')}" href="/watch/${300 + i}">${IMG('')}
      <span class="${n('duration')}">${3 + i}:${String(10 + i * 3).padStart(2, '0')}</span></a>
      <a class="${n('card-title')}" href="/watch/${300 + i}">Clip number ${i + 1}: a day at the lake</a>
      <div class="${n('card-meta')}">${i + 4}K views · ${i + 1} days ago</div></div>`).join('')}
    </section></main>` }),
}));

// A "continue watching" row: thumbnails with the part already watched as a
// thin bar along their bottom edge (plain divs, as most sites draw it).
define('continue-watching', (n) => ({
  url: 'https://streamly.example/home',
  html: page(n, { title: 'Home - Streamly', body: `${siteHeader(n, 'Streamly')}<main id="${n('content')}" style="padding:20px 24px">
    <h2>Continue watching</h2>
    <section class="${n('row')}" aria-label="Continue watching" style="display:grid;grid-template-columns:repeat(4,400px);gap:20px">
    ${Array.from({ length: 8 }, (_, i) => `<a class="${n('tile')}" href="/watch/${700 + i}" style="position:relative;display:block;width:400px">
      ${IMG('', 400, 225)}<div class="${n('tile-track')}" style="position:absolute;left:0;right:0;bottom:6px;height:5px;background:#fff6">
      <div class="${n('tile-watched')}" style="height:100%;width:${15 + i * 10}%;background:#e50914"></div></div>
      <div class="${n('tile-title')}">Episode ${i + 2}: The way home</div></a>`).join('')}
    </section></main>` }),
}));

// A thumbnail card with a play icon over it, named as sites name such cards.
define('video-preview-card', (n) => ({
  url: 'https://clipbay.example/channel/harbourlight',
  html: page(n, { title: 'Harbourlight - Clipbay', body: `${siteHeader(n, 'Clipbay')}<main id="${n('content')}" style="padding:20px 24px">
    <h1>Harbourlight</h1><div style="display:grid;grid-template-columns:repeat(3,420px);gap:24px">
    ${Array.from({ length: 6 }, (_, i) => `<a class="video-preview" href="/watch/${800 + i}" style="position:relative;display:block;width:420px">
      ${IMG('', 420, 236)}<div class="video-overlay" style="position:absolute;left:0;top:0;width:420px;height:236px">
      <span class="play-overlay" style="position:absolute;left:170px;top:78px;width:80px;height:80px;border-radius:50%;background:#000a"></span></div>
      <span class="${n('card-caption')}">Harbour at night, part ${i + 1}</span></a>`).join('')}</div></main>` }),
}));

define('player-apps-article', (n) => ({
  url: 'https://techreview.example/best-video-player-apps',
  html: article(n, { site: 'Tech Review', title: 'The best video player apps for 2026',
    lede: 'We tested twelve video player apps on laptops and phones. Here are the ones worth installing.',
    figure: `<figure>${IMG('Screenshots of video player apps', 960, 360)}<figcaption>Video player apps side by side.</figcaption></figure>`,
    more: `<h2>1. A video player that plays everything</h2><p class="${n('body-text')}">Our favourite video player handles every
      format we threw at it, with a seek bar that shows previews and a clean playlist.</p>
      <h2>2. The lightweight video player</h2><p class="${n('body-text')}">It starts in under a second and uses little memory.</p>` }),
}));

define('settings-dialog', (n) => ({
  url: 'https://clipbay.example/account/playback',
  html: page(n, { title: 'Playback settings - Clipbay', body: `${siteHeader(n, 'Clipbay')}<main id="${n('content')}" style="padding:20px 24px">
    <h1>Account</h1><p>Choose how videos play on this device.</p>
    <div class="${n('modal')}" role="dialog" aria-modal="true" aria-label="Video player settings" id="${n('player-settings')}"
      style="position:fixed;left:560px;top:120px;width:800px;padding:24px;background:#fff;box-shadow:0 0 0 4000px #0006">
      <h2>Video player settings</h2>
      <label class="${n('setting')}">Playback speed <input type="range" id="${n('speed')}" min="0.25" max="2" step="0.25" value="1" aria-valuetext="Normal"></label><br>
      <label class="${n('setting')}">Default quality <input type="range" id="${n('quality')}" min="0" max="4" value="3" aria-valuetext="1080p"></label><br>
      <label class="${n('setting')}">Caption size <input type="range" id="${n('caption-size')}" min="50" max="200" value="100"></label><br>
      <label><input type="checkbox" checked> Autoplay next video</label><br>
      <button class="${n('save')}">Save</button> <button class="${n('cancel')}">Cancel</button></div></main>` }),
}));

// A player's own settings panel over the page, its ranges as wide as a seek
// bar: speed, quality and the step of the seek keys.
define('playback-settings', (n) => ({
  url: 'https://streamly.example/settings/playback',
  html: page(n, { title: 'Playback - Streamly', body: `${siteHeader(n, 'Streamly')}<main id="${n('content')}" style="padding:20px 24px">
    <h1>Settings</h1>
    <div class="${n('panel')}" role="dialog" aria-label="Playback" style="position:fixed;left:460px;top:140px;width:1000px;padding:24px;background:#1c1c1c;color:#eee">
      <h2>Playback</h2>
      ${[['speed', 'Speed', 0.25, 3, 0.25, 1, '1×'], ['quality', 'Quality', 0, 5, 1, 4, '1080p'],
    ['seek-step', 'Seek step', 5, 30, 5, 10, '10 seconds']].map(([id, label, min, max, step, value, text]) => `
      <div class="${n('row')}" style="display:flex;align-items:center;gap:16px;margin:18px 0">
        <label for="${n(id)}" style="width:140px">${label}</label>
        <input type="range" id="${n(id)}" min="${min}" max="${max}" step="${step}" value="${value}" aria-valuetext="${text}" style="width:760px">
        <span class="${n('row-value')}">${text}</span></div>`).join('')}
      <button class="${n('done')}">Done</button></div></main>` }),
}));

define('cookie-banner', (n) => ({
  url: 'https://recipes.example/',
  html: article(n, { site: 'Recipes', title: 'Ten soups for cold evenings', lede: 'Warming soups that take under an hour.',
    figure: IMG('A bowl of soup', 960, 400),
    more: `<div class="${n('cookie-banner')}" role="region" aria-label="Cookie consent"
      style="position:fixed;left:0;right:0;bottom:0;padding:20px 24px;background:#222;color:#fff">
      <p class="${n('cookie-text')}">We use cookies for the video player, for analytics and to remember your settings.
      Some cookies are needed for the video player to work.</p>
      <button class="${n('accept')}">Accept all</button> <button class="${n('reject')}">Reject</button> <a href="/cookies">Cookie settings</a></div>` }),
}));

define('background-video', (n) => ({
  url: 'https://studio.example/',
  html: page(n, { title: 'Northlight Studio - Design and film', body: `${siteHeader(n, 'Northlight')}
    <section class="${n('hero')}" style="position:relative;height:700px;overflow:hidden">
      <video class="${n('hero__background')}" src="${CLIP}" autoplay muted loop playsinline
        style="position:absolute;inset:0;width:100%;height:100%;object-fit:cover"></video>
      <div class="${n('hero__content')}" style="position:relative;padding:200px 80px;color:#fff">
        <h1 class="${n('hero__title')}">We make films for brands</h1><p class="${n('hero__text')}">Design, animation and live action.</p>
        <a class="${n('hero__cta')}" href="/work">See our work</a></div></section>
    <section class="${n('services')}"><h2>Services</h2><p>Brand films, product videos, animation.</p></section>` }),
}));

const episodeNotes = (n) => `<h2>Show notes</h2><p class="${n('notes')}">In this episode we talk about night trains, sleeper cabins and the
  best routes across the mountains.</p>${comments(n)}`;
define('audio-native', (n) => ({
  url: 'https://podcasts.example/show/slow-travel/ep-41', library: 'native',
  html: page(n, { title: 'Ep. 41: Night trains - Slow Travel', body: `${siteHeader(n, 'Podcasts')}<main id="${n('content')}" style="padding:20px 24px;width:1000px">
    <h1 class="${n('episode-title')}">Ep. 41: Night trains</h1><p>Slow Travel · 48 min</p>
    <audio id="${n('episode-audio')}" controls src="${SONG}" style="width:800px"></audio>${episodeNotes(n)}</main>` }),
}));
const AUDIO_PLAYERS = {
  plyr: (n) => ({
    head: `<link rel="stylesheet" href="${NM}/plyr/dist/plyr.css">`,
    player: `<div style="width:800px"><audio id="${n('plyr-audio')}" controls><source src="${SONG}" type="audio/webm"></audio></div>`,
    script: `<script src="${NM}/plyr/dist/plyr.min.js"></script><script>new Plyr('#${n('plyr-audio')}', { iconUrl: '${NM}/plyr/dist/plyr.svg' });</script>`,
  }),
  mediaelement: (n) => ({
    head: `<link rel="stylesheet" href="${NM}/mediaelement/build/mediaelementplayer.min.css">`,
    player: `<audio id="${n('me-audio')}" preload="auto" style="width:800px"><source src="${SONG}" type="audio/webm"></audio>`,
    script: `<script src="${NM}/mediaelement/build/mediaelement-and-player.min.js"></script><script>
      new MediaElementPlayer('${n('me-audio')}', { iconSprite: '${NM}/mediaelement/build/mejs-controls.svg', audioWidth: 800 });</script>`,
  }),
  mediachrome: (n) => ({
    player: `<media-controller audio id="${n('mc-audio')}" style="width:800px"><audio slot="media" src="${SONG}"></audio>
      <media-control-bar><media-play-button></media-play-button><media-time-display showduration></media-time-display>
      <media-time-range></media-time-range><media-mute-button></media-mute-button><media-volume-range></media-volume-range>
      </media-control-bar></media-controller>`,
    script: `<script src="${NM}/media-chrome/dist/iife/index.js"></script>`,
  }),
  // An audio-only library: divs for the bar, buttons for the icons.
  aplayer: (n) => ({
    head: `<link rel="stylesheet" href="${NM}/aplayer/dist/APlayer.min.css">`,
    player: `<div id="${n('ap-audio')}" style="width:800px"></div>`,
    script: `<script src="${NM}/aplayer/dist/APlayer.min.js"></script><script>
      new APlayer({ container: document.getElementById('${n('ap-audio')}'),
        audio: [{ name: 'Ferries', artist: 'Slow Travel', url: '${SONG}', cover: '${POSTER}' }] });</script>`,
  }),
  openplayerjs: (n) => ({
    head: `<link rel="stylesheet" href="${NM}/openplayerjs/dist/openplayer.min.css">`,
    player: `<div style="width:800px"><audio class="op-player__media" id="${n('op-audio')}" controls><source src="${SONG}" type="audio/webm"></audio></div>`,
    script: `<script src="${NM}/openplayerjs/dist/openplayer.min.js"></script><script>
      new (window.OpenPlayerJS || openplayerjs.default)('${n('op-audio')}').init();</script>`,
  }),
  'mux-player': (n) => ({
    player: `<mux-player audio id="${n('mux-audio')}" src="${SONG}" type="mp4" stream-type="on-demand" disable-tracking
      style="display:block;width:800px"></mux-player>`,
    script: `<script src="${NM}/@mux/mux-player/dist/mux-player.js"></script>`,
  }),
};
for (const [lib, player] of Object.entries(AUDIO_PLAYERS)) {
  define(`${lib}-audio`, (n) => {
    const p = player(n);
    return {
      url: `https://podcasts.example/show/slow-travel/ep-${lib.length + 30}`, library: lib,
      html: page(n, { title: 'Ep. 40: Ferries - Slow Travel', head: p.head ?? '', script: p.script,
        body: `${siteHeader(n, 'Podcasts')}<main id="${n('content')}" style="padding:20px 24px;width:1000px">
          <h1 class="${n('episode-title')}">Ep. 40: Ferries</h1><p>Slow Travel · 52 min</p>${p.player}${episodeNotes(n)}</main>` }),
    };
  });
}

define('music-app', (n) => ({
  url: 'https://tunes.example/album/4412', library: 'site',
  html: page(n, { title: 'Harbour Lights - Tunes', body: `<div class="${n('app')}" style="display:flex;height:880px">
    <nav class="${n('sidebar')}" aria-label="Library" style="width:260px;background:#111;color:#eee;padding:16px"><ul class="${n('plain')}">
      <li><a href="/home">Home</a></li><li><a href="/search">Search</a></li><li><a href="/library">Your library</a></li></ul></nav>
    <main class="${n('album')}" style="flex:1;padding:24px"><h1>Harbour Lights</h1><ol class="${n('tracklist')}">
      ${['Lanterns', 'Low tide', 'The ferry home', 'Salt', 'Night shift'].map((t, i) => `<li class="${n('track')}"><button class="${n('track-play')}" aria-label="Play ${t}">▶</button> ${t} <span class="${n('track-time')}">3:${10 + i * 7}</span></li>`).join('')}
    </ol></main></div>
    <footer class="${n('now-playing-bar')}" aria-label="Now playing" style="position:fixed;left:0;right:0;bottom:0;height:80px;display:flex;align-items:center;gap:16px;padding:0 24px;background:#181818;color:#fff">
      <div class="${n('now-playing__track')}"><span class="${n('now-playing__title')}">Low tide</span> · <span class="${n('now-playing__artist')}">The Moorings</span></div>
      <button class="${n('player-controls__play')}" aria-label="Pause">❚❚</button>
      <span class="${n('playback-position')}">1:12</span>
      <div class="${n('playback-bar')}" role="slider" tabindex="0" aria-label="Change progress" aria-valuemin="0" aria-valuemax="212" aria-valuenow="72" aria-valuetext="1:12"
        style="width:700px;height:12px;background:#555"><div class="${n('playback-bar__fill')}" style="width:34%;height:100%;background:#1db954"></div></div>
      <span class="${n('playback-duration')}">3:32</span>
      <button class="${n('volume-button')}" aria-label="Mute">🔊</button>
      <input type="range" class="${n('volume-bar')}" aria-label="Volume" min="0" max="100" value="70" style="width:120px"></footer>` }),
}));

// A radio station's page: a live stream with play and volume, nothing to seek.
define('radio-station', (n) => ({
  url: 'https://harbourfm.example/listen', library: 'site',
  html: page(n, { title: 'Listen live - Harbour FM', body: `${siteHeader(n, 'Harbour FM')}<main id="${n('content')}" style="padding:20px 24px;width:1200px">
    <h1>Harbour FM 98.4</h1><p class="${n('on-air')}">On air: The Morning Tide with Jo Marr</p>
    <div class="${n('radio')}" aria-label="Radio player" role="region" style="display:flex;align-items:center;gap:20px;width:1000px;height:96px;padding:0 24px;background:#102030;color:#fff">
      <button class="${n('radio-play')}" aria-label="Play" style="width:64px;height:64px;border-radius:50%">▶</button>
      <div class="${n('radio-now')}" style="flex:1"><strong>Now playing</strong><br>Salt · The Moorings</div>
      <span class="${n('radio-live')}">LIVE</span>
      <input type="range" class="${n('radio-volume')}" aria-label="Volume" min="0" max="100" value="80" style="width:600px"></div>
    <h2>Schedule</h2><ul>${['06:00 The Morning Tide', '10:00 Harbour Lunch', '14:00 Ferry Hour', '18:00 Evening News']
    .map((s) => `<li>${s}</li>`).join('')}</ul></main>` }),
}));

define('range-settings', (n) => ({
  url: 'https://clipbay.example/settings/display',
  html: page(n, { title: 'Display and sound - Clipbay', body: `${siteHeader(n, 'Clipbay')}<main id="${n('content')}" style="padding:20px 24px;width:900px">
    <h1>Display and sound</h1><form class="${n('settings-form')}">
    <p><label for="${n('volume')}">Volume</label> <input type="range" id="${n('volume')}" min="0" max="100" value="60" style="width:400px"></p>
    <p><label for="${n('brightness')}">Brightness</label> <input type="range" id="${n('brightness')}" min="0" max="100" value="80" style="width:400px"></p>
    <p><label for="${n('text-size')}">Text size</label> <input type="range" id="${n('text-size')}" min="12" max="24" value="16" style="width:400px"></p>
    </form></main>` }),
}));

define('image-carousel', (n) => ({
  url: 'https://homes.example/listing/88213',
  html: page(n, { title: 'Flat with a balcony - Homes', body: `${siteHeader(n, 'Homes')}<main id="${n('content')}" style="padding:20px 24px;width:1100px">
    <h1>Bright flat with a balcony</h1>
    <section class="${n('carousel')}" aria-roledescription="carousel" aria-label="Photos" style="position:relative;width:1000px;height:560px">
      <div class="${n('carousel__slide')}" role="group" aria-roledescription="slide" aria-label="3 of 12">${IMG('Living room with a sofa', 1000, 520)}</div>
      <button class="${n('carousel__prev')}" aria-label="Previous photo" style="position:absolute;left:8px;top:240px">‹</button>
      <button class="${n('carousel__next')}" aria-label="Next photo" style="position:absolute;right:8px;top:240px">›</button>
      <input type="range" class="${n('carousel__slider')}" aria-label="Photo" min="1" max="12" value="3" style="width:1000px"></section>
    <p class="${n('listing-text')}">Two bedrooms, a new kitchen and a south-facing balcony.</p></main>` }),
}));

// A house for sale: a player-sized photo with a slider along its bottom
// edge that picks the photo ("Photo 4 of 18"), as a seek bar would sit.
define('house-sale', (n) => ({
  url: 'https://brickandkey.example/for-sale/14-elm-road',
  html: page(n, { title: '14 Elm Road - for sale - Brick & Key', body: `${siteHeader(n, 'Brick & Key')}<main id="${n('content')}" style="padding:20px 24px;width:1100px">
    <h1>14 Elm Road, three bedrooms</h1><p class="${n('price')}">£425,000 · Freehold</p>
    <div class="${n('gallery')}" role="region" aria-label="Photos of 14 Elm Road" style="position:relative;width:960px;height:540px;background:#000">
      ${IMG('Kitchen with an island', 960, 540)}
      <div class="${n('gallery-bar')}" style="position:absolute;left:0;right:0;bottom:0;height:48px;background:#0009;display:flex;align-items:center;gap:12px;padding:0 12px">
        <button class="${n('gallery-prev')}" aria-label="Previous photo">‹</button>
        <div class="${n('gallery-track')}" role="slider" tabindex="0" aria-label="Photo" aria-valuemin="1" aria-valuemax="18" aria-valuenow="4"
          aria-valuetext="Photo 4 of 18" style="flex:1;height:6px;background:#fff5"><div style="width:22%;height:100%;background:#fff"></div></div>
        <span class="${n('gallery-count')}" style="color:#fff">4 / 18</span>
        <button class="${n('gallery-next')}" aria-label="Next photo">›</button></div></div>
    <p class="${n('listing-text')}">A family home with a garden, close to the station.</p></main>` }),
}));

// Stories: a photo with segmented progress bars across its top, one segment
// per story, the current one filling.
define('stories', (n) => ({
  url: 'https://snapgram.example/stories/harbourlight',
  html: page(n, { title: 'Stories - harbourlight', body: `<main id="${n('content')}" style="display:flex;justify-content:center;background:#111;height:960px;padding-top:40px">
    <section class="${n('viewer')}" aria-label="Stories" style="position:relative;width:480px;height:854px">
      ${IMG('Boats in the harbour at dawn', 480, 854)}
      <div class="${n('segments')}" style="position:absolute;left:8px;right:8px;top:8px;display:flex;gap:4px">
      ${[100, 100, 45, 0, 0].map((w) => `<div class="${n('segment')}" style="flex:1;height:3px;background:#fff6"><div style="width:${w}%;height:100%;background:#fff"></div></div>`).join('')}</div>
      <div class="${n('story-head')}" style="position:absolute;left:12px;top:20px;color:#fff">harbourlight · 3 h</div>
      <button class="${n('story-prev')}" aria-label="Previous story" style="position:absolute;left:0;top:80px;width:120px;height:700px;opacity:0"></button>
      <button class="${n('story-next')}" aria-label="Next story" style="position:absolute;right:0;top:80px;width:120px;height:700px;opacity:0"></button>
      <input class="${n('story-reply')}" aria-label="Reply to harbourlight" placeholder="Send message" style="position:absolute;left:12px;right:12px;bottom:12px;height:40px">
    </section></main>` }),
}));

// A music video: the player's own labels carry the title, "Official Music Video".
define('music-video', (n) => {
  const p = PLAYERS.plyr(n);
  return {
    url: 'https://clipbay.example/watch/harbour-lights', library: 'plyr',
    html: watchPage(n, { site: 'Clipbay', title: 'The Moorings - Harbour Lights (Official Music Video)',
      description: 'Official music video for Harbour Lights, from the album Low Tide.', ...p,
      script: p.script.replace('loop: { active: true }', "loop: { active: true }, title: 'Harbour Lights (Official Music Video)'") }),
  };
});

// ---- Look-alikes of a player without a video to seek: a slider or a
// picture-sized element under the pointer -------------------------------------

// A renovation story's before/after photo: the after photo is clipped to the
// handle, and a transparent range input over the whole photo moves it, so
// the pointer anywhere on the photo rests on a slider as wide as the picture.
define('before-after', (n) => ({
  url: 'https://homeandhammer.example/projects/kitchen-before-after',
  html: article(n, { site: 'Home & Hammer', title: 'Our kitchen, before and after',
    lede: 'Six weeks, one wall knocked through and a lot of tiles. Drag the handle to compare.',
    figure: `<figure style="margin:0"><div class="${n('compare')}" style="position:relative;width:960px;height:540px">
      ${IMG('The kitchen before the renovation', 960, 540)}
      <div class="${n('compare-after')}" style="position:absolute;left:0;top:0;bottom:0;width:50%;overflow:hidden">
        <img src="${POSTER}" alt="The kitchen after the renovation" width="960" height="540" style="filter:hue-rotate(90deg)"></div>
      <div class="${n('compare-handle')}" style="position:absolute;left:50%;top:0;bottom:0;width:4px;margin-left:-2px;background:#fff">
        <span class="${n('compare-grip')}" style="position:absolute;left:-18px;top:250px;width:40px;height:40px;border-radius:50%;background:#fff;color:#333;text-align:center;line-height:40px">⇔</span></div>
      <span class="${n('compare-label')}" style="position:absolute;left:12px;top:12px;color:#fff">After</span>
      <span class="${n('compare-label')}" style="position:absolute;right:12px;top:12px;color:#fff">Before</span>
      <input type="range" class="${n('compare-range')}" aria-label="Compare before and after" min="0" max="100" value="50"
        style="position:absolute;inset:0;width:100%;height:100%;margin:0;opacity:0;cursor:ew-resize"></div>
      <figcaption>The kitchen in March and in May.</figcaption></figure>`,
    script: `<script>(() => {
      const range = document.querySelector('.${n('compare-range')}');
      range.addEventListener('input', () => {
        document.querySelector('.${n('compare-after')}').style.width = range.value + '%';
        document.querySelector('.${n('compare-handle')}').style.left = range.value + '%';
      });
    })();</script>` }),
}));

// A shop's 360° product view: the product photo turns as the pointer drags it,
// a rotation slider under it and a button that spins it.
define('product-360', (n) => ({
  url: 'https://stridegear.example/p/trail-runner-2',
  html: page(n, { title: 'Trail Runner 2 - Stride Gear', body: `${siteHeader(n, 'Stride Gear')}<main id="${n('content')}" style="display:flex;gap:40px;padding:20px 24px">
    <section class="${n('viewer')}" aria-label="360° view" style="width:900px">
      <div class="${n('spin-stage')}" role="img" aria-label="Trail Runner 2, drag to turn" style="position:relative;width:900px;height:600px;background:#f3f3f3;cursor:grab">
        ${IMG('', 900, 600)}<span class="${n('spin-badge')}" style="position:absolute;left:16px;top:16px;background:#fff;padding:2px 8px">360°</span></div>
      <div class="${n('spin-controls')}" style="display:flex;align-items:center;gap:12px;height:48px">
        <button class="${n('spin-left')}" aria-label="Turn left">⟲</button>
        <button class="${n('spin-auto')}" aria-label="Spin">▶</button>
        <input type="range" class="${n('spin-angle')}" aria-label="Rotate" min="0" max="35" value="12" aria-valuetext="120°" style="flex:1">
        <button class="${n('spin-right')}" aria-label="Turn right">⟳</button></div></section>
    <div class="${n('buy-box')}"><h1>Trail Runner 2</h1><p class="${n('price')}">€129.95</p>
      <label>Size <select><option>42</option><option>43</option></select></label><p><button class="${n('add-to-cart')}">Add to cart</button></p></div></main>`,
  script: `<script>(() => {
    const angle = document.querySelector('.${n('spin-angle')}'), img = document.querySelector('.${n('spin-stage')} img');
    const show = () => { angle.setAttribute('aria-valuetext', angle.value * 10 + '°'); img.style.filter = 'hue-rotate(' + angle.value * 10 + 'deg)'; };
    angle.addEventListener('input', show);
    let timer = 0;
    document.querySelector('.${n('spin-auto')}').addEventListener('click', () => {
      if (timer) { clearInterval(timer); timer = 0; return; }
      timer = setInterval(() => { angle.value = (Number(angle.value) + 1) % 36; show(); }, 100);
    });
  })();</script>` }),
}));

// A photo editor, in German: the photo on a canvas as large as a player, the
// brightness, contrast and saturation ranges in a panel over its lower edge.
define('photo-editor', (n) => ({
  url: 'https://bildwerk.example/editor/IMG_2041',
  html: page(n, { title: 'IMG_2041.jpg bearbeiten - Bildwerk', body: `${siteHeader(n, 'Bildwerk')}<main id="${n('content')}" style="padding:20px 24px">
    <h1 class="${n('file-name')}">IMG_2041.jpg</h1>
    <div class="${n('editor')}" style="position:relative;width:1024px;height:576px;background:#222">
      <canvas class="${n('photo')}" role="img" aria-label="Foto: Hafen am Abend" width="1024" height="576"></canvas>
      <div class="${n('adjust')}" role="group" aria-label="Anpassen" style="position:absolute;left:0;right:0;bottom:0;height:64px;display:flex;align-items:center;gap:14px;padding:0 16px;background:#000a;color:#fff">
        ${[['brightness', 'Helligkeit', 0], ['contrast', 'Kontrast', 10], ['saturation', 'Sättigung', -20]].map(([id, label, value]) => `
        <label class="${n('adjust-row')}" style="display:flex;align-items:center;gap:8px">${label}
          <input type="range" id="${n(id)}" min="-100" max="100" value="${value}" style="width:150px"></label>`).join('')}
        <button class="${n('reset')}">Zurücksetzen</button><button class="${n('apply')}">Übernehmen</button></div></div></main>`,
  script: `<script>(() => {
    const canvas = document.querySelector('.${n('photo')}'), g = canvas.getContext('2d');
    const img = new Image();
    const draw = () => {
      const v = (id) => Number(document.getElementById(id).value);
      g.filter = 'brightness(' + (100 + v('${n('brightness')}')) + '%) contrast(' + (100 + v('${n('contrast')}')) + '%) saturate(' + (100 + v('${n('saturation')}')) + '%)';
      g.drawImage(img, 0, 0, canvas.width, canvas.height);
    };
    img.onload = draw;
    img.src = '${POSTER}';
    for (const r of document.querySelectorAll('.${n('adjust')} input')) r.addEventListener('input', draw);
  })();</script>` }),
}));

// A slide deck shown on a conference site: the slide as large as a player,
// below it previous and next, a progress slider ("Slide 3 of 12"), the count,
// autoplay and full screen.
define('slide-deck', (n) => ({
  url: 'https://talkslides.example/lena-hart/quarterly-review',
  html: page(n, { title: 'Quarterly review, Q3 - Talkslides', body: `${siteHeader(n, 'Talkslides')}<main id="${n('content')}" style="padding:20px 24px;width:1100px">
    <h1>Quarterly review, Q3</h1><p class="${n('author')}">Lena Hart · 12 slides</p>
    <div class="${n('deck')}" role="region" aria-roledescription="slide deck" aria-label="Quarterly review, Q3" style="width:960px;background:#111">
      <div class="${n('slide')}" style="width:960px;height:540px">${IMG('Slide 3: Revenue by region', 960, 540)}</div>
      <div class="${n('deck-bar')}" style="display:flex;align-items:center;gap:10px;height:44px;padding:0 10px;color:#fff">
        <button class="${n('deck-prev')}" aria-label="Previous slide">‹</button>
        <button class="${n('deck-auto')}" aria-label="Play slideshow">▶</button>
        <div class="${n('deck-progress')}" role="slider" tabindex="0" aria-label="Slide" aria-valuemin="1" aria-valuemax="12" aria-valuenow="3"
          aria-valuetext="Slide 3 of 12" style="flex:1;height:8px;background:#fff4;cursor:pointer"><div class="${n('deck-progress-fill')}" style="width:25%;height:100%;background:#fb3"></div></div>
        <span class="${n('deck-count')}">3 / 12</span>
        <button class="${n('deck-next')}" aria-label="Next slide">›</button>
        <button class="${n('deck-full')}" aria-label="Full screen">⛶</button></div></div>
    <p class="${n('deck-notes')}">Slides from the all-hands meeting on 14 October.</p></main>`,
  script: `<script>(() => {
    const bar = document.querySelector('.${n('deck-progress')}');
    let at = 3;
    const go = (to) => {
      at = Math.min(12, Math.max(1, to));
      bar.setAttribute('aria-valuenow', at);
      bar.setAttribute('aria-valuetext', 'Slide ' + at + ' of 12');
      document.querySelector('.${n('deck-progress-fill')}').style.width = (at - 1) / 11 * 100 + '%';
      document.querySelector('.${n('deck-count')}').textContent = at + ' / 12';
      document.querySelector('.${n('slide')} img').alt = 'Slide ' + at;
    };
    document.querySelector('.${n('deck-prev')}').addEventListener('click', () => go(at - 1));
    document.querySelector('.${n('deck-next')}').addEventListener('click', () => go(at + 1));
    bar.addEventListener('click', (e) => { const r = bar.getBoundingClientRect(); go(1 + Math.round((e.clientX - r.left) / r.width * 11)); });
    bar.addEventListener('keydown', (e) => {
      if (e.key === 'ArrowRight') go(at + 1); else if (e.key === 'ArrowLeft') go(at - 1); else return;
      e.preventDefault();
    });
  })();</script>` }),
}));

// A video site's home page whose thumbnails play a muted preview while the
// pointer rests on them: a video in a card, with a thin line of how far the
// preview has come and no control of any kind.
define('hover-preview', (n) => ({
  url: 'https://clipbay.example/',
  play: false,
  html: page(n, { title: 'Clipbay', body: `${siteHeader(n, 'Clipbay')}<main id="${n('content')}" style="padding:20px 24px">
    <h2>Recommended</h2><div class="${n('shelf')}" style="display:grid;grid-template-columns:repeat(3,440px);gap:24px">
    ${['A weekend in the mountains', 'Bread from scratch', 'Night ferry to the islands', 'Fixing a leaking tap',
    'Ten minutes of city rain', 'The oldest tram line'].map((t, i) => `<div class="${n('card')}">
      <a class="${n('card-thumb')}" href="/watch/${900 + i}" style="position:relative;display:block;width:440px;height:248px;background:#000">
        <img src="${POSTER}" alt="" width="440" height="248" style="position:absolute;inset:0">
        <video class="${n('card-preview')}" src="${CLIP}" muted loop playsinline preload="metadata" style="position:absolute;inset:0;width:100%;height:100%;opacity:0"></video>
        <div class="${n('card-line')}" style="position:absolute;left:0;bottom:0;height:3px;width:0;background:#f03"></div>
        <span class="${n('card-length')}" style="position:absolute;right:6px;bottom:8px;background:#000c;color:#fff;font-size:12px;padding:0 4px">${4 + i}:${String(12 + i * 7).padStart(2, '0')}</span></a>
      <a class="${n('card-title')}" href="/watch/${900 + i}">${t}</a><div class="${n('card-meta')}">${12 + i}K views</div></div>`).join('')}
    </div></main>`,
  script: `<script>for (const card of document.querySelectorAll('.${n('card-thumb')}')) {
    const video = card.querySelector('video'), line = card.querySelector('.${n('card-line')}');
    card.addEventListener('mouseenter', () => { video.style.opacity = 1; video.play().catch(() => {}); });
    card.addEventListener('mouseleave', () => { video.pause(); video.currentTime = 0; video.style.opacity = 0; line.style.width = 0; });
    video.addEventListener('timeupdate', () => { line.style.width = video.currentTime / (video.duration || 1) * 100 + '%'; });
  }</script>` }),
}));

// A podcast editor: the episode's waveform on a canvas, a playhead line that
// drags, the time with milliseconds, transport buttons and a zoom range.
define('waveform-editor', (n) => ({
  url: 'https://castkit.example/studio/episodes/42/edit',
  html: page(n, { title: 'Edit: Episode 42 - Castkit Studio', body: `<div class="${n('studio')}" style="display:flex;flex-direction:column;height:940px;background:#1b1d22;color:#ddd;font-family:sans-serif">
    <header class="${n('studio-top')}" style="display:flex;align-items:center;gap:16px;height:56px;padding:0 20px;background:#111">
      <a href="/studio" style="color:#fff">Castkit Studio</a><span>Episode 42: Night ferries</span><button class="${n('export')}" style="margin-left:auto">Export</button></header>
    <div class="${n('transport')}" style="display:flex;align-items:center;gap:10px;height:56px;padding:0 20px">
      <button class="${n('go-start')}" aria-label="Go to start">⏮</button><button class="${n('play')}" aria-label="Play">▶</button>
      <button class="${n('stop')}" aria-label="Stop">■</button><span class="${n('clock')}" style="font:20px monospace">00:00:12.480</span>
      <label style="margin-left:auto">Zoom <input type="range" class="${n('zoom')}" min="1" max="20" value="4" style="width:200px"></label></div>
    <div class="${n('timeline')}" style="position:relative;margin:0 20px;width:1400px;height:220px;background:#23262d">
      <div class="${n('ruler')}" style="height:20px;display:flex;justify-content:space-between;font-size:11px;padding:0 4px">${['0:00', '0:05', '0:10', '0:15', '0:20', '0:25', '0:30'].map((t) => `<span>${t}</span>`).join('')}</div>
      <canvas class="${n('waveform')}" width="1400" height="200"></canvas>
      <div class="${n('playhead')}" style="position:absolute;left:582px;top:0;bottom:0;width:2px;background:#ff5252;cursor:ew-resize"></div></div>
    <audio class="${n('episode')}" src="${SONG}" preload="auto"></audio>
    <div class="${n('tracks')}" style="padding:20px">Tracks: Voice (Jo), Voice (Sam), Music bed</div></div>`,
  script: `<script>(() => {
    const canvas = document.querySelector('.${n('waveform')}'), g = canvas.getContext('2d');
    g.fillStyle = '#4fc3f7';
    for (let x = 0; x < canvas.width; x += 2) {
      const h = 20 + 70 * Math.abs(Math.sin(x / 37) * Math.cos(x / 113));
      g.fillRect(x, 100 - h, 1, 2 * h);
    }
    const audio = document.querySelector('.${n('episode')}'), head = document.querySelector('.${n('playhead')}');
    const play = document.querySelector('.${n('play')}');
    play.addEventListener('click', () => (audio.paused ? audio.play() : audio.pause()));
    audio.addEventListener('play', () => play.setAttribute('aria-label', 'Pause'));
    audio.addEventListener('pause', () => play.setAttribute('aria-label', 'Play'));
    document.querySelector('.${n('stop')}').addEventListener('click', () => { audio.pause(); audio.currentTime = 0; });
    canvas.addEventListener('click', (e) => {
      const r = canvas.getBoundingClientRect();
      audio.currentTime = (e.clientX - r.left) / r.width * 30;
      head.style.left = e.clientX - r.left + 'px';
    });
  })();</script>` }),
}));

// An explainer, in Portuguese: an SVG animation of an engine with a pause
// button and a timeline slider under it that follows the animation.
define('animation-timeline', (n) => ({
  url: 'https://ciencia-facil.example/motores/quatro-tempos',
  html: article(n, { site: 'Ciência Fácil', title: 'Como funciona um motor de quatro tempos',
    lede: 'Admissão, compressão, explosão e escape: veja cada fase na animação abaixo.',
    figure: `<figure class="${n('animation')}" style="margin:0;width:960px">
      <svg class="${n('engine')}" role="img" aria-label="Animação do motor de quatro tempos" viewBox="0 0 960 540" width="960" height="540" style="display:block;background:#eef3f8">
        <rect x="380" y="80" width="200" height="360" fill="#ccd" stroke="#556" stroke-width="6"/>
        <rect class="${n('piston')}" x="390" y="200" width="180" height="90" fill="#778"/>
        <line class="${n('rod')}" x1="480" y1="290" x2="480" y2="470" stroke="#445" stroke-width="14"/>
        <circle cx="480" cy="470" r="50" fill="none" stroke="#445" stroke-width="8"/></svg>
      <div class="${n('anim-controls')}" style="display:flex;align-items:center;gap:12px;height:44px;padding:0 10px;background:#dde3ea">
        <button class="${n('anim-toggle')}" aria-label="Pausar">❚❚</button>
        <input type="range" class="${n('anim-timeline')}" aria-label="Linha do tempo" min="0" max="400" value="0" aria-valuetext="0,0 s de 4,0 s" style="flex:1">
        <span class="${n('anim-time')}">0,0 s / 4,0 s</span>
        <select class="${n('anim-speed')}" aria-label="Velocidade"><option>0,5×</option><option selected>1×</option><option>2×</option></select></div>
      <figcaption>As quatro fases do ciclo, em quatro segundos.</figcaption></figure>`,
    script: `<script>(() => {
      const range = document.querySelector('.${n('anim-timeline')}'), toggle = document.querySelector('.${n('anim-toggle')}');
      const piston = document.querySelector('.${n('piston')}'), rod = document.querySelector('.${n('rod')}');
      let t = 0, playing = true, last = performance.now();
      const show = () => {
        const y = 200 + 120 * Math.abs(Math.sin(Math.PI * t / 2));
        piston.setAttribute('y', y); rod.setAttribute('y1', y + 90);
        range.value = Math.round(t * 100);
        const text = (t.toFixed(1) + ' s').replace('.', ',');
        range.setAttribute('aria-valuetext', text + ' de 4,0 s');
        document.querySelector('.${n('anim-time')}').textContent = text + ' / 4,0 s';
      };
      const frame = (now) => { if (playing) { t = (t + (now - last) / 1000) % 4; show(); } last = now; requestAnimationFrame(frame); };
      requestAnimationFrame(frame);
      range.addEventListener('input', () => { t = range.value / 100; show(); });
      toggle.addEventListener('click', () => {
        playing = !playing;
        toggle.setAttribute('aria-label', playing ? 'Pausar' : 'Reproduzir');
        toggle.textContent = playing ? '❚❚' : '▶';
      });
    })();</script>` }),
}));

// ---- Pages of the last round that are not a plain watch page ----

// An article in a column that scrolls by itself below a fixed header, opened
// at its comments (as from a link to them): a player at the top of the article
// that docks in a corner once it left the column's view is docked then.
function columnArticle(n, { site, title, lede, player, head = '', script = '' }) {
  return page(n, {
    title: `${title} | ${site}`, head: `${head}<style>
      body { overflow:hidden; }
      .${n('column')} { position:relative; height:calc(100vh - 100px); overflow-y:auto; flex:1; }
    </style>`,
    // Scrolled as soon as it is laid out: a case's point measured before a
    // later scroll would rest the pointer where the comments come to lie.
    script: `${script}<script>addEventListener('load', () => requestAnimationFrame(() => {
      const column = document.querySelector('[data-column]');
      column.scrollTop = document.getElementById('${n('discussion')}').offsetTop - 40;
    }));</script>`,
    body: `${siteHeader(n, site)}<div class="${n('layout')}"><main class="${n('column')}" id="${n('content')}" data-column>
      <article class="${n('story')}" style="width:1000px"><h1 class="${n('headline')}">${title}</h1>
      <p class="${n('byline')}">By Tom Reyes · Updated 14:05</p><p class="${n('lede')}">${lede}</p>${player}
      ${['Sandbags were stacked along the promenade overnight, and the pumping station ran at full power until dawn.',
    'Engineers said the new walls held back water that would have reached the market square in 2019.',
    'Residents in the lower streets were told to keep their cars on higher ground until Thursday.',
    'The council thanked the volunteers who filled more than four thousand bags in two days.',
    'Forecasters expect the river to fall slowly over the weekend, with more rain possible on Monday.',
    'Schools near the embankment will reopen on Wednesday; the ferry stays closed until further notice.',
  ].map((t) => `<p class="${n('body-text')}">${t} ${t}</p>`).join('')}
      <section id="${n('discussion')}">${comments(n)}${comments(n)}</section></article></main>${upNext(n)}</div>`,
  });
}
for (const [name, play] of [['site-dock-player-watch', true], ['site-dock-player-poster', false]]) {
  define(name, (n) => {
    const p = siteDockPlayer(n);
    return { url: `https://theledger.example/news/flood-defences${play ? '' : '?from=home'}`, library: 'site', play,
      html: columnArticle(n, { site: 'The Ledger', title: 'Flood defences hold as river peaks', ...p,
        lede: 'The river peaked at 5.2 metres on Tuesday night, the highest level since the new walls were built.' }) };
  });
}
// The same shape from a library: its sticky mini-player.
define('vlitejs-docked', (n) => {
  const p = PLAYERS.vlitejs(n, { play: true });
  return { url: 'https://theledger.example/news/harbour-wall', library: 'vlitejs',
    html: columnArticle(n, { site: 'The Ledger', title: 'Harbour wall repairs finish early',
      lede: 'Crews finished the repairs three weeks ahead of plan.',
      head: `${p.head}<link rel="stylesheet" href="${NM}/vlitejs/dist/plugins/sticky.css">`,
      // The box that docks is the library's own container, not the slot around it.
      player: p.player.replace(' data-player', ''),
      // 'instant': docked whenever it is out of view. In 'on' the library docks
      // only a player it saw in view first, and the column may scroll to the
      // comments before the library is ready (a busy machine): the player then
      // stayed in the column, which the check scrolled to measure the case.
      script: p.script.replace("onReady:", "plugins: ['sticky'], onReady:").replace(`import Vlitejs from '${NM}/vlitejs/dist/vlite.js';`,
        `import Vlitejs from '${NM}/vlitejs/dist/vlite.js'; import Sticky from '${NM}/vlitejs/dist/plugins/sticky.js';
        Vlitejs.registerPlugin('sticky', Sticky, { mode: 'instant', width: 400, offset: 24 });`) }) };
});

// A radio station's stream with a time-shift bar (role=slider, "-4:20" behind
// live) and over it the picture of the show on air, as a card that rises
// from the bar; no video.
define('radio-timeshift', (n) => ({
  url: 'https://radiokust.example/live', library: 'site',
  html: page(n, { title: 'Radio Kust - Live', body: `${siteHeader(n, 'Radio Kust')}<main id="${n('content')}" style="padding:20px 24px;width:1100px">
    <h1>Live: Morning Tide with Ilse</h1>
    <div class="${n('deck')}" style="position:relative;width:1000px;height:150px;margin-top:120px;padding:20px;background:#10253a;color:#fff;border-radius:8px">
      <audio class="${n('stream')}" src="${SONG}" loop preload="auto"></audio>
      <button class="${n('listen')}" aria-label="Pause" style="width:48px;height:48px">❚❚</button>
      <span class="${n('on-air')}">LIVE · 07:42</span>
      <div class="${n('shift')}" role="slider" tabindex="0" aria-label="Time shift" aria-valuemin="-3600" aria-valuemax="0" aria-valuenow="-260"
        aria-valuetext="4:20 behind live" style="position:absolute;left:20px;right:20px;bottom:30px;height:8px;background:#fff4;cursor:pointer">
        <div class="${n('shift-fill')}" style="width:93%;height:100%;background:#36c"></div></div>
      <figure class="${n('show-card')}" style="position:absolute;left:420px;bottom:10px;margin:0;width:240px;background:#000;box-shadow:0 2px 10px #000a">
        <img src="${POSTER}" alt="Morning Tide with Ilse" width="240" height="135" style="display:block">
        <figcaption style="padding:4px 8px;font-size:13px">Now: Morning Tide</figcaption></figure></div>
    <p class="${n('schedule')}">Next: the news at eight, then Coastal Sounds until ten.</p></main>`,
  script: `<script>(() => {
    const audio = document.querySelector('.${n('stream')}'), listen = document.querySelector('.${n('listen')}');
    listen.addEventListener('click', () => (audio.paused ? audio.play() : audio.pause()));
    audio.addEventListener('play', () => listen.setAttribute('aria-label', 'Pause'));
    audio.addEventListener('pause', () => listen.setAttribute('aria-label', 'Listen live'));
  })();</script>` }),
}));

// A podcast page with a podcast player library: the episode's cover beside the
// bar, skip buttons, the playback rate.
define('shikwasa-audio', (n) => ({
  url: 'https://podcasts.example/show/slow-travel/ep-42', library: 'shikwasa',
  html: page(n, { title: 'Ep. 42: Harbours - Slow Travel', head: `<link rel="stylesheet" href="${NM}/shikwasa/dist/style.css">`,
    body: `${siteHeader(n, 'Podcasts')}<main id="${n('content')}" style="padding:20px 24px;width:1000px">
      <h1 class="${n('episode-title')}">Ep. 42: Harbours</h1><p>Slow Travel · 41 min</p>
      <div class="${n('episode-player')}" style="width:800px"></div>${episodeNotes(n)}</main>`,
    script: `<script src="${NM}/shikwasa/dist/shikwasa.min.js"></script><script>
      window.player = new Shikwasa.Player({ container: () => document.querySelector('.${n('episode-player')}'),
        audio: { title: 'Ep. 42: Harbours', artist: 'Slow Travel', cover: '${POSTER}', src: '${SONG}' } });
    </script>` }),
}));

// The bar of unnamed divs that seek on pointer events only, which the browser
// leaves out of the accessibility tree, beside a clock of the time left and no
// seek keys: nothing the program reads shows where the bar is or where playback
// stands, on every page the player is on.
for (const [name, p] of Object.entries(PAGES)) {
  if (name.startsWith('site-edge-player-')) {
    p.noRoad = 'the bar is unnamed divs that seek on pointer events only (out of the accessibility tree), the only ' +
      'clock shows the time left and the player takes no keys: nothing readable shows where the bar is or the time';
  }
}

// ---- Sound players and look-alikes as large as a player ----
// Each holds a bar across a box of a player's size and shape, a clock, skip
// buttons or a play toggle, as a video's player does, and no video: podcast,
// waveform, audiobook, lecture, radio and music players, a chat's voice
// message, thumbnails with their length, captioned screenshots, an animation
// player and a slideshow with a progress bar.

// A player of the page's own for an <audio>: a clock, a range with the
// position as value text, play and skip buttons, in the words given.
const AUDIO_JS = (root, { play, pause, back = 15, ahead = 30, of = 'of' }) => `<script>(() => {
  ${CLOCK_JS}
  const root = document.querySelector('${root}'), audio = root.querySelector('audio');
  const q = (k) => root.querySelector('[data-k="' + k + '"]');
  const draw = () => {
    const length = audio.duration || 0;
    if (q('seek')) {
      q('seek').max = length; q('seek').value = audio.currentTime;
      q('seek').setAttribute('aria-valuetext', clock(audio.currentTime) + ' ${of} ' + clock(length));
    }
    if (q('now')) q('now').textContent = clock(audio.currentTime);
    if (q('all')) q('all').textContent = clock(length);
  };
  for (const e of ['timeupdate', 'seeked', 'loadedmetadata']) audio.addEventListener(e, draw);
  q('seek')?.addEventListener('input', () => { audio.currentTime = Number(q('seek').value); });
  const toggle = q('toggle');
  toggle?.addEventListener('click', () => (audio.paused ? audio.play() : audio.pause()));
  audio.addEventListener('play', () => toggle?.setAttribute('aria-label', '${pause}'));
  audio.addEventListener('pause', () => toggle?.setAttribute('aria-label', '${play}'));
  q('back')?.addEventListener('click', () => { audio.currentTime = Math.max(0, audio.currentTime - ${back}); });
  q('ahead')?.addEventListener('click', () => { audio.currentTime = Math.min(audio.duration || 0, audio.currentTime + ${ahead}); });
})();</script>`;

// A podcast episode's card in a video's shape (880 by 495): the episode's
// art blurred behind it, the square cover, the title, chapter buttons, and
// across the bottom a range reading "0:23 of 0:30", the clock and the time
// left, back 15 and forward 30 seconds, pause and the speed.
define('podcast-card', (n) => ({
  url: 'https://wavecast.example/slow-travel/episodes/43', library: 'site',
  html: page(n, { title: 'Ep. 43: Sleeper cabins - Slow Travel', head: `<style>
      .${n('card')} { position:relative; width:880px; height:495px; border-radius:14px; overflow:hidden; color:#fff; background:#1c2733; }
      .${n('backdrop')} { position:absolute; inset:0; width:100%; height:100%; object-fit:cover; filter:blur(24px) brightness(.5); }
      .${n('top')} { position:absolute; left:32px; top:32px; right:32px; display:flex; gap:28px; }
      .${n('chapters')} { list-style:none; margin:12px 0 0; padding:0; }
      .${n('chapters')} button { background:none; border:0; color:#dde; font:14px sans-serif; padding:3px 0; cursor:pointer; }
      .${n('bar')} { position:absolute; left:0; right:0; bottom:0; height:92px; padding:8px 24px; background:#0006; }
      .${n('bar')} input { width:100%; margin:0; }
      .${n('row')} { display:flex; align-items:center; gap:14px; font:14px sans-serif; }
      .${n('row')} button { background:none; border:0; color:#fff; font:18px sans-serif; cursor:pointer; }
    </style>`,
    body: `${siteHeader(n, 'Wavecast')}<main id="${n('content')}" style="padding:20px 24px;width:1000px">
      <h1 class="${n('show-title')}">Slow Travel</h1>
      <div class="${n('card')}" data-player>
        <img class="${n('backdrop')}" src="${POSTER}" alt="">
        <audio src="${SONG}" loop preload="auto"></audio>
        <div class="${n('top')}"><img class="${n('cover')}" src="${POSTER}" alt="Slow Travel cover art" width="220" height="220">
          <div><h2 class="${n('episode')}" style="margin:0">Ep. 43: Sleeper cabins</h2><p style="margin:4px 0">Slow Travel · 12 March · 48 min</p>
          <ol class="${n('chapters')}">${['0:00 Welcome', '6:12 Booking a cabin', '19:40 The night train to Split', '33:05 Listener mail']
    .map((t) => `<li><button type="button" class="${n('chapter')}">${t}</button></li>`).join('')}</ol></div></div>
        <div class="${n('bar')}"><input type="range" data-k="seek" class="${n('seek')}" min="0" max="30" step="1" value="0" aria-label="Seek">
          <div class="${n('row')}"><span data-k="now" class="${n('elapsed')}">0:00</span>
            <button type="button" data-k="back" class="${n('back')}" aria-label="Back 15 seconds">↺</button>
            <button type="button" data-k="toggle" class="${n('toggle')}" aria-label="Play">▶</button>
            <button type="button" data-k="ahead" class="${n('ahead')}" aria-label="Forward 30 seconds">↻</button>
            <span style="flex:1"></span><button type="button" class="${n('speed')}" aria-label="Playback speed">1×</button>
            <span data-k="all" class="${n('length')}">0:00</span></div></div></div>
      ${episodeNotes(n)}</main>`,
    script: AUDIO_JS(`.${n('card')}`, { play: 'Play', pause: 'Pause' }) }),
}));

// wavesurfer.js: an episode's waveform across the bottom of a card of a
// video's shape, the cover beside the title, play and the clock.
define('wavesurfer-podcast', (n) => ({
  url: 'https://wavecast.example/harbour-hours/episodes/7', library: 'wavesurfer',
  html: page(n, { title: 'Harbour Hours #7 - Wavecast', head: `<style>
      .${n('card')} { position:relative; width:800px; height:450px; padding:28px; border-radius:12px; background:#20303f; color:#fff; }
      .${n('wave')} { position:absolute; left:28px; right:28px; bottom:64px; }
      .${n('row')} { position:absolute; left:28px; right:28px; bottom:16px; display:flex; gap:16px; align-items:center; font:14px sans-serif; }
      .${n('row')} button { width:40px; height:40px; border-radius:50%; border:0; cursor:pointer; }
    </style>`,
    body: `${siteHeader(n, 'Wavecast')}<main id="${n('content')}" style="padding:20px 24px;width:1000px">
      <h1>Harbour Hours</h1>
      <div class="${n('card')}" data-player><audio src="${SONG}" loop preload="auto"></audio>
        <div style="display:flex;gap:24px"><img class="${n('cover')}" src="${POSTER}" alt="Harbour Hours" width="180" height="180">
          <div><h2 style="margin:0">#7: Lighthouse keepers</h2><p>With Anke Vos · 30 min</p></div></div>
        <div class="${n('wave')}"></div>
        <div class="${n('row')}"><button type="button" class="${n('toggle')}" aria-label="Play">▶</button>
          <span class="${n('clock')}">0:00 / 0:30</span></div></div>
      ${episodeNotes(n)}</main>`,
    script: `<script src="${NM}/wavesurfer.js/dist/wavesurfer.min.js"></script><script>(() => {
      ${CLOCK_JS}
      const card = document.querySelector('.${n('card')}'), audio = card.querySelector('audio');
      const peaks = [Array.from({ length: 600 }, (_, i) => Math.sin(i / 7) * Math.sin(i / 53) * 0.9)];
      const ws = WaveSurfer.create({ container: card.querySelector('.${n('wave')}'), height: 96, waveColor: '#8aa',
        progressColor: '#fc6', media: audio, peaks, duration: 30, barWidth: 2, barGap: 1 });
      const toggle = card.querySelector('.${n('toggle')}');
      toggle.addEventListener('click', () => ws.playPause());
      audio.addEventListener('play', () => toggle.setAttribute('aria-label', 'Pause'));
      audio.addEventListener('pause', () => toggle.setAttribute('aria-label', 'Play'));
      audio.addEventListener('timeupdate', () => {
        card.querySelector('.${n('clock')}').textContent = clock(audio.currentTime) + ' / ' + clock(audio.duration);
      });
    })();</script>` }),
}));

// An audiobook shop's player (German), as wide as a player and as tall: the
// square cover on the left, the chapter, skip 30 s either way, a range of the
// position with its value text, the speed and a sleep timer.
define('audiobook-player', (n) => ({
  url: 'https://hoerbuchladen.example/titel/die-faehre/hoeren', library: 'site',
  html: page(n, { title: 'Die Fähre – Hörprobe - Hörbuchladen', head: `<style>
      .${n('box')} { position:relative; display:flex; gap:32px; width:960px; height:540px; padding:40px; background:#f4efe6; border-radius:10px; }
      .${n('side')} { flex:1; display:flex; flex-direction:column; gap:14px; }
      .${n('knobs')} { display:flex; gap:18px; align-items:center; }
      .${n('knobs')} button { height:48px; min-width:48px; border-radius:24px; border:1px solid #888; background:#fff; cursor:pointer; }
    </style>`,
    body: `${siteHeader(n, 'Hörbuchladen')}<main id="${n('content')}" style="padding:20px 24px;width:1100px">
      <h1>Die Fähre</h1><p>Gelesen von Jana Roth · 7 Std. 12 Min.</p>
      <section class="${n('box')}" aria-label="Hörprobe" data-player><audio src="${SONG}" loop preload="auto"></audio>
        <img class="${n('cover')}" src="${POSTER}" alt="Cover: Die Fähre" width="420" height="420">
        <div class="${n('side')}"><h2 style="margin:0">Kapitel 3: Nebel über dem Sund</h2>
          <label>Kapitel <select class="${n('chapter')}"><option>Kapitel 1</option><option>Kapitel 2</option><option selected>Kapitel 3</option></select></label>
          <input type="range" data-k="seek" class="${n('position')}" min="0" max="30" value="0" aria-label="Position">
          <div style="display:flex;justify-content:space-between"><span data-k="now">0:00</span><span data-k="all">0:00</span></div>
          <div class="${n('knobs')}"><button type="button" data-k="back" aria-label="30 Sekunden zurück">−30</button>
            <button type="button" data-k="toggle" aria-label="Abspielen">▶</button>
            <button type="button" data-k="ahead" aria-label="30 Sekunden vor">+30</button></div>
          <div class="${n('knobs')}"><button type="button" aria-label="Geschwindigkeit">1,0×</button>
            <button type="button" aria-label="Einschlaftimer">☾</button></div></div></section>
      <p class="${n('blurb')}">Eine Fährfrau, ein Sturm und ein Brief, der dreißig Jahre zu spät kommt.</p></main>`,
    script: AUDIO_JS(`.${n('box')}`, { play: 'Abspielen', pause: 'Pausieren', back: 30, of: 'von' }) }),
}));

// A university's recorded lecture with sound only (Spanish): the slide shown
// is a picture of a video's size and shape, and the lecture's bar lies over
// its bottom edge as a video's does: play, back and ahead, a range reading
// "0:23 de 0:30", the clock with its length and the sound.
define('lecture-audio', (n) => ({
  url: 'https://campus.example/cursos/hidrologia/clase-3', library: 'site',
  html: page(n, { title: 'Clase 3: El ciclo del agua - Campus', head: `<style>
      .${n('stage')} { position:relative; width:960px; height:540px; background:#fff; }
      .${n('slide')} { display:block; width:960px; height:540px; }
      .${n('bar')} { position:absolute; left:0; right:0; bottom:0; height:52px; display:flex; align-items:center; gap:12px; padding:0 14px;
        background:#000a; color:#fff; font:14px sans-serif; }
      .${n('bar')} button { background:none; border:0; color:#fff; font:18px sans-serif; cursor:pointer; }
    </style>`,
    body: `${siteHeader(n, 'Campus')}<main id="${n('content')}" style="padding:20px 24px;width:1000px">
      <h1>Clase 3: El ciclo del agua</h1>
      <div class="${n('stage')}" data-player><audio src="${SONG}" loop preload="auto"></audio>
        <img class="${n('slide')}" src="${POSTER}" alt="Diapositiva 4: evaporación y condensación">
        <div class="${n('bar')}"><button type="button" data-k="toggle" aria-label="Reproducir">▶</button>
          <button type="button" data-k="back" aria-label="Retroceder 15 segundos">⟲</button>
          <button type="button" data-k="ahead" aria-label="Avanzar 15 segundos">⟳</button>
          <input type="range" data-k="seek" class="${n('seek')}" min="0" max="30" value="0" style="flex:1" aria-label="Barra de progreso">
          <span><span data-k="now">0:00</span> / <span data-k="all">0:00</span></span>
          <button type="button" class="${n('sound')}" aria-label="Silenciar">🔊</button></div></div>
      <p class="${n('summary')}">Solo audio: las diapositivas cambian con la clase.</p></main>`,
    script: AUDIO_JS(`.${n('stage')}`, { play: 'Reproducir', pause: 'Pausa', ahead: 15, of: 'de' }) }),
}));

// A radio station streaming live (French): the show's picture as large as a
// video, a bar over its bottom with pause, "EN DIRECT", the show's hours and
// the sound; nothing to seek.
define('radio-live-picture', (n) => ({
  url: 'https://radiocote.example/direct', library: 'site',
  html: page(n, { title: 'Écouter en direct - Radio Côte', head: `<style>
      .${n('scene')} { position:relative; width:960px; height:540px; background:#123; }
      .${n('scene')} img { display:block; width:960px; height:540px; }
      .${n('strip')} { position:absolute; left:0; right:0; bottom:0; height:56px; display:flex; align-items:center; gap:16px; padding:0 16px;
        background:#000b; color:#fff; font:14px sans-serif; }
      .${n('strip')} button { background:none; border:0; color:#fff; font:20px sans-serif; cursor:pointer; }
      .${n('badge')} { background:#d00; padding:1px 6px; border-radius:3px; font-weight:bold; }
    </style>`,
    body: `${siteHeader(n, 'Radio Côte')}<main id="${n('content')}" style="padding:20px 24px;width:1000px">
      <h1>Radio Côte 101.7</h1>
      <div class="${n('scene')}" data-player><audio src="${SONG}" loop preload="auto"></audio>
        <img src="${POSTER}" alt="La matinale avec Claire Morel">
        <div class="${n('strip')}"><button type="button" data-k="toggle" aria-label="Lecture">▶</button>
          <span class="${n('badge')}">EN DIRECT</span><span class="${n('show')}">La matinale · 06:00 – 09:00</span>
          <span style="flex:1"></span><button type="button" class="${n('mute')}" aria-label="Couper le son">🔊</button>
          <input type="range" class="${n('volume')}" aria-label="Volume" min="0" max="100" value="80" style="width:140px"></div></div>
      <h2>Programme</h2><p class="${n('schedule')}">09:00 Le journal · 09:30 Côte et culture · 11:00 La musique du jour</p></main>`,
    script: AUDIO_JS(`.${n('scene')}`, { play: 'Lecture', pause: 'Pause' }) }),
}));

// AmplitudeJS: a music player of the site's own markup, bound by the
// library's class words; the album's square cover, prev, play and next, the
// song's range, the clock and its length.
define('amplitude-music', (n) => ({
  url: 'https://tidepool.example/album/harbour-lights', library: 'amplitude',
  html: page(n, { title: 'Harbour Lights - Tidepool', head: `<style>
      .${n('deck')} { display:flex; gap:36px; width:960px; height:520px; padding:40px; background:#111; color:#eee; border-radius:10px; }
      .${n('deck')} button { width:52px; height:52px; border-radius:50%; border:0; cursor:pointer; }
      .${n('controls')} { display:flex; gap:14px; align-items:center; margin-top:24px; }
    </style>`,
    body: `${siteHeader(n, 'Tidepool')}<main id="${n('content')}" style="padding:20px 24px;width:1100px">
      <div class="${n('deck')}" data-player><img data-amplitude-song-info="cover_art_url" class="${n('cover')}" width="440" height="440" alt="Album cover">
        <div style="flex:1"><h1 data-amplitude-song-info="name" style="margin:0">Low tide</h1><p data-amplitude-song-info="artist">The Moorings</p>
          <input type="range" class="amplitude-song-slider" step=".1" aria-label="Song position" style="width:100%">
          <p><span class="amplitude-current-time">0:00</span> / <span class="amplitude-duration-time">0:30</span></p>
          <div class="${n('controls')}"><button type="button" class="amplitude-prev" aria-label="Previous track">⏮</button>
            <button type="button" class="amplitude-play-pause" aria-label="Play">▶</button>
            <button type="button" class="amplitude-next" aria-label="Next track">⏭</button>
            <button type="button" class="amplitude-shuffle" aria-label="Shuffle">⇄</button>
            <button type="button" class="amplitude-repeat" aria-label="Repeat">↻</button></div></div></div>
      <ol class="${n('tracks')}">${['Lanterns', 'Low tide', 'The ferry home'].map((t) => `<li>${t}</li>`).join('')}</ol></main>`,
    script: `<script src="${NM}/amplitudejs/dist/amplitude.min.js"></script><script>
      Amplitude.init({ songs: [{ name: 'Low tide', artist: 'The Moorings', album: 'Harbour Lights', url: '${SONG}', cover_art_url: '${POSTER}' },
        { name: 'Salt', artist: 'The Moorings', album: 'Harbour Lights', url: '${SONG}', cover_art_url: '${POSTER}' }],
        volume: 0, callbacks: { initialized: () => Amplitude.play() } });
      const pp = document.querySelector('.amplitude-play-pause');
      setInterval(() => pp.setAttribute('aria-label', Amplitude.getPlayerState() === 'playing' ? 'Pause' : 'Play'), 250);
    </script>` }),
}));

// A chat thread (Dutch) with voice messages: play, a range of the message's
// position and its length in each bubble.
define('chat-voice-message', (n) => ({
  url: 'https://praatpaal.example/chat/ilse', library: 'site',
  html: page(n, { title: 'Ilse - Praatpaal', head: `<style>
      .${n('thread')} { width:720px; display:flex; flex-direction:column; gap:14px; padding:24px; background:#e9edf1; }
      .${n('bubble')} { display:flex; gap:10px; align-items:center; width:380px; padding:10px 14px; border-radius:16px; background:#fff; }
      .${n('bubble')} button { width:36px; height:36px; border-radius:50%; border:0; background:#2a7; color:#fff; cursor:pointer; }
      .${n('bubble')} input { flex:1; }
    </style>`,
    body: `${siteHeader(n, 'Praatpaal')}<main id="${n('content')}" style="padding:20px 24px;width:1000px"><h1>Ilse</h1>
      <div class="${n('thread')}" role="log" aria-label="Berichten">
        <p class="${n('text')}" style="margin:0">Zie je morgen bij de haven?</p>
        <div class="${n('bubble')}" data-player><audio src="${SONG}" preload="auto"></audio>
          <button type="button" data-k="toggle" aria-label="Spraakbericht afspelen">▶</button>
          <input type="range" data-k="seek" class="${n('wave')}" min="0" max="30" value="0" aria-label="Spraakbericht">
          <span data-k="all" class="${n('length')}">0:00</span></div>
        <p class="${n('text')}" style="margin:0">Ja! Om tien uur.</p></div></main>`,
    script: AUDIO_JS(`.${n('bubble')}`, { play: 'Spraakbericht afspelen', pause: 'Pauzeren', of: 'van' }) }),
}));

// A channel's front page: a featured thumbnail as large as a player, with
// its length, the part watched as a line across its bottom and a play icon in
// its middle, and a row of smaller ones; every thumbnail is a link to its page.
define('channel-thumbnails', (n) => ({
  url: 'https://clipbay.example/c/harbourlight', library: 'none',
  html: page(n, { title: 'Harbourlight - Clipbay', head: `<style>
      .${n('feature')} { position:relative; display:block; width:960px; height:540px; }
      .${n('feature')} img { display:block; width:960px; height:540px; }
      .${n('badge')} { position:absolute; right:10px; bottom:14px; background:#000c; color:#fff; font:13px sans-serif; padding:1px 6px; border-radius:3px; }
      .${n('seen')} { position:absolute; left:0; right:0; bottom:0; height:5px; background:#fff6; }
      .${n('seen')} div { width:40%; height:100%; background:#e22; }
      .${n('icon')} { position:absolute; left:50%; top:50%; width:88px; height:62px; margin:-31px 0 0 -44px; border-radius:14px; background:#e22c; }
      .${n('row')} { display:flex; gap:16px; margin-top:20px; }
      .${n('row')} a { position:relative; display:block; width:300px; height:169px; }
    </style>`,
    body: `${siteHeader(n, 'Clipbay')}<main id="${n('content')}" style="padding:20px 24px;width:1000px"><h1>Harbourlight</h1>
      <a class="${n('feature')}" href="/watch/2218"><img src="${POSTER}" alt="">
        <span class="${n('icon')}" aria-hidden="true"></span><span class="${n('badge')}">22:18</span>
        <div class="${n('seen')}"><div></div></div></a>
      <h2 class="${n('feature-title')}"><a href="/watch/2218">A night on the harbour ferry</a></h2>
      <div class="${n('row')}">${[['8:04', 'Tide tables explained'], ['15:47', 'Lighthouse at dawn'], ['3:12', 'Gulls']].map(([d, t], i) =>
    `<a href="/watch/${300 + i}" aria-label="${t}">${IMG('', 300, 169)}<span class="${n('badge')}">${d}</span></a>`).join('')}</div></main>` }),
}));

// A review of a video app with screenshots in figures named by their
// captions: the player's screenshot with its clock in the caption.
define('app-review-figures', (n) => ({
  url: 'https://techpaper.example/reviews/clipbox-4', library: 'none',
  html: page(n, { title: 'Clipbox 4 review - Techpaper', head: `<style>
      .${n('shot')} { margin:24px 0; width:960px; }
      .${n('shot')} img { display:block; width:960px; height:540px; }
      .${n('shot')} figcaption { font:14px sans-serif; color:#555; padding-top:6px; }
    </style>`,
    body: `${siteHeader(n, 'Techpaper')}<main id="${n('content')}" style="padding:20px 24px;width:1000px">
      <h1>Clipbox 4 review: a faster media player</h1>
      <p class="${n('lede')}">The new version starts in half the time and finally remembers where you stopped.</p>
      <figure class="${n('shot')}">${IMG('Screenshot of Clipbox 4', 960, 540)}
        <figcaption>The media player at 12:04 / 45:00, with play, the seek bar and full screen along the bottom.</figcaption></figure>
      <p class="${n('body-text')}">Seeking is quick, and the new bar shows chapters.</p>
      <figure class="${n('shot')}">${IMG('Screenshot of the settings', 960, 540)}
        <figcaption>Playback settings: speed, quality and the seek step.</figcaption></figure></main>` }),
}));

// An animation with the lottie-player web component's controls: play,
// stop, a seek range, the frame and loop.
const LOTTIE = JSON.stringify({ v: '5.7.4', fr: 30, ip: 0, op: 300, w: 960, h: 540, nm: 'ferry', ddd: 0, assets: [],
  layers: [{ ddd: 0, ind: 1, ty: 4, nm: 'boat', sr: 1, ip: 0, op: 300, st: 0, bm: 0, ao: 0,
    ks: { o: { a: 0, k: 100 }, r: { a: 0, k: 0 }, a: { a: 0, k: [0, 0, 0] }, s: { a: 0, k: [100, 100, 100] },
      p: { a: 1, k: [{ t: 0, s: [120, 300, 0], i: { x: [0.5], y: [0.5] }, o: { x: [0.5], y: [0.5] } }, { t: 300, s: [840, 300, 0] }] } },
    shapes: [{ ty: 'rc', nm: 'hull', p: { a: 0, k: [0, 0] }, s: { a: 0, k: [180, 60] }, r: { a: 0, k: 12 } },
      { ty: 'fl', nm: 'paint', c: { a: 0, k: [0.85, 0.3, 0.2, 1] }, o: { a: 0, k: 100 } }] }] });
define('lottie-animation', (n) => ({
  url: 'https://motionlab.example/work/ferry-loop', library: 'lottie',
  html: page(n, { title: 'Ferry loop - Motionlab', body: `${siteHeader(n, 'Motionlab')}<main id="${n('content')}" style="padding:20px 24px;width:1000px">
      <h1>Ferry loop</h1>
      <lottie-player class="${n('anim')}" data-player controls loop autoplay background="#cfe3f0"
        style="width:960px;height:540px" src='${LOTTIE}'></lottie-player>
      <p class="${n('credits')}">Animation for the harbour festival, 10 seconds, loops.</p></main>`,
    script: `<script src="${NM}/@lottiefiles/lottie-player/dist/lottie-player.js"></script>` }),
}));

// Splide: a slideshow of photos as large as a player, playing by itself,
// its progress bar across the bottom, arrows, dots and a pause toggle.
define('splide-slideshow', (n) => ({
  url: 'https://fjordhotel.example/rooms', library: 'splide',
  html: page(n, { title: 'Rooms - Fjord Hotel', head: `<link rel="stylesheet" href="${NM}/@splidejs/splide/dist/css/splide.min.css"><style>
      .splide__slide img { display:block; width:960px; height:540px; }
      .splide__progress__bar { height:5px; background:#fc0; }
      .splide__toggle { position:absolute; left:12px; bottom:16px; z-index:2; }
    </style>`,
    body: `${siteHeader(n, 'Fjord Hotel')}<main id="${n('content')}" style="padding:20px 24px;width:1000px"><h1>Our rooms</h1>
      <section class="splide ${n('rooms')}" aria-label="Photos of the rooms" data-player style="width:960px">
        <div class="splide__track"><ul class="splide__list">${['Double room with a fjord view', 'Suite with a balcony', 'Breakfast room', 'Sauna']
    .map((t) => `<li class="splide__slide">${IMG(t, 960, 540)}</li>`).join('')}</ul></div>
        <div class="splide__progress"><div class="splide__progress__bar"></div></div>
        <button class="splide__toggle" type="button"><span class="splide__toggle__play">▶</span><span class="splide__toggle__pause">❚❚</span></button>
      </section><p class="${n('rooms-text')}">Every room looks over the water.</p></main>`,
    script: `<script src="${NM}/@splidejs/splide/dist/js/splide.min.js"></script><script>
      new Splide('.${n('rooms')}', { type: 'loop', autoplay: true, interval: 6000, width: 960, height: 540 }).mount();</script>` }),
}));

// ---- Shapes a player takes: an upright picture with a rail of controls
// down its side, cards over the picture (suggestions on a pause, an end
// screen), a play button drawn as an image, a bar drawn on a canvas ----

const PLAY_SVG = `data:image/svg+xml,${encodeURIComponent('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M8 5v14l11-7z" fill="#fff"/></svg>')}`;
const PAUSE_SVG = `data:image/svg+xml,${encodeURIComponent('<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path d="M6 5h4v14H6zm8 0h4v14h-4z" fill="#fff"/></svg>')}`;

// The script every shape player shares: `q(k)` finds a part by data-k; the
// play image or button flips its name and picture; the bar (a range input or
// a canvas) follows playback and seeks on a press; the clock shows time and
// length; `cards` shows the cards while `cardsWhen(video)` holds.
const SHAPE_JS = (root, { play, pause, cardsWhen = '() => false' }) => `<script>(() => {
  ${CLOCK_JS}
  const root = document.querySelector('${root}'), video = root.querySelector('video');
  const q = (k) => root.querySelector('[data-k="' + k + '"]');
  const toggle = q('toggle'), bar = q('bar'), cards = q('cards');
  const length = () => video.duration || 0;
  const draw = () => {
    if (bar && bar.localName === 'input') { bar.max = length(); bar.value = video.currentTime; }
    if (bar && bar.localName === 'canvas') {
      const g = bar.getContext('2d'), w = bar.width, h = bar.height;
      g.clearRect(0, 0, w, h); g.fillStyle = '#fff5'; g.fillRect(0, h / 2 - 3, w, 6);
      g.fillStyle = '#e33'; g.fillRect(0, h / 2 - 3, length() ? w * video.currentTime / length() : 0, 6);
    }
    if (q('clock')) q('clock').textContent = clock(video.currentTime) + ' / ' + clock(length());
    if (cards) cards.hidden = !(${cardsWhen})(video);
  };
  for (const e of ['timeupdate', 'seeked', 'loadedmetadata', 'play', 'pause']) video.addEventListener(e, draw);
  if (bar && bar.localName === 'input') bar.addEventListener('input', () => { video.currentTime = Number(bar.value); });
  if (bar && bar.localName === 'canvas') bar.addEventListener('mousedown', (e) => {
    const r = bar.getBoundingClientRect();
    video.currentTime = Math.min(1, Math.max(0, (e.clientX - r.left) / r.width)) * length();
  });
  const flip = () => (video.paused ? video.play() : video.pause());
  toggle.addEventListener('click', flip);
  toggle.addEventListener('keydown', (e) => { if (e.key === 'Enter' || e.key === ' ') { e.preventDefault(); flip(); } });
  const name = () => {
    toggle.setAttribute(toggle.localName === 'img' ? 'alt' : 'aria-label', video.paused ? '${play}' : '${pause}');
    if (toggle.localName === 'img') toggle.src = video.paused ? '${PLAY_SVG}' : '${PAUSE_SVG}';
  };
  video.addEventListener('play', name); video.addEventListener('pause', name);
  q('back')?.addEventListener('click', () => { video.currentTime = Math.max(0, video.currentTime - 10); });
  q('ahead')?.addEventListener('click', () => { video.currentTime = Math.min(length(), video.currentTime + 10); });
  q('sound')?.addEventListener('click', () => { video.muted = !video.muted; });
})();</script>`;
const shapeCards = (n, c, titles) => `<div class="${c('cards')}" data-k="cards" hidden>${titles.map(([t, d], i) =>
  `<a class="${c('card')}" href="/watch/${700 + i}"><img src="${POSTER}" alt="" width="160" height="90"><span class="${c('card-title')}">${t}</span><span class="${c('card-length')}">${d}</span></a>`).join('')}</div>`;

// A Hindi site's upright clip (405 by 720) with a rail beside the picture,
// outside it: the play button drawn as an image, back and ahead 10 s, the
// sound, a vertical range for the position and the clock.
function siteRailPlayer(n) {
  const c = (x) => n(`rl-${x}`);
  return {
    head: `<style>
      .${c('box')} { position:relative; display:flex; width:470px; height:720px; background:#000; }
      .${c('box')} video { width:405px; height:720px; object-fit:cover; display:block; }
      .${c('rail')} { width:65px; display:flex; flex-direction:column; align-items:center; gap:14px; padding:14px 0; background:#111; color:#fff; font:11px sans-serif; }
      .${c('rail')} button { width:44px; height:44px; border:0; border-radius:50%; background:#333; color:#fff; cursor:pointer; }
      .${c('rail')} img { width:44px; height:44px; cursor:pointer; }
      .${c('rail')} input { writing-mode:vertical-lr; direction:rtl; width:20px; flex:1; margin:0; }
    </style>`,
    player: `<div class="${c('box')}" data-player><video src="${CLIP}" poster="${POSTER}" loop muted playsinline preload="auto"></video>
      <div class="${c('rail')}"><img class="${c('toggle')}" data-k="toggle" src="${PLAY_SVG}" alt="चलाएँ" tabindex="0">
        <button type="button" data-k="back" aria-label="10 सेकंड पीछे">«</button><button type="button" data-k="ahead" aria-label="10 सेकंड आगे">»</button>
        <button type="button" data-k="sound" aria-label="आवाज़">♪</button>
        <input type="range" class="${c('bar')}" data-k="bar" min="0" max="0" step="1" value="0" aria-label="स्थिति">
        <span class="${c('clock')}" data-k="clock">0:00 / 0:00</span></div></div>`,
    script: SHAPE_JS(`.${c('box')}`, { play: 'चलाएँ', pause: 'रोकें' }),
  };
}
PLAYERS['site-rail-player'] = siteRailPlayer;

// An upright clip (Portuguese) with its controls down the right edge over the
// picture, a thin bar along its bottom, and on a pause two suggested videos
// as cards over the picture.
function siteReelCardsPlayer(n) {
  const c = (x) => n(`rc-${x}`);
  return {
    head: `<style>
      .${c('box')} { position:relative; width:405px; height:720px; background:#000; border-radius:10px; overflow:hidden; }
      .${c('box')} video { width:100%; height:100%; object-fit:cover; display:block; }
      .${c('side')} { position:absolute; right:8px; bottom:60px; display:flex; flex-direction:column; gap:12px; }
      .${c('side')} button { width:46px; height:46px; border:0; border-radius:50%; background:#0008; color:#fff; cursor:pointer; }
      .${c('line')} { position:absolute; left:0; right:0; bottom:0; height:6px; margin:0; }
      .${c('cards')} { position:absolute; left:20px; right:70px; top:180px; display:flex; flex-direction:column; gap:12px; }
      .${c('card')} { display:flex; gap:8px; align-items:center; padding:6px; background:#000b; color:#fff; text-decoration:none; font:13px sans-serif; border-radius:8px; }
      .${c('clock')} { position:absolute; left:10px; top:10px; color:#fff; font:12px sans-serif; background:#0007; padding:1px 6px; border-radius:8px; }
    </style>`,
    player: `<div class="${c('box')}" data-player><video src="${CLIP}" poster="${POSTER}" loop muted playsinline preload="auto"></video>
      <span class="${c('clock')}" data-k="clock">0:00 / 0:00</span>
      ${shapeCards(n, c, [['Receita de pão em 5 minutos', '4:12'], ['Feira de sábado no Porto', '7:40']])}
      <div class="${c('side')}"><button type="button" class="${c('toggle')}" data-k="toggle" aria-label="Reproduzir">▶</button>
        <button type="button" data-k="sound" aria-label="Som">♪</button></div>
      <input type="range" class="${c('line')}" data-k="bar" min="0" max="0" step="1" value="0" aria-label="Progresso"></div>`,
    script: `${SHAPE_JS(`.${c('box')}`, { play: 'Reproduzir', pause: 'Pausar', cardsWhen: '(v) => v.paused && v.currentTime > 0' })}<script>
      (() => { const v = document.querySelector('.${c('box')} video'); let once = false;
        v.addEventListener('timeupdate', () => { if (!once && v.currentTime > 1.5) { once = true; v.pause(); } }); })();</script>`,
  };
}
PLAYERS['site-reel-cards-player'] = siteReelCardsPlayer;

// A German site's player (960 by 540): its bar drawn on a canvas inside three
// wrappers, and in the last 20 seconds an end screen of four suggested videos
// as cards over the picture (the page starts near the end).
function siteEndscreenPlayer(n) {
  const c = (x) => n(`es-${x}`);
  return {
    head: `<style>
      .${c('box')} { position:relative; width:960px; height:540px; background:#000; }
      .${c('box')} video { width:100%; height:100%; display:block; }
      .${c('bottom')} { position:absolute; left:0; right:0; bottom:0; height:54px; display:flex; align-items:center; gap:10px; padding:0 12px;
        background:linear-gradient(#0000,#000c); color:#fff; font:14px sans-serif; }
      .${c('bottom')} button { background:none; border:0; color:#fff; font:18px sans-serif; cursor:pointer; }
      .${c('w1')} { flex:1; } .${c('w2')}, .${c('w3')} { height:24px; }
      .${c('bar')} { display:block; width:100%; height:24px; cursor:pointer; }
      .${c('cards')} { position:absolute; left:60px; right:60px; top:80px; display:grid; grid-template-columns:1fr 1fr; gap:20px; }
      .${c('card')} { display:flex; gap:10px; align-items:center; padding:8px; background:#000c; color:#fff; text-decoration:none; font:14px sans-serif; }
    </style>`,
    player: `<div class="${c('box')}" data-player><video src="${CLIP}" poster="${POSTER}" muted playsinline preload="auto"></video>
      ${shapeCards(n, c, [['Brot backen wie früher', '12:30'], ['Der Hafen bei Nacht', '8:02'], ['Fahrradtour an der Elbe', '21:15'], ['Wie Schleusen funktionieren', '9:44']])}
      <div class="${c('bottom')}"><button type="button" data-k="toggle" aria-label="Abspielen">▶</button>
        <div class="${c('w1')}"><div class="${c('w2')}"><div class="${c('w3')}"><canvas class="${c('bar')}" data-k="bar" width="760" height="24"></canvas></div></div></div>
        <span class="${c('clock')}" data-k="clock">0:00 / 0:00</span><button type="button" data-k="sound" aria-label="Ton">♪</button></div></div>`,
    script: `${SHAPE_JS(`.${c('box')}`, { play: 'Abspielen', pause: 'Pause', cardsWhen: '(v) => v.duration && v.currentTime > v.duration - 20' })}<script>
      (() => { const v = document.querySelector('.${c('box')} video');
        v.addEventListener('loadedmetadata', () => { if (!location.hash.includes('start')) v.currentTime = v.duration - 16; }, { once: true }); })();</script>`,
  };
}
PLAYERS['site-endscreen-player'] = siteEndscreenPlayer;

// An Italian site's player (960 by 540): the play button an image in the
// control bar, the bar drawn on a canvas, the clock and the sound.
function siteSpritePlayer(n) {
  const c = (x) => n(`sp-${x}`);
  return {
    head: `<style>
      .${c('box')} { position:relative; width:960px; height:540px; background:#000; }
      .${c('box')} video { width:100%; height:100%; display:block; }
      .${c('bottom')} { position:absolute; left:0; right:0; bottom:0; height:50px; display:flex; align-items:center; gap:12px; padding:0 12px;
        background:#000a; color:#fff; font:14px sans-serif; }
      .${c('bottom')} img { width:32px; height:32px; cursor:pointer; }
      .${c('bottom')} button { background:none; border:0; color:#fff; font:18px sans-serif; cursor:pointer; }
      .${c('track')} { flex:1; } .${c('bar')} { display:block; width:100%; height:20px; cursor:pointer; }
    </style>`,
    player: `<div class="${c('box')}" data-player><video src="${CLIP}" poster="${POSTER}" loop muted playsinline preload="auto"></video>
      <div class="${c('bottom')}"><img class="${c('toggle')}" data-k="toggle" src="${PLAY_SVG}" alt="Riproduci" tabindex="0">
        <div class="${c('track')}"><canvas class="${c('bar')}" data-k="bar" width="700" height="20"></canvas></div>
        <span class="${c('clock')}" data-k="clock">0:00 / 0:00</span><button type="button" data-k="sound" aria-label="Audio">♪</button></div></div>`,
    script: SHAPE_JS(`.${c('box')}`, { play: 'Riproduci', pause: 'Pausa' }),
  };
}
PLAYERS['site-sprite-player'] = siteSpritePlayer;

Object.assign(WATCH_TITLES, {
  'site-rail-player': ['आज का मौसम', 'Samachar Live'],
  'site-reel-cards-player': ['Pastel de nata em casa', 'Cozinha Rápida'],
  'site-endscreen-player': ['Die Elbe von oben', 'Flusskanal'],
  'site-sprite-player': ['Come si fa la pasta fresca', 'Cucina Oggi'],
});
for (const lib of ['site-rail-player', 'site-reel-cards-player', 'site-endscreen-player', 'site-sprite-player']) {
  define(`${lib}-watch`, (n) => ({ url: watchUrl(lib, 141), library: 'site', html: watch(lib, n, { play: true }) }));
}

// ---- Players flush with the page's text: a headline and a column directly
// under the player (no margin between), as news and shop pages lay out a
// lead video. Two with a strip of controls below the picture, the player and
// its headline in a box of their own (as large as the player with a strip
// more), two with the control bar along the top (over the picture, or a
// strip above it). Their controls fade while the pointer rests on a playing
// video.

// Plays, seeks and fades one of those players: `bar` is a range input or a
// role=slider (arrow keys move it 5 s, a press seeks), `back`/`ahead` skip 10 s.
const FLUSH_JS = (root, idle, { play, pause }) => `<script>(() => {
  ${CLOCK_JS}
  const root = document.querySelector('${root}'), video = root.querySelector('video');
  const q = (k) => root.querySelector('[data-k="' + k + '"]');
  const toggle = q('toggle'), bar = q('bar'), fill = q('fill');
  const length = () => video.duration || 0;
  const seek = (t) => { video.currentTime = Math.min(length(), Math.max(0, t)); };
  const draw = () => {
    if (bar.localName === 'input') { bar.max = length(); bar.value = video.currentTime; } else {
      bar.setAttribute('aria-valuemax', String(Math.round(length())));
      bar.setAttribute('aria-valuenow', String(Math.round(video.currentTime)));
      bar.setAttribute('aria-valuetext', clock(video.currentTime) + ' / ' + clock(length()));
      if (fill) fill.style.width = (length() ? 100 * video.currentTime / length() : 0) + '%';
    }
    q('clock').textContent = clock(video.currentTime) + ' / ' + clock(length());
  };
  for (const e of ['timeupdate', 'seeked', 'loadedmetadata']) video.addEventListener(e, draw);
  if (bar.localName === 'input') bar.addEventListener('input', () => seek(Number(bar.value)));
  else {
    bar.addEventListener('mousedown', (e) => {
      const r = bar.getBoundingClientRect();
      seek((e.clientX - r.left) / r.width * length());
    });
    bar.addEventListener('keydown', (e) => {
      const step = { ArrowRight: 5, ArrowUp: 5, ArrowLeft: -5, ArrowDown: -5 }[e.key];
      if (step) { e.preventDefault(); seek(video.currentTime + step); }
    });
  }
  const flip = () => (video.paused ? video.play() : video.pause());
  toggle.addEventListener('click', flip);
  video.addEventListener('click', flip);
  const name = () => toggle.setAttribute('aria-label', video.paused ? '${play}' : '${pause}');
  video.addEventListener('play', name); video.addEventListener('pause', name);
  q('back').addEventListener('click', () => seek(video.currentTime - 10));
  q('ahead').addEventListener('click', () => seek(video.currentTime + 10));
  q('sound').addEventListener('click', () => { video.muted = !video.muted; });
  ${fadeJs('root', idle, 2500)}
})();</script>`;

// One flush player: `strip` is where its controls stand ('below' the picture,
// 'top' over the picture's top edge, 'above' the picture), `bar` a range
// input or an ARIA slider; `words` the labels in the site's language.
function flushPlayer(c, { strip, bar, words }) {
  const [play, pause, back, ahead, sound, seekName] = words;
  const over = strip === 'top';
  const barMarkup = bar === 'input'
    ? `<input type="range" class="${c('bar')}" data-k="bar" min="0" max="0" step="1" value="0" aria-label="${seekName}">`
    : `<div class="${c('bar')}" data-k="bar" role="slider" tabindex="0" aria-label="${seekName}" aria-valuemin="0"
        aria-valuemax="0" aria-valuenow="0"><div class="${c('fill')}" data-k="fill"></div></div>`;
  const controls = `<div class="${c('strip')}">
      <button type="button" class="${c('btn')} ${c('toggle')}" data-k="toggle" aria-label="${play}">▶</button>
      <button type="button" class="${c('btn')}" data-k="back" aria-label="${back}">↺</button>
      <button type="button" class="${c('btn')}" data-k="ahead" aria-label="${ahead}">↻</button>
      ${barMarkup}<span class="${c('clock')}" data-k="clock">0:00 / 0:00</span>
      <button type="button" class="${c('btn')}" data-k="sound" aria-label="${sound}">♪</button></div>`;
  const video = `<video src="${CLIP}" poster="${POSTER}" loop muted playsinline preload="auto"></video>`;
  return {
    head: `<style>
      .${c('box')} { position:relative; width:960px; background:#000; }
      .${c('box')} video { width:960px; height:540px; display:block; }
      .${c('strip')} { ${over ? 'position:absolute; left:0; right:0; top:0; background:linear-gradient(#000c,#0000);' : 'background:#15171c;'}
        height:46px; display:flex; align-items:center; gap:8px; padding:0 10px; color:#fff; font:13px sans-serif; transition:opacity .3s; }
      .${c('box')}.${c('idle')} .${c('strip')} { opacity:0; }
      .${c('btn')} { width:34px; height:34px; border:0; background:none; color:#fff; font:17px sans-serif; cursor:pointer; }
      .${c('bar')} { flex:1; margin:0; height:8px; position:relative; background:#fff4; cursor:pointer; accent-color:#d22; }
      .${c('fill')} { position:absolute; left:0; top:0; bottom:0; width:0; background:#d22; }
      .${c('after')} { margin:0; padding:6px 0 0; font-size:26px; line-height:1.25; }
    </style>`,
    player: `<div class="${c('box')}" data-player>${strip === 'below' ? video + controls : controls + video}</div>`,
    script: FLUSH_JS(`.${c('box')}`, c('idle'), { play, pause }),
  };
}

// A page whose column starts with the player, its headline and text flush
// under it; with `lead`, the player and the headline share a box of their own.
function flushArticle(n, c, { site, title, lede, player, lead }) {
  const top = `${player.player}<h1 class="${c('after')}">${title}</h1>`;
  return page(n, {
    title: `${title} | ${site}`, head: player.head, script: player.script,
    body: `${siteHeader(n, site)}<div class="${n('layout')}"><main class="${n('primary')}" id="${n('content')}">
      <article class="${n('story')}">${lead ? `<div class="${c('lead')}" style="width:960px">${top}</div>` : top}
      <p class="${n('lede')}" style="margin:4px 0 12px">${lede}</p>
      ${[1, 2, 3].map((k) => `<p class="${n('body-text')}">${lede} (${k})</p>`).join('')}</article>${comments(n)}</main>
      ${upNext(n)}</div>`,
  });
}

const FLUSH = {
  'site-flush-news-player': { strip: 'below', bar: 'aria', prefix: 'fn', site: 'Harbour Post', lead: true,
    title: 'Night ferry returns after ten years', url: 'https://harbourpost.example/news/night-ferry',
    lede: 'The crossing takes six hours, and the first sailing left on Friday with every cabin sold.',
    words: ['Play', 'Pause', 'Back 10 seconds', 'Forward 10 seconds', 'Mute', 'Seek'] },
  'site-flush-shop-player': { strip: 'below', bar: 'input', prefix: 'fs', site: 'Kuchnia Plus', lead: true,
    title: 'Robot kuchenny K7: pierwsze uruchomienie', url: 'https://kuchniaplus.example/produkt/k7/wideo',
    lede: 'Zobacz, jak złożyć misę, nożyk i pokrywę, zanim zaczniesz gotować.',
    words: ['Odtwórz', 'Pauza', 'Cofnij 10 sekund', 'Do przodu 10 sekund', 'Dźwięk', 'Postęp'] },
  'site-flush-top-player': { strip: 'top', bar: 'input', prefix: 'ft', site: 'Noticias Hoy',
    title: 'La vendimia empieza con una semana de adelanto', url: 'https://noticiashoy.example/video/vendimia',
    lede: 'El calor de agosto adelantó la cosecha en los viñedos del valle.',
    words: ['Reproducir', 'Pausa', 'Atrás 10 segundos', 'Adelante 10 segundos', 'Sonido', 'Progreso'] },
  'site-flush-above-player': { strip: 'above', bar: 'aria', prefix: 'fa', site: 'Dagbladet Vest',
    title: 'Nytt bibliotek åpner ved havna', url: 'https://dagbladetvest.example/video/bibliotek',
    lede: 'Biblioteket har plass til 200 000 bøker og en lesesal med utsikt over fjorden.',
    words: ['Spill av', 'Pause', 'Tilbake 10 sekunder', 'Fram 10 sekunder', 'Lyd', 'Framdrift'] },
};
for (const [name, f] of Object.entries(FLUSH)) {
  define(`${name}-watch`, (n) => {
    const c = (x) => n(`${f.prefix}-${x}`);
    const player = flushPlayer(c, f);
    return { url: f.url, library: 'site', html: flushArticle(n, c, { ...f, player }) };
  });
}

// Two kinds of moment a player stands at, two players of each: a video that
// has ended (under an end screen of suggestions; the seek check holds it at
// its end), and a live stream with a window of its last minutes to seek in
// and a LIVE badge (here the clip stands for the stream: the window is the
// clip, its end the live edge, where the stream stops as a clip ends). Their controls fade 2 s after the pointer
// rests while playing.
const MOMENT_JS = (root, { play, pause, live = false, ends = false }) => `<script>(() => {
  ${CLOCK_JS}
  const root = document.querySelector('${root}'), video = root.querySelector('video');
  const q = (k) => root.querySelector('[data-k="' + k + '"]');
  const toggle = q('toggle'), line = q('bar'), cards = q('cards'), played = q('played');
  const length = () => video.duration || 0;
  const draw = () => {
    const behind = length() - video.currentTime;
    if (line.localName === 'input') {
      line.max = length(); line.value = video.currentTime;
      line.setAttribute('aria-valuetext', ${live ? "'-' + clock(behind)" : "clock(video.currentTime) + ' / ' + clock(length())"});
    } else {
      line.setAttribute('aria-valuemax', String(Math.round(length())));
      line.setAttribute('aria-valuenow', String(Math.round(video.currentTime)));
      line.setAttribute('aria-valuetext', ${live ? "'-' + clock(behind)" : "clock(video.currentTime) + ' / ' + clock(length())"});
      played.style.width = (length() ? 100 * video.currentTime / length() : 0) + '%';
    }
    if (q('clock')) q('clock').textContent = ${live ? "behind < 1 ? '' : '-' + clock(behind)" : "clock(video.currentTime) + ' / ' + clock(length())"};
    if (cards) cards.hidden = !(video.ended || (length() && video.currentTime >= length() - 0.05));
  };
  for (const e of ['timeupdate', 'seeked', 'loadedmetadata', 'play', 'pause', 'ended']) video.addEventListener(e, draw);
  if (line.localName === 'input') line.addEventListener('input', () => { video.currentTime = Number(line.value); });
  else line.addEventListener('mousedown', (e) => {
    const r = line.getBoundingClientRect();
    video.currentTime = Math.min(1, Math.max(0, (e.clientX - r.left) / r.width)) * length();
  });
  if (line.localName !== 'input') line.addEventListener('keydown', (e) => {
    if (e.key !== 'ArrowLeft' && e.key !== 'ArrowRight') return;
    e.preventDefault();
    video.currentTime = Math.min(length(), Math.max(0, video.currentTime + (e.key === 'ArrowRight' ? 5 : -5)));
  });
  const flip = () => (video.paused ? video.play() : video.pause());
  toggle.addEventListener('click', flip);
  const name = () => toggle.setAttribute('aria-label', video.paused ? '${play}' : '${pause}');
  video.addEventListener('play', name); video.addEventListener('pause', name);
  q('edge')?.addEventListener('click', () => { video.currentTime = length(); });
  q('again')?.addEventListener('click', () => { video.currentTime = 0; video.play(); });
  q('sound')?.addEventListener('click', () => { video.muted = !video.muted; });
  // The controls fade once the pointer rests on a playing video.
  let rest = 0;
  const wake = () => { root.classList.remove('${root.slice(1)}--idle'); clearTimeout(rest);
    rest = setTimeout(() => { if (!video.paused) root.classList.add('${root.slice(1)}--idle'); }, 2000); };
  root.addEventListener('mousemove', wake); video.addEventListener('play', wake);
  video.addEventListener('pause', () => root.classList.remove('${root.slice(1)}--idle'));
  // A video that ends is started 2 s before its end.
  if (${ends}) video.addEventListener('loadedmetadata', () => { video.currentTime = video.duration - 2; }, { once: true });
})();</script>`;
// The box and picture of those players (960 by 540), and their controls faded.
const MOMENT_CSS = (c) => `
      .${c('box')} { position:relative; width:960px; height:540px; background:#000; }
      .${c('box')} video { width:100%; height:100%; display:block; }
      .${c('box')}--idle .${c('bottom')} { opacity:0; visibility:hidden; }`;

// A Norwegian site's player (960 by 540) that ends: a range input with its
// time and length, the clock, and at the end a replay button and two
// suggested videos over the picture. The page starts it 2 s before its end.
function siteEndedPlayer(n) {
  const c = (x) => n(`ed-${x}`);
  return {
    head: `<style>${MOMENT_CSS(c)}
      .${c('bottom')} { position:absolute; left:0; right:0; bottom:0; height:48px; display:flex; align-items:center; gap:10px; padding:0 12px;
        background:#000a; color:#fff; font:14px sans-serif; transition:opacity .2s; }
      .${c('bottom')} button { background:none; border:0; color:#fff; font:18px sans-serif; cursor:pointer; }
      .${c('bar')} { flex:1; margin:0; }
      .${c('cards')} { position:absolute; left:120px; right:120px; top:90px; display:flex; flex-direction:column; align-items:center; gap:16px; }
      .${c('again')} { padding:10px 24px; border:0; border-radius:22px; background:#fff; color:#000; font:16px sans-serif; cursor:pointer; }
      .${c('card')} { display:flex; gap:10px; align-items:center; width:420px; padding:8px; background:#000c; color:#fff; text-decoration:none; font:14px sans-serif; }
    </style>`,
    player: `<div class="${c('box')}" data-player><video src="${CLIP}" poster="${POSTER}" muted playsinline preload="auto"></video>
      <div class="${c('cards')}" data-k="cards" hidden><button type="button" class="${c('again')}" data-k="again">Se igjen</button>
        ${[['Fjordcruise om vinteren', '14:05'], ['Slik bygges en robåt', '22:40']].map(([t, d], i) =>
          `<a class="${c('card')}" href="/watch/${720 + i}"><img src="${POSTER}" alt="" width="160" height="90"><span>${t}</span><span>${d}</span></a>`).join('')}</div>
      <div class="${c('bottom')}"><button type="button" data-k="toggle" aria-label="Spill av">▶</button>
        <input type="range" class="${c('bar')}" data-k="bar" min="0" max="0" step="1" value="0" aria-label="Fremdrift">
        <span class="${c('clock')}" data-k="clock">0:00 / 0:00</span><button type="button" data-k="sound" aria-label="Lyd">♪</button></div></div>`,
    script: MOMENT_JS(`.${c('box')}`, { play: 'Spill av', pause: 'Pause', ends: true }),
  };
}
PLAYERS['site-ended-player'] = siteEndedPlayer;

// A Hungarian site's player (960 by 540) that ends: a focusable div bar with
// a played part (role=slider, its time and length), the clock, and at the end
// a grid of four suggestions over the whole picture. The page starts it 2 s
// before its end.
function siteFinalePlayer(n) {
  const c = (x) => n(`fi-${x}`);
  return {
    head: `<style>${MOMENT_CSS(c)}
      .${c('bottom')} { position:absolute; left:0; right:0; bottom:0; height:56px; padding:0 12px; background:linear-gradient(#0000,#000d);
        color:#fff; font:13px sans-serif; transition:opacity .2s; }
      .${c('bar')} { position:relative; height:6px; margin:6px 0 8px; background:#fff4; cursor:pointer; }
      .${c('played')} { position:absolute; left:0; top:0; bottom:0; background:#e91; }
      .${c('row')} { display:flex; align-items:center; gap:12px; }
      .${c('row')} button { background:none; border:0; color:#fff; font:16px sans-serif; cursor:pointer; }
      .${c('cards')} { position:absolute; inset:40px 40px 70px; display:grid; grid-template-columns:1fr 1fr; gap:14px; }
      .${c('card')} { display:flex; gap:10px; align-items:center; padding:8px; background:#000d; color:#fff; text-decoration:none; font:14px sans-serif; }
    </style>`,
    player: `<div class="${c('box')}" data-player><video src="${CLIP}" poster="${POSTER}" muted playsinline preload="auto"></video>
      <div class="${c('cards')}" data-k="cards" hidden>${[['Balaton télen', '11:20'], ['Lángos otthon', '6:45'],
        ['Budapest hídjai', '18:02'], ['Egy nap a tanyán', '9:30']].map(([t, d], i) =>
        `<a class="${c('card')}" href="/watch/${740 + i}"><img src="${POSTER}" alt="" width="120" height="68"><span>${t}</span><span>${d}</span></a>`).join('')}</div>
      <div class="${c('bottom')}"><div class="${c('bar')}" data-k="bar" role="slider" tabindex="0" aria-label="Lejátszási pozíció"
        aria-valuemin="0" aria-valuemax="0" aria-valuenow="0"><div class="${c('played')}" data-k="played"></div></div>
        <div class="${c('row')}"><button type="button" data-k="toggle" aria-label="Lejátszás">▶</button>
        <span class="${c('clock')}" data-k="clock">0:00 / 0:00</span><button type="button" data-k="sound" aria-label="Hang">♪</button></div></div></div>`,
    script: MOMENT_JS(`.${c('box')}`, { play: 'Lejátszás', pause: 'Szünet', ends: true }),
  };
}
PLAYERS['site-finale-player'] = siteFinalePlayer;

// A Spanish channel's live stream (960 by 540) with a window to seek in: a
// range input over the window whose value text is the time behind the live
// edge ("-1:23"), an "EN VIVO" button that jumps to the edge, the time behind
// it beside.
function siteLiveWindowPlayer(n) {
  const c = (x) => n(`lw-${x}`);
  return {
    head: `<style>${MOMENT_CSS(c)}
      .${c('bottom')} { position:absolute; left:0; right:0; bottom:0; height:48px; display:flex; align-items:center; gap:10px; padding:0 12px;
        background:#000a; color:#fff; font:14px sans-serif; transition:opacity .2s; }
      .${c('bottom')} button { background:none; border:0; color:#fff; font:15px sans-serif; cursor:pointer; }
      .${c('edge')} { padding:2px 8px !important; background:#c00 !important; border-radius:3px; font-weight:bold; }
      .${c('bar')} { flex:1; margin:0; }
    </style>`,
    player: `<div class="${c('box')}" data-player><video src="${CLIP}" poster="${POSTER}" muted playsinline preload="auto"></video>
      <div class="${c('bottom')}"><button type="button" data-k="toggle" aria-label="Reproducir">▶</button>
        <input type="range" class="${c('bar')}" data-k="bar" min="0" max="0" step="1" value="0" aria-label="Posición en la emisión">
        <span class="${c('clock')}" data-k="clock"></span><button type="button" class="${c('edge')}" data-k="edge">EN VIVO</button>
        <button type="button" data-k="sound" aria-label="Sonido">♪</button></div></div>`,
    script: MOMENT_JS(`.${c('box')}`, { play: 'Reproducir', pause: 'Pausa', live: true }),
  };
}
PLAYERS['site-live-window-player'] = siteLiveWindowPlayer;

// A German broadcaster's live stream (960 by 540) with a window to seek in: a
// focusable div bar (role=slider over the window, the time behind the live
// edge as its value text) above a row with a "LIVE" badge.
function siteLiveDvrPlayer(n) {
  const c = (x) => n(`ld-${x}`);
  return {
    head: `<style>${MOMENT_CSS(c)}
      .${c('bottom')} { position:absolute; left:0; right:0; bottom:0; height:58px; padding:0 12px; background:linear-gradient(#0000,#000d);
        color:#fff; font:13px sans-serif; transition:opacity .2s; }
      .${c('bar')} { position:relative; height:8px; margin:6px 0 8px; background:#fff4; cursor:pointer; }
      .${c('played')} { position:absolute; left:0; top:0; bottom:0; background:#1ae; }
      .${c('row')} { display:flex; align-items:center; gap:12px; }
      .${c('row')} button { background:none; border:0; color:#fff; font:15px sans-serif; cursor:pointer; }
      .${c('badge')} { padding:1px 6px; background:#d00; border-radius:3px; font-weight:bold; }
    </style>`,
    player: `<div class="${c('box')}" data-player><video src="${CLIP}" poster="${POSTER}" muted playsinline preload="auto"></video>
      <div class="${c('bottom')}"><div class="${c('bar')}" data-k="bar" role="slider" tabindex="0" aria-label="Zeitversetzt ansehen"
        aria-valuemin="0" aria-valuemax="0" aria-valuenow="0"><div class="${c('played')}" data-k="played"></div></div>
        <div class="${c('row')}"><button type="button" data-k="toggle" aria-label="Abspielen">▶</button>
        <span class="${c('badge')}">LIVE</span><span class="${c('clock')}" data-k="clock"></span>
        <button type="button" data-k="sound" aria-label="Ton">♪</button></div></div></div>`,
    script: MOMENT_JS(`.${c('box')}`, { play: 'Abspielen', pause: 'Pause', live: true }),
  };
}
PLAYERS['site-live-dvr-player'] = siteLiveDvrPlayer;

Object.assign(WATCH_TITLES, {
  'site-ended-player': ['Nordlys over Tromsø', 'Fjordkanalen'],
  'site-finale-player': ['A Duna kanyarban', 'Folyó TV'],
  'site-live-window-player': ['Pleno municipal en directo', 'Canal Ciudad'],
  'site-live-dvr-player': ['Landtag live', 'Regional Eins'],
});
// A video that has ended is held at its end by the seek check.
for (const lib of ['site-ended-player', 'site-finale-player']) {
  define(`${lib}-watch`, (n) => ({ url: watchUrl(lib, 141), library: 'site', holdAt: 1,
    html: watch(lib, n, { play: true }) }));
}
for (const lib of ['site-live-window-player', 'site-live-dvr-player']) {
  define(`${lib}-watch`, (n) => ({ url: watchUrl(lib, 141), library: 'site', html: watch(lib, n, { play: true }) }));
  // The same stream at its live edge, where a forward notch has nowhere to go.
  define(`${lib}-edge`, (n) => ({ url: watchUrl(lib, 143), library: 'site', holdAt: 1,
    html: watch(lib, n, { play: true }) }));
}

// ---- Shapes a user seeks in that read differently from a bar across the
// picture: an upright clip whose bar is plain elements beside a clock of the
// time alone, an upright clip whose controls run down its right edge with a
// vertical slider, and a player whose bar of plain elements lies below the
// picture. Their controls fade 2 s after the pointer rests on the playing
// video.

// `bar` is plain elements (a track holding the played part and a handle,
// which keep a drag from selecting text; a press seeks along its width) or, with `upright`, a focusable div with
// role=slider up the rail (its value the time in seconds, its value text
// "0:27 of 1:30", the arrow keys 5 s, a press from its bottom); `clock`
// shows the time alone (`timeOnly`) or with the length.
const REST_JS = (root, idle, { play, pause, upright = false, timeOnly = false, of = '/' }) => `<script>(() => {
  ${CLOCK_JS}
  const root = document.querySelector('${root}'), video = root.querySelector('video');
  const q = (k) => root.querySelector('[data-k="' + k + '"]');
  const toggle = q('toggle'), bar = q('bar'), played = q('played'), knob = q('knob');
  const length = () => video.duration || 0;
  const seek = (t) => { video.currentTime = Math.min(length(), Math.max(0, t)); };
  const draw = () => {
    const share = length() ? video.currentTime / length() : 0;
    if (${upright}) {
      bar.setAttribute('aria-valuemax', String(Math.round(length())));
      bar.setAttribute('aria-valuenow', String(Math.round(video.currentTime)));
      bar.setAttribute('aria-valuetext', clock(video.currentTime) + ' ${of} ' + clock(length()));
      played.style.height = 100 * share + '%';
      knob.style.bottom = 'calc(' + 100 * share + '% - 6px)';
    } else {
      played.style.width = 100 * share + '%';
      knob.style.left = 'calc(' + 100 * share + '% - 6px)';
    }
    q('clock').textContent = ${timeOnly} ? clock(video.currentTime) : clock(video.currentTime) + ' / ' + clock(length());
  };
  for (const e of ['timeupdate', 'seeked', 'loadedmetadata', 'play', 'pause']) video.addEventListener(e, draw);
  bar.addEventListener('mousedown', (e) => {
    const r = bar.getBoundingClientRect();
    seek((${upright} ? (r.bottom - e.clientY) / r.height : (e.clientX - r.left) / r.width) * length());
  });
  // A drag may start on the played part or the handle: no text is selected meanwhile.
  for (const part of [played, knob]) part.addEventListener('mousedown', (e) => e.preventDefault());
  if (${upright}) bar.addEventListener('keydown', (e) => {
    const step = { ArrowUp: 5, ArrowRight: 5, ArrowDown: -5, ArrowLeft: -5 }[e.key];
    if (step) { e.preventDefault(); seek(video.currentTime + step); }
  });
  const flip = () => (video.paused ? video.play() : video.pause());
  toggle.addEventListener('click', flip);
  const name = () => toggle.setAttribute('aria-label', video.paused ? '${play}' : '${pause}');
  video.addEventListener('play', name); video.addEventListener('pause', name);
  q('sound')?.addEventListener('click', () => { video.muted = !video.muted; });
  ${fadeJs('root', idle, 2000)}
})();</script>`;

// Plain elements for a horizontal bar: the track, its played part and its handle.
const plainBar = (c) => `<div class="${c('bar')}" data-k="bar"><div class="${c('played')}" data-k="played"></div><div class="${c('knob')}" data-k="knob"></div></div>`;
const plainBarCss = (c, color) => `
      .${c('bar')} { position:relative; height:6px; background:#fff5; cursor:pointer; }
      .${c('played')} { position:absolute; left:0; top:0; bottom:0; width:0; background:${color}; }
      .${c('knob')} { position:absolute; top:-3px; width:12px; height:12px; border-radius:50%; background:#fff; }`;

// An upright clip (405 by 720) with a bar of plain elements over its bottom
// and the time alone beside it; `clockFirst` puts the clock before the bar.
function uprightBarPlayer(c, { words, color, clockFirst }) {
  const [play, pause, sound] = words;
  const clockMarkup = `<span class="${c('clock')}" data-k="clock">0:00</span>`;
  return {
    head: `<style>
      .${c('box')} { position:relative; width:405px; height:720px; background:#000; overflow:hidden; }
      .${c('box')} video { width:100%; height:100%; object-fit:cover; display:block; }
      .${c('bottom')} { position:absolute; left:0; right:0; bottom:0; padding:10px 12px; display:flex; align-items:center; gap:10px;
        background:linear-gradient(#0000,#000c); color:#fff; font:13px sans-serif; transition:opacity .3s; }
      .${c('box')}.${c('idle')} .${c('bottom')} { opacity:0; }
      .${c('bottom')} button { width:32px; height:32px; border:0; background:none; color:#fff; font:16px sans-serif; cursor:pointer; }
      .${c('bar')} { flex:1; }${plainBarCss(c, color)}
    </style>`,
    player: `<div class="${c('box')}" data-player><video src="${CLIP}" poster="${POSTER}" loop muted playsinline preload="auto"></video>
      <div class="${c('bottom')}"><button type="button" class="${c('toggle')}" data-k="toggle" aria-label="${play}">▶</button>
        ${clockFirst ? clockMarkup + plainBar(c) : plainBar(c) + clockMarkup}
        <button type="button" data-k="sound" aria-label="${sound}">♪</button></div></div>`,
    script: REST_JS(`.${c('box')}`, c('idle'), { play, pause, timeOnly: true }),
  };
}

// An upright clip (405 by 720) with its controls down its right edge over
// the picture: the play button, the sound, and a vertical slider of the
// position (a focusable div, role=slider) with the clock under it.
function sideRailPlayer(c, { words, color, of }) {
  const [play, pause, sound, progress] = words;
  return {
    head: `<style>
      .${c('box')} { position:relative; width:405px; height:720px; background:#000; overflow:hidden; border-radius:8px; }
      .${c('box')} video { width:100%; height:100%; object-fit:cover; display:block; }
      .${c('rail')} { position:absolute; right:8px; top:120px; bottom:60px; width:52px; display:flex; flex-direction:column; align-items:center; gap:12px;
        color:#fff; font:11px sans-serif; transition:opacity .3s; }
      .${c('box')}.${c('idle')} .${c('rail')} { opacity:0; }
      .${c('rail')} button { width:44px; height:44px; border:0; border-radius:50%; background:#0008; color:#fff; cursor:pointer; }
      .${c('bar')} { position:relative; flex:1; width:8px; background:#fff5; border-radius:4px; cursor:pointer; }
      .${c('played')} { position:absolute; left:0; right:0; bottom:0; height:0; background:${color}; border-radius:4px; }
      .${c('knob')} { position:absolute; left:-2px; width:12px; height:12px; border-radius:50%; background:#fff; }
      .${c('clock')} { background:#0007; padding:1px 4px; border-radius:6px; }
    </style>`,
    player: `<div class="${c('box')}" data-player><video src="${CLIP}" poster="${POSTER}" loop muted playsinline preload="auto"></video>
      <div class="${c('rail')}"><button type="button" class="${c('toggle')}" data-k="toggle" aria-label="${play}">▶</button>
        <button type="button" data-k="sound" aria-label="${sound}">♪</button>
        <div class="${c('bar')}" data-k="bar" role="slider" tabindex="0" aria-orientation="vertical" aria-label="${progress}"
          aria-valuemin="0" aria-valuemax="0" aria-valuenow="0"><div class="${c('played')}" data-k="played"></div><div class="${c('knob')}" data-k="knob"></div></div>
        <span class="${c('clock')}" data-k="clock">0:00 / 0:00</span></div></div>`,
    script: REST_JS(`.${c('box')}`, c('idle'), { play, pause, upright: true, of }),
  };
}

// A player (960 by 540) whose strip of controls lies below the picture, out
// of it: the play button, a bar of plain elements, the clock, the sound.
function barBelowPlayer(c, { words, color }) {
  const [play, pause, sound] = words;
  return {
    head: `<style>
      .${c('box')} { position:relative; width:960px; background:#000; }
      .${c('box')} video { width:960px; height:540px; display:block; }
      .${c('strip')} { height:44px; display:flex; align-items:center; gap:10px; padding:0 12px; background:#1b1d22; color:#fff; font:13px sans-serif;
        transition:opacity .3s; }
      .${c('box')}.${c('idle')} .${c('strip')} { opacity:0; }
      .${c('strip')} button { width:32px; height:32px; border:0; background:none; color:#fff; font:16px sans-serif; cursor:pointer; }
      .${c('bar')} { flex:1; }${plainBarCss(c, color)}
    </style>`,
    player: `<div class="${c('box')}" data-player><video src="${CLIP}" poster="${POSTER}" loop muted playsinline preload="auto"></video>
      <div class="${c('strip')}"><button type="button" class="${c('toggle')}" data-k="toggle" aria-label="${play}">▶</button>
        ${plainBar(c)}<span class="${c('clock')}" data-k="clock">0:00 / 0:00</span>
        <button type="button" data-k="sound" aria-label="${sound}">♪</button></div></div>`,
    script: REST_JS(`.${c('box')}`, c('idle'), { play, pause }),
  };
}

const REST_SHAPES = {
  'site-upright-bar-player': { make: uprightBarPlayer, prefix: 'ub', color: '#f33', clockFirst: false,
    title: ['Simit nasıl yapılır', 'Mutfak Kısa'], words: ['Oynat', 'Duraklat', 'Ses'] },
  'site-upright-clip-player': { make: uprightBarPlayer, prefix: 'uc', color: '#2c8', clockFirst: true,
    title: ['Kanotur i skärgården', 'Kortfilm Nu'], words: ['Spela', 'Pausa', 'Ljud'] },
  'site-side-rail-player': { make: sideRailPlayer, prefix: 'sr', color: '#39f', of: 'of',
    title: ['Making sourdough at home', 'Quick Kitchen'], words: ['Play', 'Pause', 'Sound', 'Progress'] },
  'site-side-dial-player': { make: sideRailPlayer, prefix: 'sd', color: '#fa0', of: 'di',
    title: ['Il mercato del sabato', 'Corti Italia'], words: ['Riproduci', 'Pausa', 'Audio', 'Avanzamento'] },
  'site-bar-below-player': { make: barBelowPlayer, prefix: 'bb', color: '#e22',
    title: ['Zo bouw je een vogelhuisje', 'Doe Het Zelf TV'], words: ['Afspelen', 'Pauzeren', 'Geluid'] },
  'site-strip-below-player': { make: barBelowPlayer, prefix: 'sb', color: '#7c4',
    title: ['Ψήνοντας ψωμί στο χωριό', 'Κανάλι Γεύσης'], words: ['Αναπαραγωγή', 'Παύση', 'Ήχος'] },
};
for (const [lib, s] of Object.entries(REST_SHAPES)) {
  PLAYERS[lib] = (n) => s.make((x) => n(`${s.prefix}-${x}`), s);
  WATCH_TITLES[lib] = s.title;
  define(`${lib}-watch`, (n) => ({ url: watchUrl(lib, 141), library: 'site', html: watch(lib, n, { play: true }) }));
}
