import { describe, expect, it } from "vitest";

import { SchemaTooNewError } from "../../store/schema_migrator";
import { sodiumSuite } from "../crypto/crypto_suites";
import { packFiles } from "./lan_file_exchange";
import {
  LAN_LABELS,
  lanDirectionKey,
  openLanEnvelope,
  parseLanEnvelope,
  sealLanEnvelope,
  type LanEnvelopeHeader,
} from "./lan_sync_envelope";
import { LanSyncError, lanStatusForCode, toLanError } from "./lan_sync_error";
import {
  isAllowedLanPeer,
  parseDottedIPv4,
  readPolledRequests,
  relayToHandler,
  toBase64Padded,
  type LanSyncHandler,
} from "./lan_sync_handler";
import { MemoryBlobStore } from "../sync_file/memory_blob_store";
import { concatBytes, sha256HexOf, u32be, utf8Encode } from "../crypto/sync_codecs";
import { SyncError } from "../sync_error";

const suite = sodiumSuite();
const pairingKey = new Uint8Array(32).fill(3);

const header: LanEnvelopeHeader = {
  p: "zeltor-lan-v1",
  dir: "req",
  suite: suite.id,
  from: "phone",
  to: "desk",
  seq: 4,
  ts: 1_700_000_000_000,
  reqNonce: "0123456789abcdef0123456789abcdef",
};

/** An envelope assembled by hand from its parts, for refusals a real sealer never writes. */
function envelopeOf(headerText: string, nonceLength = 24, cipherLength = 16): Uint8Array {
  const headerBytes = utf8Encode(headerText);
  return concatBytes(
    utf8Encode("ZLTRLAN1"),
    u32be(headerBytes.length),
    headerBytes,
    Uint8Array.of(nonceLength),
    new Uint8Array(nonceLength + cipherLength),
  );
}

function malformedReason(bytes: Uint8Array): string {
  try {
    parseLanEnvelope(bytes);
    return "parsed";
  } catch (error) {
    expect(error).toBeInstanceOf(LanSyncError);
    expect([(error as LanSyncError).code, (error as LanSyncError).status]).toEqual(["malformed_envelope", 400]);
    return (error as LanSyncError).message.replace("Malformed LAN sync envelope: ", "");
  }
}

describe("LAN envelope", () => {
  it("keeps its labels at their fixed lengths", () => {
    expect([
      LAN_LABELS.exchangeKey.length,
      LAN_LABELS.requestAad.length,
      LAN_LABELS.responseAad.length,
      LAN_LABELS.pairConfirm.length,
    ]).toEqual([22, 18, 18, 27]);
  });

  it("seals and opens a head with file bytes in the direction's key only", async () => {
    const key = await lanDirectionKey(suite, pairingKey, "phone", "desk");
    const body = utf8Encode("file bytes");
    const sealed = await sealLanEnvelope(suite, key, header, { kind: "exchange-req", n: 1 }, body);
    const parsed = parseLanEnvelope(sealed);
    expect(parsed.header).toEqual(header);
    expect(parsed.nonce).toHaveLength(24);
    const opened = await openLanEnvelope(suite, key, parsed);
    expect(opened.head).toEqual({ kind: "exchange-req", n: 1 });
    expect(opened.body).toEqual(body);

    const otherWay = await lanDirectionKey(suite, pairingKey, "desk", "phone");
    await expect(openLanEnvelope(suite, otherWay, parsed)).rejects.toMatchObject({ code: "tampered_packet", status: 400 });
  });

  it("refuses an envelope whose header changed after sealing, even by key order alone", async () => {
    const key = await lanDirectionKey(suite, pairingKey, "phone", "desk");
    const sealed = await sealLanEnvelope(suite, key, header, { kind: "exchange-req" });
    const parsed = parseLanEnvelope(sealed);
    const { p, dir, ...rest } = header;
    const reordered = utf8Encode(JSON.stringify({ dir, p, ...rest }));
    expect(reordered.length).toBe(parsed.headerBytes.length);
    const error = await openLanEnvelope(suite, key, { ...parsed, headerBytes: reordered }).then(
      () => null,
      (reason: unknown) => reason,
    );
    expect(error).toMatchObject({ code: "tampered_packet", message: "LAN sync AEAD authentication failed (tampered or wrong key)" });
  });

  it("names the first thing wrong with a malformed envelope", () => {
    const good = JSON.stringify(header);
    const oversized = concatBytes(utf8Encode("ZLTRLAN1"), u32be(4097), new Uint8Array(4200));
    const cases: [string, Uint8Array, string][] = [
      ["13 bytes", new Uint8Array(13), "too short"],
      ["another magic", concatBytes(utf8Encode("ZLTRLAN2"), envelopeOf(good).subarray(8)), "bad magic"],
      ["a header length of 4,097", oversized, "header length"],
      ["a header running past the end", concatBytes(utf8Encode("ZLTRLAN1"), u32be(20), new Uint8Array(10)), "header length"],
      ["a header that is not JSON", envelopeOf("{nope"), "header JSON"],
      ["reqNonce in upper case", envelopeOf(JSON.stringify({ ...header, reqNonce: header.reqNonce.toUpperCase() })), "header fields"],
      ["a sequence of 0", envelopeOf(JSON.stringify({ ...header, seq: 0 })), "header fields"],
      ["another protocol", envelopeOf(JSON.stringify({ ...header, p: "zeltor-lan-v2" })), "header fields"],
      ["a header that is a list", envelopeOf("[]"), "header fields"],
      ["a nonce length of 7", envelopeOf(good, 7), "nonce/ciphertext length"],
      ["a ciphertext of 15 bytes", envelopeOf(good, 24, 15), "nonce/ciphertext length"],
    ];
    for (const [what, bytes, reason] of cases) expect([what, malformedReason(bytes)]).toEqual([what, reason]);
    expect(malformedReason(envelopeOf(good))).toBe("parsed");
  });

  it("refuses a sealed frame that is cut short or whose head is not JSON", async () => {
    const key = await lanDirectionKey(suite, pairingKey, "phone", "desk");
    const headerBytes = utf8Encode(JSON.stringify(header));
    const frame = async (plaintext: Uint8Array) => {
      const nonce = new Uint8Array(24).fill(1);
      const cipher = await suite.seal(key, nonce, plaintext, concatBytes(utf8Encode(LAN_LABELS.requestAad), headerBytes));
      return openLanEnvelope(suite, key, { header, headerBytes, nonce, cipher }).then(
        () => null,
        (reason: unknown) => reason,
      );
    };
    expect(await frame(new Uint8Array(3))).toMatchObject({ code: "tampered_packet", message: "Sealed frame too short" });
    expect(await frame(concatBytes(u32be(10), utf8Encode("{}")))).toMatchObject({
      code: "tampered_packet",
      message: "Sealed frame header length",
    });
    expect(await frame(concatBytes(u32be(3), utf8Encode("{x}")))).toMatchObject({
      code: "bad_request",
      status: 400,
      message: "Sealed frame JSON",
    });
  });
});

describe("LAN errors and addresses", () => {
  it("maps engine errors onto LAN codes and statuses", () => {
    const cases: [unknown, string, number, string][] = [
      [new SyncError("truncated_packet", "cut"), "tampered_packet", 400, "cut"],
      [new SyncError("not_found", "gone"), "server_error", 500, "gone"],
      [new SyncError("invalid_offer", "bad offer"), "invalid_token", 401, "bad offer"],
      [new SyncError("replayed_packet", "again"), "replay_detected", 409, "again"],
      [new SyncError("invalid_packet", "junk"), "bad_request", 400, "junk"],
      [new SchemaTooNewError(7, 5), "schema_too_new", 409, "database schema 7 is newer than this app (5)"],
      [new Error("disk full"), "server_error", 500, "disk full"],
      ["store lock poisoned", "server_error", 500, "store lock poisoned"],
    ];
    for (const [error, code, status, message] of cases) {
      const lan = toLanError(error);
      expect([lan.name, lan.code, lan.status, lan.message]).toEqual(["LanSyncError", code, status, message]);
    }
    const own = new LanSyncError("clock_skew", "late");
    expect(toLanError(own)).toBe(own);
    expect([lanStatusForCode("forbidden_remote"), lanStatusForCode("pairing_expired"), lanStatusForCode("crypto_suite_mismatch")]).toEqual([
      403, 410, 400,
    ]);
  });

  it("encodes standard Base64 with padding", () => {
    expect([toBase64Padded(Uint8Array.of(0xff)), toBase64Padded(new Uint8Array(0)), toBase64Padded(Uint8Array.of(0xfb, 0xff))]).toEqual([
      "/w==",
      "",
      "+/8=",
    ]);
  });

  it("allows private IPv4 peers only, loopback when asked", () => {
    expect(parseDottedIPv4("192.168.1.5")).toEqual([192, 168, 1, 5]);
    for (const text of ["192.168.01.5", "1.2.3", "256.1.1.1", "1.2.3.4.5", "a.b.c.d", " 1.2.3.4"])
      expect([text, parseDottedIPv4(text)]).toEqual([text, null]);
    const allowed = [
      "10.0.0.1",
      "172.16.0.1",
      "172.31.255.255",
      "192.168.0.9",
      "169.254.3.4",
      "::ffff:192.168.1.2",
      " 10.1.1.1 ",
      "127.0.0.1",
    ];
    const refused = ["172.32.0.1", "172.15.0.1", "8.8.8.8", "127.0.0.2", "::1", "localhost", "fe80::1"];
    for (const address of allowed) expect([address, isAllowedLanPeer(address)]).toEqual([address, true]);
    for (const address of refused) expect([address, isAllowedLanPeer(address)]).toEqual([address, false]);
    expect(isAllowedLanPeer("127.0.0.1", { allowLoopback: false })).toBe(false);
    expect(isAllowedLanPeer(42)).toBe(false);
  });

  it("answers a relayed body that is not Base64 without reaching the handler", async () => {
    const untouched = { handle: () => Promise.reject(new Error("reached")) } as unknown as LanSyncHandler;
    const answer = await relayToHandler(untouched, { requestId: 9, method: "POST", path: "/v1/pair", bodyB64: "***" });
    expect(answer).toMatchObject({ requestId: 9, status: 400, ok: false, headers: [["content-type", "application/json"]] });
    expect(JSON.parse(Buffer.from(answer.bodyB64, "base64").toString())).toEqual({
      ok: false,
      error: "bad_request",
      message: "Request body is not valid Base64",
    });
  });

  it("reads the poll's bytes form into requests carrying their bodies, and refuses one that does not add up", async () => {
    const line = (heads: unknown) => utf8Encode(`${JSON.stringify(heads)}\n`);
    const heads = [
      { requestId: 1, method: "POST", path: "/v1/pair", headers: [], remoteIp: "127.0.0.1", bodyBytes: 3 },
      { requestId: 2, method: "GET", path: "/v1/ping", headers: [], remoteIp: "127.0.0.1", bodyBytes: 0 },
      { requestId: 3, method: "POST", path: "/v1/sync-exchange", headers: [], remoteIp: "127.0.0.1", bodyBytes: 2 },
    ];
    const answer = concatBytes(line(heads), Uint8Array.of(0x0a, 0, 0xff), Uint8Array.of(7, 0x0a));
    const requests = readPolledRequests(answer) as { body: Uint8Array }[];
    expect(requests.map((request) => ({ ...request, body: [...request.body] }))).toEqual([
      { ...heads[0], body: [0x0a, 0, 0xff] },
      { ...heads[1], body: [] },
      { ...heads[2], body: [7, 0x0a] },
    ]);
    expect(readPolledRequests(line([]))).toEqual([]);
    expect(readPolledRequests([{ requestId: 4, bodyB64: "" }])).toEqual([{ requestId: 4, bodyB64: "" }]);
    for (const bad of [
      concatBytes(line(heads), Uint8Array.of(1, 2, 3, 4)),
      concatBytes(line(heads), Uint8Array.of(1, 2, 3, 4, 5, 6)),
      concatBytes(line([{ requestId: 1, bodyBytes: -1 }])),
      concatBytes(line({ requestId: 1 })),
      utf8Encode("[]"),
    ]) {
      expect(() => readPolledRequests(bad)).toThrow("The relay's poll answer is malformed");
    }
    expect(() => readPolledRequests("[]")).toThrow("neither requests nor bytes");

    // A body that came as it is reaches the handler as it is.
    let seen: Uint8Array | null = null;
    const handler = {
      handle: async (request: { body: Uint8Array }) => ((seen = request.body), { status: 204, body: Uint8Array.of(9), headers: {} }),
    };
    const relayed = await relayToHandler(handler as unknown as LanSyncHandler, {
      requestId: 5,
      path: "/v1/ping",
      body: Uint8Array.of(1, 2),
    });
    expect([...seen!]).toEqual([1, 2]);
    expect(relayed).toMatchObject({ requestId: 5, status: 204, ok: true, body: Uint8Array.of(9), bodyB64: "CQ==" });
  });
});

describe("packing an answer's files", () => {
  const bytes = (text: string, size: number) => utf8Encode(text.repeat(size).slice(0, size));
  const file = (fileId: string, content: Uint8Array) => ({
    fileId,
    sha256: sha256HexOf(content),
    byteSize: content.length,
    mimeType: "application/pdf",
  });

  it("always sends the first file, skips what passes the budget, and lets a smaller later file fit", async () => {
    const big = bytes("a", 20);
    const other = bytes("b", 20);
    const small = bytes("c", 5);
    const store = new MemoryBlobStore({ [sha256HexOf(big)]: big, [sha256HexOf(other)]: other, [sha256HexOf(small)]: small });
    const packed = await packFiles(store, [file("f1", big), file("f2", other), file("f3", small)], 30);
    expect(packed.descriptors.map((d) => [d.fileId, d.offset, d.length])).toEqual([
      ["f1", 0, 20],
      ["f3", 20, 5],
    ]);
    expect(packed.body).toEqual(concatBytes(big, small));

    const huge = bytes("h", 40);
    const alone = await packFiles(new MemoryBlobStore({ [sha256HexOf(huge)]: huge }), [file("h1", huge)], 30);
    expect(alone.descriptors.map((d) => d.length)).toEqual([40]);
  });

  it("sends shared bytes once under every file id and skips files the store lacks", async () => {
    const shared = bytes("s", 8);
    const store = new MemoryBlobStore({ [sha256HexOf(shared)]: shared });
    const packed = await packFiles(store, [file("missing", bytes("m", 3)), file("a", shared), file("b", shared), file("a", shared)], 100);
    expect(packed.descriptors).toEqual([{ ...file("a", shared), offset: 0, length: 8, alsoFileIds: ["b"] }]);
    expect(packed.body).toEqual(shared);
  });
});
