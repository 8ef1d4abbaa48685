// The one way a screen picks between its English and Indonesian entries.

export interface BilingualTable<T> {
  en: T;
  id: T;
}

/** The Indonesian entry when the language is `id`, the English one for anything else. */
export function inLanguage<T>(lang: string, table: BilingualTable<T>): T {
  return lang === "id" ? table.id : table.en;
}
