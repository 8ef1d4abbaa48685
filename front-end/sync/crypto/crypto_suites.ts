// The sync engine's cryptography as exchangeable suites. The desktop always talks to the phone
// through the sodium suite (X25519, BLAKE2b, XChaCha20-Poly1305 over the noble libraries); the
// Web Crypto suite is the engine's default where no suite is passed.

import { x25519 } from "@noble/curves/ed25519.js";
import { blake2b } from "@noble/hashes/blake2.js";
import { xchacha20poly1305 } from "@noble/ciphers/chacha.js";

import { randomBytes, type ByteSource } from "../../foundation/random_bytes";
import { concatBytes, hmacKdf, kdfMessage, wipe } from "./sync_codecs";
import { SyncError } from "../sync_error";

type Awaitable<T> = T | Promise<T>;

/** Both halves are 32 raw bytes: the X25519 public value and the private scalar as drawn. */
export interface KeyPair {
  publicKey: Uint8Array;
  secretKey: Uint8Array;
}

/** What every sync operation needs of cryptography; callers await every member. */
export interface PacketSealCrypto {
  readonly id: string;
  /** Nonce length of `seal` and `open`. */
  readonly nonceBytes: number;
  randomBytes(count: number): Awaitable<Uint8Array>;
  generateKeyPair(): Awaitable<KeyPair>;
  /** X25519; refuses keys of another length and a low-order result. */
  deriveSharedSecret(secretKey: Uint8Array, publicKey: Uint8Array): Awaitable<Uint8Array>;
  /** 32 bytes from a text label and byte parts. */
  kdf(label: string, ...parts: Uint8Array[]): Awaitable<Uint8Array>;
  /** Ciphertext followed by a 16-byte tag. */
  seal(key: Uint8Array, nonce: Uint8Array, plaintext: Uint8Array, aad: Uint8Array): Awaitable<Uint8Array>;
  /** The plaintext, or null on any failure; never throws. */
  open(key: Uint8Array, nonce: Uint8Array, ciphertext: Uint8Array, aad: Uint8Array): Awaitable<Uint8Array | null>;
}

export const SODIUM_SUITE_ID = "libsodium-x25519-xchacha20poly1305";
export const WEBCRYPTO_SUITE_ID = "webcrypto-x25519-aes256gcm";

const X25519_KEY_BYTES = 32;
const KDF_OUTPUT_BYTES = 32;

const NO_SECURE_RANDOM = "No secure random source on this platform";
const WEBCRYPTO_UNAVAILABLE = "WebCrypto subtle API unavailable; inject PacketSealCrypto explicitly";
const LOW_ORDER_KEY = "Rejected low-order X25519 public key";

/**
 * The platform's secure source, in slices it accepts. Unlike the page's general source this one
 * never falls back to a weaker generator: keys are drawn from it.
 */
export function secureRandomBytes(count: number): Uint8Array {
  const source = globalThis.crypto;
  if (!source || typeof source.getRandomValues !== "function") throw new Error(NO_SECURE_RANDOM);
  return randomBytes(count);
}

function isAllZero(bytes: Uint8Array): boolean {
  let bits = 0;
  for (let index = 0; index < bytes.length; index += 1) bits |= bytes[index];
  return bits === 0;
}

/** The primitives of the desktop suite, named after the libsodium functions they stand for. */
export class SodiumAdapter {
  constructor(private readonly random: ByteSource = secureRandomBytes) {}

  randombytes_buf(count: number): Uint8Array {
    return this.random(count);
  }

  /** The drawn bytes are the private key as they are; X25519 clamps them. */
  crypto_box_keypair(): { publicKey: Uint8Array; privateKey: Uint8Array } {
    const drawn = this.random(X25519_KEY_BYTES);
    const privateKey = drawn.slice(0, X25519_KEY_BYTES);
    drawn.fill(0);
    return { publicKey: x25519.getPublicKey(privateKey), privateKey };
  }

  /** A failed curve operation answers 32 zero bytes, which the suite refuses as low order. */
  crypto_scalarmult(secret: Uint8Array, publicKey: Uint8Array): Uint8Array {
    try {
      return x25519.getSharedSecret(secret, publicKey);
    } catch {
      // The all-zero secret is refused as low order by the caller.
      return new Uint8Array(X25519_KEY_BYTES);
    }
  }

  /** BLAKE2b, keyed only by a non-empty key. */
  crypto_generichash(outLength: number, message: Uint8Array, key?: Uint8Array | null): Uint8Array {
    return blake2b(message, key && key.length > 0 ? { dkLen: outLength, key } : { dkLen: outLength });
  }

  /** The secret nonce is not used by this construction. */
  crypto_aead_xchacha20poly1305_ietf_encrypt(
    message: Uint8Array,
    aad: Uint8Array | null,
    _secretNonce: Uint8Array | null,
    nonce: Uint8Array,
    key: Uint8Array,
  ): Uint8Array {
    return xchacha20poly1305(key, nonce, aad ?? undefined).encrypt(message);
  }

  /** Throws when the tag does not verify. */
  crypto_aead_xchacha20poly1305_ietf_decrypt(
    _secretNonce: Uint8Array | null,
    ciphertext: Uint8Array,
    aad: Uint8Array | null,
    nonce: Uint8Array,
    key: Uint8Array,
  ): Uint8Array {
    return xchacha20poly1305(key, nonce, aad ?? undefined).decrypt(ciphertext);
  }
}

/** The suite the desktop speaks with the phone. */
export function sodiumSuite(adapter: SodiumAdapter = new SodiumAdapter()): PacketSealCrypto {
  return {
    id: SODIUM_SUITE_ID,
    nonceBytes: 24,
    randomBytes: (count) => adapter.randombytes_buf(count),
    generateKeyPair: () => {
      const pair = adapter.crypto_box_keypair();
      const keys = { publicKey: pair.publicKey.slice(), secretKey: pair.privateKey.slice() };
      wipe(pair.privateKey);
      return keys;
    },
    deriveSharedSecret: (secretKey, publicKey) => {
      if (secretKey.length !== X25519_KEY_BYTES || publicKey.length !== X25519_KEY_BYTES) {
        throw new SyncError("auth_failed", "Invalid X25519 key length");
      }
      const shared = adapter.crypto_scalarmult(secretKey, publicKey);
      try {
        if (isAllZero(shared)) throw new SyncError("auth_failed", LOW_ORDER_KEY);
        return shared.slice();
      } finally {
        wipe(shared);
      }
    },
    kdf: (label, ...parts) => {
      const message = kdfMessage(label, parts);
      try {
        return adapter.crypto_generichash(KDF_OUTPUT_BYTES, message, null);
      } finally {
        wipe(message);
      }
    },
    seal: (key, nonce, plaintext, aad) => adapter.crypto_aead_xchacha20poly1305_ietf_encrypt(plaintext, aad, null, nonce, key),
    open: (key, nonce, ciphertext, aad) => {
      try {
        return adapter.crypto_aead_xchacha20poly1305_ietf_decrypt(null, ciphertext, aad, nonce, key);
      } catch {
        // A failed tag is an answer, not an error: the caller refuses the frame.
        return null;
      }
    },
  };
}

// The DER header of an X25519 private key in PKCS#8; the 32 secret bytes follow it.
const X25519_PKCS8_HEADER = Uint8Array.of(0x30, 0x2e, 0x02, 0x01, 0x00, 0x30, 0x05, 0x06, 0x03, 0x2b, 0x65, 0x6e, 0x04, 0x22, 0x04, 0x20);

const AES_KEY_BYTES = 32;
const GCM_NONCE_BYTES = 12;
const GCM_TAG_BYTES = 16;

function subtleCrypto(): SubtleCrypto {
  const subtle = globalThis.crypto?.subtle;
  if (!subtle) throw new Error(WEBCRYPTO_UNAVAILABLE);
  return subtle;
}

// Web Crypto takes only views over a plain ArrayBuffer.
function plainView(bytes: Uint8Array): Uint8Array<ArrayBuffer> {
  return bytes.buffer instanceof ArrayBuffer ? (bytes as Uint8Array<ArrayBuffer>) : new Uint8Array(bytes);
}

function errorText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export interface WebCryptoSuiteOptions {
  random?: ByteSource;
}

/** X25519 and AES-256-GCM through the web view's Web Crypto, with `hmacKdf` as its derivation. */
export function webCryptoSuite(options: WebCryptoSuiteOptions = {}): PacketSealCrypto {
  const random = options.random ?? randomBytes;
  const x25519Params = { name: "X25519" } as const;

  const aesKey = (subtle: SubtleCrypto, key: Uint8Array, usage: KeyUsage) =>
    subtle.importKey("raw", plainView(key), { name: "AES-GCM" }, false, [usage]);

  return {
    id: WEBCRYPTO_SUITE_ID,
    nonceBytes: GCM_NONCE_BYTES,
    randomBytes: (count) => random(count),
    generateKeyPair: async () => {
      const subtle = subtleCrypto();
      const pair = (await subtle.generateKey(x25519Params, true, ["deriveBits"])) as CryptoKeyPair;
      const publicKey = new Uint8Array(await subtle.exportKey("raw", pair.publicKey));
      const pkcs8 = new Uint8Array(await subtle.exportKey("pkcs8", pair.privateKey));
      const secretKey = pkcs8.slice(pkcs8.length - X25519_KEY_BYTES);
      wipe(pkcs8);
      return { publicKey, secretKey };
    },
    deriveSharedSecret: async (secretKey, publicKey) => {
      if (secretKey.length !== X25519_KEY_BYTES || publicKey.length !== X25519_KEY_BYTES) {
        throw new SyncError("auth_failed", "X25519 keys must be 32 bytes");
      }
      const subtle = subtleCrypto();
      const pkcs8 = concatBytes(X25519_PKCS8_HEADER, secretKey) as Uint8Array<ArrayBuffer>;
      let shared: Uint8Array;
      try {
        const privateKey = await subtle.importKey("pkcs8", pkcs8, x25519Params, false, ["deriveBits"]);
        const peerKey = await subtle.importKey("raw", plainView(publicKey), x25519Params, true, []);
        shared = new Uint8Array(await subtle.deriveBits({ name: "X25519", public: peerKey }, privateKey, 256));
      } catch (error) {
        throw new SyncError("auth_failed", `X25519 key agreement failed: ${errorText(error)}`);
      } finally {
        wipe(pkcs8);
      }
      if (isAllZero(shared)) throw new SyncError("auth_failed", LOW_ORDER_KEY);
      return shared;
    },
    kdf: (label, ...parts) => hmacKdf(label, ...parts),
    seal: async (key, nonce, plaintext, aad) => {
      if (key.length !== AES_KEY_BYTES || nonce.length !== GCM_NONCE_BYTES) {
        throw new SyncError("invalid_packet", "AES-256-GCM requires 32-byte key and 12-byte nonce");
      }
      const subtle = subtleCrypto();
      const cryptoKey = await aesKey(subtle, key, "encrypt");
      const params = { name: "AES-GCM", iv: plainView(nonce), additionalData: plainView(aad), tagLength: 128 };
      return new Uint8Array(await subtle.encrypt(params, cryptoKey, plainView(plaintext)));
    },
    open: async (key, nonce, ciphertext, aad) => {
      if (key.length !== AES_KEY_BYTES || nonce.length !== GCM_NONCE_BYTES || ciphertext.length < GCM_TAG_BYTES) {
        return null;
      }
      // A missing platform is reported as such, not passed off as a failed tag.
      const subtle = subtleCrypto();
      try {
        const cryptoKey = await aesKey(subtle, key, "decrypt");
        const params = { name: "AES-GCM", iv: plainView(nonce), additionalData: plainView(aad), tagLength: 128 };
        return new Uint8Array(await subtle.decrypt(params, cryptoKey, plainView(ciphertext)));
      } catch {
        // A failed tag is an answer, not an error: the caller refuses the frame.
        return null;
      }
    },
  };
}

let sharedDefaultSuite: PacketSealCrypto | null = null;

/** The given suite, else the one shared Web Crypto suite, made on first need. */
export function defaultSuite(suite?: PacketSealCrypto | null): PacketSealCrypto {
  if (suite) return suite;
  sharedDefaultSuite ??= webCryptoSuite();
  return sharedDefaultSuite;
}
