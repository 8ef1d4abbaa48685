import type { CSSProperties } from "react";
import { ICON_VIEW_BOX, ICONS, type IconName } from "../theme/icon_geometry";

export interface IconProps {
  name: IconName;
  size?: number;
  className?: string;
  style?: CSSProperties;
}

/** An icon of the icon table in the current text colour; decoration only, never announced. */
export function Icon({ name, size = 20, className, style }: IconProps) {
  const shape = ICONS[name];
  const common = {
    width: size,
    height: size,
    viewBox: ICON_VIEW_BOX,
    className,
    style,
    "aria-hidden": true,
    focusable: false,
  } as const;
  if (shape.kind === "fill") {
    return (
      <svg {...common} fill="currentColor">
        {shape.rects.map((rect, index) => (
          <rect key={index} {...rect} />
        ))}
      </svg>
    );
  }
  return (
    <svg {...common} fill="none" stroke="currentColor" strokeWidth={shape.stroke} strokeLinecap="round" strokeLinejoin="round">
      {shape.paths.map((d, index) => (
        <path key={`p${index}`} d={d} />
      ))}
      {shape.circles?.map((circle, index) => (
        <circle key={`c${index}`} {...circle} />
      ))}
      {shape.rects?.map((rect, index) => (
        <rect key={`r${index}`} {...rect} />
      ))}
    </svg>
  );
}
