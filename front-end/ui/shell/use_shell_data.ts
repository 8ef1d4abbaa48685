// The shell's reads: the RefreshTick every write bumps, the data load it re-runs (the home model,
// the folders, the paper rows) and the viewer's record; the latest read started is the one shown.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import type { AppClock } from "../../foundation/app_clock";
import type { HomeModel } from "../../foundation/home_model";
import type { FileRecord } from "../../foundation/records";
import type { OverlayRepository } from "../../session/overlay_repository";
import { noteDocumentsChanged } from "../../session/overlay_store";
import type { FolderSummary } from "../../session/shell_records";
import type { PaperRow } from "../../foundation/paper_row";
import { LatestLoads, loadShellData, type LoadInputs, type ShellData } from "./shell_data";

export interface RefreshTick {
  tick: number;
  /** Read the shell's data again; `changed`: the documents a write touched, all a refresh need read again. */
  refresh(changed?: readonly string[]): void;
}

export function useRefreshTick(repo: OverlayRepository): RefreshTick {
  const [tick, setTick] = useState(0);
  const refresh = useCallback(
    (changed?: readonly string[]) => {
      noteDocumentsChanged(repo.store, changed ?? null);
      setTick((value) => value + 1);
    },
    [repo],
  );
  return { tick, refresh };
}

export interface ShownData {
  model: HomeModel | null;
  folders: FolderSummary[];
  rows: PaperRow[];
}

/** The data load, run again on each change of its inputs or the tick; `onLoaded` sees each load applied. */
export function useShellData(inputs: LoadInputs & { tick: number }, onLoaded: (data: ShellData) => void): ShownData {
  const [model, setModel] = useState<HomeModel | null>(null);
  const [folders, setFolders] = useState<FolderSummary[]>([]);
  const [rows, setRows] = useState<PaperRow[]>([]);
  const loaded = useRef(onLoaded);
  loaded.current = onLoaded;
  const loads = useMemo(() => new LatestLoads(loadShellData), []);
  const { repo, lang, clock, tab, tick } = inputs;
  useEffect(() => {
    loads.start({ repo, lang, clock, tab }, (data: ShellData) => {
      // Tells a profile (and the shell bench) the data load's end from the screen's work after it.
      performance.mark("shell-data-applied");
      setModel(data.model);
      setFolders(data.folders);
      setRows(data.rows);
      loaded.current(data);
    });
    return () => loads.stop();
  }, [loads, repo, lang, clock, tab, tick]);
  return { model, folders, rows };
}

export interface ViewerRead {
  fileId: string;
  file: FileRecord | null;
}

/** The viewer's record, read again on every refresh while the viewer is open; none on other routes. */
export function useViewerRead(repo: OverlayRepository, fileId: string | null, tick: number): ViewerRead | null {
  const [read, setRead] = useState<ViewerRead | null>(null);
  useEffect(() => {
    if (fileId === null) {
      setRead(null);
      return;
    }
    let latest = true;
    repo.getFile(fileId).then(
      (file) => latest && setRead({ fileId, file }),
      () => latest && setRead({ fileId, file: null }),
    );
    return () => {
      latest = false;
    };
  }, [repo, fileId, tick]);
  return read;
}

/** The clock the shell runs on, kept while its two values stay the same. */
export function useShellClock(clock: AppClock | undefined, fallback: AppClock): AppClock {
  const now = clock?.now ?? fallback.now;
  const offsetMinutes = clock?.offsetMinutes ?? fallback.offsetMinutes;
  return useMemo<AppClock>(() => ({ now, offsetMinutes }), [now, offsetMinutes]);
}
