// Where the chosen documents go: the top level or a folder that stands in the tree.
import { useMemo, useState, type FormEvent } from "react";
import { checkFolderMove } from "../../foundation/folder_move_rules";
import type { FolderEntry } from "../../foundation/folder_trees";
import type { ShellDialogStrings } from "./shell_dialog_strings";
import { DialogFooter, DialogFrame } from "./dialog_frame";

export interface MoveToFolderDialogProps {
  s: ShellDialogStrings;
  folders: readonly FolderEntry[];
  initialFolderId: string | null;
  onCancel(): void;
  onSave(folderId: string | null): unknown;
}

const ROOT_VALUE = "";

/** The folders that may hold documents: those that stand under the top or under a listed folder. */
export function moveTargets<F extends FolderEntry>(folders: readonly F[]): F[] {
  const live = folders.map((folder) => ({ id: folder.id, parentId: folder.parentId, deletedAt: null }));
  return folders.filter((folder) => checkFolderMove(folder.id, folder.parentId, live).ok);
}

export function MoveToFolderDialog({ s, folders, initialFolderId, onCancel, onSave }: MoveToFolderDialogProps) {
  const targets = useMemo(() => moveTargets(folders), [folders]);
  const [chosen, setChosen] = useState<string>(() =>
    initialFolderId !== null && targets.some((folder) => folder.id === initialFolderId) ? initialFolderId : ROOT_VALUE,
  );
  const submit = (event: FormEvent) => {
    event.preventDefault();
    onSave(chosen === ROOT_VALUE ? null : chosen);
  };
  return (
    <DialogFrame title={s.moveModalTitle} closeLabel={s.closeDialogLabel} onCancel={onCancel} layer="small">
      <form className="fdform" onSubmit={submit}>
        <label className="fdfield">
          <span className="lbl">{s.moveTargetLabel}</span>
          <select value={chosen} onChange={(event) => setChosen(event.target.value)} autoFocus>
            <option value={ROOT_VALUE}>{s.homeRootLabel}</option>
            {targets.map((folder) => (
              <option key={folder.id} value={folder.id}>
                {folder.name}
              </option>
            ))}
          </select>
        </label>
        <DialogFooter cancel={s.cancelBtn} save={s.saveBtn} onCancel={onCancel} />
      </form>
    </DialogFrame>
  );
}
