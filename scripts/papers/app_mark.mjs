// The app mark on its 64 × 64 view box: a filed page (its letter cut out) in front of two
// narrower pages, with a folded corner. The front-end's BrandMark draws the same paths.
export const APP_MARK = {
  viewBox: [0, 0, 64, 64],
  gradient: { id: "zeltor-mark-face", from: [25, 9], to: [55, 56], stops: [["#FFFFFF", 0], ["#E8F3FF", 1]] },
  paths: [
    { d: "M 10.5 17 H 12.5 Q 14 17 14 18.5 V 49.5 Q 14 51 12.5 51 H 10.5 Q 9 51 9 49.5 V 18.5 Q 9 17 10.5 17 Z", fill: "#FFFFFF", fillOpacity: 0.58 },
    { d: "M 17.5 13 H 19.5 Q 21 13 21 14.5 V 53.5 Q 21 55 19.5 55 H 17.5 Q 16 55 16 53.5 V 14.5 Q 16 13 17.5 13 Z", fill: "#FFFFFF", fillOpacity: 0.78 },
    {
      d: "M 28 9 H 43 L 55 21 V 53 Q 55 56 52 56 H 28 Q 25 56 25 53 V 12 Q 25 9 28 9 Z M 31 25 H 48 V 29.5 L 38.2 43 H 48 V 47.5 H 31 V 43 L 40.8 29.5 H 31 Z",
      fill: "url(#zeltor-mark-face)",
      evenOdd: true,
    },
    { d: "M 43 9 L 55 21 H 45 Q 43 21 43 19 Z", fill: "#7DD3FC" },
  ],
};

// The band the mark sits on in the top bar, used as the icon's tile.
export const ICON_TILE = {
  radius: 14,
  angleDegrees: 100,
  stops: [["#0057C8", 0], ["#0061D4", 0.45], ["#003A8C", 1]],
  glow: { at: [0.06, 0], colour: "#009BFF", opacity: 0.42, stop: 0.38 },
};
