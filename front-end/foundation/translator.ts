import { BASE_STRINGS, type StringTable } from "./language_tables";

export type TextVars = Readonly<Record<string, unknown>>;

export interface Translator {
  /** The code it was made for; a code without a table simply finds nothing of its own. */
  lang: string;
  t(key: string, vars?: TextVars): string;
  /** `key.one` for exactly the number 1, `key.other` for anything else; `n` fills `{n}` unless vars has its own. */
  plural(key: string, n: unknown, vars?: TextVars): string;
}

/** A placeholder: a name of letters, digits or underscores in braces. */
export const PLACEHOLDER = /\{([A-Za-z0-9_]+)\}/g;

// Own entries only, so a key such as "constructor" never answers a prototype member.
function ownText(table: StringTable | undefined, key: string): string | undefined {
  if (table === undefined || !Object.hasOwn(table, key)) return undefined;
  const text = table[key];
  return typeof text === "string" ? text : undefined;
}

function tableFor(lang: string): StringTable | undefined {
  return Object.hasOwn(BASE_STRINGS, lang) ? BASE_STRINGS[lang as keyof typeof BASE_STRINGS] : undefined;
}

/** The text for a key: the language's own non-empty text, else English, else the key itself. */
export function lookupText(lang: string, key: string): string {
  const own = ownText(tableFor(lang), key);
  if (own) return own;
  const english = ownText(BASE_STRINGS.en, key);
  if (english) return english;
  return key;
}

/** Replaces each `{name}` that vars holds as an own entry; any other placeholder stays as written. */
export function fillPlaceholders(template: string, vars?: TextVars): string {
  if (!vars) return template;
  return template.replace(PLACEHOLDER, (whole, name: string) => (Object.hasOwn(vars, name) ? String(vars[name]) : whole));
}

export function createTranslator(lang: string): Translator {
  return {
    lang,
    t: (key, vars) => fillPlaceholders(lookupText(lang, key), vars),
    plural: (key, n, vars) => fillPlaceholders(lookupText(lang, `${key}.${n === 1 ? "one" : "other"}`), { n, ...vars }),
  };
}
