// The Calendar place's month grid, its deadlines read through the repository and the agenda,
// all in the local dates of the page's clock.
import type { AppClock } from "../../../foundation/app_clock";
import { daysBetween, isoDateAt, shortDate } from "../../../foundation/local_dates";
import type { RecordsRepository } from "../../../foundation/records";
import type { Translator } from "../../../foundation/translator";
import type { CalendarStrings } from "./calendar_strings";

/** How far ahead expiring papers are shown: 60 days. */
export const HORIZON_MS = 5_184_000_000;
export const DEFAULT_EVENT_TIME = "09:00";

export type RepeatRule = "none" | "weekly" | "monthly" | "yearly";
export type AgendaKind = "event" | "expiry" | "wanted";

export interface CalendarEvent {
  id: string;
  title: string;
  date: string;
  time: string;
  repeat: RepeatRule;
}

export interface AgendaItem {
  id: string;
  title: string;
  date: string;
  kind: AgendaKind;
  badge: string;
  detail: string;
}

export interface YearMonth {
  year: number;
  /** 1 = January … 12. */
  month: number;
}

/** The year and month of a date text; a missing year counts as 2026, a missing month as November. */
export function yearMonthOf(date: string): YearMonth {
  const [yearText, monthText] = date.split("-");
  const year = Number.parseInt(yearText ?? "", 10);
  const month = Number.parseInt(monthText ?? "", 10);
  return {
    year: Number.isFinite(year) ? year : 2026,
    month: Number.isFinite(month) && month >= 1 && month <= 12 ? month : 11,
  };
}

export function shiftMonth(shown: YearMonth, by: number): YearMonth {
  const index = shown.year * 12 + (shown.month - 1) + by;
  return { year: Math.floor(index / 12), month: (index % 12) + 1 };
}

function twoDigits(value: number): string {
  return String(value).padStart(2, "0");
}

export interface MonthGrid {
  /** Empty cells before the 1st, the week starting on Monday. */
  leading: number;
  /** One date text per day of the month. */
  days: string[];
}

export function monthGrid(shown: YearMonth): MonthGrid {
  const first = new Date(Date.UTC(shown.year, shown.month - 1, 1));
  const length = new Date(Date.UTC(shown.year, shown.month, 0)).getUTCDate();
  const prefix = `${String(shown.year).padStart(4, "0")}-${twoDigits(shown.month)}`;
  return {
    leading: (first.getUTCDay() + 6) % 7,
    days: Array.from({ length }, (_, index) => `${prefix}-${twoDigits(index + 1)}`),
  };
}

export function todayOf(clock: AppClock): string {
  return isoDateAt(clock.now, clock.offsetMinutes);
}

/** The local date 60 days after the clock's instant. */
export function horizonOf(clock: AppClock): string {
  return isoDateAt(new Date(Date.parse(clock.now) + HORIZON_MS).toISOString(), clock.offsetMinutes);
}

export function demoEvents(today: string): CalendarEvent[] {
  return [
    { id: "ev-demo-1", title: "Rekonsiliasi PPN Bulanan", date: today, time: "14:00", repeat: "monthly" },
    { id: "ev-demo-2", title: "Rapat Tinjauan Arsip Tahunan", date: `${today.slice(0, 8)}25`, time: "10:00", repeat: "yearly" },
  ];
}

/** Expiring papers up to the horizon, then the waiting requests' wanted-back dates; a failed read gives none. */
export async function loadDeadlines(repo: RecordsRepository, clock: AppClock, t: Translator, s: CalendarStrings): Promise<AgendaItem[]> {
  const today = todayOf(clock);
  const deadlines: AgendaItem[] = [];
  try {
    for (const file of await repo.listExpiring(today, horizonOf(clock))) {
      if (!file.expiresOn) continue;
      deadlines.push({
        id: `exp-${file.id}`,
        title: file.title,
        date: file.expiresOn,
        kind: "expiry",
        badge: t.plural("expiry.inDays", daysBetween(today, file.expiresOn)),
        detail: s.expiresSoon(file.title),
      });
    }
  } catch {
    // the expiring papers stay off the agenda
  }
  try {
    for (const request of await repo.listSignRequests("waiting")) {
      if (!request.wantedBy) continue;
      const file = await repo.getFile(request.fileId);
      if (!file) continue;
      deadlines.push({
        id: `want-${request.id}`,
        title: file.title,
        date: request.wantedBy,
        kind: "wanted",
        badge: request.wantedBy === today ? t.t("today.wantedBackToday") : `${s.wantedBack} ${shortDate(t, request.wantedBy)}`,
        detail: s.wantedBackDue,
      });
    }
  } catch {
    // the wanted-back dates stay off the agenda
  }
  return deadlines;
}

/** Events first, then deadlines, ordered by date alone (a stable sort keeps that order on one date). */
export function agendaOf(events: readonly CalendarEvent[], deadlines: readonly AgendaItem[], s: CalendarStrings): AgendaItem[] {
  const items: AgendaItem[] = [
    ...events.map((event) => ({
      id: event.id,
      title: event.title,
      date: event.date,
      kind: "event" as const,
      badge: event.time,
      detail: s.scheduledEvent,
    })),
    ...deadlines,
  ];
  return items.sort((a, b) => (a.date === b.date ? 0 : a.date < b.date ? -1 : 1));
}

export interface EventDraft {
  title: string;
  date: string;
  time: string;
  repeat: RepeatRule;
}

/** The event a save adds, or null when the title (trimmed) or the date is empty. */
export function eventFromDraft(draft: EventDraft, events: readonly CalendarEvent[]): CalendarEvent | null {
  const title = draft.title.trim();
  if (title === "" || draft.date === "") return null;
  return {
    id: `ev-user-${events.length + 1}`,
    title,
    date: draft.date,
    time: draft.time || DEFAULT_EVENT_TIME,
    repeat: draft.repeat,
  };
}
