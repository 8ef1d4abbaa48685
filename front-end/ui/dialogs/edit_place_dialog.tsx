// Where the chosen documents' paper lies: up to three levels, cleaned; all blank clears it.
import { useState, type FormEvent } from "react";
import type { PhysicalPlace } from "../../foundation/records";
import { cleanText } from "../../foundation/text_cleaner";
import type { ShellDialogStrings } from "./shell_dialog_strings";
import { DialogFrame, DialogFooter } from "./dialog_frame";
import { PLACE_PLACEHOLDERS } from "./place_inputs";

export interface EditPlaceDialogProps {
  s: ShellDialogStrings;
  initialPlace: PhysicalPlace | null;
  onCancel(): void;
  onSave(place: PhysicalPlace | null): unknown;
}

export function cleanedPlace(levels: readonly string[]): PhysicalPlace | null {
  const kept = levels.map(cleanText).filter((level) => level !== "");
  return kept.length > 0 ? { levels: kept } : null;
}

export function EditPlaceDialog({ s, initialPlace, onCancel, onSave }: EditPlaceDialogProps) {
  const [levels, setLevels] = useState(() => [0, 1, 2].map((at) => initialPlace?.levels[at] ?? ""));
  const labels = [s.level1Label, s.level2Label, s.level3Label];
  const submit = (event: FormEvent) => {
    event.preventDefault();
    onSave(cleanedPlace(levels));
  };
  return (
    <DialogFrame title={s.editPlaceModalTitle} closeLabel={s.closeDialogLabel} onCancel={onCancel} layer="small">
      <form className="fdform" onSubmit={submit}>
        {labels.map((label, index) => (
          <label key={label} className="fdfield small">
            <span className="lbl">{label}</span>
            <input
              type="text"
              value={levels[index]}
              placeholder={PLACE_PLACEHOLDERS[index]}
              autoFocus={index === 0}
              onChange={(event) => {
                const value = event.target.value;
                setLevels((current) => current.map((level, at) => (at === index ? value : level)));
              }}
            />
          </label>
        ))}
        <DialogFooter cancel={s.cancelBtn} save={s.saveBtn} onCancel={onCancel} />
      </form>
    </DialogFrame>
  );
}
