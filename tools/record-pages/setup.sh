# Sourced by record.sh and seek-check.sh from this folder: installs Debian's
# chromium and ffmpeg (and firefox-esr for a recording in Firefox) when
# missing, the npm packages of package.json and the test media (never committed). Both are kept outside the clone, in
# ${XDG_CACHE_HOME:-~/.cache}/kelvorant/record-pages/, each under a hash of what
# it is made from, and linked here as node_modules/ and out/media/: a fresh
# clone reuses them, and a change of the lock file or of this script makes new ones.
missing=()
command -v chromium >/dev/null || missing+=(chromium)
command -v ffmpeg >/dev/null || missing+=(ffmpeg)
command -v node >/dev/null || missing+=(nodejs npm)
# Firefox only for a recording in it (record.sh --firefox; this file is sourced
# with the caller's arguments).
if [[ " $* " == *" --firefox "* ]]; then
  command -v firefox-esr >/dev/null || missing+=(firefox-esr)
fi
if ((${#missing[@]})); then
  echo "installing ${missing[*]}" >&2
  timeout 600 apt-get update -qq
  DEBIAN_FRONTEND=noninteractive timeout 900 apt-get install -y -qq "${missing[@]}"
fi

cache="${XDG_CACHE_HOME:-$HOME/.cache}/kelvorant/record-pages"
mkdir -p "$cache" out

# Points `link` at `target`, replacing whatever stands at `link` (an older
# clone's own folder, or a link to an older cache entry).
link_to() {
  local target="$1" link="$2"
  [[ "$(readlink "$link" 2>/dev/null)" == "$target" ]] && return
  rm -rf "$link"
  ln -s "$target" "$link"
}

# The packages, made once per lock file: npm ci in a scratch folder that is
# renamed into place only when complete, so that a run stopped half-way leaves
# nothing that looks usable. Registry hiccups get two more tries.
# (Node finds a package's own dependencies only in a folder named node_modules.)
packages="$cache/npm-$(sha256sum package-lock.json | cut -c1-16)/node_modules"
if [[ ! -d $packages ]]; then
  mkdir -p "${packages%/*}"
  scratch="$(mktemp -d "$cache/npm.XXXXXX")"
  cp package.json package-lock.json "$scratch/"
  for attempt in 1 2 3; do
    if (cd "$scratch" && timeout 300 npm ci --prefer-offline --no-audit --no-fund --ignore-scripts); then
      break
    fi
    ((attempt < 3)) || { rm -rf "$scratch"; echo "npm ci failed three times" >&2; return 1; }
    echo "npm ci failed (try $attempt of 3); trying again" >&2
    sleep $((attempt * 10))
  done
  mv -T "$scratch/node_modules" "$packages" 2>/dev/null || true  # another run may have made it meanwhile
  rm -rf "$scratch"
fi
link_to "$packages" node_modules

# The test media: a three-minute picture with a counter and a tone, a song-length
# tone for the audio players, and a poster. The clip is as long as a short real
# video: players round or scale their seek steps by the length (a 5 % step of a
# ten-second clip is lost to a player that seeks to whole seconds), and their
# seek buttons jump fixed times (30 s in media-chrome) that the seek check
# must see as a step, not a leap across the clip. At five frames a second, a
# key frame every two seconds: the seek check plays it in several tabs at once,
# and what its players do does not hang on the frame rate (at 25 frames the
# browser spent a tenth more of the processor). Its size sets the size of a
# player that takes the video's own.
media="$cache/media-$(sha256sum setup.sh | cut -c1-16)"
if [[ ! -s $media/poster.png ]]; then
  scratch="$(mktemp -d "$cache/media.XXXXXX")"
  clip_seconds=180
  timeout 300 ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=640x360:rate=5:duration=$clip_seconds \
    -f lavfi -i sine=frequency=440:duration=$clip_seconds -c:v libvpx-vp9 -b:v 150k -g 10 -deadline realtime \
    -cpu-used 8 -c:a libopus -shortest "$scratch/clip.webm" &&
    timeout 120 ffmpeg -loglevel error -y -f lavfi -i sine=frequency=330:duration=30 -c:a libopus "$scratch/song.webm" &&
    timeout 60 ffmpeg -loglevel error -y -f lavfi -i color=c=0x335577:size=640x360 -frames:v 1 "$scratch/poster.png" ||
    { rm -rf "$scratch"; echo "ffmpeg could not make the test media" >&2; return 1; }
  mv -T "$scratch" "$media" 2>/dev/null || rm -rf "$scratch"
fi
link_to "$media" out/media
