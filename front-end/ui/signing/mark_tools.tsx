// The mark tools under the pad (initials, stamp, date, custom label), the stamp's picture
// chooser and the custom label's text field.
import { LineIcon, type LineIconName } from "../page_kit/screen_parts";
import type { SigningStrings } from "./signing_strings";
import type { MarkTool, PlacementState } from "./use_placement";
import { PICTURE_TYPES } from "./use_picture_files";

const TOOLS: ReadonlyArray<{ tool: MarkTool; icon: LineIconName; text: (t: SigningStrings) => string }> = [
  { tool: "paraf", icon: "initials", text: (t) => t.paraf },
  { tool: "stamp", icon: "stamp", text: (t) => t.stampImage },
  { tool: "date", icon: "date", text: (t) => t.date },
  { tool: "label", icon: "label", text: (t) => t.addCustomLabel },
];

export function MarkTools({ placement, t }: { placement: PlacementState; t: SigningStrings }) {
  return (
    <>
      <div className="zlt-tools-grid">
        {TOOLS.map((entry) => (
          <button key={entry.tool} type="button" className="zlt-tool-btn" onClick={() => placement.applyTool(entry.tool)}>
            <LineIcon name={entry.icon} />
            <span>{entry.text(t)}</span>
          </button>
        ))}
      </div>
      <input
        ref={placement.stampInput}
        type="file"
        accept={PICTURE_TYPES}
        hidden
        data-testid="stamp-file-input"
        onChange={(event) => void placement.onStampChosen(event)}
      />

      {placement.labelShown && (
        <label className="zlt-hint">
          {t.customLabelPrompt}
          <input
            className="zlt-field-input"
            type="text"
            value={placement.labelValue}
            onChange={(event) => placement.editLabel(event.target.value)}
          />
        </label>
      )}
    </>
  );
}
