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
    </script>`,
  }),
  // Unnamed buttons with icon elements, a focusable div seek bar without a role.
  ovenplayer: (n) => ({
    player: `<div data-player style="width:960px;height:540px"><div id="${n('oven')}"></div></div>`,
    script: `<script src="${NM}/ovenplayer/dist/ovenplayer.js"></script><script>
      window.player = OvenPlayer.create('${n('oven')}', { sources: [{ type: 'webm', file: '${CLIP}' }], image: '${POSTER}',
        mute: true, loop: true });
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
      video.addEventListener('timeupdate', () => {
        const d = video.duration || 60;
        fill.style.width = (video.currentTime / d * 100) + '%';
        root.querySelector('.${c('current')}').textContent = clock(video.currentTime);
        // The length as the video has it, as a site shows it once the media loaded.
        root.querySelector('.${c('length')}').textContent = clock(d);
        ${aria ? `bar.setAttribute('aria-valuemax', Math.floor(d));
        bar.setAttribute('aria-valuenow', Math.floor(video.currentTime));
        bar.setAttribute('aria-valuetext', clock(video.currentTime) + ' of ' + clock(d));` : ''}
      });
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

// A page whose video only its bar seeks, where that bar starts a paused video
// playing, says why in `noSeekPaused`: paused (the check's run with the
// controls shown), every notch must go back to the wheel.
const NO_SEEK_WHILE_PAUSED = {
  xgplayer: 'paused: its bar seek starts playback (xgplayer plays after every seek from its bar) and nothing in ' +
    'the player takes keys',
};

export const PAGES = {};

// Adds the page `name`, built by `make(n)` with the page's namer; `library` names the
// player library whose markup it holds ("native" for the browser's own
// controls, "site" for a player the site wrote, "none" without a player).
function define(name, make) {
  PAGES[name] = { library: 'none', ...make(namer(name)) };
}
// Players that are another library's player inside a framework's component.
const LIBRARY_OF = { 'vue-videojs': 'videojs' };
const libraryOf = (lib) => LIBRARY_OF[lib] ?? (lib.startsWith('site-') ? 'site' : lib);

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
// last two (an out-of-process frame, read through its own DevTools target).
const EMBEDS = { videojs: '', plyr: '', native: '', mediaelement: '', dplayer: SECOND_ORIGIN, 'site-player': SECOND_ORIGIN };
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
