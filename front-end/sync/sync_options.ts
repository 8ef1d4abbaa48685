// What every sync-engine operation may be given: a crypto suite and a clock. Without them the
// operation uses the shared default suite and the real time.

import { uuid7 } from "../foundation/uuid7";
import { defaultSuite, type PacketSealCrypto } from "./crypto/crypto_suites";

/** Milliseconds since the epoch. */
export type SyncClock = () => number;

export interface SyncOptions {
  crypto?: PacketSealCrypto | null;
  now?: SyncClock | null;
}

export const realTime: SyncClock = () => Date.now();

export function clockOf(now?: SyncClock | null): SyncClock {
  return now ?? realTime;
}

export function suiteOf(crypto?: PacketSealCrypto | null): PacketSealCrypto {
  return defaultSuite(crypto);
}

/** A uuid7 whose random part comes from the suite (which may answer asynchronously). */
export async function suiteUuid7(suite: PacketSealCrypto, timeMs: number): Promise<string> {
  const random = await suite.randomBytes(16);
  return uuid7(timeMs, () => random);
}
