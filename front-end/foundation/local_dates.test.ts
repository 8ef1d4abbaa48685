import { describe, expect, it } from "vitest";
import { calendarPartsAt, dateOnlyParts, daysBetween, isoDateAt, localOffsetMinutes, longDate, shortDate, timeAt } from "./local_dates";
import { createTranslator } from "./translator";

const INSTANT = "2026-11-30T02:26:00.000Z";

describe("local dates at an offset", () => {
  it.each([
    [INSTANT, 420, "09:26", "2026-11-30"],
    [INSTANT, -180, "23:26", "2026-11-29"],
    [INSTANT, 0, "02:26", "2026-11-30"],
    ["2026-12-31T20:00:00.000Z", 300, "01:00", "2027-01-01"],
    ["2026-03-01T00:30:00.000Z", -60, "23:30", "2026-02-28"],
  ])("%s at offset %d is %s on %s", (instant, offset, time, date) => {
    expect(timeAt(instant, offset)).toBe(time);
    expect(isoDateAt(instant, offset)).toBe(date);
  });

  it("reads the calendar parts of the shifted instant", () => {
    expect(calendarPartsAt(INSTANT, 420)).toEqual({ year: 2026, month: 10, day: 30, weekday: 1, hour: 9, minute: 26 });
  });

  it("gives parts that are not numbers for an unparseable instant", () => {
    expect(Number.isNaN(calendarPartsAt("not a time", 0).year)).toBe(true);
  });

  it("reads a date-only value at noon UTC", () => {
    expect(dateOnlyParts("2026-11-30")).toEqual({ year: 2026, month: 10, day: 30, weekday: 1, hour: 12, minute: 0 });
  });

  it("does not follow the machine's own zone", () => {
    const zone = process.env.TZ;
    try {
      for (const machineZone of ["America/New_York", "Asia/Kathmandu", "UTC"]) {
        process.env.TZ = machineZone;
        expect(timeAt(INSTANT, 420)).toBe("09:26");
        expect(isoDateAt(INSTANT, -180)).toBe("2026-11-29");
        expect(dateOnlyParts("2026-11-30").weekday).toBe(1);
      }
      process.env.TZ = "Asia/Jakarta";
      expect(localOffsetMinutes()).toBe(420);
      process.env.TZ = "UTC";
      expect(localOffsetMinutes()).toBe(0);
    } finally {
      if (zone === undefined) delete process.env.TZ;
      else process.env.TZ = zone;
    }
  });

  it.each([
    ["2026-11-30", "2026-12-12", 12],
    ["2026-12-12", "2026-11-30", -12],
    ["2026-11-30", "2026-11-30", 0],
    ["2026-02-28", "2026-03-01", 1],
    ["2024-02-28", "2024-03-01", 2],
    ["2026-12-31", "2027-01-01", 1],
  ])("from %s to %s is %d days", (from, to, days) => {
    expect(daysBetween(from, to)).toBe(days);
  });

  it.each([
    ["en", "2026-11-30", "Monday, 30 November", "Mon 30 Nov"],
    ["id", "2026-11-30", "Senin, 30 November", "Sen 30 Nov"],
    ["en", "2026-12-02", "Wednesday, 2 December", "Wed 2 Dec"],
    ["id", "2026-08-09", "Minggu, 9 Agustus", "Min 9 Agu"],
  ])("in %s, %s reads %s and %s", (lang, date, long, short) => {
    const translator = createTranslator(lang);
    expect(longDate(translator, date)).toBe(long);
    expect(shortDate(translator, date)).toBe(short);
  });
});
