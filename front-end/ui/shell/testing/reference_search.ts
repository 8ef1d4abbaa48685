// The shell's earlier desktop search, kept for tests as the reference the current one must match:
// the search function's ids, each hit read again through the overlay, then a full listing for the
// matcher of the user's own papers.
import { placeLine } from "../../../foundation/home_model";
import type { FileRecord } from "../../../foundation/records";
import { createTranslator } from "../../../foundation/translator";
import type { OverlayRepository } from "../../../session/overlay_repository";
import type { FolderSummary } from "../../../session/shell_records";
import { ownPaperMatcher, queryTokens, type SearchRow } from "../shell_search";

export interface ReferenceSearchInput {
  query: string;
  lang: string;
  repo: OverlayRepository;
  folders: readonly FolderSummary[];
  search: (query: string) => Promise<string[]>;
}

function folderNameOf(folders: readonly FolderSummary[], file: FileRecord): string {
  if (file.folderId === null) return "";
  return folders.find((folder) => folder.id === file.folderId)?.name ?? "";
}

export async function runReferenceSearch(input: ReferenceSearchInput): Promise<SearchRow[]> {
  const { query, lang, repo, folders } = input;
  const translator = createTranslator(lang);
  const store = repo.store;
  const toRow = (file: FileRecord): SearchRow => {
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
  const accepts = (file: FileRecord) =>
    matches({
      title: file.title,
      folderName: folderNameOf(folders, file),
      placeLevels: file.place?.levels ?? [],
      tags: store.fileTags.get(file.id) ?? [],
      plainText: store.filePlainTexts.get(file.id) ?? "",
    });

  const rows: SearchRow[] = [];
  const listed = new Set<string>();
  for (const id of await input.search(query)) {
    if (listed.has(id)) continue;
    listed.add(id);
    const file = await repo.getFile(id);
    if (file) rows.push(toRow(file));
  }
  const added = new Set(store.addedFiles.map((file) => file.id));
  for (const file of await repo.listFiles()) {
    const own = store.topLevelUserFileIds.has(file.id) || added.has(file.id);
    if (!listed.has(file.id) && own && accepts(file)) {
      listed.add(file.id);
      rows.push(toRow(file));
    }
  }
  return rows;
}
