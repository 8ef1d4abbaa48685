// What the scan review holds and decides: its fields, whether they were edited, how suggestions
// apply, and the result it hands on. Nothing here files anything; the shell does.
import { copyQuad, sameQuad, type ScanQuad } from "./scan_quad";

export type DuplicateMode = "new-version" | "separate";

export interface NearDuplicate {
  existingTitle: string;
  folderName?: string | null;
}

export interface ScanSuggestions {
  title?: string | null;
  /** Present (even as null, which means unfiled) only when a folder is suggested. */
  folderId?: string | null;
  folderName?: string | null;
  tags?: readonly string[];
  wantedBackDate?: string | null;
  expiryDate?: string | null;
  nearDuplicate?: NearDuplicate | null;
}

export interface ScanReviewResult {
  title: string;
  folderId: string | null;
  tags: string[];
  wantedBackDate: string | null;
  expiryDate: string | null;
  quad: ScanQuad;
  duplicateMode: DuplicateMode | null;
}

export interface ScanFolder {
  id: string;
  name: string;
}

/** The values the review opens with. */
export interface ScanInitial {
  quad: ScanQuad;
  title: string;
  folderId: string | null;
  tags: readonly string[];
  wantedBackDate: string | null;
  expiryDate: string | null;
}

/** The editable fields; dates are texts, the empty text for none. */
export interface ScanFields {
  quad: ScanQuad;
  title: string;
  folderId: string | null;
  tags: string[];
  wantedBackDate: string;
  expiryDate: string;
}

export function fieldsFrom(initial: ScanInitial): ScanFields {
  return {
    quad: copyQuad(initial.quad),
    title: initial.title,
    folderId: initial.folderId,
    tags: [...initial.tags],
    wantedBackDate: initial.wantedBackDate ?? "",
    expiryDate: initial.expiryDate ?? "",
  };
}

const sameList = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((item, index) => item === b[index]);

export function hasEdits(fields: ScanFields, initial: ScanInitial, duplicateTouched: boolean): boolean {
  return (
    duplicateTouched ||
    fields.title !== initial.title ||
    fields.folderId !== initial.folderId ||
    !sameList(fields.tags, initial.tags) ||
    fields.wantedBackDate !== (initial.wantedBackDate ?? "") ||
    fields.expiryDate !== (initial.expiryDate ?? "") ||
    !sameQuad(fields.quad, initial.quad)
  );
}

/** The list with the trimmed tag added, or the same list when it is empty or already there. */
export function withTag(tags: string[], raw: string): string[] {
  const tag = raw.trim();
  if (tag === "" || tags.includes(tag)) return tags;
  return [...tags, tag];
}

const isText = (value: unknown): value is string => typeof value === "string" && value !== "";

export const suggestsTitle = (s: ScanSuggestions): s is ScanSuggestions & { title: string } => isText(s.title);
export const suggestsFolder = (s: ScanSuggestions) => Object.hasOwn(s, "folderId");
export const suggestedTags = (s: ScanSuggestions): readonly string[] => s.tags ?? [];
export const suggestsDates = (s: ScanSuggestions) => isText(s.wantedBackDate) || isText(s.expiryDate);

/** The folder name the suggestions row shows, or null when there is nothing to show. */
export function suggestedFolderName(s: ScanSuggestions, folders: readonly ScanFolder[]): string | null {
  if (isText(s.folderName)) return s.folderName;
  if (isText(s.folderId)) return folders.find((folder) => folder.id === s.folderId)?.name ?? s.folderId;
  return null;
}

export function suggestedDatesText(s: ScanSuggestions): string {
  return [s.wantedBackDate, s.expiryDate].filter(isText).join(" / ");
}

export function applyTitle(fields: ScanFields, s: ScanSuggestions): ScanFields {
  return suggestsTitle(s) ? { ...fields, title: s.title } : fields;
}

export function applyFolder(fields: ScanFields, s: ScanSuggestions): ScanFields {
  return suggestsFolder(s) ? { ...fields, folderId: s.folderId ?? null } : fields;
}

export function applyDates(fields: ScanFields, s: ScanSuggestions): ScanFields {
  return {
    ...fields,
    wantedBackDate: isText(s.wantedBackDate) ? s.wantedBackDate : fields.wantedBackDate,
    expiryDate: isText(s.expiryDate) ? s.expiryDate : fields.expiryDate,
  };
}

export function applyAll(fields: ScanFields, s: ScanSuggestions): ScanFields {
  const next = applyDates(applyFolder(applyTitle(fields, s), s), s);
  return { ...next, tags: suggestedTags(s).reduce(withTag, next.tags) };
}

const dateOrNull = (text: string) => (text.trim() === "" ? null : text.trim());

export function reviewResult(fields: ScanFields, duplicate: DuplicateMode | null): ScanReviewResult {
  return {
    title: fields.title.trim(),
    folderId: fields.folderId,
    tags: [...fields.tags],
    wantedBackDate: dateOrNull(fields.wantedBackDate),
    expiryDate: dateOrNull(fields.expiryDate),
    quad: copyQuad(fields.quad),
    duplicateMode: duplicate,
  };
}
