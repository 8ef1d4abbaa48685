/** The page's clock: a fixed start instant and the local offset; it does not advance. */
export interface AppClock {
  /** ISO 8601 instant in UTC with milliseconds, ending in Z. */
  now: string;
  /** Minutes east of UTC (420 for UTC+7). */
  offsetMinutes: number;
}
