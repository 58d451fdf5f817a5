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

# The test media is made here, never committed: a ten-second picture with a
# counter and a tone, a song-length tone for the audio players, and a poster.
media=out/media
mkdir -p "$media"
if [[ ! -s $media/clip.webm ]]; then
  ffmpeg -loglevel error -y -f lavfi -i testsrc2=size=640x360:rate=25:duration=10 \
    -f lavfi -i sine=frequency=440:duration=10 -c:v libvpx-vp9 -b:v 400k -deadline realtime -cpu-used 8 \
    -c:a libopus -shortest "$media/clip.webm"
fi
if [[ ! -s $media/song.webm ]]; then
  ffmpeg -loglevel error -y -f lavfi -i sine=frequency=330:duration=30 -c:a libopus "$media/song.webm"
fi
if [[ ! -s $media/poster.png ]]; then
  ffmpeg -loglevel error -y -f lavfi -i color=c=0x335577:size=640x360 -frames:v 1 "$media/poster.png"
fi
