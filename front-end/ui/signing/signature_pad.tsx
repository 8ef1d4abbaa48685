// The signature pad's panel: the draw / type / upload tabs, the inks, the pad itself and its
// actions (add to page, undo, clear).
import { StrokeDrawing } from "./mark_drawing";
import { INKS, PAD_DRAWN, PAD_UNITS } from "./signing_geometry";
import type { SigningStrings } from "./signing_strings";
import { PICTURE_TYPES } from "./use_picture_files";
import type { PadTab, SignaturePadState } from "./use_signature_pad";

export interface SignaturePadProps {
  pad: SignaturePadState;
  t: SigningStrings;
  onAddToPage(): void;
}

export function SignaturePad({ pad, t, onAddToPage }: SignaturePadProps) {
  const inkNames: Record<(typeof INKS)[number]["key"], string> = { navy: t.navy, black: t.black, blue: t.blue };
  const tabs: Array<[PadTab, string]> = [
    ["draw", t.draw],
    ["type", t.type],
    ["upload", t.upload],
  ];
  return (
    <>
      <div className="zlt-sec-head">
        <h2>{t.specimenHeading}</h2>
      </div>
      <div className="zlt-bar-row">
        <div className="zlt-seg" role="tablist" aria-label={t.specimenHeading}>
          {tabs.map(([key, text]) => (
            <button key={key} type="button" role="tab" aria-selected={pad.tab === key} onClick={() => pad.setTab(key)}>
              {text}
            </button>
          ))}
        </div>
        <div className="zlt-inks" role="group" aria-label={t.inkGroup}>
          {INKS.map((choice) => (
            <button
              key={choice.key}
              type="button"
              className={pad.ink === choice.colour ? "zlt-inkdot on" : "zlt-inkdot"}
              aria-label={inkNames[choice.key]}
              aria-pressed={pad.ink === choice.colour}
              title={inkNames[choice.key]}
              onClick={() => pad.chooseInk(choice.colour)}
            >
              <span className="c" style={{ background: choice.colour }} />
            </button>
          ))}
        </div>
      </div>

      <div className="zlt-padbox">
        {pad.tab === "draw" && (
          <>
            <StrokeDrawing
              strokes={pad.strokes}
              fitW={PAD_UNITS.w}
              fitH={PAD_UNITS.h}
              width={PAD_DRAWN.w}
              height={PAD_DRAWN.h}
              ink={pad.ink}
              label="Signature specimen"
            />
            <div
              className="zlt-pad-canvas"
              data-testid="signature-pad-canvas"
              role="img"
              aria-label="Signature drawing pad"
              onPointerDown={pad.onPadDown}
              onPointerMove={pad.onPadMove}
              onPointerUp={pad.onPadUp}
              onPointerCancel={pad.onPadUp}
            />
          </>
        )}
        {pad.tab === "type" && (
          <input
            type="text"
            aria-label={t.typePlaceholder}
            placeholder={t.typePlaceholder}
            value={pad.typedText}
            style={{ color: pad.ink }}
            onChange={(event) => pad.setTypedText(event.target.value)}
          />
        )}
        {pad.tab === "upload" && (
          <>
            {pad.uploaded && <img src={pad.uploaded} alt="Uploaded signature" />}
            <button type="button" className="up" onClick={() => pad.specimenInput.current?.click()}>
              {t.uploadSpecimenPrompt}
            </button>
            <input
              ref={pad.specimenInput}
              type="file"
              accept={PICTURE_TYPES}
              hidden
              onChange={(event) => void pad.onSpecimenChosen(event)}
            />
          </>
        )}
      </div>
      <div className="zlt-pad-actions">
        <button type="button" className="primary-link" onClick={onAddToPage}>
          {t.addToPage}
        </button>
        <button type="button" onClick={pad.undo}>
          {t.undo}
        </button>
        <button type="button" onClick={pad.clear}>
          {t.clear}
        </button>
      </div>
    </>
  );
}
