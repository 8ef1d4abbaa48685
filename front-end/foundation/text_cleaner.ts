// Typed titles and names arrive with pasted zero-width and bidirectional marks, tabs and line
// breaks; they are stored as one clean line.

/** Zero-width characters and bidirectional controls. */
export const INVISIBLE_CONTROLS = /[\u200B-\u200F\u202A-\u202E\u2060\u2066-\u2069\uFEFF]/g;
// eslint-disable-next-line no-control-regex -- the control characters are what these remove
export const CONTROL_CHARACTERS = /[\u0000-\u001F\u007F-\u009F]/g;
// eslint-disable-next-line no-control-regex -- the control characters are what these remove
export const CONTROL_RUNS = /[\u0000-\u001F\u007F-\u009F]+/g;
export const WHITE_SPACE_RUNS = /\s+/g;

/** One line of text; anything that is not text becomes the empty text. */
export function cleanText(value: unknown): string {
  if (typeof value !== "string") return "";
  return value.normalize("NFC").replace(INVISIBLE_CONTROLS, "").replace(CONTROL_RUNS, " ").replace(WHITE_SPACE_RUNS, " ").trim();
}
