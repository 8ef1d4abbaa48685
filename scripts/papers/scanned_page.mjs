import { deflateSync } from "node:zlib";
import { PDFName, PDFNumber } from "pdf-lib";
import { filterRows } from "./raster_files.mjs";
import { gaussianFrom, seededRandom } from "./seeded_random.mjs";

// Turns a clean grey rendering of a page into what an office flatbed scanner gives back:
// a slightly skewed, off-white page with grain, dust, a lid shadow and softened ink.
export function degradeScan(source, { seed, skewDegrees = 0, shiftX = 0, shiftY = 0, punchHoles = false }) {
  const { width, height, pixels } = source;
  const random = seededRandom(seed);
  const grain = gaussianFrom(random);

  const soft = new Float32Array(width * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      let total = 0;
      let weight = 0;
      for (let dy = -1; dy <= 1; dy++) {
        for (let dx = -1; dx <= 1; dx++) {
          const sx = Math.min(width - 1, Math.max(0, x + dx));
          const sy = Math.min(height - 1, Math.max(0, y + dy));
          const w = (dx === 0 ? 2 : 1) * (dy === 0 ? 2 : 1);
          total += pixels[sy * width + sx] * w;
          weight += w;
        }
      }
      soft[y * width + x] = total / weight;
    }
  }

  const angle = (skewDegrees * Math.PI) / 180;
  const cos = Math.cos(angle);
  const sin = Math.sin(angle);
  const cx = width / 2;
  const cy = height / 2;
  const sample = (fx, fy) => {
    const x0 = Math.floor(fx);
    const y0 = Math.floor(fy);
    if (x0 < 0 || y0 < 0 || x0 + 1 >= width || y0 + 1 >= height) return 255;
    const ax = fx - x0;
    const ay = fy - y0;
    const i = y0 * width + x0;
    const top = soft[i] * (1 - ax) + soft[i + 1] * ax;
    const bottom = soft[i + width] * (1 - ax) + soft[i + width + 1] * ax;
    return top * (1 - ay) + bottom * ay;
  };

  const waves = Array.from({ length: 4 }, () => ({
    fx: (random() * 2 + 0.5) / width,
    fy: (random() * 2 + 0.5) / height,
    phase: random() * Math.PI * 2,
    amplitude: 0.8 + random() * 1.4,
  }));
  const holes = punchHoles ? [-1, 1].map((side) => ({ x: width * 0.032, y: height / 2 + side * width * 0.135, r: width * 0.0125 })) : [];

  const out = new Uint8Array(width * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const dx = x - cx - shiftX;
      const dy = y - cy - shiftY;
      const v = sample(cx + dx * cos + dy * sin, cy - dx * sin + dy * cos);
      let paper = 241;
      for (const w of waves) paper += w.amplitude * Math.sin((x * w.fx + y * w.fy) * Math.PI * 2 + w.phase);
      const fromRight = width - 1 - x;
      if (fromRight < 26) paper -= 46 * (1 - fromRight / 26) ** 2;
      if (y < 10) paper -= 14 * (1 - y / 10);
      const ink = (255 - v) / 255;
      let value = paper * (1 - ink * 0.84) + grain() * (2.2 + ink * 5);
      for (const h of holes) {
        const d = Math.hypot(x - h.x, y - h.y) - h.r;
        if (d < 1.5) value = Math.min(value, 70 + Math.max(0, d) * 80);
      }
      out[y * width + x] = Math.max(0, Math.min(255, Math.round(value)));
    }
  }

  const specks = 40 + Math.floor(random() * 30);
  for (let n = 0; n < specks; n++) {
    const sx = random() * width;
    const sy = random() * height;
    const r = 0.5 + random() * 1.3;
    const shade = 60 + random() * 90;
    for (let y = Math.floor(sy - r); y <= Math.ceil(sy + r); y++) {
      for (let x = Math.floor(sx - r); x <= Math.ceil(sx + r); x++) {
        if (x < 0 || y < 0 || x >= width || y >= height) continue;
        if (Math.hypot(x - sx, y - sy) <= r) out[y * width + x] = Math.min(out[y * width + x], shade);
      }
    }
  }
  return { width, height, format: "gray", pixels: out };
}

// A grey image stream, Flate-compressed with PNG row predictors, registered in the document.
export function embedGrayImage(doc, { width, height, pixels }) {
  const data = deflateSync(filterRows(pixels, width, height, 1), { level: 9 });
  const parms = doc.context.obj({ Predictor: 15, Colors: 1, BitsPerComponent: 8, Columns: width });
  const stream = doc.context.stream(data, {
    Type: "XObject",
    Subtype: "Image",
    Width: width,
    Height: height,
    ColorSpace: "DeviceGray",
    BitsPerComponent: 8,
    Filter: "FlateDecode",
  });
  stream.dict.set(PDFName.of("DecodeParms"), parms);
  stream.dict.set(PDFName.of("Length"), PDFNumber.of(data.length));
  return doc.context.register(stream);
}
