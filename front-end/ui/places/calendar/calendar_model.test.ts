import { describe, expect, it } from "vitest";
import type { AppClock } from "../../../foundation/app_clock";
import { DEMO_CLOCK } from "../../../foundation/demo_clock";
import { generateDemoData, type DemoDataset } from "../../../foundation/demo_data";
import { MemoryRepository } from "../../../foundation/memory_repository";
import type { RecordsRepository } from "../../../foundation/records";
import { createTranslator } from "../../../foundation/translator";
import {
  agendaOf,
  eventFromDraft,
  horizonOf,
  loadDeadlines,
  monthGrid,
  shiftMonth,
  todayOf,
  yearMonthOf,
  type CalendarEvent,
} from "./calendar_model";
import { calendarStrings } from "./calendar_strings";

const en = createTranslator("en");
const s = calendarStrings("en");

describe("the month grid", () => {
  it.each([
    { shown: { year: 2026, month: 11 }, leading: 6, days: 30, note: "1 November 2026 is a Sunday" },
    { shown: { year: 2026, month: 3 }, leading: 6, days: 31, note: "1 March 2026 is a Sunday" },
    { shown: { year: 2027, month: 2 }, leading: 0, days: 28, note: "1 February 2027 is a Monday" },
    { shown: { year: 2028, month: 2 }, leading: 1, days: 29, note: "a leap February starting on Tuesday" },
    { shown: { year: 2026, month: 12 }, leading: 1, days: 31, note: "1 December 2026 is a Tuesday" },
  ])("$note", ({ shown, leading, days }) => {
    const grid = monthGrid(shown);
    expect(grid.leading).toBe(leading);
    expect(grid.days).toHaveLength(days);
    expect(grid.days[0]).toBe(`${shown.year}-${String(shown.month).padStart(2, "0")}-01`);
  });

  it("moves across year ends both ways", () => {
    expect(shiftMonth({ year: 2026, month: 12 }, 1)).toEqual({ year: 2027, month: 1 });
    expect(shiftMonth({ year: 2027, month: 1 }, -1)).toEqual({ year: 2026, month: 12 });
    expect(shiftMonth({ year: 2026, month: 11 }, 3)).toEqual({ year: 2027, month: 2 });
  });

  it.each([
    ["2027-02-10", { year: 2027, month: 2 }],
    ["2027", { year: 2027, month: 11 }],
    ["", { year: 2026, month: 11 }],
    ["x-y-z", { year: 2026, month: 11 }],
  ])("reads %j as a year and month, missing parts as November 2026", (text, expected) => {
    expect(yearMonthOf(text)).toEqual(expected);
  });
});

describe("today and the horizon in the clock's offset", () => {
  it("a late UTC evening is already the next local day at UTC+7", () => {
    const clock: AppClock = { now: "2026-11-30T20:00:00.000Z", offsetMinutes: 420 };
    expect(todayOf(clock)).toBe("2026-12-01");
    expect(horizonOf(clock)).toBe("2027-01-30");
  });

  it("the demonstration clock's horizon is 60 local days ahead", () => {
    expect(todayOf(DEMO_CLOCK)).toBe("2026-11-30");
    expect(horizonOf(DEMO_CLOCK)).toBe("2027-01-29");
  });
});

function datasetWith(change: (data: DemoDataset) => void): RecordsRepository {
  const data = generateDemoData(DEMO_CLOCK);
  for (const file of data.files) file.expiresOn = null;
  change(data);
  return new MemoryRepository(data, "windows");
}

describe("the deadlines", () => {
  it("an expiry exactly 60 days ahead is on the agenda, 61 days ahead is not", async () => {
    const repo = datasetWith((data) => {
      data.files[0].expiresOn = "2027-01-29";
      data.files[1].expiresOn = "2027-01-30";
    });
    const data = generateDemoData(DEMO_CLOCK);
    const expiries = (await loadDeadlines(repo, DEMO_CLOCK, en, s)).filter((item) => item.kind === "expiry");
    expect(expiries).toEqual([
      {
        id: `exp-${data.files[0].id}`,
        title: data.files[0].title,
        date: "2027-01-29",
        kind: "expiry",
        badge: "in 60 days",
        detail: `${data.files[0].title} expires soon`,
      },
    ]);
  });

  it("wanted-back dates come from waiting requests whose paper is found and that have a date", async () => {
    const data = generateDemoData(DEMO_CLOCK);
    const [today, missingPaper, undated] = data.signRequests;
    const repo = datasetWith((copy) => {
      copy.signRequests[1].fileId = "no-such-paper";
      copy.signRequests[2].wantedBy = "";
    });
    const wanted = (await loadDeadlines(repo, DEMO_CLOCK, en, s)).filter((item) => item.kind === "wanted");
    expect(wanted.map((item) => item.id)).toEqual([`want-${today.id}`]);
    expect(wanted[0].badge).toBe("Wanted back today");
    expect(wanted[0].detail).toBe("Wanted back due date");
    expect(wanted.some((item) => item.id === `want-${missingPaper.id}` || item.id === `want-${undated.id}`)).toBe(false);
  });

  it("a wanted-back date of another day shows the short date, in the language asked", async () => {
    const repo = datasetWith(() => undefined);
    const items = await loadDeadlines(repo, DEMO_CLOCK, createTranslator("id"), calendarStrings("id"));
    expect(items.filter((item) => item.kind === "wanted").map((item) => item.badge)).toEqual([
      "Diminta kembali hari ini",
      "Diminta kembali Rab 2 Des",
      "Diminta kembali Jum 4 Des",
    ]);
  });

  it("failing reads leave the deadlines empty", async () => {
    const failing = new Proxy({} as RecordsRepository, {
      get: () => () => Promise.reject(new Error("store lock poisoned")),
    });
    await expect(loadDeadlines(failing, DEMO_CLOCK, en, s)).resolves.toEqual([]);
  });
});

describe("the agenda and new events", () => {
  const events: CalendarEvent[] = [
    { id: "ev-demo-1", title: "Late", date: "2026-12-25", time: "10:00", repeat: "yearly" },
    { id: "ev-demo-2", title: "Same day", date: "2026-11-30", time: "14:00", repeat: "monthly" },
  ];

  it("sorts by date alone: on one date events come before deadlines", () => {
    const deadline = { id: "want-1", title: "Paper", date: "2026-11-30", kind: "wanted" as const, badge: "b", detail: "d" };
    const agenda = agendaOf(events, [deadline], s);
    expect(agenda.map((item) => item.id)).toEqual(["ev-demo-2", "want-1", "ev-demo-1"]);
    expect(agenda[0]).toMatchObject({ kind: "event", badge: "14:00", detail: "Scheduled event" });
  });

  it("an empty time is stored at 09:00; a title of blanks or an empty date adds nothing", () => {
    expect(eventFromDraft({ title: "  Audit ", date: "2027-02-03", time: "", repeat: "weekly" }, events)).toEqual({
      id: "ev-user-3",
      title: "Audit",
      date: "2027-02-03",
      time: "09:00",
      repeat: "weekly",
    });
    expect(eventFromDraft({ title: "   ", date: "2027-02-03", time: "10:00", repeat: "none" }, events)).toBeNull();
    expect(eventFromDraft({ title: "Audit", date: "", time: "10:00", repeat: "none" }, events)).toBeNull();
  });
});
