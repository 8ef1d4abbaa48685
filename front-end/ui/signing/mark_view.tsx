// One placed mark on the sheet: its box with tag, delete button and resize grip while it can be
// moved, and its content (picture, strokes or text); baked once the copy is signed.
import type { KeyboardEvent as ReactKeyboardEvent, PointerEvent as ReactPointerEvent } from "react";
import { StrokeDrawing } from "./mark_drawing";
import { markFontSize } from "./signing_geometry";
import type { SigningStrings } from "./signing_strings";
import type { PlacedMark } from "./use_placed_marks";

export interface MarkViewProps {
  mark: PlacedMark;
  t: SigningStrings;
  baked: boolean;
  selected: boolean;
  register(element: HTMLDivElement | null): void;
  onPointerDown(event: ReactPointerEvent<HTMLElement>): void;
  onGripDown(event: ReactPointerEvent<HTMLElement>): void;
  onPointerMove(event: ReactPointerEvent<HTMLElement>): void;
  onPointerUp(event: ReactPointerEvent<HTMLElement>): void;
  onKeyDown(event: ReactKeyboardEvent<HTMLDivElement>): void;
  onDelete(): void;
}

export function MarkView({ mark, t, baked, selected, register, ...on }: MarkViewProps) {
  const label = t.kindTag[mark.kind];
  const classes = ["zlt-placed", selected && !baked ? "is-selected" : "", baked ? "baked" : ""].filter(Boolean).join(" ");
  return (
    <div
      ref={register}
      className={classes}
      role="group"
      aria-label={label}
      tabIndex={baked ? undefined : 0}
      data-testid={`placed-mark-${mark.kind}`}
      data-mark-id={mark.id}
      data-mark-kind={mark.kind}
      style={{ left: mark.x, top: mark.y, width: mark.width, height: mark.height }}
      onPointerDown={baked ? undefined : on.onPointerDown}
      onPointerMove={baked ? undefined : on.onPointerMove}
      onPointerUp={baked ? undefined : on.onPointerUp}
      onPointerCancel={baked ? undefined : on.onPointerUp}
      onKeyDown={baked ? undefined : on.onKeyDown}
    >
      {!baked && <span className="tag">{label}</span>}
      {!baked && (
        <button
          type="button"
          className="del"
          aria-label={`${t.delete} ${label}`}
          onPointerDown={(event) => event.stopPropagation()}
          onClick={on.onDelete}
        >
          {t.delete}
        </button>
      )}
      <div className="body" style={{ inset: baked ? 0 : -2 }}>
        <MarkContent mark={mark} label={label} />
      </div>
      {!baked && <span className="grip" data-testid={`resize-grip-${mark.kind}`} onPointerDown={on.onGripDown} />}
    </div>
  );
}

function MarkContent({ mark, label }: { mark: PlacedMark; label: string }) {
  if (mark.imageUrl) return <img src={mark.imageUrl} alt={label} draggable={false} />;
  if (mark.strokes && mark.strokes.some((stroke) => stroke.length > 0)) {
    return <StrokeDrawing strokes={mark.strokes} fitW={mark.width} fitH={mark.height} ink={mark.inkColor} />;
  }
  const signature = mark.kind === "signature";
  return (
    <span
      className="txt"
      style={{
        lineHeight: `${mark.height}px`,
        fontSize: markFontSize(mark.height),
        fontStyle: signature ? "italic" : undefined,
        fontWeight: signature ? 700 : 600,
        textAlign: signature ? "center" : "left",
        color: mark.inkColor,
      }}
    >
      {mark.text || label}
    </span>
  );
}
