// Knowledge vectors: per origin device, the highest change sequence a store holds. The own vector
// comes from `change_log`; a peer's from what it is known to hold.

import type { DbHandle } from "../../store/db_handle";

/** Origin device id → highest origin_seq. */
export type KnowledgeVector = Record<string, number>;

const SQL = {
  own: "SELECT origin_device_id, MAX(origin_seq) AS highest FROM change_log GROUP BY origin_device_id",
  peer: "SELECT origin_device_id, max_origin_seq FROM peer_knowledge WHERE peer_device_id = ?",
  upsert: `INSERT INTO peer_knowledge (peer_device_id, origin_device_id, max_origin_seq, updated_at) VALUES (?, ?, ?, ?)
    ON CONFLICT (peer_device_id, origin_device_id) DO UPDATE SET
      max_origin_seq = MAX(max_origin_seq, excluded.max_origin_seq),
      updated_at = excluded.updated_at`,
  touchPeer: "UPDATE paired_device SET last_sync_at = ?, last_seen_at = ? WHERE device_id = ?",
} as const;

function vectorOf(entries: [string, number][]): KnowledgeVector {
  return Object.fromEntries(entries);
}

/** The vector's count for an origin, 0 when it has none or holds something else. */
export function vectorValue(vector: unknown, origin: string): number {
  if (typeof vector !== "object" || vector === null || !Object.hasOwn(vector, origin)) return 0;
  const value = (vector as Record<string, unknown>)[origin];
  return typeof value === "number" && Number.isFinite(value) ? value : 0;
}

export async function ownVector(db: DbHandle): Promise<KnowledgeVector> {
  const rows = await db.all(SQL.own);
  return vectorOf(rows.map((row) => [String(row.origin_device_id), Number(row.highest)]));
}

export async function peerVector(db: DbHandle, peerId: string): Promise<KnowledgeVector> {
  const rows = await db.all(SQL.peer, [peerId]);
  return vectorOf(rows.map((row) => [String(row.origin_device_id), Number(row.max_origin_seq)]));
}

/**
 * Raises what the peer is known to hold; never lowers it. A vector comes from the peer, so only
 * whole non-negative counts are taken.
 */
export async function recordPeerKnowledge(db: DbHandle, peerId: string, vector: unknown, now: number = Date.now()): Promise<void> {
  const entries = typeof vector === "object" && vector !== null && !Array.isArray(vector) ? Object.entries(vector) : [];
  for (const [origin, seq] of entries) {
    if (typeof seq !== "number" || !Number.isSafeInteger(seq) || seq < 0) continue;
    await db.run(SQL.upsert, [peerId, origin, seq, now]);
  }
  await db.run(SQL.touchPeer, [now, now, peerId]);
}
