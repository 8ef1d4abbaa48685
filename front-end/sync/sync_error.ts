/** Every code the sync engine raises; the LAN handler maps each to its own code and HTTP status. */
export const SYNC_ERROR_CODES = [
  "invalid_packet",
  "auth_failed",
  "not_found",
  "invalid_offer",
  "token_reused",
  "pairing_expired",
  "unpaired_peer",
  "wrong_recipient",
  "tampered_packet",
  "truncated_packet",
  "replayed_packet",
] as const;

export type SyncErrorCode = (typeof SYNC_ERROR_CODES)[number];

export class SyncError extends Error {
  readonly code: SyncErrorCode;

  constructor(code: SyncErrorCode, message: string) {
    super(message);
    this.name = "SyncError";
    this.code = code;
  }
}

export function isSyncError(value: unknown): value is SyncError {
  return value instanceof SyncError;
}
