// A new folder: its name (unique among its siblings), its type and where it stands.
import { useRef, useState, type FormEvent, type KeyboardEvent } from "react";
import { inLanguage } from "../../foundation/language_pick";
import type { FolderType } from "../../foundation/records";
import type { NewFolderInput } from "../../session/shell_records";
import { FolderGlyph } from "../page_kit/folder_glyph";
import { DIALOG_FOLDER_TYPES, folderDialogStrings } from "./folder_dialog_strings";
import { DialogFooter, DialogFrame, InlineAlert } from "./dialog_frame";
import { PlaceInputs } from "./place_inputs";
import { placeFromLevels } from "./upload_intake";
import { useSaveOnce } from "./save_once";

export interface NewFolderDialogProps {
  open: boolean;
  lang: string;
  parentId?: string | null;
  existingSiblingNames?: readonly string[];
  onCancel(): void;
  /** May answer a promise; a second save waits until it has settled. */
  onSave(input: NewFolderInput): unknown;
}

export function NewFolderDialog(props: NewFolderDialogProps) {
  if (!props.open) return null;
  return <NewFolderForm {...props} />;
}

function NewFolderForm({ lang, parentId = null, existingSiblingNames = [], onCancel, onSave }: NewFolderDialogProps) {
  const s = folderDialogStrings(lang);
  const [name, setName] = useState("");
  const [type, setType] = useState<FolderType>(DIALOG_FOLDER_TYPES[0].type);
  const [levels, setLevels] = useState(["", "", ""]);
  const [error, setError] = useState<string | null>(null);
  const radios = useRef<(HTMLButtonElement | null)[]>([]);
  const saveOnce = useSaveOnce();

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const trimmed = name.trim();
    if (trimmed === "") return setError(s.errFolderNameRequired);
    const wanted = trimmed.toLowerCase();
    if (existingSiblingNames.some((sibling) => sibling.trim().toLowerCase() === wanted)) {
      return setError(s.errFolderNameDuplicate);
    }
    setError(null);
    saveOnce(() => onSave({ name: trimmed, folderType: type, place: placeFromLevels(levels), parentId }));
  };

  const onTypeKey = (event: KeyboardEvent<HTMLDivElement>) => {
    const step = { ArrowRight: 1, ArrowDown: 1, ArrowLeft: -1, ArrowUp: -1 }[event.key];
    if (step === undefined) return;
    event.preventDefault();
    const count = DIALOG_FOLDER_TYPES.length;
    const at = DIALOG_FOLDER_TYPES.findIndex((entry) => entry.type === type);
    const next = (at + step + count) % count;
    setType(DIALOG_FOLDER_TYPES[next].type);
    radios.current[next]?.focus();
  };

  return (
    <DialogFrame title={s.newFolderTitle} closeLabel={s.closeDialog} onCancel={onCancel} layer="form" className="newfolder">
      <form className="fdform" onSubmit={submit} noValidate>
        {error && <InlineAlert message={error} />}
        <label className="fdfield">
          <span className="lbl">{s.folderInputLabel}</span>
          <input
            type="text"
            value={name}
            placeholder={s.folderInputPlaceholder}
            autoFocus
            onChange={(event) => {
              setName(event.target.value);
              setError(null);
            }}
          />
        </label>
        <div className="types" role="radiogroup" aria-label={s.folderTypeGroupLabel} onKeyDown={onTypeKey}>
          {DIALOG_FOLDER_TYPES.map((entry, index) => {
            const chosen = entry.type === type;
            return (
              <button
                key={entry.type}
                ref={(element) => {
                  radios.current[index] = element;
                }}
                type="button"
                role="radio"
                aria-checked={chosen}
                tabIndex={chosen ? 0 : -1}
                className={chosen ? "type on" : "type"}
                onClick={() => setType(entry.type)}
              >
                <FolderGlyph w={24} h={20} />
                {chosen && (
                  <span className="tick" aria-hidden="true">
                    ✓
                  </span>
                )}
                <span className="tname">{entry.type}</span>
                <span className="tdesc">{inLanguage(lang, entry)}</span>
              </button>
            );
          })}
        </div>
        <PlaceInputs
          legend={s.placeGroupLabel}
          labels={[s.placeLevel1Label, s.placeLevel2Label, s.placeLevel3Label]}
          levels={levels}
          onChange={setLevels}
        />
        <DialogFooter cancel={s.cancel} save={s.save} onCancel={onCancel} />
      </form>
    </DialogFrame>
  );
}
