import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

// The icons and papers follow the front-end's own constants (the app mark, the band colours,
// the demonstration names), read from its sources; Node cannot import the TypeScript itself.
const frontEnd = join(dirname(fileURLToPath(import.meta.url)), "../../front-end");

function source(relative) {
  return readFileSync(join(frontEnd, relative), "utf8");
}

// The object literal of `export const NAME = Object.freeze({ ... });`, evaluated as plain data.
function frozenLiteral(text, name, file) {
  const start = text.indexOf(`export const ${name} = Object.freeze(`);
  if (start < 0) throw new Error(`${name} not found in ${file}`);
  let i = text.indexOf("{", start);
  const open = i;
  let depth = 0;
  let quote = null;
  for (; i < text.length; i++) {
    const ch = text[i];
    if (quote) {
      if (ch === "\\") i++;
      else if (ch === quote) quote = null;
    } else if (ch === '"' || ch === "'" || ch === "`") quote = ch;
    else if (ch === "{") depth++;
    else if (ch === "}" && --depth === 0) break;
  }
  const literal = text
    .slice(open, i + 1)
    .replace(/\s+as\s+(readonly\s+)?[A-Za-z_][\w.]*(\[\])?/g, "")
    .replace(/\.\.\.[A-Z_]+,?/g, "");
  return new Function(`return (${literal});`)();
}

function stringConstant(text, name, file) {
  const match = text.match(new RegExp(`export const ${name} = "([^"]*)";`));
  if (!match) throw new Error(`${name} not found in ${file}`);
  return match[1];
}

export function appMarkFromFrontEnd() {
  const file = "ui/theme/icon_geometry.ts";
  return frozenLiteral(source(file), "APP_MARK", file);
}

export function bandFromFrontEnd() {
  const file = "ui/theme/design_tokens.ts";
  const text = source(file);
  return { colours: frozenLiteral(text, "SHARED_COLOURS", file), band: frozenLiteral(text, "BAND", file) };
}

export function demoNamesFromFrontEnd() {
  const file = "foundation/demo_data.ts";
  const text = source(file);
  return {
    person: stringConstant(text, "DEMO_PERSON_NAME", file),
    auditFirm: stringConstant(text, "DEMO_AUDIT_FIRM", file),
    distributor: stringConstant(text, "DEMO_DISTRIBUTOR", file),
  };
}
