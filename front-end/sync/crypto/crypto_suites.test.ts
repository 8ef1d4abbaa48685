import { createCipheriv, createDecipheriv, createPrivateKey, createPublicKey, diffieHellman, type KeyObject } from "node:crypto";
import { blake2b } from "@noble/hashes/blake2.js";
import { afterEach, describe, expect, it, vi } from "vitest";

import { seededRandomBytes } from "../../foundation/random_bytes";
import {
  SODIUM_SUITE_ID,
  SodiumAdapter,
  WEBCRYPTO_SUITE_ID,
  defaultSuite,
  secureRandomBytes,
  sodiumSuite,
  webCryptoSuite,
  type PacketSealCrypto,
} from "./crypto_suites";
import { concatBytes, fromHex, hmacKdf, toHex, u32be, utf8Encode } from "./sync_codecs";
import { SyncError } from "../sync_error";

const hex = fromHex;
const PKCS8_HEADER = hex("302e020100300506032b656e04220420");
const SPKI_HEADER = hex("302a300506032b656e032100");

function nodePrivateKey(secret: Uint8Array): KeyObject {
  return createPrivateKey({ key: Buffer.from(concatBytes(PKCS8_HEADER, secret)), format: "der", type: "pkcs8" });
}

function nodePublicKey(publicKey: Uint8Array): KeyObject {
  return createPublicKey({ key: Buffer.from(concatBytes(SPKI_HEADER, publicKey)), format: "der", type: "spki" });
}

function nodePublicOf(secret: Uint8Array): Uint8Array {
  const der = createPublicKey(nodePrivateKey(secret)).export({ format: "der", type: "spki" });
  return new Uint8Array(der.subarray(der.length - 32));
}

function nodeShared(secret: Uint8Array, publicKey: Uint8Array): Uint8Array {
  return new Uint8Array(diffieHellman({ privateKey: nodePrivateKey(secret), publicKey: nodePublicKey(publicKey) }));
}

// HChaCha20 written out here so XChaCha20-Poly1305 can be checked against Node's ChaCha20-Poly1305.
function hchacha20(key: Uint8Array, nonce16: Uint8Array): Uint8Array {
  const words = (bytes: Uint8Array) =>
    Array.from({ length: bytes.length / 4 }, (_, i) => new DataView(bytes.buffer, bytes.byteOffset).getUint32(i * 4, true));
  const s = [0x61707865, 0x3320646e, 0x79622d32, 0x6b206574, ...words(key), ...words(nonce16)];
  const rotl = (v: number, n: number) => ((v << n) | (v >>> (32 - n))) >>> 0;
  const quarter = (a: number, b: number, c: number, d: number) => {
    s[a] = (s[a] + s[b]) >>> 0;
    s[d] = rotl(s[d] ^ s[a], 16);
    s[c] = (s[c] + s[d]) >>> 0;
    s[b] = rotl(s[b] ^ s[c], 12);
    s[a] = (s[a] + s[b]) >>> 0;
    s[d] = rotl(s[d] ^ s[a], 8);
    s[c] = (s[c] + s[d]) >>> 0;
    s[b] = rotl(s[b] ^ s[c], 7);
  };
  for (let round = 0; round < 10; round += 1) {
    quarter(0, 4, 8, 12);
    quarter(1, 5, 9, 13);
    quarter(2, 6, 10, 14);
    quarter(3, 7, 11, 15);
    quarter(0, 5, 10, 15);
    quarter(1, 6, 11, 12);
    quarter(2, 7, 8, 13);
    quarter(3, 4, 9, 14);
  }
  const out = new Uint8Array(32);
  const view = new DataView(out.buffer);
  [0, 1, 2, 3, 12, 13, 14, 15].forEach((index, i) => view.setUint32(i * 4, s[index], true));
  return out;
}

function nodeXChaChaSeal(key: Uint8Array, nonce: Uint8Array, plaintext: Uint8Array, aad: Uint8Array): Uint8Array {
  const iv = concatBytes(new Uint8Array(4), nonce.subarray(16));
  const cipher = createCipheriv("chacha20-poly1305", hchacha20(key, nonce.subarray(0, 16)), iv, { authTagLength: 16 });
  cipher.setAAD(aad, { plaintextLength: plaintext.length });
  return concatBytes(cipher.update(plaintext), cipher.final(), cipher.getAuthTag());
}

async function caught(run: () => unknown): Promise<unknown> {
  try {
    await run();
  } catch (error) {
    return error;
  }
  throw new Error("expected a failure");
}

afterEach(() => {
  vi.unstubAllGlobals();
});

describe("SodiumAdapter against the standards", () => {
  const adapter = new SodiumAdapter(seededRandomBytes(1));

  it.each([
    // The first iteration vector and the Diffie-Hellman keys of RFC 7748.
    [
      "a546e36bf0527c9d3b16154b82465edd62144c0ac1fc5a18506a2244ba449ac4",
      "e6db6867583030db3594c1a424b15f7c726624ec26b3353b10a903a6d0ab1c4c",
      "c3da55379de9c6908e94ea4df28d084f32eccf03491c71f754b4075577a28552",
    ],
    [
      "77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a",
      "0900000000000000000000000000000000000000000000000000000000000000",
      "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a",
    ],
    [
      "5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb",
      "0900000000000000000000000000000000000000000000000000000000000000",
      "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f",
    ],
    [
      "77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a",
      "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f",
      "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742",
    ],
  ])("crypto_scalarmult(%s, %s) is %s", (scalar, u, out) => {
    expect(toHex(adapter.crypto_scalarmult(hex(scalar), hex(u)))).toBe(out);
  });

  it("makes key pairs from the drawn bytes that Node's X25519 agrees with", () => {
    const random = seededRandomBytes(42);
    const drawn = seededRandomBytes(42)(64);
    const pairs = [new SodiumAdapter(random).crypto_box_keypair(), new SodiumAdapter(random).crypto_box_keypair()];
    expect(pairs[0].privateKey).toEqual(drawn.subarray(0, 32));
    expect(pairs[1].privateKey).toEqual(drawn.subarray(32));
    for (const pair of pairs) expect(pair.publicKey).toEqual(nodePublicOf(pair.privateKey));
    expect(adapter.crypto_scalarmult(pairs[0].privateKey, pairs[1].publicKey)).toEqual(nodeShared(pairs[0].privateKey, pairs[1].publicKey));
  });

  it("answers 32 zero bytes when the curve refuses a key", () => {
    const secret = seededRandomBytes(2)(32);
    expect(adapter.crypto_scalarmult(secret, new Uint8Array(32))).toEqual(new Uint8Array(32));
    expect(adapter.crypto_scalarmult(secret, hex("0100000000000000000000000000000000000000000000000000000000000000"))).toEqual(
      new Uint8Array(32),
    );
    expect(adapter.crypto_scalarmult(secret, new Uint8Array(31))).toEqual(new Uint8Array(32));
  });

  it.each([
    [32, "", "", "0e5751c026e543b2e8ab2eb06099daa1d1e5df47778f7787faab45cdf12fe3a8"],
    [32, "abc", "", "bddd813c634239723171ef3fee98579b94964e3bb1cb3e427262c8c068d52319"],
    [
      64,
      "abc",
      "",
      "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d17d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923",
    ],
  ])("crypto_generichash(%i, %j) is the published BLAKE2b digest", (length, message, key, digest) => {
    expect(toHex(adapter.crypto_generichash(length, utf8Encode(message), utf8Encode(key)))).toBe(digest);
  });

  it("keys BLAKE2b only with a non-empty key", () => {
    const message = utf8Encode("m");
    const unkeyed = toHex(adapter.crypto_generichash(32, message));
    expect(toHex(adapter.crypto_generichash(32, message, new Uint8Array(0)))).toBe(unkeyed);
    expect(toHex(adapter.crypto_generichash(32, message, null))).toBe(unkeyed);
    expect(toHex(adapter.crypto_generichash(32, message, utf8Encode("k")))).not.toBe(unkeyed);
  });

  it("seals the XChaCha20-Poly1305 example of the IETF draft exactly", () => {
    const plaintext = utf8Encode(
      "Ladies and Gentlemen of the class of '99: If I could offer you only one tip for the future, sunscreen would be it.",
    );
    const key = hex("808182838485868788898a8b8c8d8e8f909192939495969798999a9b9c9d9e9f");
    const nonce = hex("404142434445464748494a4b4c4d4e4f5051525354555657");
    const aad = hex("50515253c0c1c2c3c4c5c6c7");
    const sealed = adapter.crypto_aead_xchacha20poly1305_ietf_encrypt(plaintext, aad, null, nonce, key);
    expect(toHex(sealed)).toBe(
      "bd6d179d3e83d43b9576579493c0e939572a1700252bfaccbed2902c21396cbb731c7f1b0b4aa6440bf3a82f4eda7e39" +
        "ae64c6708c54c216cb96b72e1213b4522f8c9ba40db5d945b11b69b982c1bb9e3f3fac2bc369488f76b2383565d3fff9" +
        "21f9664c97637da9768812f615c68b13b52e" +
        "c0875924c1c7987947deafd8780acf49",
    );
    expect(adapter.crypto_aead_xchacha20poly1305_ietf_decrypt(null, sealed, aad, nonce, key)).toEqual(plaintext);
  });

  it("seals as HChaCha20 followed by Node's ChaCha20-Poly1305 does, for many sizes", () => {
    const random = seededRandomBytes(8);
    for (const length of [0, 1, 15, 16, 63, 64, 65, 1000]) {
      const [key, nonce, plaintext, aad] = [random(32), random(24), random(length), random(length % 20)];
      expect(toHex(adapter.crypto_aead_xchacha20poly1305_ietf_encrypt(plaintext, aad, null, nonce, key))).toBe(
        toHex(nodeXChaChaSeal(key, nonce, plaintext, aad)),
      );
    }
  });

  it("throws on a tag that does not verify", () => {
    const key = new Uint8Array(32);
    const nonce = new Uint8Array(24);
    const sealed = adapter.crypto_aead_xchacha20poly1305_ietf_encrypt(utf8Encode("x"), null, null, nonce, key);
    sealed[0] ^= 1;
    expect(() => adapter.crypto_aead_xchacha20poly1305_ietf_decrypt(null, sealed, null, nonce, key)).toThrow();
  });
});

describe("the sodium suite", () => {
  const suite = sodiumSuite(new SodiumAdapter(seededRandomBytes(99)));

  it("names itself and uses 24-byte nonces", () => {
    expect(suite.id).toBe(SODIUM_SUITE_ID);
    expect(suite.id).toBe("libsodium-x25519-xchacha20poly1305");
    expect(suite.nonceBytes).toBe(24);
  });

  it("agrees on one shared secret from both sides, the same Node computes", async () => {
    const a = await suite.generateKeyPair();
    const b = await suite.generateKeyPair();
    const ab = await suite.deriveSharedSecret(a.secretKey, b.publicKey);
    expect(await suite.deriveSharedSecret(b.secretKey, a.publicKey)).toEqual(ab);
    expect(ab).toEqual(nodeShared(a.secretKey, b.publicKey));
  });

  it("refuses the all-zero public key as low order", async () => {
    const a = await suite.generateKeyPair();
    expect(await caught(() => suite.deriveSharedSecret(a.secretKey, new Uint8Array(32)))).toMatchObject({
      name: "SyncError",
      code: "auth_failed",
      message: "Rejected low-order X25519 public key",
    });
  });

  it("refuses a key of 31 bytes before any curve arithmetic", async () => {
    const adapter = new SodiumAdapter(seededRandomBytes(3));
    const scalarmult = vi.spyOn(adapter, "crypto_scalarmult");
    const spied = sodiumSuite(adapter);
    for (const [secret, pub] of [
      [new Uint8Array(31), new Uint8Array(32)],
      [new Uint8Array(32), new Uint8Array(31)],
    ]) {
      const error = await caught(() => spied.deriveSharedSecret(secret, pub));
      expect(error).toBeInstanceOf(SyncError);
      expect(error).toMatchObject({ code: "auth_failed", message: "Invalid X25519 key length" });
    }
    expect(scalarmult).not.toHaveBeenCalled();
  });

  it("wipes the adapter's own private key and shared secret once it has copied them", async () => {
    const adapter = new SodiumAdapter(seededRandomBytes(4));
    const made: Uint8Array[] = [];
    const keypair = adapter.crypto_box_keypair.bind(adapter);
    const scalarmult = adapter.crypto_scalarmult.bind(adapter);
    vi.spyOn(adapter, "crypto_box_keypair").mockImplementation(() => {
      const pair = keypair();
      made.push(pair.privateKey);
      return pair;
    });
    vi.spyOn(adapter, "crypto_scalarmult").mockImplementation((secret, pub) => {
      const shared = scalarmult(secret, pub);
      made.push(shared);
      return shared;
    });
    const wiping = sodiumSuite(adapter);
    const a = await wiping.generateKeyPair();
    const b = await wiping.generateKeyPair();
    const shared = await wiping.deriveSharedSecret(a.secretKey, b.publicKey);
    expect(made).toHaveLength(3);
    for (const buffer of made) expect(buffer).toEqual(new Uint8Array(buffer.length));
    expect(a.secretKey.some((byte) => byte !== 0)).toBe(true);
    expect(shared).toEqual(nodeShared(a.secretKey, b.publicKey));
  });

  it("derives with unkeyed BLAKE2b-256 over the label and the length-prefixed parts", async () => {
    const shared = hex("11".repeat(32));
    const token = hex("22".repeat(16));
    const transcript = utf8Encode("a|b|c");
    const message = concatBytes(utf8Encode("some-label"), u32be(32), shared, u32be(16), token, u32be(5), transcript);
    expect(await suite.kdf("some-label", shared, token, transcript)).toEqual(blake2b(message, { dkLen: 32 }));
    expect(await suite.kdf("some-label")).toEqual(blake2b(utf8Encode("some-label"), { dkLen: 32 }));
  });

  it("draws its random bytes from the adapter's source", async () => {
    const own = sodiumSuite(new SodiumAdapter(seededRandomBytes(5)));
    expect(await own.randomBytes(10)).toEqual(seededRandomBytes(5)(10));
  });
});

describe.each([
  ["sodium", () => sodiumSuite(new SodiumAdapter(seededRandomBytes(6))), 24],
  ["webcrypto", () => webCryptoSuite({ random: seededRandomBytes(6) }), 12],
] as const)("sealing with the %s suite", (_name, make, nonceBytes) => {
  const suite: PacketSealCrypto = make();
  const key = seededRandomBytes(10)(32);
  const nonce = seededRandomBytes(11)(nonceBytes);
  const aad = utf8Encode("header");
  const plaintext = utf8Encode("the register's changes");

  it("opens what it sealed, and the output is the plaintext plus a 16-byte tag", async () => {
    const sealed = await suite.seal(key, nonce, plaintext, aad);
    expect(sealed).toHaveLength(plaintext.length + 16);
    expect(await suite.open(key, nonce, sealed, aad)).toEqual(plaintext);
    const empty = await suite.seal(key, nonce, new Uint8Array(0), aad);
    expect(empty).toHaveLength(16);
    expect(await suite.open(key, nonce, empty, aad)).toEqual(new Uint8Array(0));
  });

  it.each(["ciphertext", "tag", "nonce", "aad", "key"] as const)("gives null when one bit of the %s changes", async (part) => {
    const sealed = await suite.seal(key, nonce, plaintext, aad);
    const flip = (bytes: Uint8Array, at: number) => {
      const copy = bytes.slice();
      copy[at] ^= 0x01;
      return copy;
    };
    const cases = {
      ciphertext: [key, nonce, flip(sealed, 0), aad],
      tag: [key, nonce, flip(sealed, sealed.length - 1), aad],
      nonce: [key, flip(nonce, nonce.length - 1), sealed, aad],
      aad: [key, nonce, sealed, flip(aad, 2)],
      key: [flip(key, 31), nonce, sealed, aad],
    } as const;
    const [k, n, c, a] = cases[part];
    expect(await suite.open(k, n, c, a)).toBeNull();
  });

  it("gives null, never an error, for input too short to hold a tag or of the wrong sizes", async () => {
    expect(await suite.open(key, nonce, new Uint8Array(15), aad)).toBeNull();
    expect(await suite.open(key, nonce, new Uint8Array(0), aad)).toBeNull();
    expect(await suite.open(key.subarray(0, 16), nonce, new Uint8Array(32), aad)).toBeNull();
    expect(await suite.open(key, nonce.subarray(1), new Uint8Array(32), aad)).toBeNull();
  });
});

describe("the Web Crypto suite", () => {
  const suite = webCryptoSuite({ random: seededRandomBytes(12) });

  it("names itself and uses 12-byte nonces", () => {
    expect(suite.id).toBe(WEBCRYPTO_SUITE_ID);
    expect(suite.id).toBe("webcrypto-x25519-aes256gcm");
    expect(suite.nonceBytes).toBe(12);
  });

  it("makes raw X25519 key pairs that meet the sodium suite on the same shared secret", async () => {
    const sodium = sodiumSuite(new SodiumAdapter(seededRandomBytes(13)));
    const web = await suite.generateKeyPair();
    expect(web.publicKey).toHaveLength(32);
    expect(web.secretKey).toHaveLength(32);
    expect(web.publicKey).toEqual(nodePublicOf(web.secretKey));
    const other = await sodium.generateKeyPair();
    const fromWeb = await suite.deriveSharedSecret(web.secretKey, other.publicKey);
    expect(await sodium.deriveSharedSecret(other.secretKey, web.publicKey)).toEqual(fromWeb);
  });

  it("refuses keys of another length than 32 bytes", async () => {
    const error = await caught(() => suite.deriveSharedSecret(new Uint8Array(31), new Uint8Array(32)));
    expect(error).toBeInstanceOf(SyncError);
    expect(error).toMatchObject({ code: "auth_failed", message: "X25519 keys must be 32 bytes" });
  });

  it("refuses a low-order peer key as a failed agreement", async () => {
    const pair = await suite.generateKeyPair();
    const error = await caught(() => suite.deriveSharedSecret(pair.secretKey, new Uint8Array(32)));
    expect(error).toBeInstanceOf(SyncError);
    expect((error as SyncError).code).toBe("auth_failed");
    expect((error as SyncError).message).toMatch(/^(Rejected low-order X25519 public key|X25519 key agreement failed: .+)$/);
  });

  it("seals AES-256-GCM as Node's cipher does", async () => {
    const key = seededRandomBytes(14)(32);
    const nonce = seededRandomBytes(15)(12);
    const aad = utf8Encode("aad");
    const plaintext = seededRandomBytes(16)(100);
    const cipher = createCipheriv("aes-256-gcm", key, nonce);
    cipher.setAAD(aad);
    const expected = concatBytes(cipher.update(plaintext), cipher.final(), cipher.getAuthTag());
    expect(toHex(await suite.seal(key, nonce, plaintext, aad))).toBe(toHex(expected));
    const decipher = createDecipheriv("aes-256-gcm", key, nonce);
    decipher.setAAD(aad);
    decipher.setAuthTag(expected.subarray(100));
    expect(concatBytes(decipher.update(expected.subarray(0, 100)), decipher.final())).toEqual(plaintext);
  });

  it("refuses to seal with a key or nonce of another size", async () => {
    for (const [key, nonce] of [
      [new Uint8Array(16), new Uint8Array(12)],
      [new Uint8Array(32), new Uint8Array(24)],
    ]) {
      const error = await caught(() => suite.seal(key, nonce, new Uint8Array(1), new Uint8Array(0)));
      expect(error).toMatchObject({ code: "invalid_packet", message: "AES-256-GCM requires 32-byte key and 12-byte nonce" });
    }
  });

  it("derives with hmacKdf and draws from the given source", async () => {
    expect(await suite.kdf("l", utf8Encode("p"))).toEqual(hmacKdf("l", utf8Encode("p")));
    expect(await webCryptoSuite({ random: seededRandomBytes(17) }).randomBytes(8)).toEqual(seededRandomBytes(17)(8));
  });

  it("fails with a plain error where the platform has no Web Crypto", async () => {
    vi.stubGlobal("crypto", { getRandomValues: globalThis.crypto.getRandomValues.bind(globalThis.crypto) });
    const bare = webCryptoSuite();
    const message = "WebCrypto subtle API unavailable; inject PacketSealCrypto explicitly";
    const failures = [
      await caught(() => bare.generateKeyPair()),
      await caught(() => bare.deriveSharedSecret(new Uint8Array(32), new Uint8Array(32))),
      await caught(() => bare.seal(new Uint8Array(32), new Uint8Array(12), new Uint8Array(0), new Uint8Array(0))),
      await caught(() => bare.open(new Uint8Array(32), new Uint8Array(12), new Uint8Array(16), new Uint8Array(0))),
    ];
    for (const error of failures) {
      expect(error).not.toBeInstanceOf(SyncError);
      expect((error as Error).message).toBe(message);
    }
    expect(await bare.kdf("l")).toHaveLength(32);
  });
});

describe("the secure random source and the default suite", () => {
  it("fills large requests in slices of at most 65,536 bytes", () => {
    const spy = vi.spyOn(globalThis.crypto, "getRandomValues");
    try {
      const drawn = secureRandomBytes(200_000);
      expect(drawn).toHaveLength(200_000);
      expect(spy.mock.calls.length).toBeGreaterThanOrEqual(4);
      for (const [view] of spy.mock.calls) expect((view as Uint8Array).length).toBeLessThanOrEqual(65_536);
    } finally {
      spy.mockRestore();
    }
  });

  it("fails rather than fall back where the platform has no secure source", () => {
    vi.stubGlobal("crypto", undefined);
    expect(() => secureRandomBytes(16)).toThrow(new Error("No secure random source on this platform"));
    expect(() => new SodiumAdapter().crypto_box_keypair()).toThrow("No secure random source on this platform");
  });

  it("hands back a given suite and otherwise one shared Web Crypto suite", () => {
    const own = sodiumSuite();
    expect(defaultSuite(own)).toBe(own);
    const shared = defaultSuite();
    expect(shared.id).toBe(WEBCRYPTO_SUITE_ID);
    expect(defaultSuite(undefined)).toBe(shared);
  });
});
