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

// A page whose video nothing on it can seek says why in `noSeek`: there the
// wheel must scroll the page (the seek check expects every notch refused).
// video.js keeps its control bar out of the page until the first play, and
// takes no seek keys on the player itself.
const NO_SEEK_BEFORE_PLAY = { videojs: 'no seek bar and no seek keys before the first play' };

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
    noSeek: NO_SEEK_BEFORE_PLAY[lib],
    html: watchPage({ site, title, ...p }),
  };
}

// A news or blog article around a figure.
function article({ site, title, lede, figure, more = '' }) {
  return page({
    title: `${title} | ${site}`,
    body: `${siteHeader(site)}<div class="layout"><main class="primary" id="content"><article class="story">
      <h1 class="headline">${title}</h1><p class="byline">By Lena Hart · 6 min read</p>
      <p class="lede">${lede}</p>${figure}
      <p class="body-text">Officials said the work would continue through the spring. Residents who live near the
      site can expect short closures on weekday mornings, and the city has published a map of the detours.</p>
      <p class="body-text">The council will review the budget again in June, when the first phase is complete.</p>
      ${more}</article>${comments()}</main>${upNext()}</div>`,
  });
}

// A blog post with a player of another site in an iframe (same origin here,
// as the browser's hit test must reach into it).
for (const lib of ['videojs', 'plyr', 'native', 'mediaelement']) {
  const [title, site] = WATCH_TITLES[lib];
  const p = PLAYERS[lib];
  PAGES[`${lib}-embedded`] = {
    url: `https://embed.${site.toLowerCase().replace(/ /g, '')}.example/v/${lib.length * 71}`,
    html: page({ title, head: p.head, script: p.script, body: `<div class="embed">${p.player}</div>` }),
  };
  PAGES[`${lib}-iframe`] = {
    url: `https://blog.example/posts/${lib}-walkthrough`,
    html: article({ site: 'Field Notes', title: `Walkthrough: ${title}`,
      lede: 'The full video is below; the notes after it list every step with its time.',
      figure: `<iframe class="video-embed" id="embed-frame" title="${title}" width="976" height="556"
        style="border:0" src="/pages/${lib}-embedded.html" allowfullscreen></iframe>` }),
  };
}

// A news article whose embedded player sits behind a click-to-play overlay
// (headline, duration, big play icon) that covers the picture.
PAGES['news-embed-overlay'] = {
  noSeek: 'a click-to-play overlay over a video without controls',
  url: 'https://dailyherald.example/news/2026/12/bridge-reopens',
  html: article({ site: 'Daily Herald', title: 'Old bridge reopens after two years of repairs',
    lede: 'Traffic crossed the river on the old bridge for the first time since 2024 on Saturday morning.',
    figure: `<figure class="article-video" style="position:relative;width:960px;height:540px">
      <div class="player-box"><video id="news-video" class="news-player__video" src="${CLIP}" loop muted playsinline></video></div>
      <div class="news-player__overlay" role="button" tabindex="0" aria-label="Watch: the bridge reopens (1:42)"
        style="position:absolute;inset:0;background:linear-gradient(#0000,#000a);color:#fff;display:flex;align-items:flex-end;padding:24px">
        <span class="news-player__play-icon" style="position:absolute;left:430px;top:220px;width:100px;height:100px;border-radius:50%;background:#fffc"></span>
        <span class="news-player__label">Watch: the bridge reopens</span> <span class="news-player__duration">1:42</span></div>
      <figcaption>The bridge on Saturday. Video: Daily Herald</figcaption></figure>` }),
};

// A news article with the same player after the overlay was clicked: the
// video plays with its own controls.
PAGES['news-embed-playing'] = {
  url: 'https://dailyherald.example/news/2026/12/bridge-reopens?play=1',
  html: article({ site: 'Daily Herald', title: 'Old bridge reopens after two years of repairs',
    lede: 'Traffic crossed the river on the old bridge for the first time since 2024 on Saturday morning.',
    figure: `<figure class="article-video">${PLAYERS.videojs.player}<figcaption>The bridge on Saturday.</figcaption></figure>` }) ,
};
PAGES['news-embed-playing'].html = PAGES['news-embed-playing'].html.replace('</head>', `${PLAYERS.videojs.head}</head>`)
  .replace('</body>', `${PLAYERS.videojs.script}</body>`);

// A vertical short-video feed: looping videos without a control bar, an
// overlay with the caption, the author and the action buttons.
PAGES['short-feed'] = {
  noSeek: 'looping reels without controls or seek keys',
  url: 'https://shorts.example/feed',
  html: page({
    title: 'Shorts feed',
    body: `${siteHeader('Shorts')}<main class="feed" id="feed" style="display:flex;flex-direction:column;align-items:center;gap:24px;padding:16px">
      ${[0, 1, 2].map((i) => `<div class="reel" data-index="${i}" style="position:relative;width:400px;height:711px;background:#000">
        <video class="reel-video" src="${CLIP}" loop muted playsinline autoplay style="width:100%;height:100%;object-fit:cover"></video>
        <div class="reel-overlay" style="position:absolute;inset:0;display:flex;flex-direction:column;justify-content:flex-end;padding:16px;color:#fff">
          <a class="reel-author" href="/@baker${i}">@baker${i}</a>
          <p class="reel-caption">Three ways to fold a dumpling #cooking #shorts</p>
          <div class="reel-actions" style="position:absolute;right:8px;bottom:120px;display:flex;flex-direction:column;gap:12px">
            <button class="reel-like" aria-label="Like (12K)">♥</button><button class="reel-comment" aria-label="Comments (311)">💬</button>
            <button class="reel-share" aria-label="Share">↗</button></div></div></div>`).join('')}
    </main>`,
  }),
};

// Live streams: the libraries' live modes (no seek bar; a live badge).
PAGES['videojs-live'] = {
  url: 'https://livecity.example/live/harbour-cam',
  html: watchPage({ site: 'Live City', title: 'LIVE: Harbour webcam', ...PLAYERS.videojs,
    description: '24/7 view of the harbour entrance. Chat is open.' })
    .replace('</body>', `<script>videojs('vjs-player').ready(function () { this.addClass('vjs-live'); });</script></body>`),
};
PAGES['mediachrome-live'] = {
  url: 'https://stagestream.example/live/concert',
  html: watchPage({ site: 'Stage Stream', title: 'Live now: Evening concert', ...PLAYERS.mediachrome,
    description: 'Streaming live from the city hall.',
    player: PLAYERS.mediachrome.player.replace('<media-controller', '<media-controller defaultstreamtype="live"')
      .replace('<media-time-range></media-time-range>', '<media-live-button></media-live-button>') }),
};
PAGES['native-live'] = {
  noSeek: 'a live stream without a seek bar or seek keys',
  url: 'https://newsnow.example/live',
  html: watchPage({ site: 'News Now', title: 'Live coverage: election night', description: 'Our live coverage continues.',
    player: `<div class="live-player player-box"><video id="live-video" src="${CLIP}" loop muted playsinline></video>
      <span class="live-badge" style="position:absolute;left:12px;top:12px;background:#c00;color:#fff;padding:2px 6px">LIVE</span>
      <div class="live-controls" style="position:absolute;left:0;right:0;bottom:0;height:48px;display:flex;gap:8px;align-items:center;padding:0 12px;background:#0008">
        <button class="live-play" aria-label="Pause">❚❚</button><button class="live-mute" aria-label="Unmute">🔇</button>
        <span class="live-viewers" style="color:#fff">12,408 watching</span></div></div>` }),
};

// ---- Pages without a video to seek -------------------------------------------

const IMG = (alt, w = 300, h = 169) => `<img src="${POSTER}" alt="${alt}" width="${w}" height="${h}">`;

PAGES['article-text'] = {
  url: 'https://dailyherald.example/news/2026/12/winter-budget',
  html: article({ site: 'Daily Herald', title: 'City approves winter road budget',
    lede: 'The council voted on Tuesday to spend more on gritting and snow clearing this winter.',
    figure: `<figure>${IMG('A gritting truck on the ring road', 960, 400)}<figcaption>A gritting truck on the ring road.</figcaption></figure>` }),
};

PAGES['thumbnail-grid'] = {
  url: 'https://clipbay.example/category/video-player',
  html: page({ title: 'Video player - Clipbay', body: `${siteHeader('Clipbay')}<main id="content" style="padding:20px 24px">
    <section class="video-grid" aria-label="Video player" style="display:grid;grid-template-columns:repeat(4,320px);gap:20px">
    ${Array.from({ length: 12 }, (_, i) => `<div class="video-card"><a class="thumb" href="/watch/${300 + i}">${IMG('')}
      <span class="duration">${3 + i}:${String(10 + i * 3).padStart(2, '0')}</span></a>
      <a class="card-title" href="/watch/${300 + i}">Clip number ${i + 1}: a day at the lake</a>
      <div class="card-meta">${i + 4}K views · ${i + 1} days ago</div></div>`).join('')}
    </section></main>` }),
};

PAGES['player-apps-article'] = {
  url: 'https://techreview.example/best-video-player-apps',
  html: article({ site: 'Tech Review', title: 'The best video player apps for 2026',
    lede: 'We tested twelve video player apps on laptops and phones. Here are the ones worth installing.',
    figure: `<figure>${IMG('Screenshots of video player apps', 960, 360)}<figcaption>Video player apps side by side.</figcaption></figure>`,
    more: `<h2>1. A video player that plays everything</h2><p class="body-text">Our favourite video player handles every
      format we threw at it, with a seek bar that shows previews and a clean playlist.</p>
      <h2>2. The lightweight video player</h2><p class="body-text">It starts in under a second and uses little memory.</p>` }),
};

PAGES['settings-dialog'] = {
  url: 'https://clipbay.example/account/playback',
  html: page({ title: 'Playback settings - Clipbay', body: `${siteHeader('Clipbay')}<main id="content" style="padding:20px 24px">
    <h1>Account</h1><p>Choose how videos play on this device.</p>
    <div class="modal" role="dialog" aria-modal="true" aria-label="Video player settings" id="player-settings"
      style="position:fixed;left:560px;top:120px;width:800px;padding:24px;background:#fff;box-shadow:0 0 0 4000px #0006">
      <h2>Video player settings</h2>
      <label class="setting">Playback speed <input type="range" id="speed" min="0.25" max="2" step="0.25" value="1" aria-valuetext="Normal"></label><br>
      <label class="setting">Default quality <input type="range" id="quality" min="0" max="4" value="3" aria-valuetext="1080p"></label><br>
      <label class="setting">Caption size <input type="range" id="caption-size" min="50" max="200" value="100"></label><br>
      <label><input type="checkbox" checked> Autoplay next video</label><br>
      <button class="save">Save</button> <button class="cancel">Cancel</button></div></main>` }),
};

PAGES['cookie-banner'] = {
  url: 'https://recipes.example/',
  html: article({ site: 'Recipes', title: 'Ten soups for cold evenings', lede: 'Warming soups that take under an hour.',
    figure: IMG('A bowl of soup', 960, 400),
    more: `<div class="cookie-banner" role="region" aria-label="Cookie consent"
      style="position:fixed;left:0;right:0;bottom:0;padding:20px 24px;background:#222;color:#fff">
      <p class="cookie-text">We use cookies for the video player, for analytics and to remember your settings.
      Some cookies are needed for the video player to work.</p>
      <button class="accept">Accept all</button> <button class="reject">Reject</button> <a href="/cookies">Cookie settings</a></div>` }),
};

PAGES['background-video'] = {
  url: 'https://studio.example/',
  html: page({ title: 'Northlight Studio - Design and film', body: `${siteHeader('Northlight')}
    <section class="hero" style="position:relative;height:700px;overflow:hidden">
      <video class="hero__background" src="${CLIP}" autoplay muted loop playsinline
        style="position:absolute;inset:0;width:100%;height:100%;object-fit:cover"></video>
      <div class="hero__content" style="position:relative;padding:200px 80px;color:#fff">
        <h1 class="hero__title">We make films for brands</h1><p class="hero__text">Design, animation and live action.</p>
        <a class="hero__cta" href="/work">See our work</a></div></section>
    <section class="services"><h2>Services</h2><p>Brand films, product videos, animation.</p></section>` }),
};

const episodeNotes = `<h2>Show notes</h2><p class="notes">In this episode we talk about night trains, sleeper cabins and the
  best routes across the mountains.</p>${comments()}`;
PAGES['audio-native'] = {
  url: 'https://podcasts.example/show/slow-travel/ep-41',
  html: page({ title: 'Ep. 41: Night trains - Slow Travel', body: `${siteHeader('Podcasts')}<main id="content" style="padding:20px 24px;width:1000px">
    <h1 class="episode-title">Ep. 41: Night trains</h1><p>Slow Travel · 48 min</p>
    <audio id="episode-audio" controls src="${SONG}" style="width:800px"></audio>${episodeNotes}</main>` }),
};
const AUDIO_PLAYERS = {
  plyr: {
    head: `<link rel="stylesheet" href="${NM}/plyr/dist/plyr.css">`,
    player: `<div style="width:800px"><audio id="plyr-audio" controls><source src="${SONG}" type="audio/webm"></audio></div>`,
    script: `<script src="${NM}/plyr/dist/plyr.min.js"></script><script>new Plyr('#plyr-audio', { iconUrl: '${NM}/plyr/dist/plyr.svg' });</script>`,
  },
  mediaelement: {
    head: `<link rel="stylesheet" href="${NM}/mediaelement/build/mediaelementplayer.min.css">`,
    player: `<audio id="me-audio" preload="auto" style="width:800px"><source src="${SONG}" type="audio/webm"></audio>`,
    script: `<script src="${NM}/mediaelement/build/mediaelement-and-player.min.js"></script><script>
      new MediaElementPlayer('me-audio', { iconSprite: '${NM}/mediaelement/build/mejs-controls.svg', audioWidth: 800 });</script>`,
  },
  mediachrome: {
    player: `<media-controller audio id="mc-audio" style="width:800px"><audio slot="media" src="${SONG}"></audio>
      <media-control-bar><media-play-button></media-play-button><media-time-display showduration></media-time-display>
      <media-time-range></media-time-range><media-mute-button></media-mute-button><media-volume-range></media-volume-range>
      </media-control-bar></media-controller>`,
    script: `<script src="${NM}/media-chrome/dist/iife/index.js"></script>`,
  },
};
for (const [lib, p] of Object.entries(AUDIO_PLAYERS)) {
  PAGES[`${lib}-audio`] = {
    url: `https://podcasts.example/show/slow-travel/ep-${lib.length + 30}`,
    html: page({ title: 'Ep. 40: Ferries - Slow Travel', head: p.head ?? '', script: p.script,
      body: `${siteHeader('Podcasts')}<main id="content" style="padding:20px 24px;width:1000px">
        <h1 class="episode-title">Ep. 40: Ferries</h1><p>Slow Travel · 52 min</p>${p.player}${episodeNotes}</main>` }),
  };
}

PAGES['music-app'] = {
  url: 'https://tunes.example/album/4412',
  html: page({ title: 'Harbour Lights - Tunes', body: `<div class="app" style="display:flex;height:880px">
    <nav class="sidebar" aria-label="Library" style="width:260px;background:#111;color:#eee;padding:16px"><ul class="plain">
      <li><a href="/home">Home</a></li><li><a href="/search">Search</a></li><li><a href="/library">Your library</a></li></ul></nav>
    <main class="album" style="flex:1;padding:24px"><h1>Harbour Lights</h1><ol class="tracklist">
      ${['Lanterns', 'Low tide', 'The ferry home', 'Salt', 'Night shift'].map((t, i) => `<li class="track"><button class="track-play" aria-label="Play ${t}">▶</button> ${t} <span class="track-time">3:${10 + i * 7}</span></li>`).join('')}
    </ol></main></div>
    <footer class="now-playing-bar" aria-label="Now playing" style="position:fixed;left:0;right:0;bottom:0;height:80px;display:flex;align-items:center;gap:16px;padding:0 24px;background:#181818;color:#fff">
      <div class="now-playing__track"><span class="now-playing__title">Low tide</span> · <span class="now-playing__artist">The Moorings</span></div>
      <button class="player-controls__play" aria-label="Pause">❚❚</button>
      <span class="playback-position">1:12</span>
      <div class="playback-bar" role="slider" tabindex="0" aria-label="Change progress" aria-valuemin="0" aria-valuemax="212" aria-valuenow="72" aria-valuetext="1:12"
        style="width:700px;height:12px;background:#555"><div class="playback-bar__fill" style="width:34%;height:100%;background:#1db954"></div></div>
      <span class="playback-duration">3:32</span>
      <button class="volume-button" aria-label="Mute">🔊</button>
      <input type="range" class="volume-bar" aria-label="Volume" min="0" max="100" value="70" style="width:120px"></footer>` }),
};

PAGES['range-settings'] = {
  url: 'https://clipbay.example/settings/display',
  html: page({ title: 'Display and sound - Clipbay', body: `${siteHeader('Clipbay')}<main id="content" style="padding:20px 24px;width:900px">
    <h1>Display and sound</h1><form class="settings-form">
    <p><label for="volume">Volume</label> <input type="range" id="volume" min="0" max="100" value="60" style="width:400px"></p>
    <p><label for="brightness">Brightness</label> <input type="range" id="brightness" min="0" max="100" value="80" style="width:400px"></p>
    <p><label for="text-size">Text size</label> <input type="range" id="text-size" min="12" max="24" value="16" style="width:400px"></p>
    </form></main>` }),
};

PAGES['image-carousel'] = {
  url: 'https://homes.example/listing/88213',
  html: page({ title: 'Flat with a balcony - Homes', body: `${siteHeader('Homes')}<main id="content" style="padding:20px 24px;width:1100px">
    <h1>Bright flat with a balcony</h1>
    <section class="carousel" aria-roledescription="carousel" aria-label="Photos" style="position:relative;width:1000px;height:560px">
      <div class="carousel__slide" role="group" aria-roledescription="slide" aria-label="3 of 12">${IMG('Living room with a sofa', 1000, 520)}</div>
      <button class="carousel__prev" aria-label="Previous photo" style="position:absolute;left:8px;top:240px">‹</button>
      <button class="carousel__next" aria-label="Next photo" style="position:absolute;right:8px;top:240px">›</button>
      <input type="range" class="carousel__slider" aria-label="Photo" min="1" max="12" value="3" style="width:1000px"></section>
    <p class="listing-text">Two bedrooms, a new kitchen and a south-facing balcony.</p></main>` }),
};

// A music video: the player's own labels carry the title, "Official Music Video".
PAGES['music-video'] = {
  url: 'https://clipbay.example/watch/harbour-lights',
  html: watchPage({ site: 'Clipbay', title: 'The Moorings - Harbour Lights (Official Music Video)',
    description: 'Official music video for Harbour Lights, from the album Low Tide.', ...PLAYERS.plyr,
    script: PLAYERS.plyr.script.replace('loop: { active: true }',
      "loop: { active: true }, title: 'Harbour Lights (Official Music Video)'") }),
};
