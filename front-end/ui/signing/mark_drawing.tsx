// Pad strokes drawn as smooth segments, each its own path, in one ink.
import { fitStrokes, segmentPath, type PadStroke } from "./signing_geometry";

export interface StrokeDrawingProps {
  strokes: readonly PadStroke[];
  /** The box the strokes are fitted into. */
  fitW: number;
  fitH: number;
  /** The drawn size; the fitted box is stretched to it. */
  width?: number;
  height?: number;
  ink: string;
  label?: string;
}

export function StrokeDrawing({ strokes, fitW, fitH, width = fitW, height = fitH, ink, label }: StrokeDrawingProps) {
  const segments = fitStrokes(strokes, fitW, fitH);
  return (
    <svg
      width={width}
      height={height}
      viewBox={`0 0 ${fitW} ${fitH}`}
      preserveAspectRatio="none"
      overflow="visible"
      {...(label ? { role: "img", "aria-label": label } : { "aria-hidden": true })}
    >
      {segments.map((segment, index) => (
        <path
          key={index}
          d={segmentPath(segment)}
          fill="none"
          stroke={ink}
          strokeWidth={segment.width}
          strokeLinecap="round"
          strokeLinejoin="round"
        />
      ))}
    </svg>
  );
}
