// The end of signing: the hint and the Reset / Apply foot while marks are placed, and the done
// card with the signed copy once Apply has filed it.
import type { SigningStrings } from "./signing_strings";
import type { PlacementState, SigningScreenResult } from "./use_placement";

export function SigningFoot({ placement, t }: { placement: PlacementState; t: SigningStrings }) {
  return (
    <>
      <p className="zlt-hint" aria-live="polite">
        {placement.hint(t)}
      </p>

      <div className="zlt-foot">
        <p>{t.readyQuestion}</p>
        <div className="zlt-acts">
          <button type="button" className="zlt-btn-sec" onClick={placement.reset}>
            {t.reset}
          </button>
          <button type="button" className="zlt-btn-pri" onClick={() => void placement.apply()}>
            {t.applySign}
          </button>
        </div>
      </div>
    </>
  );
}

export interface SigningDoneProps {
  done: SigningScreenResult;
  t: SigningStrings;
  onDone?: (result: SigningScreenResult) => void;
  onDownload?: (result: SigningScreenResult) => void;
}

export function SigningDone({ done, t, onDone, onDownload }: SigningDoneProps) {
  return (
    <div className="zlt-done" data-testid="signing-done-state">
      <h2>{t.doneHeading}</h2>
      <div className="card">
        <div className="name">{done.signedFileName}</div>
        <div>{t.filedInFolder(done.folderName)}</div>
        <div>{t.originalKept}</div>
      </div>
      <div className="zlt-acts">
        <button type="button" className="zlt-btn-pri" onClick={() => onDone?.(done)}>
          {t.done}
        </button>
        <button type="button" className="zlt-btn-sec" onClick={() => onDownload?.(done)}>
          {t.download}
        </button>
      </div>
    </div>
  );
}
