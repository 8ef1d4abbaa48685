import type { AppClock } from "./app_clock";

/** The fixed instant the demonstration workspace is told around: 09:26 on 30 November 2026 at UTC+7. */
export const DEMO_CLOCK: Readonly<AppClock> = Object.freeze({
  now: "2026-11-30T02:26:00.000Z",
  offsetMinutes: 420,
});
