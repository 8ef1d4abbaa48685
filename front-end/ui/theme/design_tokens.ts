// The design constants every screen draws with: colours, fonts, type scale, radii and the band.
export { FOLDER_TYPES } from "../../foundation/records";

export const SHARED_COLOURS = Object.freeze({
  primary: "#0061D4",
  primaryEdge: "#00469C",
  primaryDeep: "#0047A6",
  cameraTop: "#0B72EB",
  bandTop: "#0057C8",
  bandDeep: "#003A8C",
  bandGlow: "#009BFF",
  bandGlowOpacity: 0.42,
  paper: "#F2F3F7",
  sheet: "#FFFFFF",
  onBandControl: "#FFFFFF",
  onBandControlOpacity: 0.14,
  signHereFill: "#0061D4",
  signHereFillOpacity: 0.1,
  chipDark: "#22253F",
  chipDarkOpacity: 0.78,
  folderBack: "#7DBEF5",
  ink: "#22253F",
  placeholder: "#666B7E",
  onBand: "#FFFFFF",
  link: "#0061D4",
  due: "#9A4A00",
  iconSearch: "#4B5164",
  iconDocument: "#666B7E",
  pageEdge: "#D3D8E2",
  controlEdge: "#CFD4DE",
  tileHoverEdge: "#B9C6DC",
  focus: "#003A8C",
  focusOnBand: "#FFFFFF",
  success: "#5BE3A0",
  body: "#373B49",
});

// The desktop adds these to the shared table.
export const DESKTOP_COLOURS = Object.freeze({
  ...SHARED_COLOURS,
  mute: "#666B7E",
  navLabel: "#666B7E",
  noPlace: "#666B7E",
  onBandQuiet: "#F2F7FF",
  divider: "#E1E4EB",
  successRing: "#0A4FB4",
});

export type Colours = {
  readonly [K in keyof typeof DESKTOP_COLOURS]: (typeof DESKTOP_COLOURS)[K] extends string ? string : number;
};

export const FONT_FAMILY = "Overpass";
export const FONT_WEIGHTS = [400, 600, 700, 800] as const;
export const FONT_FALLBACKS = 'Carlito, Calibri, "Segoe UI", Arial, sans-serif';

export interface TypeStyle {
  size: number;
  weight: number;
  letterSpacing?: number;
  lineHeight?: number;
}

export const TYPE_SCALE: Readonly<Record<string, TypeStyle>> = Object.freeze({
  name: { size: 19, weight: 800, letterSpacing: -0.3 },
  title: { size: 22, weight: 800, letterSpacing: -0.3 },
  dateBesideTitle: { size: 13.5, weight: 400 },
  heading: { size: 19, weight: 700, lineHeight: 1.25 },
  action: { size: 16, weight: 700 },
  tab: { size: 16, weight: 600 },
  item: { size: 14.5, weight: 600, lineHeight: 1.3 },
  body: { size: 13.5, weight: 400, lineHeight: 1.45 },
  link: { size: 13, weight: 600 },
  meta: { size: 13, weight: 400 },
  due: { size: 13, weight: 700 },
  field: { size: 14.5, weight: 400 },
  barLabel: { size: 14.5, weight: 600 },
  smallLabel: { size: 11, weight: 700 },
});

export const RADII = Object.freeze({ page: 2, tag: 3, control: 6, card: 8, tile: 7 });

/** Glow position and stops in percent, the linear gradient's angle in degrees. */
export const BAND = Object.freeze({ glowX: 6, glowY: 0, glowStop: 38, angle: 100, middleStop: 45 });

export interface Theme {
  platform: "desktop";
  colours: Colours;
  typeScale: typeof TYPE_SCALE;
  radii: typeof RADII;
  band: typeof BAND;
}

export const DESKTOP_THEME: Readonly<Theme> = Object.freeze({
  platform: "desktop",
  colours: DESKTOP_COLOURS,
  typeScale: TYPE_SCALE,
  radii: RADII,
  band: BAND,
});

/** The red, green and blue parts of a colour written as six hexadecimal digits, with or without `#`. */
export function parseSixDigitColour(colour: string): [number, number, number] {
  const digits = colour.startsWith("#") ? colour.slice(1) : colour;
  if (!/^[0-9A-Fa-f]{6}$/.test(digits)) throw new Error(`Not a six-digit colour: ${colour}`);
  return [0, 2, 4].map((at) => parseInt(digits.slice(at, at + 2), 16)) as [number, number, number];
}

function rgba(colour: string, opacity: number): string {
  const [r, g, b] = parseSixDigitColour(colour);
  return `rgba(${r},${g},${b},${opacity})`;
}

/** The band's background: a soft glow near the top left over a blue linear gradient. */
export function bandGradient(colours: Colours = DESKTOP_COLOURS, band = BAND): string {
  const glow = rgba(colours.bandGlow, colours.bandGlowOpacity);
  return (
    `radial-gradient(circle at ${band.glowX}% ${band.glowY}%, ${glow} 0, rgba(0,0,0,0) ${band.glowStop}%), ` +
    `linear-gradient(${band.angle}deg, ${colours.bandTop} 0, ${colours.primary} ${band.middleStop}%, ` +
    `${colours.bandDeep} 100%)`
  );
}

export function fontStack(): string {
  return `${FONT_FAMILY}, ${FONT_FALLBACKS}`;
}
