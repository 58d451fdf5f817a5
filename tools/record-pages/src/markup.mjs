// Page-level class names and ids, drawn anew for every recording run: the
// pages must not teach the rules words that only these pages use. Each page
// gets its own words (a hash of the run's seed, the page and the logical
// name), so pages and cases agree without sharing state; the libraries'
// own markup is left as they write it.
import crypto from 'node:crypto';

// KV_RECORD_SEED repeats a run's words; otherwise every run draws its own.
export const SEED = process.env.KV_RECORD_SEED || crypto.randomBytes(6).toString('hex');

// Consonants and digits in the shape letter-digit-letter-letter-digit-letter:
// no vowel and never three letters in a row, so no word of any player's
// markup ("play", "video", "seek", "btn", "bar"...) can come out.
const LETTERS = 'bcdfghjkmnpqrstvwxz';
const SHAPE = 'LDLLDL';

function wordFor(page, logical) {
  const digest = crypto.createHash('sha256').update(`${SEED}\0${page}\0${logical}`).digest();
  return [...SHAPE].map((kind, i) => (kind === 'L' ? LETTERS[digest[i] % LETTERS.length] : String(digest[i] % 10)))
    .join('');
}

const namers = new Map();

// The namer of one page: n('player-box') gives that page's word for it, the
// same on every call; n.produced maps each word handed out to its logical name.
export function namer(page) {
  if (namers.has(page)) return namers.get(page);
  const produced = new Map();
  const n = (logical) => {
    const word = wordFor(page, logical);
    produced.set(word, logical);
    return word;
  };
  n.produced = produced;
  // Several class words at once: n.all('a b') is "w1 w2".
  n.all = (list) => list.split(/\s+/).filter(Boolean).map(n).join(' ');
  namers.set(page, n);
  return n;
}

// A selector written with page-level names marked by "%": ".%reel > video"
// becomes ".k7f2qa > video" on that page.
export function resolveSelector(page, selector) {
  const n = namer(page);
  return selector.replace(/%([A-Za-z0-9_-]+)/g, (_, logical) => n(logical));
}

// Every word handed out in this run, on any page.
export function allWords() {
  const words = new Set();
  for (const n of namers.values()) for (const word of n.produced.keys()) words.add(word);
  return words;
}
