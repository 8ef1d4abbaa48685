import { createHmac } from "node:crypto";
import { describe, expect, it } from "vitest";

import { computeSasCode, keyBytesFrom, type Endpoint } from "./comparison_code";
import { SYNC_LABELS, toBase64Url, toHex } from "../crypto/sync_codecs";
import { SyncError } from "../sync_error";

const DESKTOP_ID = "0190a1b2-c3d4-7e5f-8a6b-7c8d9e0f1a2b";
const PHONE_ID = "0190a1b2-c3d4-7e5f-8a6b-7c8d9e0f1a2c";

const bytes = (first: number) => Uint8Array.from({ length: 32 }, (_, index) => (first + index * 7) & 0xff);

const desktop: Endpoint = { deviceId: DESKTOP_ID, certFingerprint: "AB".repeat(32), ephemeralPublicKey: bytes(1) };
const phone: Endpoint = { deviceId: PHONE_ID, certFingerprint: null, ephemeralPublicKey: bytes(90) };

/** The code as the phone computes it, written out with Node's own HMAC. */
function referenceCode(key: Uint8Array, a: Endpoint, b: Endpoint): string {
  const text = (e: Endpoint) => `${e.deviceId}|${(e.certFingerprint ?? "").toLowerCase()}|${toHex(keyBytesFrom(e.ephemeralPublicKey))}`;
  const joined = [text(a), text(b)].sort().join("||");
  const digest = createHmac("sha256", key)
    .update(SYNC_LABELS.comparisonCode + joined, "utf8")
    .digest();
  return String(digest.readUInt32BE(0) % 1_000_000).padStart(6, "0");
}

describe("the comparison code", () => {
  it("is six digits that match an independent computation, whichever endpoint comes first", () => {
    const key = bytes(200);
    const code = computeSasCode(key, desktop, phone);
    expect(code).toMatch(/^\d{6}$/);
    expect(code).toBe(referenceCode(key, desktop, phone));
    expect(computeSasCode(key, phone, desktop)).toBe(code);
    expect(computeSasCode({ sharedSecret: key, peerA: phone, peerB: desktop })).toBe(code);
  });

  it("keeps its leading zeros when the number is below 100,000", () => {
    let key = 0;
    while (Number(referenceCode(bytes(key), desktop, phone)) >= 100_000) key += 1;
    const code = computeSasCode(bytes(key), desktop, phone);
    expect(code).toHaveLength(6);
    expect(code.startsWith("0")).toBe(true);
    expect(code).toBe(referenceCode(bytes(key), desktop, phone));
  });

  it("reads a key given as hexadecimal or base64url text the same as its bytes", () => {
    const key = bytes(3);
    const asHex = { ...phone, ephemeralPublicKey: toHex(bytes(90)) };
    const asBase64 = { ...phone, ephemeralPublicKey: toBase64Url(bytes(90)) };
    expect(computeSasCode(key, desktop, asHex)).toBe(computeSasCode(key, desktop, phone));
    expect(computeSasCode(key, desktop, asBase64)).toBe(computeSasCode(key, desktop, phone));
  });

  it("changes with the key, a fingerprint or an ephemeral key", () => {
    const key = bytes(4);
    const code = computeSasCode(key, desktop, phone);
    const others = [
      computeSasCode(bytes(5), desktop, phone),
      computeSasCode(key, { ...desktop, certFingerprint: "cd".repeat(32) }, phone),
      computeSasCode(key, desktop, { ...phone, ephemeralPublicKey: bytes(91) }),
    ];
    // A six-digit code collides one time in a million; these fixed inputs do not.
    for (const other of others) expect(other).not.toBe(code);
  });

  it("refuses a missing endpoint", () => {
    expect(() => computeSasCode(bytes(1), desktop, null)).toThrow(
      new SyncError("invalid_offer", "Both peer endpoints are required to compute SAS verification code"),
    );
    expect(() => computeSasCode({ sharedSecret: bytes(1), peerA: desktop })).toThrow(SyncError);
  });
});
