import { useId } from "react";
import { APP_MARK } from "../theme/icon_geometry";

export function BrandMark({ label }: { label: string }) {
  // Several marks may share a page: each needs its own gradient id.
  const gradientId = `mark-fill-${useId().replace(/:/g, "")}`;
  const { gradient } = APP_MARK;
  return (
    <svg viewBox={APP_MARK.viewBox} width={APP_MARK.desktopSize} height={APP_MARK.desktopSize} fill="none" role="img" aria-label={label}>
      <defs>
        <linearGradient id={gradientId} x1={gradient.x1} y1={gradient.y1} x2={gradient.x2} y2={gradient.y2}>
          <stop offset="0" stopColor={gradient.from} />
          <stop offset="1" stopColor={gradient.to} />
        </linearGradient>
      </defs>
      {APP_MARK.paths.map((path, index) => (
        <path
          key={index}
          d={path.d}
          fill={path.fill === "gradient" ? `url(#${gradientId})` : path.fill}
          fillOpacity={path.fillOpacity}
          fillRule={path.evenOdd ? "evenodd" : undefined}
          clipRule={path.evenOdd ? "evenodd" : undefined}
        />
      ))}
    </svg>
  );
}
