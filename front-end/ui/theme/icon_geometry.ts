// The drawings of the product mark, the stroke icons and the folder glyph.
import { DESKTOP_COLOURS } from "./design_tokens";

export interface IconCircle {
  cx: number;
  cy: number;
  r: number;
}

export interface IconRect {
  x: number;
  y: number;
  width: number;
  height: number;
  rx: number;
}

export interface StrokeIcon {
  kind: "stroke";
  stroke: number;
  paths: readonly string[];
  circles?: readonly IconCircle[];
  rects?: readonly IconRect[];
}

export interface FillIcon {
  kind: "fill";
  rects: readonly IconRect[];
}

export type IconShape = StrokeIcon | FillIcon;

export const ICON_VIEW_BOX = "0 0 24 24";

const stroke = (width: number, paths: string[], extra: Omit<StrokeIcon, "kind" | "stroke" | "paths"> = {}): StrokeIcon => ({
  kind: "stroke",
  stroke: width,
  paths,
  ...extra,
});

const square = (x: number, y: number): IconRect => ({ x, y, width: 8, height: 8, rx: 1.5 });

export const ICONS = Object.freeze({
  chevronDown: stroke(2.4, ["M6 9l6 6 6-6"]),
  sync: stroke(2, [
    "M19.5 10.5A7.8 7.8 0 0 0 5.8 7.2L4.5 8.6",
    "M4.5 4.2v4.4h4.4",
    "M4.5 13.5a7.8 7.8 0 0 0 13.7 3.3l1.3-1.4",
    "M19.5 19.8v-4.4h-4.4",
  ]),
  search: stroke(2.2, ["M15.8 15.8l4.7 4.7"], { circles: [{ cx: 10.8, cy: 10.8, r: 6.6 }] }),
  folderPlus: stroke(2, [
    "M3 7.5A2.5 2.5 0 0 1 5.5 5H9l2 2.5h7.5A2.5 2.5 0 0 1 21 10v7.5a2.5 2.5 0 0 1-2.5 2.5h-13A2.5 2.5 0 0 1 3 17.5z",
    "M12 11v6",
    "M9 14h6",
  ]),
  home: stroke(2.1, ["M3.5 10.5L12 4l8.5 6.5", "M5.5 9v10.5h13V9", "M10 19.5v-5h4v5"]),
  shared: stroke(2.1, ["M8.2 10.8l7.6-4.4", "M8.2 13.2l7.6 4.4"], {
    circles: [
      { cx: 18, cy: 5.2, r: 2.5 },
      { cx: 6, cy: 12, r: 2.5 },
      { cx: 18, cy: 18.8, r: 2.5 },
    ],
  }),
  camera: stroke(2, ["M4 8.5a2 2 0 0 1 2-2h2.2l1.6-2.2h4.4l1.6 2.2H18a2 2 0 0 1 2 2V18a2 2 0 0 1-2 2H6a2 2 0 0 1-2-2z"], {
    circles: [{ cx: 12, cy: 13, r: 3.5 }],
  }),
  favorite: stroke(2.1, ["M12 3.8l2.5 5.1 5.6.8-4 3.9.9 5.6-5-2.6-5 2.6.9-5.6-4-3.9 5.6-.8z"]),
  calendar: stroke(2.1, ["M3.5 10h17", "M8 3v4", "M16 3v4"], {
    rects: [{ x: 3.5, y: 5, width: 17, height: 15.5, rx: 2 }],
  }),
  upload: stroke(2.2, ["M12 15.5V4", "M7 8.5l5-4.7 5 4.7", "M4.5 15v3.5a2 2 0 0 0 2 2h11a2 2 0 0 0 2-2V15"]),
  clock: stroke(2, ["M12 7.5V12l3 2"], { circles: [{ cx: 12, cy: 12, r: 8.5 }] }),
  folderTree: stroke(2, ["M5 3.5v14h4", "M5 9.5h4"], {
    rects: [
      { x: 9, y: 6.5, width: 11, height: 6, rx: 1.5 },
      { x: 9, y: 14.5, width: 11, height: 6, rx: 1.5 },
    ],
  }),
  listView: stroke(2.4, ["M9 6h11", "M9 12h11", "M9 18h11", "M4.5 6h.01", "M4.5 12h.01", "M4.5 18h.01"]),
  close: stroke(2.4, ["M6 6l12 12", "M18 6L6 18"]),
  document: stroke(2, [
    "M6.5 3h7.5l4.5 4.5v12a1.5 1.5 0 0 1-1.5 1.5H6.5A1.5 1.5 0 0 1 5 19.5v-15A1.5 1.5 0 0 1 6.5 3z",
    "M14 3v4.5h4.5",
    "M8.5 12.5h7",
    "M8.5 16.5h5",
  ]),
  contacts: stroke(2, ["M3 20c0-3.6 2.7-6 6-6s6 2.4 6 6", "M16 5.2a3.3 3.3 0 0 1 0 6.6", "M18 14.4c1.9.8 3 2.9 3 5.6"], {
    circles: [{ cx: 9, cy: 8.5, r: 3.5 }],
  }),
  passwords: stroke(2, ["M8 10.5v-3a4 4 0 0 1 8 0v3"], {
    circles: [{ cx: 12, cy: 15.5, r: 1.3 }],
    rects: [{ x: 4.5, y: 10.5, width: 15, height: 10, rx: 2 }],
  }),
  locations: stroke(2, ["M12 21s-6.5-6-6.5-11a6.5 6.5 0 0 1 13 0c0 5-6.5 11-6.5 11z"], {
    circles: [{ cx: 12, cy: 10, r: 2.4 }],
  }),
  trash: stroke(2, ["M4 6.5h16", "M9.5 6.5v-2h5v2", "M6 6.5l1 13.5h10l1-13.5", "M10 10.5v6", "M14 10.5v6"]),
  settings: stroke(
    2,
    [
      "M12 2.8l1.6 2.3 2.7-.7.7 2.7 2.3 1.6-1.2 2.5 1.2 2.5-2.3 1.6-.7 2.7-2.7-.7-1.6 2.3-1.6-2.3-2.7.7-.7-2.7-2.3-1.6 1.2-2.5-1.2-2.5 2.3-1.6.7-2.7 2.7.7z",
    ],
    { circles: [{ cx: 12, cy: 12, r: 3 }] },
  ),
  help: stroke(2, ["M9.5 9.5a2.6 2.6 0 0 1 5 1c0 1.8-2.5 2.2-2.5 4", "M12 17.5h.01"], {
    circles: [{ cx: 12, cy: 12, r: 8.5 }],
  }),
  gridView: { kind: "fill", rects: [square(3, 3), square(13, 3), square(3, 13), square(13, 13)] } as FillIcon,
} satisfies Record<string, IconShape>);

export type IconName = keyof typeof ICONS;

export interface MarkPath {
  d: string;
  fill: string;
  fillOpacity?: number;
  evenOdd?: boolean;
}

/** The product mark: two panels and a page with a cut-out letter, its corner folded down. */
export const APP_MARK = Object.freeze({
  viewBox: "0 0 64 64",
  phoneSize: 40,
  desktopSize: 34,
  gradient: { x1: 0, y1: 0, x2: 1, y2: 1, from: "#FFFFFF", to: "#E8F3FF" },
  paths: [
    { d: "M10 14h4v38h-4a2 2 0 0 1-2-2V16a2 2 0 0 1 2-2z", fill: "#FFFFFF", fillOpacity: 0.58 },
    { d: "M17 10h4v46h-4a2 2 0 0 1-2-2V12a2 2 0 0 1 2-2z", fill: "#FFFFFF", fillOpacity: 0.78 },
    {
      d: "M27 6h20l11 11v38a3 3 0 0 1-3 3H27a3 3 0 0 1-3-3V9a3 3 0 0 1 3-3zM31 24h18v4L37 42h12v4H31v-4l12-14H31z",
      fill: "gradient",
      evenOdd: true,
    },
    { d: "M47 6l11 11H47z", fill: "#7DD3FC" },
  ] as readonly MarkPath[],
});

/** The two-tone folder: a tabbed back and the lower pocket in front. */
export const FOLDER_GLYPH = Object.freeze({
  viewBox: "0 0 30 26",
  back: {
    d: "M3 1h8l3 3h13a3 3 0 0 1 3 3v15a3 3 0 0 1-3 3H3a3 3 0 0 1-3-3V4a3 3 0 0 1 3-3z",
    fill: DESKTOP_COLOURS.folderBack,
  },
  front: {
    d: "M3 9h24a3 3 0 0 1 3 3v10a3 3 0 0 1-3 3H3a3 3 0 0 1-3-3V12a3 3 0 0 1 3-3z",
    fill: DESKTOP_COLOURS.primary,
  },
});
