import { Icon } from "./icon";
import "./page_kit.css";

export interface BlankPageProps {
  w: number;
  h: number;
  className?: string;
}

/** Stands in for a page that has no paper or could not be drawn. */
export function BlankPage({ w, h, className }: BlankPageProps) {
  return (
    <div className={className ? `nopage ${className}` : "nopage"} style={{ width: w, height: h }} aria-hidden="true">
      <Icon name="document" size={Math.min(28, Math.round(w / 3))} />
    </div>
  );
}
