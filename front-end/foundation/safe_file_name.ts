// File names for papers handed to the system (shares, downloads, exports) that Windows accepts:
// no forbidden or control characters, no device names, no trailing dots or blanks, bounded length.
import { CONTROL_CHARACTERS, INVISIBLE_CONTROLS, WHITE_SPACE_RUNS } from "./text_cleaner";

export const DEFAULT_MAX_FILE_NAME_LENGTH = 120;
export const MIN_FILE_NAME_LENGTH = 16;
export const DEFAULT_FILE_STEM = "document";
export const LAST_RESORT_FILE_STEM = "doc";

export interface SafeFileNameOptions {
  maxLength?: number;
  fallbackStem?: string;
  /** With or without its dot. */
  extension?: string;
  /** Placed after the stem, before the extension. */
  suffix?: string;
}

const FORBIDDEN_CHARACTERS = /[\\/:*?"<>|]/g;
const TRAILING_DOTS_AND_BLANKS = /[.\s]+$/;
const DOT_SEGMENT = /(?:^|[\\/])\.{2,}(?=[\\/]|$)/g;
const UNDERSCORE_RUNS = /_{2,}/g;
const LEADING_DOTS_BLANKS_UNDERSCORES = /^[.\s_]+/;
const INFERRED_EXTENSION = /^([\s\S]*)\.([A-Za-z0-9]{1,10})$/;
const RESERVED_DEVICE_NAME = /^(?:CON|PRN|AUX|NUL|COM[0-9¹²³]|LPT[0-9¹²³])$/i;

function withoutTrailingDotsAndBlanks(text: string): string {
  return text.replace(TRAILING_DOTS_AND_BLANKS, "");
}

function cleanExtension(extension: unknown): string {
  if (typeof extension !== "string" || extension === "") return "";
  const rest = withoutTrailingDotsAndBlanks(
    extension.trim().replace(INVISIBLE_CONTROLS, "").replace(CONTROL_CHARACTERS, "").replace(FORBIDDEN_CHARACTERS, "").replace(/^\.+/, ""),
  );
  return rest === "" ? "" : `.${rest}`;
}

function cleanSuffix(suffix: unknown): string {
  if (typeof suffix !== "string") return "";
  return withoutTrailingDotsAndBlanks(
    suffix
      .normalize("NFC")
      .replace(INVISIBLE_CONTROLS, "")
      .replace(CONTROL_CHARACTERS, "")
      .replace(FORBIDDEN_CHARACTERS, "_")
      .replace(WHITE_SPACE_RUNS, " "),
  );
}

function cleanStem(text: string): string {
  const beganWithUnderscore = text.trimStart().startsWith("_");
  const rest = withoutTrailingDotsAndBlanks(
    text
      .normalize("NFC")
      .replace(INVISIBLE_CONTROLS, "")
      .replace(CONTROL_CHARACTERS, " ")
      .replace(DOT_SEGMENT, " ")
      .replace(FORBIDDEN_CHARACTERS, "_")
      .replace(WHITE_SPACE_RUNS, " ")
      .replace(UNDERSCORE_RUNS, "_")
      .replace(LEADING_DOTS_BLANKS_UNDERSCORES, ""),
  );
  return beganWithUnderscore && rest !== "" ? `_${rest}` : rest;
}

// A cut never ends inside a surrogate pair: it backs off one code unit instead.
function cutTo(text: string, room: number): string {
  if (text.length <= room) return text;
  const last = text.charCodeAt(room - 1);
  const next = text.charCodeAt(room);
  const splitsPair = last >= 0xd800 && last <= 0xdbff && next >= 0xdc00 && next <= 0xdfff;
  return text.slice(0, splitsPair ? room - 1 : room);
}

function guardDeviceName(name: string): string {
  const beforeFirstDot = name.split(".", 1)[0];
  return RESERVED_DEVICE_NAME.test(name) || RESERVED_DEVICE_NAME.test(beforeFirstDot) ? `_${name}` : name;
}

function endsWithIgnoringCase(text: string, ending: string): boolean {
  return text.length >= ending.length && text.slice(text.length - ending.length).toLowerCase() === ending.toLowerCase();
}

export function safeFileName(name: unknown, options: SafeFileNameOptions = {}): string {
  const maxLength = Number.isFinite(options.maxLength)
    ? Math.max(MIN_FILE_NAME_LENGTH, Math.floor(options.maxLength as number))
    : DEFAULT_MAX_FILE_NAME_LENGTH;
  const fallbackStem = (typeof options.fallbackStem === "string" ? cleanStem(options.fallbackStem) : "") || DEFAULT_FILE_STEM;
  let extension = cleanExtension(options.extension);

  let base = typeof name === "string" ? name : "";
  if (extension !== "") {
    if (endsWithIgnoringCase(base, extension)) base = base.slice(0, base.length - extension.length);
  } else {
    const inferred = INFERRED_EXTENSION.exec(base.replace(INVISIBLE_CONTROLS, "").trim());
    if (inferred && cleanStem(inferred[1]) !== "" && cleanExtension(inferred[2]) !== "") {
      base = inferred[1];
      extension = cleanExtension(inferred[2]);
    }
  }

  const suffix = cleanSuffix(options.suffix);
  let stem = cleanStem(base) || fallbackStem;
  const room = Math.max(1, maxLength - suffix.length - extension.length - 1);
  if (stem.length > room) {
    stem =
      withoutTrailingDotsAndBlanks(cutTo(stem, room)) || withoutTrailingDotsAndBlanks(cutTo(fallbackStem, room)) || LAST_RESORT_FILE_STEM;
  }

  const named = guardDeviceName(withoutTrailingDotsAndBlanks(stem + suffix) || fallbackStem);
  return withoutTrailingDotsAndBlanks(named + extension) || fallbackStem + extension;
}
