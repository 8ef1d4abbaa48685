// SVG path data (M L H V C Q A Z, absolute and relative) as closed polygons for the rasterizer.
const CURVE_STEPS = 12;

function tokenize(d) {
  const tokens = [];
  const re = /([MmLlHhVvCcQqAaZz])|([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?)/g;
  let m;
  while ((m = re.exec(d))) tokens.push(m[1] ?? Number(m[2]));
  return tokens;
}

// Arc flags may be written without separators ("a2 2 0 0 1-2-2" or "011"), so they are read digit by digit.
function splitArcFlags(d) {
  return d.replace(/([Aa])([^MmLlHhVvCcQqAaZz]*)/g, (whole, command, body) => {
    const parts = body.match(/[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?/g) ?? [];
    const out = [];
    let k = 0;
    for (const part of parts) {
      const slot = k % 7;
      if ((slot === 3 || slot === 4) && part.length > 1 && /^[01]/.test(part)) {
        let rest = part;
        while ((k % 7 === 3 || k % 7 === 4) && rest.length) {
          out.push(rest[0]);
          rest = rest.slice(1);
          k++;
        }
        if (rest.length) {
          out.push(rest);
          k++;
        }
      } else {
        out.push(part);
        k++;
      }
    }
    return `${command}${out.join(" ")} `;
  });
}

function arcPoints(x0, y0, rx, ry, rotation, large, sweep, x, y) {
  if (rx === 0 || ry === 0) return [[x, y]];
  const phi = (rotation * Math.PI) / 180;
  const cos = Math.cos(phi);
  const sin = Math.sin(phi);
  const dx = (x0 - x) / 2;
  const dy = (y0 - y) / 2;
  const x1 = cos * dx + sin * dy;
  const y1 = -sin * dx + cos * dy;
  rx = Math.abs(rx);
  ry = Math.abs(ry);
  const lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
  if (lambda > 1) {
    rx *= Math.sqrt(lambda);
    ry *= Math.sqrt(lambda);
  }
  const num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
  const den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
  const factor = (large === sweep ? -1 : 1) * Math.sqrt(Math.max(0, num / den));
  const cx1 = (factor * rx * y1) / ry;
  const cy1 = (-factor * ry * x1) / rx;
  const cx = cos * cx1 - sin * cy1 + (x0 + x) / 2;
  const cy = sin * cx1 + cos * cy1 + (y0 + y) / 2;
  const angle = (ux, uy, vx, vy) => Math.atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  const start = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
  let delta = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
  if (!sweep && delta > 0) delta -= 2 * Math.PI;
  if (sweep && delta < 0) delta += 2 * Math.PI;
  const points = [];
  for (let k = 1; k <= CURVE_STEPS; k++) {
    const t = start + (delta * k) / CURVE_STEPS;
    const ex = rx * Math.cos(t);
    const ey = ry * Math.sin(t);
    points.push([cos * ex - sin * ey + cx, sin * ex + cos * ey + cy]);
  }
  return points;
}

export function pathToPolygons(d) {
  const tokens = tokenize(splitArcFlags(d));
  const polygons = [];
  let current = [];
  let x = 0;
  let y = 0;
  let startX = 0;
  let startY = 0;
  let command = null;
  let i = 0;
  const num = () => {
    const v = tokens[i++];
    if (typeof v !== "number") throw new Error(`path data: number expected in ${d}`);
    return v;
  };
  const close = () => {
    if (current.length > 1) polygons.push(current);
    current = [];
  };
  while (i < tokens.length) {
    if (typeof tokens[i] === "string") command = tokens[i++];
    else if (command === null) throw new Error(`path data must start with a command: ${d}`);
    const rel = command === command.toLowerCase();
    const ox = rel ? x : 0;
    const oy = rel ? y : 0;
    switch (command.toUpperCase()) {
      case "M": {
        close();
        x = ox + num();
        y = oy + num();
        startX = x;
        startY = y;
        current = [[x, y]];
        command = rel ? "l" : "L";
        break;
      }
      case "L":
        x = ox + num();
        y = oy + num();
        current.push([x, y]);
        break;
      case "H":
        x = (rel ? x : 0) + num();
        current.push([x, y]);
        break;
      case "V":
        y = (rel ? y : 0) + num();
        current.push([x, y]);
        break;
      case "Q": {
        const [cx, cy, ex, ey] = [ox + num(), oy + num(), ox + num(), oy + num()];
        for (let k = 1; k <= CURVE_STEPS; k++) {
          const t = k / CURVE_STEPS;
          const u = 1 - t;
          current.push([u * u * x + 2 * u * t * cx + t * t * ex, u * u * y + 2 * u * t * cy + t * t * ey]);
        }
        x = ex;
        y = ey;
        break;
      }
      case "C": {
        const [c1x, c1y, c2x, c2y, ex, ey] = [ox + num(), oy + num(), ox + num(), oy + num(), ox + num(), oy + num()];
        for (let k = 1; k <= CURVE_STEPS; k++) {
          const t = k / CURVE_STEPS;
          const u = 1 - t;
          current.push([
            u * u * u * x + 3 * u * u * t * c1x + 3 * u * t * t * c2x + t * t * t * ex,
            u * u * u * y + 3 * u * u * t * c1y + 3 * u * t * t * c2y + t * t * t * ey,
          ]);
        }
        x = ex;
        y = ey;
        break;
      }
      case "A": {
        const [rx, ry, rotation, large, sweep] = [num(), num(), num(), num(), num()];
        const ex = ox + num();
        const ey = oy + num();
        current.push(...arcPoints(x, y, rx, ry, rotation, large, sweep, ex, ey));
        x = ex;
        y = ey;
        break;
      }
      case "Z":
        close();
        x = startX;
        y = startY;
        break;
      default:
        throw new Error(`unsupported path command ${command}`);
    }
  }
  close();
  return polygons;
}
