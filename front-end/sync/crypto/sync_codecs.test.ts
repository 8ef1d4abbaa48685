import { createHash, createHmac } from "node:crypto";
import { describe, expect, it } from "vitest";

import { seededRandomBytes } from "../../foundation/random_bytes";
import {
  SYNC_LABELS,
  concatBytes,
  constantTimeEqual,
  deterministicId,
  fromBase64Url,
  fromHex,
  hmacKdf,
  hmacSha256,
  readU32be,
  readU64be,
  sha256,
  sha256HexOf,
  toBase64Url,
  toHex,
  u32be,
  u64be,
  utf8Decode,
  utf8Encode,
  utf8Length,
} from "./sync_codecs";
import { SyncError } from "../sync_error";

const bytes = (...values: number[]) => Uint8Array.from(values);
const nodeSha256 = (data: Uint8Array) => new Uint8Array(createHash("sha256").update(data).digest());

function expectSyncError(run: () => unknown, code: string, message: string) {
  let caught: unknown;
  try {
    run();
  } catch (error) {
    caught = error;
  }
  expect(caught).toBeInstanceOf(SyncError);
  expect(caught).toMatchObject({ name: "SyncError", code, message });
}

describe("text and bytes", () => {
  it("encodes UTF-8 and replaces invalid sequences when decoding", () => {
    expect(toHex(utf8Encode("né€"))).toBe("6ec3a9e282ac");
    expect(utf8Decode(bytes(0x61, 0xff, 0x62))).toBe("a\ufffdb");
    expect(utf8Decode(bytes(0xe2, 0x82))).toBe("\ufffd");
  });

  it.each(["", "plain", "né€", "kunci 🔑 dua", "\ud83d", "a\udc00b", "\ud83d\ud83d\ude00", "\u0000\u007f\u0080\u07ff\u0800\uffff"])(
    "counts the UTF-8 bytes of %j as the encoder makes them",
    (text) => {
      expect(utf8Length(text)).toBe(utf8Encode(text).length);
    },
  );

  it("joins any number of parts into one new array", () => {
    const first = bytes(1, 2);
    const joined = concatBytes(first, bytes(), bytes(3));
    expect(joined).toEqual(bytes(1, 2, 3));
    joined[0] = 9;
    expect(first[0]).toBe(1);
    expect(concatBytes()).toEqual(bytes());
  });

  it.each([
    [bytes(), bytes(), true],
    [bytes(1, 2, 3), bytes(1, 2, 3), true],
    [bytes(1, 2, 3), bytes(1, 2, 4), false],
    [bytes(0x80), bytes(0x00), false],
    [bytes(1, 2), bytes(1, 2, 3), false],
  ])("constantTimeEqual(%s, %s) is %s", (a, b, equal) => {
    expect(constantTimeEqual(a, b)).toBe(equal);
  });
});

describe("big-endian integers", () => {
  it.each([
    [0, "00000000"],
    [0x01020304, "01020304"],
    [2 ** 32 + 5, "00000005"],
    [-1, "ffffffff"],
  ])("u32be(%s) is %s", (value, hex) => {
    expect(toHex(u32be(value))).toBe(hex);
  });

  it.each([
    [0, "0000000000000000"],
    [2 ** 32, "0000000100000000"],
    [2 ** 53 - 1, "001fffffffffffff"],
    [1234.9, "00000000000004d2"],
    [-1, "ffffffffffffffff"],
  ])("u64be(%s) is %s", (value, hex) => {
    expect(toHex(u64be(value))).toBe(hex);
  });

  it("reads back what it writes, at any offset", () => {
    const buffer = concatBytes(bytes(0xaa), u32be(0xdeadbeef), u64be(2 ** 53 - 1));
    expect(readU32be(buffer, 1)).toBe(0xdeadbeef);
    expect(readU64be(buffer, 5)).toBe(2 ** 53 - 1);
  });

  it("refuses to read past the end rather than inventing zeros", () => {
    expect(() => readU32be(bytes(1, 2, 3), 0)).toThrow(RangeError);
    expect(() => readU64be(new Uint8Array(8), 1)).toThrow(RangeError);
    expect(() => readU32be(new Uint8Array(8), -1)).toThrow(RangeError);
  });
});

describe("hexadecimal", () => {
  it("writes two lower-case digits per byte and reads either case", () => {
    expect(toHex(bytes(0, 0x0a, 0xff))).toBe("000aff");
    expect(fromHex("0A")).toEqual(bytes(0x0a));
    expect(fromHex("0a")).toEqual(bytes(0x0a));
    expect(fromHex("DeadBEEF")).toEqual(bytes(0xde, 0xad, 0xbe, 0xef));
    expect(fromHex("")).toEqual(bytes());
  });

  it.each(["abc", "zz", "0g", " 0a", "0x0a"])("refuses %j", (text) => {
    expectSyncError(() => fromHex(text), "invalid_packet", "Invalid hexadecimal input");
  });
});

describe("base64url", () => {
  it("writes the URL alphabet without padding", () => {
    expect(toBase64Url(bytes(0xff))).toBe("_w");
    expect(toBase64Url(bytes(0xfb, 0xff))).toBe("-_8");
    expect(toBase64Url(bytes(1, 2, 3))).toBe("AQID");
    expect(toBase64Url(bytes())).toBe("");
  });

  it("agrees with Node's base64url for every length up to 40", () => {
    const random = seededRandomBytes(7);
    for (let length = 0; length <= 40; length += 1) {
      const data = random(length);
      const text = Buffer.from(data).toString("base64url");
      expect(toBase64Url(data)).toBe(text);
      expect(fromBase64Url(text)).toEqual(data);
      expect(fromBase64Url(Buffer.from(data).toString("base64"))).toEqual(data);
    }
  });

  it.each(["_w", "_w==", "/w", "  _w\n"])("reads %j as the byte 0xFF", (text) => {
    expect(fromBase64Url(text)).toEqual(bytes(0xff));
  });

  it("gives no bytes for the empty text and ignores left-over low bits", () => {
    expect(fromBase64Url("")).toEqual(bytes());
    expect(fromBase64Url("_x")).toEqual(bytes(0xff));
  });

  it.each(["abcde", "ab$d", "ab=cd", "é"])("refuses %j", (text) => {
    expectSyncError(() => fromBase64Url(text), "invalid_packet", "Invalid base64url string");
  });
});

describe("SHA-256", () => {
  it.each([
    ["abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"],
    ["", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"],
    ["abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"],
  ])("of %j is the standard's answer", (text, hex) => {
    expect(sha256HexOf(text)).toBe(hex);
    expect(sha256HexOf(utf8Encode(text))).toBe(hex);
  });

  it("agrees with Node's SHA-256 at every length around the block and padding edges", () => {
    const random = seededRandomBytes(11);
    for (let length = 0; length <= 200; length += 1) {
      const data = random(length);
      expect(toHex(sha256(data))).toBe(toHex(nodeSha256(data)));
    }
  });

  it("hashes a view into a larger buffer by its own bytes only, and a megabyte in one go", () => {
    const big = seededRandomBytes(3)(1 << 20);
    expect(toHex(sha256(big))).toBe(toHex(nodeSha256(big)));
    const view = big.subarray(100, 100 + 777);
    expect(toHex(sha256(view))).toBe(toHex(nodeSha256(view)));
  });
});

describe("HMAC-SHA-256", () => {
  it.each([
    // Test cases 1, 2 and 6 of RFC 4231.
    ["0b".repeat(20), toHex(utf8Encode("Hi There")), "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"],
    [
      toHex(utf8Encode("Jefe")),
      toHex(utf8Encode("what do ya want for nothing?")),
      "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843",
    ],
    [
      "aa".repeat(131),
      toHex(utf8Encode("Test Using Larger Than Block-Size Key - Hash Key First")),
      "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54",
    ],
  ])("of key %s matches the published answer", (keyHex, messageHex, macHex) => {
    expect(toHex(hmacSha256(fromHex(keyHex), fromHex(messageHex)))).toBe(macHex);
  });

  it("agrees with Node's HMAC for keys shorter than, equal to and longer than the block", () => {
    const random = seededRandomBytes(5);
    for (const keyLength of [0, 1, 32, 63, 64, 65, 200]) {
      const key = random(keyLength);
      const message = random(keyLength + 3);
      expect(toHex(hmacSha256(key, message))).toBe(createHmac("sha256", key).update(message).digest("hex"));
    }
  });
});

describe("hmacKdf", () => {
  it("is HMAC under the KDF key label over the label and each part behind its 32-bit length", () => {
    const parts = [bytes(1, 2, 3), bytes(), seededRandomBytes(9)(300)];
    const expected = createHmac("sha256", SYNC_LABELS.kdfKey).update("some-label");
    for (const part of parts) {
      const length = Buffer.alloc(4);
      length.writeUInt32BE(part.length);
      expected.update(length).update(part);
    }
    expect(toHex(hmacKdf("some-label", ...parts))).toBe(expected.digest("hex"));
  });

  it("keeps parts apart: moving a byte across a boundary changes the result", () => {
    expect(toHex(hmacKdf("l", bytes(1, 2), bytes(3)))).not.toBe(toHex(hmacKdf("l", bytes(1), bytes(2, 3))));
    expect(hmacKdf("l")).toHaveLength(32);
  });
});

describe("labels", () => {
  it.each([
    ["kdfKey", 18],
    ["fingerprint", 17],
    ["pairingKey", 18],
    ["proof", 21],
    ["comparisonCode", 21],
    ["keyId", 23],
    ["packetKey", 22],
    ["nonce", 23],
  ] as const)("%s has %i characters of the product's label form", (role, length) => {
    const label = SYNC_LABELS[role];
    expect(label).toHaveLength(length);
    expect(label).toMatch(/^zeltor(-[a-z0-9]+)+-v[0-9]+\|?$/);
    expect(label.endsWith("|")).toBe(role === "proof" || role === "comparisonCode");
  });

  it("gives every role its own text", () => {
    const values = Object.values(SYNC_LABELS);
    expect(new Set(values).size).toBe(values.length);
  });
});

describe("deterministicId", () => {
  const nodeId = (text: string) => {
    const digest = createHash("sha256").update(text, "utf8").digest().subarray(0, 16);
    digest[6] = (digest[6] & 0x0f) | 0x80;
    digest[8] = (digest[8] & 0x3f) | 0x80;
    const hex = digest.toString("hex");
    return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`;
  };

  it("hashes the prefix, the kind and the parts joined by U+0001", () => {
    expect(deterministicId("tombstone", "folder", "x")).toBe(nodeId("zltr-sync-rule\u0001tombstone\u0001folder\u0001x"));
    expect(deterministicId("activity-lost-value", "document", "r", "title", 1000, "dev")).toBe(
      nodeId("zltr-sync-rule\u0001activity-lost-value\u0001document\u0001r\u0001title\u00011000\u0001dev"),
    );
    expect(deterministicId("rule-activity-chain")).toBe(nodeId("zltr-sync-rule\u0001rule-activity-chain\u0001"));
  });

  it("has version 8 and the standard variant, and is the same on every call", () => {
    for (let n = 0; n < 50; n += 1) {
      const id = deterministicId("file-transfer", "sha", n);
      expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-8[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
      expect(deterministicId("file-transfer", "sha", n)).toBe(id);
    }
  });

  it("tells two parts from the same texts run together", () => {
    expect(deterministicId("tombstone", "folder", "x")).not.toBe(deterministicId("tombstone", "folderx"));
  });
});
