// The page's start settings come from its own address only: `at`, `tz` and `lang`.
// Anything not in the accepted form falls back silently.
import type { AppClock } from "../foundation/app_clock";
import { isSupportedLanguage, type LanguageCode } from "../foundation/language_tables";

export interface StartSettings {
  clock: AppClock;
  lang: LanguageCode;
}

const OFFSET_TEXT = /^-?[0-9]+$/;

// "-0" and a zone at UTC must both read as a plain 0.
function plainZero(value: number): number {
  return value === 0 ? 0 : value;
}

/**
 * Reads the query text (with or without its leading "?"). `loadedAt` and `systemOffset` are the
 * defaults: the moment the page loaded and the system's offset in minutes east of UTC.
 */
export function readStartQuery(query: string, loadedAt: Date, systemOffset: number): StartSettings {
  const params = new URLSearchParams(query);
  const at = params.get("at");
  const atMs = at === null ? NaN : Date.parse(at);
  const tz = params.get("tz");
  const lang = params.get("lang");
  return {
    clock: {
      now: new Date(Number.isNaN(atMs) ? loadedAt.getTime() : atMs).toISOString(),
      offsetMinutes: plainZero(tz !== null && OFFSET_TEXT.test(tz) ? Number(tz) : systemOffset),
    },
    lang: isSupportedLanguage(lang) ? lang : "en",
  };
}
