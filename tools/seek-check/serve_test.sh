#!/usr/bin/env bash
# The driver's --serve answers each desktop as a run of its own does, whatever
# it ran before: the seek check drives every page through one process and
# would judge stale state if the program kept any between desktops.
set -uo pipefail
driver="$1"
desktops="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# A hit through the slider engine and a faded player that the pointer brings
# back; the first again with the pointer moved off after the pass, and again
# after the others. Requests it cannot read get an answer that says so, and
# the next one is served.
a="$desktops/videojs_picture.json"
b="$desktops/xgplayer_picture_faded.json"
"$driver" "$a" >"$scratch/a" && "$driver" "$b" >"$scratch/b" && "$driver" "$a" --notch-at 500,900 >"$scratch/a-off" ||
  { echo "the driver failed on a desktop of its own"; exit 1; }
printf '%s\n' "{\"desktop\": \"$a\"}" "{\"desktop\": \"$b\"}" "{\"desktop\": \"$a\", \"notch_at\": [500, 900]}" \
  "{\"desktop\": \"$a\"}" 'not json' "{\"desktop\": \"$desktops/missing.json\"}" "{\"desktop\": \"$b\"}" |
  "$driver" --serve >"$scratch/served"
node - "$scratch" <<'JS'
const fs = require('fs');
const dir = process.argv[2];
const single = ['a', 'b', 'a-off', 'a', null, null, 'b'].map((f) => f && JSON.parse(fs.readFileSync(`${dir}/${f}`, 'utf8')));
const served = fs.readFileSync(`${dir}/served`, 'utf8').trim().split('\n').map((line) => JSON.parse(line));
const problems = [];
if (served.length !== single.length) problems.push(`${served.length} answers to ${single.length} requests`);
single.forEach((want, i) => {
  if (want && JSON.stringify(served[i]) !== JSON.stringify(want)) {
    problems.push(`answer ${i + 1} differs from a run of its own:\n  ${JSON.stringify(served[i]).slice(0, 300)}`);
  }
});
if (JSON.stringify(single[2].notch_at) !== '[500,900]') problems.push('--notch-at was not taken');
if (served[4]?.error !== 'not a request: not json') problems.push(`unreadable request: ${JSON.stringify(served[4])}`);
if (!String(served[5]?.error).startsWith('cannot read ')) problems.push(`missing desktop: ${JSON.stringify(served[5])}`);
for (const p of problems) console.log(p);
process.exitCode = problems.length ? 1 : 0;
JS
