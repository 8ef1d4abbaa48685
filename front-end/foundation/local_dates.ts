// Local calendar parts come from shifting the instant by the page's offset and reading it in
// UTC, never from the machine's own zone: the page's clock names its offset itself.
import type { Translator } from "./translator";

export interface CalendarParts {
  year: number;
  /** 0 = January … 11. */
  month: number;
  day: number;
  /** 0 = Sunday … 6. */
  weekday: number;
  hour: number;
  minute: number;
}

const MS_PER_MINUTE = 60_000;
const MS_PER_DAY = 86_400_000;

/** The system's current offset in minutes east of UTC (0, not -0, at UTC). */
export function localOffsetMinutes(): number {
  return 0 - new Date().getTimezoneOffset();
}

function partsOfUtc(ms: number): CalendarParts {
  const date = new Date(ms);
  return {
    year: date.getUTCFullYear(),
    month: date.getUTCMonth(),
    day: date.getUTCDate(),
    weekday: date.getUTCDay(),
    hour: date.getUTCHours(),
    minute: date.getUTCMinutes(),
  };
}

function twoDigits(value: number): string {
  return String(value).padStart(2, "0");
}

// Date-only values are read at noon UTC so that their weekday never moves with a zone.
function noonOf(date: string): number {
  return Date.parse(`${date}T12:00:00.000Z`);
}

export function calendarPartsAt(instant: string, offsetMinutes: number): CalendarParts {
  return partsOfUtc(Date.parse(instant) + offsetMinutes * MS_PER_MINUTE);
}

/** The local date of an instant as YYYY-MM-DD. */
export function isoDateAt(instant: string, offsetMinutes: number): string {
  const parts = calendarPartsAt(instant, offsetMinutes);
  return `${parts.year}-${twoDigits(parts.month + 1)}-${twoDigits(parts.day)}`;
}

export function dateOnlyParts(date: string): CalendarParts {
  return partsOfUtc(noonOf(date));
}

/** Whole days from one YYYY-MM-DD date to another; negative when `to` is earlier. */
export function daysBetween(from: string, to: string): number {
  return Math.round((noonOf(to) - noonOf(from)) / MS_PER_DAY);
}

function dateText(translator: Translator, date: string, form: "long" | "short"): string {
  const parts = dateOnlyParts(date);
  const nameForm = form === "long" ? "" : "Short";
  return translator.t(`date.${form}`, {
    weekday: translator.t(`date.weekday${nameForm}.${parts.weekday}`),
    day: parts.day,
    month: translator.t(`date.month${nameForm}.${parts.month}`),
  });
}

/** "Monday, 30 November". */
export function longDate(translator: Translator, date: string): string {
  return dateText(translator, date, "long");
}

/** "Mon 30 Nov". */
export function shortDate(translator: Translator, date: string): string {
  return dateText(translator, date, "short");
}

/** The local time of day as HH:MM, 24-hour. */
export function timeAt(instant: string, offsetMinutes: number): string {
  const parts = calendarPartsAt(instant, offsetMinutes);
  return `${twoDigits(parts.hour)}:${twoDigits(parts.minute)}`;
}
