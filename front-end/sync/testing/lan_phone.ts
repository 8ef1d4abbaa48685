// A test phone: it answers the desktop's pairing offer, keeps a real store of its own behind a
// second command harness, and talks to the desktop's relay over loopback HTTP exactly as the phone
// application does: sealed exchange envelopes in, sealed answers out, merged with the engine.

import type { DbHandle } from "../../store/db_handle";
import { currentSchemaVersion } from "../../store/schema_migrator";
import { openStoreAtVersion, type OpenStore } from "../../store/testing/migrated_store";
import { decodeChange, encodeChange } from "../capture/change_codec";
import { sodiumSuite, type PacketSealCrypto } from "../crypto/crypto_suites";
import { ensureDeviceIdentity } from "../pairing/device_identity";
import { buildDeltaBatch, type DeltaBatch } from "../capture/export_batch";
import type { ImportResult } from "../merge/import_types";
import { recordPeerKnowledge } from "../capture/knowledge_vectors";
import type { FileDescriptor } from "../lan/lan_file_exchange";
import { lanDirectionKey, openLanEnvelope, parseLanEnvelope, sealLanEnvelope, type LanEnvelopeHeader } from "../lan/lan_sync_envelope";
import { importDeltaBatch } from "../merge/merge_engine";
import { derivePairingKey, recordPairedPeer, type PairingOffer } from "../pairing/pairing";
import { SYNC_LABELS, fromBase64Url, fromHex, hmacSha256, toBase64Url, toHex, utf8Encode } from "../crypto/sync_codecs";

export const PHONE_ID = "0190a1b2-c3d4-7e5f-8a6b-0000000000a1";
export const PHONE_FINGERPRINT = "e".repeat(64);

export interface HttpAnswer {
  status: number;
  bytes: Uint8Array;
  json(): unknown;
}

export async function post(port: number, path: string, body: Uint8Array | string): Promise<HttpAnswer> {
  const response = await fetch(`http://127.0.0.1:${port}${path}`, {
    method: "POST",
    body: typeof body === "string" ? body : new Uint8Array(body),
    signal: AbortSignal.timeout(10_000),
  });
  const bytes = new Uint8Array(await response.arrayBuffer());
  return { status: response.status, bytes, json: () => JSON.parse(new TextDecoder().decode(bytes)) as unknown };
}

export interface ExchangeInput {
  seq: number;
  ts?: number;
  batch?: DeltaBatch;
  files?: FileDescriptor[];
  body?: Uint8Array;
  haveSha?: string[];
  wantSha?: string[];
  /** Seal under this key instead of the pairing key (a phone that was never confirmed, say). */
  key?: Uint8Array;
  kind?: string;
}

export interface ExchangeAnswer {
  status: number;
  error?: { ok: false; error: string; message: string };
  head?: Record<string, unknown>;
  body?: Uint8Array;
  header?: LanEnvelopeHeader;
}

export class TestPhone {
  readonly suite: PacketSealCrypto = sodiumSuite();
  pairingKey: Uint8Array | null = null;
  desktopId = "";

  private constructor(readonly store: OpenStore) {}

  static async open(): Promise<TestPhone> {
    const store = await openStoreAtVersion(currentSchemaVersion);
    const phone = new TestPhone(store);
    await ensureDeviceIdentity(store.db, { crypto: phone.suite, deviceId: PHONE_ID, deviceName: "Office phone", platform: "android" });
    return phone;
  }

  get db(): DbHandle {
    return this.store.db;
  }

  /** The phone's answer to the offer text, as it would post it to `/v1/pair`. */
  async answerOffer(qrText: string, overrides: Record<string, unknown> = {}): Promise<Record<string, unknown>> {
    const offer = JSON.parse(qrText) as PairingOffer;
    const keys = await this.suite.generateKeyPair();
    const shared = await this.suite.deriveSharedSecret(keys.secretKey, fromBase64Url(offer.ephemeralPublicKey));
    const pairingKey = await derivePairingKey(
      this.suite,
      shared,
      fromHex(offer.token),
      { deviceId: offer.deviceId, certFingerprint: offer.certFingerprint, ephemeralPublicKey: offer.ephemeralPublicKey },
      { deviceId: PHONE_ID, certFingerprint: PHONE_FINGERPRINT, ephemeralPublicKey: keys.publicKey },
    );
    this.pairingKey = pairingKey;
    this.desktopId = offer.deviceId;
    const proof = hmacSha256(pairingKey, utf8Encode(`${SYNC_LABELS.proof}${offer.deviceId}|${PHONE_ID}|${offer.token}`));
    return {
      offerToken: offer.token,
      responderDeviceId: PHONE_ID,
      responderDeviceName: "Office phone",
      responderPlatform: "android",
      responderCertFingerprint: PHONE_FINGERPRINT,
      responderEphemeralPublicKey: toBase64Url(keys.publicKey),
      responderLanAddresses: ["192.168.1.44"],
      responderPort: 47800,
      proofTag: toHex(proof),
      ...overrides,
    };
  }

  /** The confirmation tag the desktop must answer with. */
  expectedConfirmTag(token: string): string {
    const label = "zeltor-lan-pair-confirm-v1|";
    return toHex(hmacSha256(this.pairingKey!, utf8Encode(`${label}${this.desktopId}|${PHONE_ID}|${token}`)));
  }

  /** The phone records the desktop once its user has confirmed the code, as the desktop does. */
  async recordDesktop(): Promise<void> {
    await recordPairedPeer(this.db, { deviceId: this.desktopId, deviceName: "Desk", platform: "windows", pairingKey: this.pairingKey! });
  }

  async batch(): Promise<DeltaBatch> {
    return buildDeltaBatch(this.db, { peerDeviceId: this.desktopId }, { crypto: this.suite });
  }

  /** The sealed request envelope of one exchange. */
  async sealRequest(input: ExchangeInput): Promise<Uint8Array> {
    const batch = input.batch ?? (await this.batch());
    const head = {
      kind: input.kind ?? "exchange-req",
      batch: {
        batchId: batch.batchId,
        schemaVersion: batch.schemaVersion,
        fromDeviceName: batch.fromDeviceName,
        generatedAt: batch.generatedAt,
        vector: batch.vector,
        changes: batch.changes.map(encodeChange),
      },
      files: input.files ?? [],
      haveSha: input.haveSha ?? [],
      wantSha: input.wantSha ?? [],
    };
    const header: LanEnvelopeHeader = {
      p: "zeltor-lan-v1",
      dir: "req",
      suite: this.suite.id,
      from: PHONE_ID,
      to: this.desktopId,
      seq: input.seq,
      ts: input.ts ?? Date.now(),
      reqNonce: toHex(await this.suite.randomBytes(16)),
    };
    const key = await lanDirectionKey(this.suite, input.key ?? this.pairingKey!, PHONE_ID, this.desktopId);
    return sealLanEnvelope(this.suite, key, header, head, input.body ?? new Uint8Array(0));
  }

  /** Reads the desktop's answer: its refusal, or the opened envelope. */
  async readAnswer(status: number, bytes: Uint8Array): Promise<ExchangeAnswer> {
    if (status !== 200) return { status, error: JSON.parse(new TextDecoder().decode(bytes)) as ExchangeAnswer["error"] };
    const parsed = parseLanEnvelope(bytes);
    const opened = await openLanEnvelope(this.suite, await lanDirectionKey(this.suite, this.pairingKey!, this.desktopId, PHONE_ID), parsed);
    return { status: 200, head: opened.head as Record<string, unknown>, body: opened.body.slice(), header: parsed.header };
  }

  async exchange(port: number, input: ExchangeInput): Promise<ExchangeAnswer> {
    const answer = await post(port, "/v1/sync-exchange", await this.sealRequest(input));
    return this.readAnswer(answer.status, answer.bytes);
  }

  /** Merges the desktop's answer batch as the phone application does. */
  async applyAnswer(head: Record<string, unknown>): Promise<ImportResult | null> {
    const wire = head.batch as Record<string, unknown>;
    const batch: DeltaBatch = {
      batchId: String(wire.batchId),
      schemaVersion: Number(wire.schemaVersion),
      fromDeviceId: this.desktopId,
      fromDeviceName: String(wire.fromDeviceName),
      generatedAt: Number(wire.generatedAt),
      vector: wire.vector as DeltaBatch["vector"],
      changes: (wire.changes as unknown[]).map((change) => decodeChange(change)),
      missingFiles: [],
    };
    const result = batch.changes.length > 0 ? await importDeltaBatch(this.db, batch, { crypto: this.suite, transport: "network" }) : null;
    await recordPeerKnowledge(this.db, this.desktopId, batch.vector);
    return result;
  }

  close(): Promise<void> {
    return this.store.harness.close();
  }
}
