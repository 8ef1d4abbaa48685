// The front-end's walls: every source file's imports (static, dynamic, type-only, re-exports and
// `new URL(..., import.meta.url)` references) resolved to the file they name, and checked against
// a table of directions no import may take. Code flows one way: foundation -> store -> session ->
// sync -> the features -> the shell -> app; features share code only through the kits.
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative, resolve, sep } from "node:path";
import ts from "typescript";
import { describe, expect, it } from "vitest";

const ROOT = __dirname;
// Served as they are, or read as data: no imports of ours in them.
const SKIPPED_FOLDERS = new Set(["public", "corpus", "node_modules"]);
const SOURCE = /\.(ts|tsx|mts|js|mjs|jsx)$/;

// The kits under ui/ that every feature may use.
const KITS = new Set(["page_kit", "dialog_kit", "theme"]);
const LAYERS = new Set(["foundation", "store", "session", "sync", "convert", "app"]);

type Room = "foundation" | "store" | "session" | "sync" | "convert" | "kit" | "feature" | "shell" | "app" | "outside" | "other";

interface Place {
  path: string; // from front-end/, with forward slashes
  room: Room;
  feature?: string; // "ui/<name>" for a feature
  test: boolean; // a test, or a testing kit (a file under a testing/ folder)
  testingKit: boolean;
}

function placeOf(path: string): Place {
  const parts = path.split("/");
  const testingKit = parts.includes("testing");
  const place = { path, test: testingKit || /\.test\.tsx?$/.test(path), testingKit };
  const [top, name] = parts;
  if (top === "..") return { ...place, room: "outside" };
  // The page's entry is the start's, wherever it sits.
  if (path === "main.tsx" || path === "main") return { ...place, room: "app" };
  if (LAYERS.has(top)) return { ...place, room: top as Room };
  if (top === "ui" && name !== undefined && parts.length > 2) {
    if (name === "shell") return { ...place, room: "shell" };
    if (KITS.has(name)) return { ...place, room: "kit" };
    return { ...place, room: "feature", feature: `ui/${name}` };
  }
  return { ...place, room: "other" };
}

interface Rule {
  name: string;
  why: string;
  forbids(from: Place, to: Place): boolean;
}

const SCREENS: Room[] = ["kit", "feature", "shell"];
const from = (room: Room, above: Room[]) => (a: Place, b: Place) => a.room === room && above.includes(b.room);

const RULES: Rule[] = [
  {
    name: "foundation imports nothing above it",
    why: "the ground floor holds plain data, rules and the bridge to the host",
    forbids: from("foundation", ["store", "session", "sync", ...SCREENS, "app"]),
  },
  {
    name: "store imports no session, sync, screen or start",
    why: "the records know nothing of who shows them",
    forbids: from("store", ["session", "sync", ...SCREENS, "app"]),
  },
  {
    name: "session imports no sync, screen or start",
    why: "an action answers what it did and the shell decides what to show",
    forbids: from("session", ["sync", ...SCREENS, "app"]),
  },
  {
    name: "sync imports no screen or start",
    why: "the phone exchange runs without a page",
    forbids: from("sync", [...SCREENS, "app"]),
  },
  {
    name: "convert imports no store, session, sync, screen or start",
    why: "the Word conversion is bytes in and bytes out",
    forbids: from("convert", ["store", "session", "sync", ...SCREENS, "app"]),
  },
  {
    name: "a kit imports no feature and no shell",
    why: "every feature uses the kits, so a kit that reached a feature would join two features",
    forbids: (a, b) => a.room === "kit" && (b.room === "feature" || b.room === "shell"),
  },
  {
    name: "a feature imports no shell",
    why: "the shell composes the features, not the other way round",
    forbids: (a, b) => a.room === "feature" && b.room === "shell",
  },
  {
    name: "a feature imports no other feature",
    why: "what two features share belongs in a kit, or in foundation when it is plain data",
    forbids: (a, b) => a.room === "feature" && b.room === "feature" && a.feature !== b.feature,
  },
  {
    name: "nothing outside app/ imports app/",
    why: "the start is the top floor: only its own files and tests reach it",
    forbids: (a, b) => b.room === "app" && a.room !== "app",
  },
  {
    name: "no production code imports a test or a testing kit",
    why: "the page ships without the suites' fixtures",
    forbids: (a, b) => !a.test && b.test,
  },
  {
    name: "nothing imports from outside front-end/",
    why: "the page is built from this folder alone",
    forbids: (_a, b) => b.room === "outside",
  },
];

// The one exemption: a test or a testing kit may import any testing kit, in whichever room it
// sits (sync's tests open stores through store/testing, the features' tests seed the register
// with it), since fixtures are no part of the page. Everything else a test imports keeps the
// walls of its room, so a test lives beside the highest code it drives.
function exempt(a: Place, b: Place): boolean {
  return a.test && b.testingKit && b.room !== "outside";
}

function brokenRules(a: Place, b: Place): Rule[] {
  return exempt(a, b) ? [] : RULES.filter((rule) => rule.forbids(a, b));
}

// Breaches that moves under way mend: each is a known one until its move lands, and an entry that
// matches nothing any more fails too, so the list only shrinks.
const PENDING: { file: string; specifier?: string; until: string }[] = [];

const pendingFor = (file: string, specifier: string) =>
  PENDING.find((entry) => entry.file === file && (entry.specifier === undefined || entry.specifier === specifier));

function sourceFiles(folder: string, found: string[] = []): string[] {
  for (const entry of readdirSync(folder, { withFileTypes: true })) {
    if (entry.isDirectory()) {
      if (!SKIPPED_FOLDERS.has(entry.name)) sourceFiles(join(folder, entry.name), found);
    } else if (SOURCE.test(entry.name) && !entry.name.endsWith(".d.ts")) {
      found.push(join(folder, entry.name));
    }
  }
  return found;
}

interface Mention {
  specifier: string;
  line: number;
}

// Every module name the file mentions, with its line.
function mentionsOf(file: string): Mention[] {
  const source = ts.createSourceFile(file, readFileSync(file, "utf8"), ts.ScriptTarget.Latest, true);
  const found: Mention[] = [];
  const add = (node: ts.Node | undefined) => {
    if (node && ts.isStringLiteralLike(node)) {
      found.push({ specifier: node.text, line: source.getLineAndCharacterOfPosition(node.getStart()).line + 1 });
    }
  };
  const visit = (node: ts.Node) => {
    if (ts.isImportDeclaration(node) || ts.isExportDeclaration(node)) add(node.moduleSpecifier);
    else if (ts.isImportEqualsDeclaration(node) && ts.isExternalModuleReference(node.moduleReference)) add(node.moduleReference.expression);
    else if (ts.isCallExpression(node) && node.expression.kind === ts.SyntaxKind.ImportKeyword) add(node.arguments[0]);
    else if (ts.isImportTypeNode(node) && ts.isLiteralTypeNode(node.argument)) add(node.argument.literal);
    else if (ts.isNewExpression(node) && ts.isIdentifier(node.expression) && node.expression.text === "URL") {
      const [target, base] = node.arguments ?? [];
      if (base?.getText(source) === "import.meta.url") add(target);
    }
    ts.forEachChild(node, visit);
  };
  visit(source);
  return found;
}

const fromRoot = (file: string) => relative(ROOT, file).split(sep).join("/");

function readTree(): { files: number; imports: number; breaches: string[]; pendingMet: Set<string> } {
  const files = sourceFiles(ROOT);
  let imports = 0;
  const breaches: string[] = [];
  const pendingMet = new Set<string>();
  for (const file of files) {
    const a = placeOf(fromRoot(file));
    for (const { specifier, line } of mentionsOf(file)) {
      if (!specifier.startsWith(".")) continue; // packages and node: modules
      imports++;
      const b = placeOf(fromRoot(resolve(dirname(file), specifier.replace(/\?.*$/, ""))));
      const broken = brokenRules(a, b);
      const pending = broken.length > 0 ? pendingFor(a.path, specifier) : undefined;
      if (pending) pendingMet.add(pending.file + (pending.specifier ?? ""));
      else for (const rule of broken) breaches.push(`${a.path}:${line} imports "${specifier}": ${rule.name} (${rule.why})`);
    }
  }
  return { files: files.length, imports, breaches, pendingMet };
}

let tree: ReturnType<typeof readTree> | undefined;
const readTreeOnce = () => (tree ??= readTree());

describe("the front-end's walls", () => {
  it("no import in the tree takes a forbidden direction", () => {
    const { files, imports, breaches } = readTreeOnce();
    // A reader that found nothing would pass every wall.
    expect(files).toBeGreaterThan(200);
    expect(imports).toBeGreaterThan(1000);
    expect(breaches, `forbidden imports:\n${breaches.join("\n")}`).toEqual([]);
  });

  it("every pending breach is still there until its move lands", () => {
    const { pendingMet } = readTreeOnce();
    const gone = PENDING.filter((entry) => !pendingMet.has(entry.file + (entry.specifier ?? ""))).map(
      (entry) => `${entry.file}${entry.specifier ? ` -> ${entry.specifier}` : ""} (${entry.until})`,
    );
    expect(gone, `mended, so take these out of PENDING:\n${gone.join("\n")}`).toEqual([]);
  });

  it.each([
    ["foundation/a.ts", "store/b.ts", "foundation imports nothing above it"],
    ["foundation/a.ts", "ui/theme/b.ts", "foundation imports nothing above it"],
    ["store/a.ts", "session/b.ts", "store imports no session, sync, screen or start"],
    ["store/testing/a.ts", "session/b.ts", "store imports no session, sync, screen or start"],
    ["session/a.ts", "sync/b.ts", "session imports no sync, screen or start"],
    ["sync/a.ts", "ui/page_kit/b.ts", "sync imports no screen or start"],
    ["convert/a.ts", "store/b.ts", "convert imports no store, session, sync, screen or start"],
    ["ui/theme/a.ts", "ui/home/b.tsx", "a kit imports no feature and no shell"],
    ["ui/dialogs/a.tsx", "ui/shell/b.ts", "a feature imports no shell"],
    ["ui/dialogs/a.test.ts", "ui/shell/b.ts", "a feature imports no shell"],
    ["ui/places/settings/a.tsx", "ui/backup/b.ts", "a feature imports no other feature"],
    ["ui/folders/a.tsx", "ui/home/home.css", "a feature imports no other feature"],
    ["ui/shell/a.tsx", "app/b.tsx", "nothing outside app/ imports app/"],
    ["foundation/a.test.ts", "main.tsx", "nothing outside app/ imports app/"],
    ["store/a.ts", "store/testing/b.ts", "no production code imports a test or a testing kit"],
    ["ui/home/a.tsx", "../bench/b.ts", "nothing imports from outside front-end/"],
  ])("%s importing %s breaks: %s", (a, b, rule) => {
    expect(brokenRules(placeOf(a), placeOf(b)).map((r) => r.name)).toContain(rule);
  });

  it.each([
    ["ui/dialogs/a.tsx", "ui/dialogs/b.ts"],
    ["ui/dialogs/a.tsx", "ui/dialog_kit/b.tsx"],
    ["ui/places/settings/a.tsx", "ui/places/shared/b.tsx"],
    ["ui/shell/a.tsx", "ui/home/b.tsx"],
    ["sync/a.ts", "session/b.ts"],
    ["ui/home/a.tsx", "convert/b.ts"],
    ["app/a.tsx", "ui/shell/b.tsx"],
    ["app/a.test.ts", "app/b.ts"],
    ["sync/a.test.ts", "store/testing/b.ts"],
    ["foundation/a.test.ts", "store/testing/b.ts"],
    ["store/testing/a.ts", "store/testing/b.ts"],
  ])("%s may import %s", (a, b) => {
    expect(brokenRules(placeOf(a), placeOf(b)).map((r) => r.name)).toEqual([]);
  });
});
