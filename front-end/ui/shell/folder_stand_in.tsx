// A plain folder screen until the folder browser takes its place: the folder's papers with a
// selection and the row actions the shell serves.
import { subtreeOf } from "../../store/overlay_repository";
import type { FolderSummary, SmartView } from "../../store/shell_records";
import type { PaperRow } from "./shell_data";
import { ScreenPlaceholder } from "./shell_parts";

export type RowActionKind = "open" | "sign" | "favourite" | "move" | "editPlace" | "trash";

export interface RowAction {
  action: RowActionKind;
  ids: string[];
}

const ACTION_LABELS: Record<RowActionKind, { en: string; id: string }> = {
  open: { en: "Open", id: "Buka" },
  sign: { en: "Sign", id: "Tanda tangani" },
  favourite: { en: "Favourite", id: "Favorit" },
  move: { en: "Move", id: "Pindahkan" },
  editPlace: { en: "Edit place", id: "Ubah tempat" },
  trash: { en: "Move to Trash", id: "Pindahkan ke Sampah" },
};

export interface FolderStandInProps {
  lang: string;
  folderId: string | null;
  smartView: SmartView | null;
  folders: readonly FolderSummary[];
  rows: readonly PaperRow[];
  selection: ReadonlySet<string>;
  onSelection(next: Set<string>): void;
  onNavigateFolder(id: string): void;
  onRowAction(action: RowAction): void;
}

export function FolderStandIn(props: FolderStandInProps) {
  const { lang, folderId, folders, selection } = props;
  const folder = folders.find((entry) => entry.id === folderId) ?? null;
  const inside = folderId === null ? null : subtreeOf(folderId, folders);
  const rows = props.rows.filter((row) => inside === null || (row.folderId !== null && inside.has(row.folderId)));
  const children = folders.filter((entry) => entry.parentId === folderId);
  const toggle = (id: string) => {
    const next = new Set(selection);
    if (next.has(id)) next.delete(id);
    else next.add(id);
    props.onSelection(next);
  };
  const chosen = rows.filter((row) => selection.has(row.id)).map((row) => row.id);
  const word = (kind: RowActionKind) => (lang === "id" ? ACTION_LABELS[kind].id : ACTION_LABELS[kind].en);
  return (
    <ScreenPlaceholder title={folder?.name ?? (lang === "id" ? "Semua folder" : "All folders")}>
      {children.length > 0 && (
        <ul className="subfolders">
          {children.map((child) => (
            <li key={child.id}>
              <button type="button" onClick={() => props.onNavigateFolder(child.id)}>
                {child.name} ({child.count})
              </button>
            </li>
          ))}
        </ul>
      )}
      <div className="rowactions" role="toolbar">
        {(Object.keys(ACTION_LABELS) as RowActionKind[]).map((kind) => (
          <button
            key={kind}
            type="button"
            data-action={kind}
            disabled={chosen.length === 0}
            onClick={() => props.onRowAction({ action: kind, ids: chosen })}
          >
            {word(kind)}
          </button>
        ))}
      </div>
      <ul className="standinrows">
        {rows.map((row) => (
          <li key={row.id} data-paper={row.id}>
            <label>
              <input type="checkbox" checked={selection.has(row.id)} onChange={() => toggle(row.id)} />
              <span className="dt">{row.title}</span>
            </label>
            <span className="pl">{row.line}</span>
          </li>
        ))}
      </ul>
    </ScreenPlaceholder>
  );
}
