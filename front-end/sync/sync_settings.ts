// The engine's state kept in the `setting` table as JSON texts, inside the encrypted store.

import type { DbHandle } from "../store/db_handle";

const SQL = {
  read: "SELECT value FROM setting WHERE key = ?",
  write: "INSERT OR REPLACE INTO setting (key, value, updated_at) VALUES (?, ?, ?)",
  remove: "DELETE FROM setting WHERE key = ?",
} as const;

export const SETTING_KEYS = {
  deviceKeyPair: "sync.device_keypair.v1",
  pairingOffers: "sync.pairing_offers.v1",
  shadowMeta: "sync.shadow_meta.v1",
  shadowTablePrefix: "sync.shadow.table.",
  syncState: "sync.state",
  lanInSeqPrefix: "sync.lan.in_seq.",
  packetOutSeqPrefix: "sync.zltsync.out_seq.",
  packetInSeqPrefix: "sync.zltsync.in_seq.",
} as const;

export async function readSettingText(db: DbHandle, key: string): Promise<string | null> {
  const row = await db.first(SQL.read, [key]);
  if (!row) return null;
  return typeof row.value === "string" ? row.value : String(row.value);
}

/** The parsed JSON value, or null when the setting is absent. */
export async function readSettingJson(db: DbHandle, key: string): Promise<unknown> {
  const text = await readSettingText(db, key);
  return text === null ? null : (JSON.parse(text) as unknown);
}

export async function writeSettingText(db: DbHandle, key: string, value: string, now: number): Promise<void> {
  await db.run(SQL.write, [key, value, now]);
}

export async function writeSettingJson(db: DbHandle, key: string, value: unknown, now: number): Promise<void> {
  await writeSettingText(db, key, JSON.stringify(value), now);
}

export async function deleteSetting(db: DbHandle, key: string): Promise<void> {
  await db.run(SQL.remove, [key]);
}
