// The search box's rules and the three ways the shell searches: the desktop's search function, the
// store's full-text search over the shell's handle, or matching the papers in memory.
import { placeLine } from "../../foundation/home_model";
import type { FileRecord } from "../../foundation/records";
import { createTranslator } from "../../foundation/translator";
import type { OverlayRepository } from "../../session/overlay_repository";
import { projectFile } from "../../session/overlay_store";
import { searchDocuments, type DesktopSearchHit } from "../../store/search_index";
import { tokenizeQuery, type QueryToken } from "../../store/search_query";
import type { FolderSummary } from "../../session/shell_records";
import { stemWord } from "../../store/stemmer";

export const LINE_BREAKS = /\r\n|\r|\n/g;
const LETTER_OR_DIGIT = /[\p{L}\p{N}]/u;

export interface SearchRow extends DesktopSearchHit {
  favourite: boolean;
}

/** Every line break, of any kind, as one blank: the query is always one line. */
export function flattenLineBreaks(text: string): string {
  return text.replace(LINE_BREAKS, " ");
}

export function holdsLetterOrDigit(text: string): boolean {
  return LETTER_OR_DIGIT.test(text);
}

export function queryTokens(query: string): QueryToken[] {
  return tokenizeQuery(query, true);
}

export function searchIsOn(query: string): boolean {
  return holdsLetterOrDigit(query) && queryTokens(query).length > 0;
}

export interface OwnPaperText {
  title: string;
  folderName: string;
  placeLevels: readonly string[];
  tags: readonly string[];
  plainText: string;
}

/** Accepts a paper when every query token is one of its words, a word's start, a stem or a fragment. */
export function ownPaperMatcher(tokens: readonly QueryToken[]): (paper: OwnPaperText) => boolean {
  const wanted = tokens.map((token) => {
    const word = token.word.toLowerCase();
    return { word, prefix: token.prefix, stem: stemWord(word) };
  });
  return (paper) => {
    const text = [paper.title, paper.folderName, paper.placeLevels.join(" "), paper.tags.join(" "), paper.plainText]
      .join(" ")
      .toLowerCase();
    const words = tokenizeQuery(text, false).map((token) => token.word);
    const stems = new Set(words.map((word) => stemWord(word)));
    return wanted.every(
      (token) =>
        words.some((word) => (token.prefix ? word.startsWith(token.word) : word === token.word)) ||
        stems.has(token.stem) ||
        ([...token.word].length >= 3 && text.includes(token.word)),
    );
  };
}

/** What the shell already holds of a listed paper: enough for a result row and the matcher. */
export type HeldPaper = Pick<FileRecord, "id" | "title" | "folderId" | "place" | "pdfKey" | "pageCount" | "favourite">;

export interface ShellSearchInput {
  query: string;
  lang: string;
  repo: OverlayRepository;
  folders: readonly FolderSummary[];
  /** The desktop's search: query text to document ids, best first. */
  search?: (query: string) => Promise<string[]>;
  /** The desktop's search with the hits' records, best first; taken before `search`. */
  searchFiles?: (query: string) => Promise<readonly FileRecord[]>;
  /** The papers of the latest data load (the overlay's listing): the own papers are matched among them. */
  papers?: readonly HeldPaper[];
}

function folderNameOf(folders: readonly FolderSummary[], file: HeldPaper): string {
  if (file.folderId === null) return "";
  return folders.find((folder) => folder.id === file.folderId)?.name ?? "";
}

export async function runShellSearch(input: ShellSearchInput): Promise<SearchRow[]> {
  const { query, lang, repo, folders } = input;
  const translator = createTranslator(lang);
  const store = repo.store;
  const toRow = (file: HeldPaper): SearchRow => {
    const place = placeLine(translator, file);
    return {
      id: file.id,
      title: file.title,
      pdfKey: file.pdfKey,
      pageCount: file.pageCount,
      folderName: folderNameOf(folders, file),
      line: place.text,
      missing: place.missing,
      favourite: file.favourite,
    };
  };
  const matches = ownPaperMatcher(queryTokens(query));
  const accepts = (file: HeldPaper) =>
    matches({
      title: file.title,
      folderName: folderNameOf(folders, file),
      placeLevels: file.place?.levels ?? [],
      tags: store.fileTags.get(file.id) ?? [],
      plainText: store.filePlainTexts.get(file.id) ?? "",
    });

  const searchFiles = input.searchFiles;
  const searchIds = input.search;
  if (searchFiles || searchIds) {
    const rows: SearchRow[] = [];
    const listed = new Set<string>();
    if (searchFiles) {
      // The hits' records come with the ranking: the overlay's session patches go over them here.
      for (const file of await searchFiles(query)) {
        if (listed.has(file.id)) continue;
        listed.add(file.id);
        const shown = projectFile(store, { ...file });
        if (shown) rows.push(toRow(shown));
      }
    } else if (searchIds) {
      for (const id of await searchIds(query)) {
        if (listed.has(id)) continue;
        listed.add(id);
        const file = await repo.getFile(id);
        if (file) rows.push(toRow(file));
      }
    }
    // The user's own new papers may hold words only the page knows (tags, converted text).
    const added = new Set(store.addedFiles.map((file) => file.id));
    const own = (id: string) => store.topLevelUserFileIds.has(id) || added.has(id);
    if (store.topLevelUserFileIds.size === 0 && added.size === 0) return rows;
    for (const file of input.papers ?? (await repo.listFiles())) {
      if (!listed.has(file.id) && own(file.id) && accepts(file)) {
        listed.add(file.id);
        rows.push(toRow(file));
      }
    }
    return rows;
  }

  if (repo.db !== null) {
    const result = await searchDocuments(repo.db, query, lang);
    const rows: SearchRow[] = [];
    for (const hit of result.desktop) {
      const file = await repo.getFile(hit.id);
      if (file) rows.push({ ...hit, favourite: file.favourite });
    }
    return rows;
  }

  return (await repo.listFiles()).filter(accepts).map(toRow);
}
