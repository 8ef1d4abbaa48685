// The few pictures the icon table does not hold: a tag, a download arrow, a pen and a warning
// triangle, drawn like the table's stroke icons in the current text colour.
import type { ReactNode } from "react";

const PICTURES = {
  tag: {
    paths: ["M3.5 12.2V4.5a1 1 0 0 1 1-1h7.7l8.3 8.3a1.4 1.4 0 0 1 0 2l-6.7 6.7a1.4 1.4 0 0 1-2 0z"],
    dot: { cx: 8, cy: 8, r: 1.4 },
  },
  download: { paths: ["M12 4v11.5", "M7 10.8l5 4.7 5-4.7", "M4.5 15v3.5a2 2 0 0 0 2 2h11a2 2 0 0 0 2-2V15"] },
  pen: { paths: ["M4 20l1.2-4.6L15.8 4.8a2 2 0 0 1 2.8 0l.6.6a2 2 0 0 1 0 2.8L8.6 18.8z", "M13.8 6.8l3.4 3.4"] },
  warning: { paths: ["M12 3.8l9 15.7H3z", "M12 10v4.2", "M12 17.2h.01"] },
} as const;

export type PictureName = keyof typeof PICTURES;

/** A 24-unit line drawing of round 2-wide strokes; decoration only, never announced. */
export function StrokeSvg({ paths, size, children }: { paths: readonly string[]; size: number; children?: ReactNode }) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      strokeWidth={2}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      {paths.map((d) => (
        <path key={d} d={d} />
      ))}
      {children}
    </svg>
  );
}

export function StrokePicture({ name, size = 16 }: { name: PictureName; size?: number }) {
  const picture: { paths: readonly string[]; dot?: { cx: number; cy: number; r: number } } = PICTURES[name];
  return (
    <StrokeSvg paths={picture.paths} size={size}>
      {picture.dot && <circle {...picture.dot} />}
    </StrokeSvg>
  );
}
