// The built-in papers under /papers/<key>.pdf and their page counts.

/** Every page of the built-in papers is A4 as their producer wrote it, in points. */
export const PAPER_PAGE_WIDTH = 595.92;
export const PAPER_PAGE_HEIGHT = 842.88;

export const PAPER_METRICS: Readonly<Record<string, { pages: number }>> = Object.freeze({
  "doc-002": { pages: 1 },
  "doc-004": { pages: 4 },
  "doc-006": { pages: 2 },
  "doc-009": { pages: 1 },
  "doc-011": { pages: 1 },
  "doc-012": { pages: 1 },
  "doc-013": { pages: 1 },
  "doc-017": { pages: 1 },
  "doc-022": { pages: 1 },
  "doc-024": { pages: 2 },
  "doc-030": { pages: 1 },
});

/** The page count of a built-in paper, or undefined for a key that names none. */
export function paperPageCount(key: string | null | undefined): number | undefined {
  if (typeof key !== "string" || !Object.hasOwn(PAPER_METRICS, key)) return undefined;
  return PAPER_METRICS[key].pages;
}
