// mulberry32: a tiny repeatable source, so every "scan" degrades the same way on every run.
export function seededRandom(seed) {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let e = state;
    e = Math.imul(e ^ (e >>> 15), e | 1);
    e ^= e + Math.imul(e ^ (e >>> 7), e | 61);
    return ((e ^ (e >>> 14)) >>> 0) / 4294967296;
  };
}

// Roughly normal draws (sum of four uniforms), enough for paper grain.
export function gaussianFrom(random) {
  return () => (random() + random() + random() + random() - 2) * 1.7320508;
}
