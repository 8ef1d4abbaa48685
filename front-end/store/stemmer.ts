import { PROTECTED_WORDS, ROOT_WORDS } from "./stemmer_words";

// Dictionary-guided Indonesian stemmer: strips prefixes, suffixes, particles and possessives
// in a fixed order of candidates and takes the first candidate that is a known root. Pure
// computation; all lengths count UTF-16 code units.

const PROTECTED = new Set(PROTECTED_WORDS);
const ROOTS = new Set(ROOT_WORDS);

type PrefixGroup = "me" | "di" | "ter" | "ke" | "pe" | "per" | "ber" | "se";
type Suffix = "none" | "kan" | "an" | "i";

interface PrefixCandidate {
  stem: string;
  prefixGroup: PrefixGroup;
  // Counts only when it is a known root; never a fallback.
  knownOnly: boolean;
  // A known root found through it is remembered but does not end the search.
  lowPriority: boolean;
}

interface SuffixCandidate {
  stem: string;
  suffix: Suffix;
}

interface RootSearch {
  known: string | null;
  fallback: string | null;
}

const LETTERS_ONLY = /^\p{L}+$/u;
const TOKEN = /[\p{L}\p{N}]+/gu;
const ONE_SYLLABLE = /^[^aiueo]+[aiueo][^aiueo]+$/;
const VOWEL = /[aiueo]/;
const PLAUSIBLE_START = /^(?:[aiueo]|(?:pr|pl|tr|kr|kl|gr|gl|br|bl|dr|fr|fl|sr|sp|st|sk|sw|sy|kh|ny|ng|[bcdfghjklmnpqrstvwxyz])[aiueo])/;
const BE_BEFORE_ER = /^[bcdfghjklmnpqstvwxyz]er/;

const PARTICLES = ["lah", "kah", "tah", "pun"];
const POSSESSIVES = ["nya", "ku", "mu"];

function isKnownRoot(s: string): boolean {
  return ROOTS.has(s);
}

function startsWithVowel(s: string): boolean {
  return s.length > 0 && "aiueo".includes(s[0]);
}

function startsWithOneOf(s: string, letters: string): boolean {
  return s.length > 0 && letters.includes(s[0]);
}

function stripEnding(w: string, endings: readonly string[]): string | null {
  for (const ending of endings) {
    if (w.endsWith(ending) && w.length - ending.length >= 4) return w.slice(0, w.length - ending.length);
  }
  return null;
}

function stripParticle(w: string): string | null {
  return stripEnding(w, PARTICLES);
}

function stripPossessive(w: string): string | null {
  return stripEnding(w, POSSESSIVES);
}

function suffixCandidates(w: string): SuffixCandidate[] {
  const out: SuffixCandidate[] = [{ stem: w, suffix: "none" }];
  if (w.endsWith("kan") && w.length - 3 >= 3) out.push({ stem: w.slice(0, -3), suffix: "kan" });
  if (w.endsWith("an") && w.length - 2 >= 3) out.push({ stem: w.slice(0, -2), suffix: "an" });
  if (w.endsWith("i") && w.length - 1 >= 3) out.push({ stem: w.slice(0, -1), suffix: "i" });
  return out;
}

class CandidateList {
  readonly items: PrefixCandidate[] = [];

  constructor(private readonly group: PrefixGroup) {}

  add(stem: string, flags: { knownOnly?: boolean; lowPriority?: boolean; group?: PrefixGroup } = {}): void {
    this.items.push({
      stem,
      prefixGroup: flags.group ?? this.group,
      knownOnly: flags.knownOnly ?? false,
      lowPriority: flags.lowPriority ?? false,
    });
  }
}

// The nasal prefixes me- and pe- share one set of rules (groups B and C 1-5). Returns false
// when no rule's prefix and length conditions hold, so the caller may try its own further rules.
function addNasalCandidates(w: string, base: "me" | "pe", list: CandidateList): boolean {
  const n = w.length;
  if (w.startsWith(base + "ny") && n >= 6) {
    const x = w.slice(4);
    if (startsWithVowel(x)) {
      list.add("s" + x);
      list.add("ny" + x, { knownOnly: true });
      list.add("c" + x, { knownOnly: true, lowPriority: true });
    }
    return true;
  }
  if (w.startsWith(base + "m") && n >= 6) {
    const x = w.slice(3);
    if (startsWithVowel(x)) {
      list.add("m" + x);
      list.add("p" + x);
    } else if (startsWithOneOf(x, "bfvp")) {
      list.add(x);
    } else if (startsWithOneOf(x, "r")) {
      list.add("p" + x, { knownOnly: true });
    }
    return true;
  }
  if (w.startsWith(base + "n") && !w.startsWith(base + "ng") && !w.startsWith(base + "ny") && n >= 6) {
    const x = w.slice(3);
    if (startsWithVowel(x)) {
      list.add("n" + x);
      list.add("t" + x);
    } else if (startsWithOneOf(x, "cdjtsz")) {
      list.add(x);
    }
    return true;
  }
  if (w.startsWith(base + "nge") && n >= 8) {
    const x5 = w.slice(5);
    if (ONE_SYLLABLE.test(x5)) list.add(x5, { knownOnly: true });
    const x4 = w.slice(4);
    list.add(x4);
    list.add("k" + x4);
    return true;
  }
  if (w.startsWith(base + "ng") && n >= 6) {
    const x = w.slice(4);
    if (startsWithVowel(x)) {
      list.add(x);
      list.add("k" + x);
    } else if (startsWithOneOf(x, "ghkq")) {
      list.add(x);
    }
    return true;
  }
  return false;
}

function groupA(w: string, out: PrefixCandidate[]): void {
  const n = w.length;
  const rules: [string, number, number, PrefixGroup][] = [
    ["memper", 8, 6, "me"],
    ["diper", 7, 5, "di"],
    ["terper", 8, 6, "ter"],
    ["keber", 7, 5, "ke"],
    ["pember", 8, 6, "pe"],
    ["keter", 7, 5, "ke"],
    ["berke", 7, 5, "ber"],
  ];
  for (const [prefix, over, cut, group] of rules) {
    if (w.startsWith(prefix) && n > over) {
      out.push({ stem: w.slice(cut), prefixGroup: group, knownOnly: false, lowPriority: false });
    }
  }
}

function groupB(w: string): PrefixCandidate[] {
  const list = new CandidateList("me");
  if (addNasalCandidates(w, "me", list)) return list.items;
  const n = w.length;
  if (w.startsWith("mer") && n >= 6) {
    list.add(w.slice(2));
  } else if (w.startsWith("me") && n >= 5) {
    const x = w.slice(2);
    if (startsWithOneOf(x, "lrwy")) list.add(x);
  }
  return list.items;
}

function groupC(w: string): PrefixCandidate[] {
  const list = new CandidateList("pe");
  if (addNasalCandidates(w, "pe", list)) return list.items;
  const n = w.length;
  if (w.startsWith("pelajar")) {
    list.add("ajar" + w.slice(7));
  } else if (w.startsWith("per") && n >= 6) {
    list.add(w.slice(3), { group: "per" });
    list.add(w.slice(2));
  } else if (w.startsWith("pe") && n >= 5) {
    const x = w.slice(2);
    if (startsWithOneOf(x, "lrwy")) list.add(x);
    else list.add(x, { knownOnly: true });
  }
  return list.items;
}

function groupD(w: string): PrefixCandidate[] {
  const list = new CandidateList("ber");
  const n = w.length;
  if (w.startsWith("belajar")) {
    list.add("ajar" + w.slice(7));
  } else if (w.startsWith("ber") && n >= 6) {
    list.add(w.slice(3));
    list.add(w.slice(2), { knownOnly: true });
  } else if (w.startsWith("be") && n >= 5) {
    const x = w.slice(2);
    if (x.startsWith("kerja") || BE_BEFORE_ER.test(x)) list.add(x);
  }
  return list.items;
}

function groupE(w: string): PrefixCandidate[] {
  const list = new CandidateList("ter");
  const n = w.length;
  if (w.startsWith("ter") && n >= 6) {
    list.add(w.slice(3));
    list.add(w.slice(2));
  } else if (w.startsWith("te") && n >= 5) {
    list.add(w.slice(2), { knownOnly: true });
  }
  return list.items;
}

function singleRule(w: string, prefix: string, group: PrefixGroup, knownOnly: boolean): PrefixCandidate[] {
  if (!w.startsWith(prefix) || w.length < 5) return [];
  return [{ stem: w.slice(prefix.length), prefixGroup: group, knownOnly, lowPriority: false }];
}

function prefixCandidates(w: string): PrefixCandidate[] {
  const out: PrefixCandidate[] = [];
  groupA(w, out);
  out.push(...groupB(w), ...groupC(w), ...groupD(w), ...groupE(w));
  out.push(...singleRule(w, "di", "di", false));
  out.push(...singleRule(w, "ke", "ke", false));
  out.push(...singleRule(w, "se", "se", true));
  return out;
}

// Whether a prefix/suffix pairing is a real Indonesian confix, so its stem may be guessed.
function confixAllowed(group: PrefixGroup | null, suffix: Suffix, stem: string): boolean {
  if (suffix === "i" && /[aiueos]$/.test(stem)) return false;
  if (group === null) return true;
  if (group === "ke" && suffix !== "an") return false;
  if ((group === "pe" || group === "per") && suffix === "kan") return false;
  if (group === "ber" && suffix === "i") return false;
  if (group === "di" && suffix === "none") return false;
  return true;
}

function isPlausibleRoot(s: string): boolean {
  return s.length >= 4 && VOWEL.test(s) && PLAUSIBLE_START.test(s) && !PROTECTED.has(s);
}

function findRoot(w: string, fallbacksAllowed: boolean): RootSearch {
  let lowPriorityRoot: string | null = null;
  let fallback: string | null = null;

  // Tests 1a and 1b: a known root through c, or through a second prefix layer under c.
  const tryPrefix = (c: PrefixCandidate): string | null => {
    if (isKnownRoot(c.stem)) {
      if (!c.lowPriority) return c.stem;
      lowPriorityRoot ??= c.stem;
    }
    for (const d of prefixCandidates(c.stem)) {
      if (isKnownRoot(d.stem)) {
        if (!c.lowPriority && !d.lowPriority) return d.stem;
        lowPriorityRoot ??= d.stem;
      }
    }
    return null;
  };

  for (const c of prefixCandidates(w)) {
    const known = tryPrefix(c);
    if (known !== null) return { known, fallback: null };
  }

  for (const { stem: s, suffix } of suffixCandidates(w)) {
    if (suffix !== "none" && isKnownRoot(s)) return { known: s, fallback: null };
    for (const c of prefixCandidates(s)) {
      const known = tryPrefix(c);
      if (known !== null) return { known, fallback: null };
      if (
        fallbacksAllowed &&
        fallback === null &&
        !c.knownOnly &&
        confixAllowed(c.prefixGroup, suffix, c.stem) &&
        isPlausibleRoot(c.stem)
      ) {
        fallback = c.stem;
      }
    }
    if (fallbacksAllowed && fallback === null && suffix !== "none" && confixAllowed(null, suffix, s) && isPlausibleRoot(s)) {
      fallback = s;
    }
  }

  if (lowPriorityRoot !== null) return { known: lowPriorityRoot, fallback: null };
  return { known: null, fallback };
}

// The known root of a word after a particle or possessive came off, without guessing.
function knownRootOf(s: string): string | null {
  if (isKnownRoot(s)) return s;
  return findRoot(s, false).known;
}

export function stemWord(word: string): string {
  const w = word.normalize("NFC").toLowerCase();
  if (w.length < 4 || !LETTERS_ONLY.test(w) || PROTECTED.has(w) || isKnownRoot(w)) return w;

  const r = findRoot(w, true);
  if (r.known !== null) return r.known;

  const p = stripParticle(w);
  if (p !== null) {
    const known = knownRootOf(p);
    if (known !== null) return known;
  }

  const q = stripPossessive(p ?? w);
  if (q !== null) {
    const known = knownRootOf(q);
    if (known !== null) return known;
  }

  return r.fallback ?? w;
}

export function stemText(text: string): string {
  const seen = new Set<string>();
  const stems: string[] = [];
  for (const match of text.normalize("NFC").matchAll(TOKEN)) {
    const stem = stemWord(match[0]);
    if (stem === "" || seen.has(stem)) continue;
    seen.add(stem);
    stems.push(stem);
  }
  return stems.join(" ");
}
