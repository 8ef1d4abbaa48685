import { describe, expect, it } from "vitest";
import { bandGradient, DESKTOP_COLOURS, parseSixDigitColour } from "./design_tokens";
import { themeVariables } from "./theme_variables";

describe("the theme variables", () => {
  it("are the 24 properties with their token values", () => {
    expect(Object.fromEntries(themeVariables())).toEqual({
      "--blue": "#0061D4",
      "--blue-edge": "#00469C",
      "--blue-deep": "#003A8C",
      "--blue-top": "#0057C8",
      "--ink": "#22253F",
      "--text": "#373B49",
      "--mute": "#666B7E",
      "--faint": "#666B7E",
      "--placeholder": "#666B7E",
      "--line": "#E1E4EB",
      "--paper": "#F2F3F7",
      "--sheet": "#FFFFFF",
      "--icon-search": "#4B5164",
      "--icon-doc": "#666B7E",
      "--page-edge": "#D3D8E2",
      "--control-edge": "#CFD4DE",
      "--tile-hover-edge": "#B9C6DC",
      "--focus": "#003A8C",
      "--on-band-quiet": "#F2F7FF",
      "--success": "#5BE3A0",
      "--success-ring": "#0A4FB4",
      "--due": "#9A4A00",
      "--band":
        "radial-gradient(circle at 6% 0%, rgba(0,155,255,0.42) 0, rgba(0,0,0,0) 38%), " +
        "linear-gradient(100deg, #0057C8 0, #0061D4 45%, #003A8C 100%)",
      "--font": 'Overpass, Carlito, Calibri, "Segoe UI", Arial, sans-serif',
    });
    expect(themeVariables()).toHaveLength(24);
  });
});

describe("band colours", () => {
  it.each([
    ["#009BFF", [0, 155, 255]],
    ["009bff", [0, 155, 255]],
    ["#FFFFFF", [255, 255, 255]],
  ])("%s reads as %j", (colour, parts) => {
    expect(parseSixDigitColour(colour)).toEqual(parts);
  });

  it.each(["#FFF", "#0061D", "#0061D4FF", "##0061D4", "#00G1D4", "", " #0061D4"])("%j is refused with the colour as given", (colour) => {
    expect(() => parseSixDigitColour(colour)).toThrow(`Not a six-digit colour: ${colour}`);
  });

  it("a bad glow colour stops the band", () => {
    expect(() => bandGradient({ ...DESKTOP_COLOURS, bandGlow: "blue" })).toThrow("Not a six-digit colour: blue");
  });
});
