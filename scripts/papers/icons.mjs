import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { appMarkFromFrontEnd, bandFromFrontEnd } from "./front_end_source.mjs";
import { encodePng } from "./raster_files.mjs";
import { pathToPolygons } from "./svg_path.mjs";

// The icon is the top bar in small: the app mark on a rounded tile of the band's gradient.
const TILE_RADIUS = 14;
// The mark fills its own box edge to edge; on the tile it keeps a margin, as it does in the bar.
const MARK_SCALE = 0.8;

function iconDesign() {
  const mark = appMarkFromFrontEnd();
  const { colours, band } = bandFromFrontEnd();
  return {
    mark,
    tile: {
      radius: TILE_RADIUS,
      angleDegrees: band.angle,
      stops: [
        [colours.bandTop, 0],
        [colours.primary, band.middleStop / 100],
        [colours.bandDeep, 1],
      ],
      glow: {
        at: [band.glowX / 100, band.glowY / 100],
        colour: colours.bandGlow,
        opacity: colours.bandGlowOpacity,
        stop: band.glowStop / 100,
      },
    },
  };
}

const SUBROWS = 16;

// Exact horizontal coverage on 16 sub-rows per pixel row.
function coverage(polygons, size, scale, evenOdd, offset = 0) {
  const cover = new Float32Array(size * size);
  const edges = [];
  for (const poly of polygons) {
    for (let k = 0; k < poly.length; k++) {
      const [x0, y0] = poly[k];
      const [x1, y1] = poly[(k + 1) % poly.length];
      if (y0 !== y1) edges.push([x0 * scale + offset, y0 * scale + offset, x1 * scale + offset, y1 * scale + offset]);
    }
  }
  for (let py = 0; py < size; py++) {
    for (let s = 0; s < SUBROWS; s++) {
      const sy = py + (s + 0.5) / SUBROWS;
      const crossings = [];
      for (const [x0, y0, x1, y1] of edges) {
        const lo = Math.min(y0, y1);
        const hi = Math.max(y0, y1);
        if (sy < lo || sy >= hi) continue;
        crossings.push([x0 + ((sy - y0) * (x1 - x0)) / (y1 - y0), y1 > y0 ? 1 : -1]);
      }
      crossings.sort((a, b) => a[0] - b[0]);
      let winding = 0;
      for (let k = 0; k < crossings.length - 1; k++) {
        winding = evenOdd ? winding ^ 1 : winding + crossings[k][1];
        if (winding === 0) continue;
        const xa = Math.max(0, crossings[k][0]);
        const xb = Math.min(size, crossings[k + 1][0]);
        for (let px = Math.floor(xa); px < xb && px < size; px++) {
          const overlap = Math.min(xb, px + 1) - Math.max(xa, px);
          if (overlap > 0) cover[py * size + px] += overlap / SUBROWS;
        }
      }
    }
  }
  return cover;
}

const parseColour = (hex) => [0, 2, 4].map((k) => parseInt(hex.replace("#", "").slice(k, k + 2), 16) / 255);

function gradientAt(stops, t) {
  const c = Math.min(1, Math.max(0, t));
  for (let k = 1; k < stops.length; k++) {
    const [hexB, at] = stops[k];
    if (c <= at || k === stops.length - 1) {
      const [hexA, from] = stops[k - 1];
      const f = at === from ? 0 : (c - from) / (at - from);
      const a = parseColour(hexA);
      const b = parseColour(hexB);
      return a.map((v, i) => v + (b[i] - v) * Math.min(1, Math.max(0, f)));
    }
  }
  return parseColour(stops[0][0]);
}

function roundedSquare(side, r) {
  return `M ${r} 0 H ${side - r} Q ${side} 0 ${side} ${r} V ${side - r} Q ${side} ${side} ${side - r} ${side} H ${r} Q 0 ${side} 0 ${side - r} V ${r} Q 0 0 ${r} 0 Z`;
}

// The mark on its band tile, as straight (not premultiplied) RGBA.
export function renderIcon(size, { mark, tile } = iconDesign()) {
  const box = Number(mark.viewBox.split(/\s+/)[2]);
  const scale = size / box;
  const rgba = new Float32Array(size * size * 4);
  const over = (cover, colourAt, opacity = 1) => {
    for (let p = 0; p < size * size; p++) {
      const a = Math.min(1, cover[p]) * opacity;
      if (a <= 0) continue;
      const [r, g, b] = colourAt((p % size) + 0.5, Math.floor(p / size) + 0.5);
      const da = rgba[p * 4 + 3];
      const oa = a + da * (1 - a);
      for (let c = 0; c < 3; c++) rgba[p * 4 + c] = ([r, g, b][c] * a + rgba[p * 4 + c] * da * (1 - a)) / oa;
      rgba[p * 4 + 3] = oa;
    }
  };

  const tileCover = coverage(pathToPolygons(roundedSquare(box, tile.radius)), size, scale, false);
  const angle = (tile.angleDegrees * Math.PI) / 180;
  const dir = [Math.sin(angle), -Math.cos(angle)];
  const length = Math.abs(size * dir[0]) + Math.abs(size * dir[1]);
  const glow = tile.glow;
  const glowAt = [glow.at[0] * size, glow.at[1] * size];
  const glowRadius = Math.hypot(Math.max(glowAt[0], size - glowAt[0]), Math.max(glowAt[1], size - glowAt[1]));
  over(tileCover, (x, y) => {
    const t = ((x - size / 2) * dir[0] + (y - size / 2) * dir[1]) / length + 0.5;
    const base = gradientAt(tile.stops, t);
    const g = Math.hypot(x - glowAt[0], y - glowAt[1]) / (glowRadius * glow.stop);
    const a = g >= 1 ? 0 : glow.opacity * (1 - g);
    return base.map((v, i) => v * (1 - a) + parseColour(glow.colour)[i] * a);
  });

  // The face gradient runs corner to corner of each shape's own bounding box, as in the SVG.
  const { gradient } = mark;
  for (const path of mark.paths) {
    const polygons = pathToPolygons(path.d);
    const markScale = scale * MARK_SCALE;
    const offset = (size * (1 - MARK_SCALE)) / 2;
    const cover = coverage(polygons, size, markScale, Boolean(path.evenOdd), offset);
    const xs = polygons.flat().map(([x]) => x * markScale + offset);
    const ys = polygons.flat().map(([, y]) => y * markScale + offset);
    const [minX, maxX, minY, maxY] = [Math.min(...xs), Math.max(...xs), Math.min(...ys), Math.max(...ys)];
    const colourAt =
      path.fill === "gradient"
        ? (x, y) => {
            const u = (x - minX) / (maxX - minX);
            const v = (y - minY) / (maxY - minY);
            const [dx, dy] = [gradient.x2 - gradient.x1, gradient.y2 - gradient.y1];
            const t = ((u - gradient.x1) * dx + (v - gradient.y1) * dy) / (dx * dx + dy * dy);
            return gradientAt(
              [
                [gradient.from, 0],
                [gradient.to, 1],
              ],
              t,
            );
          }
        : () => parseColour(path.fill);
    over(cover, colourAt, path.fillOpacity ?? 1);
  }

  const pixels = new Uint8Array(size * size * 4);
  for (let i = 0; i < pixels.length; i++) pixels[i] = Math.round(Math.min(1, Math.max(0, rgba[i])) * 255);
  return { width: size, height: size, format: "rgba", pixels };
}

// Icon group of the executable: 32-bit bitmaps for the small sizes, PNG for 256 pixels.
export function encodeIco(images) {
  const entries = images.map((image) => {
    if (image.width >= 256) return encodePng(image);
    const { width, height, pixels } = image;
    const maskStride = Math.ceil(width / 32) * 4;
    const out = Buffer.alloc(40 + width * height * 4 + maskStride * height);
    out.writeUInt32LE(40, 0);
    out.writeInt32LE(width, 4);
    out.writeInt32LE(height * 2, 8);
    out.writeUInt16LE(1, 12);
    out.writeUInt16LE(32, 14);
    out.writeUInt32LE(width * height * 4 + maskStride * height, 20);
    for (let y = 0; y < height; y++) {
      const row = height - 1 - y;
      for (let x = 0; x < width; x++) {
        const src = (y * width + x) * 4;
        const dst = 40 + (row * width + x) * 4;
        out[dst] = pixels[src + 2];
        out[dst + 1] = pixels[src + 1];
        out[dst + 2] = pixels[src];
        out[dst + 3] = pixels[src + 3];
        if (pixels[src + 3] === 0) out[40 + width * height * 4 + row * maskStride + (x >> 3)] |= 0x80 >> (x & 7);
      }
    }
    return out;
  });
  const header = Buffer.alloc(6 + 16 * images.length);
  header.writeUInt16LE(1, 2);
  header.writeUInt16LE(images.length, 4);
  let offset = header.length;
  images.forEach((image, k) => {
    const at = 6 + 16 * k;
    header[at] = image.width >= 256 ? 0 : image.width;
    header[at + 1] = image.height >= 256 ? 0 : image.height;
    header.writeUInt16LE(1, at + 4);
    header.writeUInt16LE(32, at + 6);
    header.writeUInt32LE(entries[k].length, at + 8);
    header.writeUInt32LE(offset, at + 12);
    offset += entries[k].length;
  });
  return Buffer.concat([header, ...entries]);
}

export const ICO_SIZES = [16, 24, 32, 48, 64, 256];

export function writeIcons(iconsDir) {
  mkdirSync(iconsDir, { recursive: true });
  const design = iconDesign();
  const rendered = new Map([...new Set([...ICO_SIZES, 32, 128, 256])].map((size) => [size, renderIcon(size, design)]));
  writeFileSync(join(iconsDir, "32x32.png"), encodePng(rendered.get(32)));
  writeFileSync(join(iconsDir, "128x128.png"), encodePng(rendered.get(128)));
  writeFileSync(join(iconsDir, "128x128@2x.png"), encodePng(rendered.get(256)));
  writeFileSync(join(iconsDir, "icon.ico"), encodeIco(ICO_SIZES.map((size) => rendered.get(size))));
}
