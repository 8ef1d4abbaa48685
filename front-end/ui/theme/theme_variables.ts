// The CSS custom properties the stylesheet draws with, each taken from a design token.
import { bandGradient, DESKTOP_COLOURS, fontStack, type Colours } from "./design_tokens";

type ColourToken = { [K in keyof Colours]: Colours[K] extends string ? K : never }[keyof Colours];

const FROM_COLOUR: ReadonlyArray<[string, ColourToken]> = [
  ["--blue", "primary"],
  ["--blue-edge", "primaryEdge"],
  ["--blue-deep", "bandDeep"],
  ["--blue-top", "bandTop"],
  ["--ink", "ink"],
  ["--text", "body"],
  ["--mute", "mute"],
  ["--faint", "noPlace"],
  ["--placeholder", "placeholder"],
  ["--line", "divider"],
  ["--paper", "paper"],
  ["--sheet", "sheet"],
  ["--icon-search", "iconSearch"],
  ["--icon-doc", "iconDocument"],
  ["--page-edge", "pageEdge"],
  ["--control-edge", "controlEdge"],
  ["--tile-hover-edge", "tileHoverEdge"],
  ["--focus", "focus"],
  ["--on-band-quiet", "onBandQuiet"],
  ["--success", "success"],
  ["--success-ring", "successRing"],
  ["--due", "due"],
];

/** The 24 properties, in a fixed order. */
export function themeVariables(colours: Colours = DESKTOP_COLOURS): Array<[string, string]> {
  return [
    ...FROM_COLOUR.map(([property, token]): [string, string] => [property, colours[token]]),
    ["--band", bandGradient(colours)],
    ["--font", fontStack()],
  ];
}

export function writeThemeVariables(element: HTMLElement): void {
  for (const [property, value] of themeVariables()) element.style.setProperty(property, value);
}
