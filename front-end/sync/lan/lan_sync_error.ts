// The LAN server's refusals: each a code with the HTTP status the phone receives, and the one way
// every other failure becomes such a refusal.

import { SchemaTooNewError } from "../../store/schema_migrator";
import { isSyncError, type SyncErrorCode } from "../sync_error";

export const LAN_ERROR_CODES = [
  "forbidden_remote",
  "host_not_allowed",
  "not_found",
  "method_not_allowed",
  "unpaired_peer",
  "auth_failed",
  "clock_skew",
  "invalid_token",
  "no_active_offer",
  "sas_rejected",
  "replay_detected",
  "token_reused",
  "schema_too_new",
  "pairing_expired",
  "server_error",
  "network_unreachable",
  "bad_request",
  "malformed_envelope",
  "crypto_suite_mismatch",
  "wrong_recipient",
  "tampered_packet",
] as const;

export type LanErrorCode = (typeof LAN_ERROR_CODES)[number];

const STATUS_BY_CODE: Partial<Record<LanErrorCode, number>> = {
  forbidden_remote: 403,
  host_not_allowed: 403,
  not_found: 404,
  method_not_allowed: 405,
  unpaired_peer: 401,
  auth_failed: 401,
  clock_skew: 401,
  invalid_token: 401,
  no_active_offer: 401,
  sas_rejected: 401,
  replay_detected: 409,
  token_reused: 409,
  schema_too_new: 409,
  pairing_expired: 410,
  server_error: 500,
  network_unreachable: 500,
};

export function lanStatusForCode(code: string): number {
  return STATUS_BY_CODE[code as LanErrorCode] ?? 400;
}

export class LanSyncError extends Error {
  readonly code: LanErrorCode;
  readonly status: number;

  constructor(code: LanErrorCode, message: string, status: number = lanStatusForCode(code)) {
    super(message);
    this.name = "LanSyncError";
    this.code = code;
    this.status = status;
  }
}

export function isLanSyncError(value: unknown): value is LanSyncError {
  return value instanceof LanSyncError;
}

const LAN_CODE_OF_SYNC_CODE: Partial<Record<SyncErrorCode | "self_pairing" | "replay_detected", LanErrorCode>> = {
  invalid_offer: "invalid_token",
  pairing_expired: "pairing_expired",
  token_reused: "token_reused",
  self_pairing: "bad_request",
  unpaired_peer: "unpaired_peer",
  auth_failed: "auth_failed",
  replay_detected: "replay_detected",
  replayed_packet: "replay_detected",
  tampered_packet: "tampered_packet",
  truncated_packet: "tampered_packet",
  invalid_packet: "bad_request",
  wrong_recipient: "wrong_recipient",
};

export function toLanError(error: unknown): LanSyncError {
  if (isLanSyncError(error)) return error;
  if (error instanceof SchemaTooNewError) return new LanSyncError("schema_too_new", error.message);
  if (isSyncError(error)) {
    const code = LAN_CODE_OF_SYNC_CODE[error.code as keyof typeof LAN_CODE_OF_SYNC_CODE] ?? "server_error";
    return new LanSyncError(code, error.message);
  }
  return new LanSyncError("server_error", error instanceof Error ? error.message : String(error));
}
