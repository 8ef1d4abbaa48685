import { FOLDER_GLYPH } from "../theme/icon_geometry";

export function FolderGlyph({ w, h }: { w: number; h: number }) {
  return (
    <svg width={w} height={h} viewBox={FOLDER_GLYPH.viewBox} aria-hidden="true" focusable="false">
      <path d={FOLDER_GLYPH.back.d} fill={FOLDER_GLYPH.back.fill} />
      <path d={FOLDER_GLYPH.front.d} fill={FOLDER_GLYPH.front.fill} />
    </svg>
  );
}
