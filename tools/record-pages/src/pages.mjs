// The local pages: what real pages hold (a site header with navigation, the
// article or the player, its description, comments, an up-next list) around
// the players of the libraries in node_modules and the browser's own.
const NM = '/node_modules';
const CLIP = '/media/clip.webm';
const SONG = '/media/song.webm';
const POSTER = '/media/poster.png';

const STYLE = `
  * { box-sizing: border-box; }
  body { margin: 0; font: 16px/1.5 sans-serif; color: #222; }
  header.site { display: flex; align-items: center; gap: 24px; height: 60px; padding: 0 24px; background: #14161a; color: #fff; }
  header.site a { color: #fff; text-decoration: none; }
  header.site nav ul { display: flex; gap: 18px; list-style: none; margin: 0; padding: 0; }
  header.site input { margin-left: auto; width: 320px; height: 32px; }
  .layout { display: flex; gap: 32px; padding: 20px 24px; }
  .primary { width: 1000px; flex: none; }
  aside.up-next { width: 400px; }
  aside.up-next li { display: flex; gap: 10px; margin-bottom: 12px; }
  aside.up-next img { width: 168px; height: 94px; background: #ccc; }
  .thumb { position: relative; display: inline-block; }
  .thumb .duration { position: absolute; right: 4px; bottom: 4px; background: #000c; color: #fff; font-size: 12px; padding: 0 4px; }
  .player-box { width: 960px; height: 540px; position: relative; background: #000; }
  .player-box video { width: 100%; height: 100%; }
  .comments li { margin-bottom: 10px; }
  ul.plain { list-style: none; padding: 0; }
  footer.site { padding: 24px; background: #eee; }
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

function siteHeader(site) {
  return `<header class="site" id="masthead">
    <a class="logo" href="/">${site}</a>
    <nav aria-label="Main"><ul>${NAV.map((n) => `<li><a href="/${n.toLowerCase()}">${n}</a></li>`).join('')}</ul></nav>
    <input type="search" id="search" placeholder="Search" aria-label="Search">
  </header>`;
}

function upNext() {
  return `<aside class="up-next" aria-label="Up next"><h2>Up next</h2><ul class="plain">
    ${UP_NEXT.map(([t, d], i) => `<li><a class="thumb" href="/watch/${100 + i}"><img src="${POSTER}" alt="">
      <span class="duration">${d}</span></a><div><a class="title" href="/watch/${100 + i}">${t}</a>
      <div class="channel">Channel ${i + 1} · ${(i + 2) * 13}K views</div></div></li>`).join('')}
  </ul></aside>`;
}

function comments() {
  return `<section class="comments" aria-label="Comments"><h3>${COMMENTS.length} comments</h3><ul class="plain">
    ${COMMENTS.map(([who, text]) => `<li class="comment"><strong class="author">${who}</strong>
      <p class="comment-text">${text}</p><button class="reply">Reply</button></li>`).join('')}
  </ul></section>`;
}

function page({ title, head = '', body, script = '' }) {
  return `<!doctype html><html lang="en"><head><meta charset="utf-8"><title>${title}</title>
    <style>${STYLE}</style>${head}</head><body>${body}${script}</body></html>`;
}

function watchPage({ site, title, player, head, script, description }) {
  return page({
    title: `${title} - ${site}`, head, script,
    body: `${siteHeader(site)}<div class="layout"><main class="primary" id="content">
      ${player}
      <h1 class="video-title">${title}</h1>
      <div class="description"><p>${description ?? 'Filmed over three evenings. Chapters: the harbour, the market, the old town.'}</p></div>
      ${comments()}</main>${upNext()}</div>
      <footer class="site"><p>© ${site} · About · Privacy · Terms</p></footer>`,
  });
}

// Each player: the markup inside the page, what goes in the head, and the
// script that sets it up.
export const PLAYERS = {
  native: {
    player: `<div class="player-box"><video id="main-video" controls src="${CLIP}" poster="${POSTER}" loop></video></div>`,
  },
  videojs: {
    head: `<link rel="stylesheet" href="${NM}/video.js/dist/video-js.min.css">`,
    player: `<video id="vjs-player" class="video-js vjs-big-play-centered" controls preload="auto" width="960" height="540"
      poster="${POSTER}" data-setup="{}"><source src="${CLIP}" type="video/webm"></video>`,
    script: `<script src="${NM}/video.js/dist/video.min.js"></script>`,
  },
  plyr: {
    head: `<link rel="stylesheet" href="${NM}/plyr/dist/plyr.css">`,
    player: `<div class="player-box"><video id="plyr-player" playsinline controls poster="${POSTER}">
      <source src="${CLIP}" type="video/webm"></video></div>`,
    script: `<script src="${NM}/plyr/dist/plyr.min.js"></script><script>
      window.player = new Plyr('#plyr-player', { iconUrl: '${NM}/plyr/dist/plyr.svg', blankVideo: '${CLIP}', loop: { active: true } });
    </script>`,
  },
  mediachrome: {
    player: `<media-controller class="player-box" id="mc-player">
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
  },
  shaka: {
    head: `<link rel="stylesheet" href="${NM}/shaka-player/dist/controls.css">`,
    player: `<div class="player-box" data-shaka-player-container><video data-shaka-player id="shaka-video"
      poster="${POSTER}" style="width:100%;height:100%" loop></video></div>`,
    script: `<script src="${NM}/shaka-player/dist/shaka-player.ui.js"></script><script>
      document.addEventListener('shaka-ui-loaded', async () => {
        const video = document.getElementById('shaka-video');
        await video.ui.getControls().getPlayer().load('${CLIP}', null, 'video/webm');
      });
    </script>`,
  },
  mediaelement: {
    head: `<link rel="stylesheet" href="${NM}/mediaelement/build/mediaelementplayer.min.css">`,
    player: `<video id="me-player" width="960" height="540" poster="${POSTER}" preload="auto" loop>
      <source src="${CLIP}" type="video/webm"></video>`,
    script: `<script src="${NM}/mediaelement/build/mediaelement-and-player.min.js"></script><script>
      window.player = new MediaElementPlayer('me-player', { iconSprite: '${NM}/mediaelement/build/mejs-controls.svg',
        stretching: 'none', alwaysShowControls: false });
    </script>`,
  },
  clappr: {
    player: `<div id="clappr-player" class="player-box"></div>`,
    script: `<script src="${NM}/@clappr/player/dist/clappr.min.js"></script><script>
      window.player = new Clappr.Player({ source: '${CLIP}', poster: '${POSTER}', parentId: '#clappr-player',
        width: 960, height: 540, mute: true, loop: true });
    </script>`,
  },
};

// Video pages: one watch page per player library.
const WATCH_TITLES = {
  native: ['Night walk through the harbour', 'Harbourlight'],
  videojs: ['Knife skills for beginners', 'Kitchen Lessons'],
  plyr: ['Product tour: the new desk lamp', 'Lampworks'],
  mediachrome: ['Bouldering technique: flagging', 'Crux Channel'],
  shaka: ['City council meeting, March session', 'Civic Stream'],
  mediaelement: ['Lecture 4: Thermodynamics', 'Open Lectures'],
  clappr: ['Match highlights: semi-final', 'Sportsdesk'],
};

export const PAGES = {};
for (const [lib, p] of Object.entries(PLAYERS)) {
  const [title, site] = WATCH_TITLES[lib];
  PAGES[`${lib}-watch`] = {
    url: `https://${site.toLowerCase().replace(/ /g, '')}.example/watch/${lib.length * 137}`,
    html: watchPage({ site, title, ...p }),
  };
  // The same player before it starts: the poster and the big play button cover the picture.
  PAGES[`${lib}-poster`] = {
    url: `https://${site.toLowerCase().replace(/ /g, '')}.example/watch/${lib.length * 139}`,
    play: false,
    html: watchPage({ site, title, ...p }),
  };
}
