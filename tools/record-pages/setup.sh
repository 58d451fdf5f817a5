# Sourced by record.sh and seek-check.sh from this folder: installs Debian's
# chromium and ffmpeg when missing and the npm packages of package.json, and
# makes the test media in out/media/ (never committed).
missing=()
command -v chromium >/dev/null || missing+=(chromium)
command -v ffmpeg >/dev/null || missing+=(ffmpeg)
command -v node >/dev/null || missing+=(nodejs npm)
if ((${#missing[@]})); then
  echo "installing ${missing[*]}" >&2
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi
if [[ ! -d node_modules || package-lock.json -nt node_modules ]]; then
  npm ci --no-audit --no-fund --ignore-scripts
fi

# The test media is made here, never committed: a one-minute picture with a
# counter and a tone, a song-length tone for the audio players, and a poster.
# The clip is as long as a short real video: players round or scale their seek
# steps by the length (a 5 % step of a ten-second clip is lost to a player that
# seeks to whole seconds), and the seek check must see them as on real pages.
media=out/media
clip_seconds=60
mkdir -p "$media"
if [[ ! -s $media/clip.webm ]] ||
  [[ $(ffprobe -v error -show_entries format=duration -of csv=p=0 "$media/clip.webm") != "$clip_seconds".* ]]; then
  ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=640x360:rate=25:duration=$clip_seconds \
    -f lavfi -i sine=frequency=440:duration=$clip_seconds -c:v libvpx-vp9 -b:v 400k -deadline realtime \
    -cpu-used 8 -c:a libopus -shortest "$media/clip.webm"
fi
if [[ ! -s $media/song.webm ]]; then
  ffmpeg -loglevel error -y -f lavfi -i sine=frequency=330:duration=30 -c:a libopus "$media/song.webm"
fi
if [[ ! -s $media/poster.png ]]; then
  ffmpeg -loglevel error -y -f lavfi -i color=c=0x335577:size=640x360 -frames:v 1 "$media/poster.png"
fi
