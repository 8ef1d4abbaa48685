import { describe, expect, it } from "vitest";
import { readStartQuery } from "./start_query";

const LOADED = new Date("2030-01-02T03:04:05.678Z");
const SYSTEM_OFFSET = -300;

describe("the start query sets the clock and the language", () => {
  it.each([
    ["?at=2026-11-30T02:26:00Z&tz=420&lang=id", "2026-11-30T02:26:00.000Z", 420, "id"],
    ["?at=2026-11-30T02:26:00.000Z&tz=420&lang=en", "2026-11-30T02:26:00.000Z", 420, "en"],
    ["at=2026-11-30T09:26:00%2B07:00", "2026-11-30T02:26:00.000Z", SYSTEM_OFFSET, "en"],
    ["", LOADED.toISOString(), SYSTEM_OFFSET, "en"],
    ["?at=tomorrow", LOADED.toISOString(), SYSTEM_OFFSET, "en"],
    ["?at=", LOADED.toISOString(), SYSTEM_OFFSET, "en"],
    ["?tz=%2B420", LOADED.toISOString(), SYSTEM_OFFSET, "en"],
    ["?tz=+420", LOADED.toISOString(), SYSTEM_OFFSET, "en"],
    ["?tz=-0", LOADED.toISOString(), 0, "en"],
    ["?tz=-180", LOADED.toISOString(), -180, "en"],
    ["?tz=4.5", LOADED.toISOString(), SYSTEM_OFFSET, "en"],
    ["?tz=%20420", LOADED.toISOString(), SYSTEM_OFFSET, "en"],
    ["?tz=99999", LOADED.toISOString(), 99999, "en"],
    ["?lang=EN", LOADED.toISOString(), SYSTEM_OFFSET, "en"],
    ["?lang=ID", LOADED.toISOString(), SYSTEM_OFFSET, "en"],
    ["?lang=fr", LOADED.toISOString(), SYSTEM_OFFSET, "en"],
    ["?lang=id%20", LOADED.toISOString(), SYSTEM_OFFSET, "en"],
  ])("%s gives now %s, offset %d, language %s", (query, now, offsetMinutes, lang) => {
    expect(readStartQuery(query, LOADED, SYSTEM_OFFSET)).toEqual({ clock: { now, offsetMinutes }, lang });
  });

  it("a system at UTC gives a plain zero offset, never minus zero", () => {
    expect(Object.is(readStartQuery("", LOADED, -0).clock.offsetMinutes, 0)).toBe(true);
    expect(Object.is(readStartQuery("?tz=-0", LOADED, 60).clock.offsetMinutes, 0)).toBe(true);
  });
});
