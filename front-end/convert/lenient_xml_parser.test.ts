import { describe, expect, it } from "vitest";
import { decodeEntities, parseXml, type XmlElement, type XmlNode } from "./lenient_xml_parser";

/** A compact picture of the tree: elements as name(children), texts quoted. */
function shape(node: XmlNode): string {
  if (node.kind === "text") return JSON.stringify(node.value);
  return `${node.localName}(${node.children.map(shape).join(",")})`;
}

const body = (xml: string) => parseXml(xml).children.map(shape).join(",");

describe("reading the tree", () => {
  const cases: Array<[string, string, string]> = [
    ["local names without prefixes, text kept", "<w:p><w:r><w:t>Hi</w:t></w:r></w:p>", 'p(r(t("Hi")))'],
    ["white-space text becomes a node", "<a> <b/> </a>", 'a(" ",b()," ")'],
    ["text before and after the tags", "lead<a/>tail", '"lead",a(),"tail"'],
    ["comments, declarations and doctype skipped", '<?xml version="1.0"?><!DOCTYPE x><!-- c --><a/>', "a()"],
    ["an unclosed comment skips to the end", "<a/><!-- open <b/>", "a()"],
    ["CDATA kept without entity decoding", "<a><![CDATA[x &amp; <y>]]></a>", 'a("x &amp; <y>")'],
    ["a closing tag with no open element is ignored", "<a></b>x</a>", 'a("x")'],
    ["closing an outer element closes the inner ones", "<a><b><c>x</a>y", 'a(b(c("x"))),"y"'],
    ["prefixes do not matter when closing", "<w:a>x</v:a>y", 'a("x"),"y"'],
    ["a tag with no closing > ends the parse", "<a>kept</a><b attr='x", 'a("kept")'],
    ["a > inside a quoted value does not end the tag", '<a v="1>2">x</a>', 'a("x")'],
    ["empty tags are ignored", "<a>< >x</a>", 'a("x")'],
    ["elements left open stay in the tree", "<a><b>x", 'a(b("x"))'],
    ["self-closing tags with and without a blank", "<a><br/><w:tab /></a>", "a(br(),tab())"],
  ];
  it.each(cases)("%s", (_, xml, expected) => {
    expect(body(xml)).toBe(expected);
  });

  it("stores attributes under the full and the local name; a later one overwrites", () => {
    const a = parseXml(`<w:a w:val="on" x:val='2' plain = "p" bad=unquoted r:id="&lt;1&gt;"/>`).children[0] as XmlElement;
    expect(a.attrs).toEqual({ "w:val": "on", val: "2", "x:val": "2", plain: "p", "r:id": "<1>", id: "<1>" });
  });

  it("handles deep nesting and many unmatched closing tags without recursion or rescans", () => {
    const depth = 200_000;
    const root = parseXml("<a>".repeat(depth) + "</b>".repeat(depth) + "x");
    let node = root;
    let levels = 0;
    while (node.children[0]?.kind === "element") {
      node = node.children[0];
      levels++;
    }
    expect(levels).toBe(depth);
    expect(node.children).toEqual([{ kind: "text", value: "x" }]);
  });
});

describe("entity references", () => {
  const cases: Array<[string, string]> = [
    ["&amp;&lt;&gt;&quot;&apos;", "&<>\"'"],
    ["&#65;&#x41;", "AA"],
    ["&#0;", "&#0;"],
    ["&#x110000;", "&#x110000;"],
    ["&nbsp;", "&nbsp;"],
    ["&#x1F600;", "😀"],
    ["&#X41; &#;", "&#X41; &#;"],
  ];
  it.each(cases)("%s", (text, decoded) => {
    expect(decodeEntities(text)).toBe(decoded);
  });

  it("decodes text and attribute values alike", () => {
    const a = parseXml('<a v="&#65;">&#x41;&amp;</a>').children[0] as XmlElement;
    expect([a.attrs.v, shape(a)]).toEqual(["A", 'a("A&")']);
  });
});
