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
[[ $? -eq 0 ]] || exit 1

# A faded run as the program met the page: a player that takes its faded
# controls out of the tree and leaves nothing else to tell it by is missed by
# a pass that first sees it faded; found as the pointer arrived with the
# controls up, it stays found while the pointer rests, and both notches go out.
c="$desktops/reactjs_media_picture_faded.json"
printf '%s\n' "{\"desktop\": \"$c\"}" "{\"desktop\": \"$c\", \"arrived\": true}" | "$driver" --serve >"$scratch/faded"
node - "$scratch/faded" <<'JS'
const fs = require('fs');
const [first, arrived] = fs.readFileSync(process.argv[2], 'utf8').trim().split('\n').map((line) => JSON.parse(line));
const problems = [];
if (first.detect?.result !== 'miss' || first.arrival) problems.push(`first seen faded: ${JSON.stringify(first.detect)}`);
if (arrived.arrival?.result !== 'hit' || arrived.detect?.result !== 'hit') {
  problems.push(`arrived: ${JSON.stringify(arrived.arrival)} then ${JSON.stringify(arrived.detect)}`);
}
for (const notch of arrived.notches ?? []) {
  if (!notch.handled || !notch.input.length) problems.push(`arrived, ${notch.direction}: ${JSON.stringify(notch)}`);
}
for (const p of problems) console.log(p);
process.exitCode = problems.length ? 1 : 0;
JS
[[ $? -eq 0 ]] || exit 1

# A live run: the page answers the program's questions. A page whose slider
# and remaining time show the move after the input gets both notches
# handled; one that stands still keeps the first (its press went out) and
# hands the second back, each said in the log. A page left where the first
# notch put it, read back as the second is readied, has the second notch
# step from there.
node - "$driver" "$a" <<'JS'
const { spawn } = require('child_process');
const readline = require('readline');
const [driver, desktop] = process.argv.slice(2);
const moved = { forward: { '42,131266,4,345': { range: { value: 35, min: 0, max: 100 }, value: '0:21 of 1:00' },
  '42,131266,4,865': { name: '0:39' } },
backward: { '42,131266,4,345': { range: { value: 25, min: 0, max: 100 }, value: '0:15 of 1:00' },
  '42,131266,4,865': { name: '0:45' } } };
function live(moves, readyNow = null) {
  return new Promise((resolve, reject) => {
    const child = spawn(driver, ['--serve'], { stdio: ['pipe', 'pipe', 'inherit'] });
    const reads = { forward: 0, backward: 0 };
    readline.createInterface({ input: child.stdout }).on('line', (line) => {
      const message = JSON.parse(line);
      if (message.read) {
        ++reads[message.read];
        child.stdin.write(JSON.stringify(moves ? { now: moved[message.read] } : {}) + '\n');
      } else if (message.ready === 'backward' && readyNow) {
        child.stdin.write(JSON.stringify({ now: readyNow }) + '\n');
      } else if (message.ready || message.hit) {
        child.stdin.write('{}\n');
      } else {
        child.stdin.end();
        resolve({ answer: message, reads });
      }
    });
    child.on('error', reject);
    child.stdin.write(JSON.stringify({ desktop, live: true }) + '\n');
  });
}
const pressedAt = (notch) => Number(notch?.input.find((l) => l.startsWith('mouse left_down'))?.match(/at=(\d+)/)?.[1]);
(async () => {
  const problems = [];
  const runs = {};
  for (const moves of [true, false]) {
    const { answer, reads } = await live(moves);
    runs[moves] = answer;
    for (const notch of answer.notches ?? []) {
      const what = `${moves ? 'a page that moves' : 'a page that stands'}, ${notch.direction}`;
      // The second notch on a player that did not move goes to the wheel at once.
      const handedBack = !moves && notch.direction === 'backward';
      const said = (text) => notch.log.some((l) => l.includes(text));
      if (notch.handled === handedBack) problems.push(`${what}: handled ${notch.handled}\n  ${notch.log.join('\n  ')}`);
      if (handedBack) {
        if (notch.input.length || !said('reason=nothing-moved-before')) problems.push(`${what}: ${JSON.stringify(notch)}`);
        continue;
      }
      if (!reads[notch.direction]) problems.push(`${what}: the page was never read`);
      if (!moves && !said('SeekNothingMoved')) problems.push(`${what}: no SeekNothingMoved line`);
    }
    if (answer.notches?.length !== 2) problems.push(`live: ${JSON.stringify(answer).slice(0, 300)}`);
  }
  // Readied where the forward notch left it (35 % rather than 30 %), the backward notch presses further right.
  const { answer: left } = await live(true, moved.forward);
  if (!(pressedAt(left.notches?.[1]) > pressedAt(runs[true].notches?.[1]))) {
    problems.push(`readied with the page as it stands: ${JSON.stringify(left.notches?.[1]?.input)}`);
  }
  for (const p of problems) console.log(p);
  process.exitCode = problems.length ? 1 : 0;
})();
JS
