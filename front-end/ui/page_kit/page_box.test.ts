import { describe, expect, it } from "vitest";
import { pageBox } from "./page_box";

describe("page boxes", () => {
  it.each([
    ["an A4 paper at width 214", "doc-006", { w: 214 }, { w: 214, h: 303 }],
    ["an A4 paper at width 42", "doc-006", { w: 42 }, { w: 42, h: 59 }],
    ["an A4 paper at height 188", "doc-030", { h: 188 }, { w: 133, h: 188 }],
    ["an A4 paper at height 392", "doc-004", { h: 392 }, { w: 277, h: 392 }],
    ["an A4 paper with no wanted size", "doc-002", {}, { w: 133, h: 188 }],
    ["an unknown key at height 188", "doc-999", { h: 188 }, { w: 133, h: 188 }],
    ["an unknown key at width 42", "doc-999", { w: 42 }, { w: 42, h: 59 }],
    ["no key at width 214", null, { w: 214 }, { w: 214, h: 303 }],
    ["a key named like an object member", "constructor", { w: 1000 }, { w: 1000, h: 1414 }],
    ["an A4 paper at width 1000", "doc-006", { w: 1000 }, { w: 1000, h: 1414 }],
  ])("%s", (_case, key, wanted, box) => {
    expect(pageBox(key, wanted)).toEqual(box);
  });

  it("the two page shapes differ where rounding shows it", () => {
    // 842.88 / 595.92 = 1.41441...; 842.9 / 595.9 = 1.41450...
    expect(pageBox("doc-006", { w: 10000 }).h).toBe(14144);
    expect(pageBox("unknown", { w: 10000 }).h).toBe(14145);
  });
});
