// A forgiving XML reader: damage never makes it fail, it keeps what it could read. Only the
// conversion's work bound stops it, when a budget is given.

import type { WorkBudget } from "./work_bound";

export interface XmlElement {
  kind: "element";
  localName: string;
  attrs: Record<string, string>;
  children: XmlNode[];
}

export interface XmlText {
  kind: "text";
  value: string;
}

export type XmlNode = XmlElement | XmlText;

const NAME_START = /[\p{L}_]/u;
const NAME_PART = /[\p{L}\p{Nd}_:.-]/u;
const WHITE = /\s/u;
const ENTITY = /&(?:(amp|lt|gt|quot|apos)|#(\d+)|#x([0-9a-fA-F]+));/g;
const NAMED: Record<string, string> = { amp: "&", lt: "<", gt: ">", quot: '"', apos: "'" };
const MAX_CODE_POINT = 0x10ffff;
// Comments, processing instructions and declarations, each skipped to its closer.
const SKIPPED: ReadonlyArray<readonly [string, string]> = [
  ["<!--", "-->"],
  ["<?", "?>"],
  ["<!", ">"],
];

export function decodeEntities(text: string): string {
  if (!text.includes("&")) return text;
  return text.replace(ENTITY, (whole, name: string | undefined, decimal: string | undefined, hex: string | undefined) => {
    if (name !== undefined) return NAMED[name];
    const codePoint = decimal !== undefined ? Number.parseInt(decimal, 10) : Number.parseInt(hex as string, 16);
    return codePoint >= 1 && codePoint <= MAX_CODE_POINT ? String.fromCodePoint(codePoint) : whole;
  });
}

function localNameOf(name: string): string {
  const colon = name.indexOf(":");
  return colon < 0 ? name : name.slice(colon + 1);
}

// Self-closing elements and elements without attributes share these, which keeps a large part's
// tree to a fraction of the memory it would otherwise take. Only open elements get children.
const NO_ATTRIBUTES: Record<string, string> = Object.freeze({});
const NO_CHILDREN: XmlNode[] = Object.freeze([]) as unknown as XmlNode[];

/**
 * An element whose attributes are read when first asked for: a Word part gives almost every
 * element revision ids and properties that the block reader never looks at, and their maps
 * were most of a large part's tree.
 */
class LazyElement implements XmlElement {
  readonly kind = "element";
  private source: string | Record<string, string>;

  constructor(
    readonly localName: string,
    attributeText: string | Record<string, string>,
    readonly children: XmlNode[],
  ) {
    this.source = attributeText;
  }

  get attrs(): Record<string, string> {
    if (typeof this.source === "string") this.source = parseAttributes(this.source);
    return this.source;
  }
}

function element(localName: string, attrs: string | Record<string, string>, open: boolean): XmlElement {
  return new LazyElement(localName, attrs, open ? [] : NO_CHILDREN);
}

function isNameStart(code: number, character: string): boolean {
  if (code < 0x80) return (code >= 0x41 && code <= 0x5a) || (code >= 0x61 && code <= 0x7a) || code === 0x5f;
  return NAME_START.test(character);
}

function isNamePart(code: number, character: string): boolean {
  if (code < 0x80) {
    return (
      (code >= 0x41 && code <= 0x5a) ||
      (code >= 0x61 && code <= 0x7a) ||
      (code >= 0x30 && code <= 0x39) ||
      code === 0x5f ||
      code === 0x3a ||
      code === 0x2e ||
      code === 0x2d
    );
  }
  return NAME_PART.test(character);
}

function isWhite(code: number, character: string): boolean {
  if (code < 0x80) return code === 0x20 || (code >= 0x09 && code <= 0x0d);
  return WHITE.test(character);
}

function characterAt(text: string, at: number): string {
  const code = text.codePointAt(at) as number;
  return code > 0xffff ? text.slice(at, at + 2) : text[at];
}

/**
 * Names followed by `=` and a quoted value; unquoted values are ignored. A scan rather than a
 * pattern, so that a long name without `=` is read once instead of once per character: a
 * failed name is never retried from inside itself, since every later start within it ends at
 * the same place.
 */
export function parseAttributes(text: string): Record<string, string> {
  const attrs: Record<string, string> = {};
  const lastQuote: Record<string, number> = { '"': text.lastIndexOf('"'), "'": text.lastIndexOf("'") };
  let at = 0;
  while (at < text.length) {
    const first = characterAt(text, at);
    if (!isNameStart(first.codePointAt(0) as number, first)) {
      at += first.length;
      continue;
    }
    let end = at + first.length;
    while (end < text.length) {
      const next = characterAt(text, end);
      if (!isNamePart(next.codePointAt(0) as number, next)) break;
      end += next.length;
    }
    const value = quotedValueAfter(text, end, lastQuote);
    if (value !== null) {
      const name = text.slice(at, end);
      const decoded = decodeEntities(value.text);
      attrs[name] = decoded;
      attrs[localNameOf(name)] = decoded;
      at = value.end;
    } else {
      at = end;
    }
  }
  return attrs;
}

function skipWhite(text: string, from: number): number {
  let at = from;
  while (at < text.length) {
    const next = characterAt(text, at);
    if (!isWhite(next.codePointAt(0) as number, next)) break;
    at += next.length;
  }
  return at;
}

/** After a name: optional white space, `=`, optional white space and a quoted value. */
function quotedValueAfter(text: string, from: number, lastQuote: Record<string, number>): { text: string; end: number } | null {
  let at = skipWhite(text, from);
  if (text[at] !== "=") return null;
  at = skipWhite(text, at + 1);
  const quote = text[at];
  if (quote !== '"' && quote !== "'") return null;
  // No closing quote anywhere after this one: answer at once, so repeated openers cost nothing.
  if (lastQuote[quote] <= at) return null;
  const close = text.indexOf(quote, at + 1);
  return { text: text.slice(at + 1, close), end: close + 1 };
}

/** Index of the `>` that ends a tag opened before `from`, skipping quoted values; -1 when none. */
function tagEnd(text: string, from: number): number {
  let quote = "";
  for (let i = from; i < text.length; i++) {
    const c = text[i];
    if (quote !== "") {
      if (c === quote) quote = "";
    } else if (c === '"' || c === "'") {
      quote = c;
    } else if (c === ">") {
      return i;
    }
  }
  return -1;
}

/** The stack of open elements, with each name's open positions so that closing never scans. */
class OpenElements {
  private readonly stack: XmlElement[];
  private readonly byName = new Map<string, number[]>();

  constructor(root: XmlElement) {
    this.stack = [root];
  }

  get innermost(): XmlElement {
    return this.stack[this.stack.length - 1];
  }

  push(node: XmlElement): void {
    let positions = this.byName.get(node.localName);
    if (!positions) this.byName.set(node.localName, (positions = []));
    positions.push(this.stack.length);
    this.stack.push(node);
  }

  close(localName: string): void {
    const positions = this.byName.get(localName);
    if (!positions || positions.length === 0) return;
    const target = positions[positions.length - 1];
    while (this.stack.length > target) {
      const node = this.stack.pop() as XmlElement;
      this.byName.get(node.localName)?.pop();
    }
  }
}

export function parseXml(text: string, budget?: WorkBudget): XmlElement {
  const root = element("#document", NO_ATTRIBUTES, true);
  const open = new OpenElements(root);
  // One string per distinct name: a large part repeats a few dozen names millions of times.
  const names = new Map<string, string>();
  const addText = (value: string) => {
    budget?.spendNode();
    open.innermost.children.push({ kind: "text", value });
  };
  let at = 0;
  while (at < text.length) {
    const lt = text.indexOf("<", at);
    if (lt < 0) {
      addText(decodeEntities(text.slice(at)));
      break;
    }
    if (lt > at) addText(decodeEntities(text.slice(at, lt)));

    if (text.startsWith("<![CDATA[", lt)) {
      const close = text.indexOf("]]>", lt + 9);
      addText(text.slice(lt + 9, close < 0 ? text.length : close));
      at = close < 0 ? text.length : close + 3;
      continue;
    }
    const skipped = SKIPPED.find(([opener]) => text.startsWith(opener, lt));
    if (skipped) {
      const close = text.indexOf(skipped[1], lt + skipped[0].length);
      at = close < 0 ? text.length : close + skipped[1].length;
      continue;
    }

    const gt = tagEnd(text, lt + 1);
    if (gt < 0) break;
    at = gt + 1;
    let tag = text.slice(lt + 1, gt).trim();
    if (tag === "") continue;
    if (tag.startsWith("/")) {
      open.close(localNameOf(tag.slice(1).trim()));
      continue;
    }
    const selfClosing = tag.endsWith("/");
    if (selfClosing) tag = tag.slice(0, -1);
    const space = tag.search(/\s/);
    const name = space < 0 ? tag : tag.slice(0, space);
    budget?.spendNode();
    const localName = localNameOf(name);
    let shared = names.get(localName);
    if (shared === undefined) names.set(localName, (shared = localName));
    const node = element(shared, space < 0 ? NO_ATTRIBUTES : tag.slice(space), !selfClosing);
    open.innermost.children.push(node);
    if (!selfClosing) open.push(node);
  }
  return root;
}
