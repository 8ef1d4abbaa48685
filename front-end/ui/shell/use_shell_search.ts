// The shell's search: run again on each change of the query, the language or the data; a refresh
// runs it once its data load has landed, so the user's own papers are matched among the rows just read.
import { useEffect, useRef, useState } from "react";
import type { FileRecord } from "../../foundation/records";
import type { OverlayRepository } from "../../session/overlay_repository";
import type { FolderSummary } from "../../session/shell_records";
import type { PaperRow } from "../../foundation/paper_row";
import { runShellSearch, searchIsOn, type SearchRow } from "./shell_search";

export const SEARCH_FAILED = "Zeltor search failed:";

export interface SearchInputs {
  query: string;
  lang: string;
  repo: OverlayRepository;
  folders: FolderSummary[];
  rows: PaperRow[];
  tick: number;
  search?: (query: string) => Promise<string[]>;
  searchFiles?: (query: string) => Promise<readonly FileRecord[]>;
}

export interface ShellSearchState {
  searching: boolean;
  /** The latest search's rows, or null while none has answered (or the search is off). */
  results: SearchRow[] | null;
}

export function useShellSearch({ query, lang, repo, folders, rows, tick, search, searchFiles }: SearchInputs): ShellSearchState {
  const [results, setResults] = useState<SearchRow[] | null>(null);
  const foldersRef = useRef(folders);
  foldersRef.current = folders;
  const searching = searchIsOn(query);
  const searchPapers = searchFiles ? rows : null;
  const storeTick = searchFiles ? null : tick;
  useEffect(() => {
    if (!searching) {
      setResults(null);
      return;
    }
    let latest = true;
    const input = { query, lang, repo, folders: foldersRef.current, search, searchFiles };
    runShellSearch(searchPapers ? { ...input, papers: searchPapers } : input).then(
      (found) => latest && setResults(found),
      (error) => {
        console.error(SEARCH_FAILED, error);
        if (latest) setResults([]);
      },
    );
    return () => {
      latest = false;
    };
  }, [searching, query, lang, repo, search, searchFiles, searchPapers, storeTick]);
  return { searching, results };
}
