// The schema's own rules on a real store: CHECKs and triggers one case a row, references checked
// at commit for synced tables and at once for local ones.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { errorText } from "../foundation/invoke";
import type { DbHandle, SqlParam } from "./db_handle";
import { currentSchemaVersion } from "./schema_migrator";
import { openStoreAtVersion, type OpenStore } from "./testing/migrated_store";

const id = (name: string) => name.padEnd(36, "0");
const SHA_A = "a".repeat(64);
const SHA_B = "b".repeat(64);
const ROW = "1, 1, NULL, 'windows'";
const COMMON = "created_at, updated_at, deleted_at, updated_by_device";

// Rows the cases lean on, committed once.
const fixture: [string, SqlParam[]][] = [
  [
    `INSERT INTO stored_file (id, sha256, byte_size, mime_type, purpose, ${COMMON}) VALUES (?, ?, 10, 'application/pdf', 'document', ${ROW})`,
    [id("file"), SHA_A],
  ],
  [`INSERT INTO document (id, kind, title, source, ${COMMON}) VALUES (?, 'document', 'Akta', 'desktop_upload', ${ROW})`, [id("doc-a")]],
  [
    `INSERT INTO document (id, kind, title, source, ${COMMON}) VALUES (?, 'document', 'Akta (signed)', 'signed_copy', ${ROW})`,
    [id("doc-b")],
  ],
  [
    `INSERT INTO document_version (id, document_id, stored_file_id, version_no, change_kind, ${COMMON}) VALUES (?, ?, ?, 1, 'original', ${ROW})`,
    [id("ver-a"), id("doc-a"), id("file")],
  ],
  [
    `INSERT INTO document_version (id, document_id, stored_file_id, version_no, change_kind, ${COMMON}) VALUES (?, ?, ?, 1, 'original', ${ROW})`,
    [id("ver-b"), id("doc-b"), id("file")],
  ],
  [
    `INSERT INTO signed_copy (id, source_document_id, source_version_id, source_sha256, result_document_id, result_version_id, result_sha256, signed_at, signed_on_device, ${COMMON}) ` +
      `VALUES (?, ?, ?, ?, ?, ?, ?, 5, 'windows', ${ROW})`,
    [id("copy"), id("doc-a"), id("ver-a"), SHA_A, id("doc-b"), id("ver-b"), SHA_B],
  ],
  [
    `INSERT INTO activity_log (id, device_id, device_seq, occurred_at, action, summary, entry_hash, ${COMMON}) VALUES (?, 'dev', 1, 1, 'filed', 'Filed', ?, ${ROW})`,
    [id("act"), SHA_A],
  ],
  [`INSERT INTO location (id, parent_id, level, name, ${COMMON}) VALUES (?, NULL, 1, 'Cabinet', ${ROW})`, [id("loc-1")]],
  [`INSERT INTO location (id, parent_id, level, name, ${COMMON}) VALUES (?, ?, 2, 'Shelf', ${ROW})`, [id("loc-2"), id("loc-1")]],
  [`INSERT INTO contact (id, kind, given_name, ${COMMON}) VALUES (?, 'person', 'Sari', ${ROW})`, [id("contact")]],
];

const insertLocation = `INSERT INTO location (id, parent_id, level, name, latitude, longitude, ${COMMON}) VALUES (?, ?, ?, 'Box', ?, ?, ${ROW})`;
const insertFolder = `INSERT INTO folder (id, parent_id, name, ${COMMON}) VALUES (?, ?, 'Pajak', ${ROW})`;
const insertLink = `INSERT INTO record_link (id, a_type, a_id, b_type, b_id, ${COMMON}) VALUES (?, ?, ?, ?, ?, ${ROW})`;
const insertEvent = `INSERT INTO event (id, title, event_date, kind, document_id, repeat_end, repeat_until, repeat_count, ${COMMON}) VALUES (?, 'STNK', '2026-12-01', ?, ?, ?, ?, ?, ${ROW})`;
const insertContact = `INSERT INTO contact (id, kind, given_name, surname, organisation_name, ${COMMON}) VALUES (?, ?, ?, ?, ?, ${ROW})`;
const insertSignedCopy =
  `INSERT INTO signed_copy (id, source_sha256, result_document_id, result_version_id, result_sha256, uncertified, signed_at, signed_on_device, ${COMMON}) ` +
  `VALUES (?, ?, ?, ?, ?, ?, 5, 'windows', ${ROW})`;
const insertActivity = `INSERT INTO activity_log (id, device_id, device_seq, occurred_at, action, summary, entry_hash, ${COMMON}) VALUES (?, 'dev', 2, 1, 'filed', 'Filed', ?, 1, 1, ?, 'windows')`;
const insertSignRequest = `INSERT INTO sign_request (id, document_id, from_contact_id, channel, received_at, wanted_by, status, ${COMMON}) VALUES (?, ?, ?, 'whatsapp', 1, ?, 'waiting', ${ROW})`;

const STORED_FILE_FIXED = "stored_file hash and size never change";
const APPEND_ONLY = "activity_log is append-only";
const EVIDENCE_FIXED = "signed_copy evidence never changes";
const check = (expression: string) => `CHECK constraint failed: ${expression}`;

interface Case {
  name: string;
  sql: string;
  params?: SqlParam[];
  /** "ok", or the engine's message the statement fails with. */
  outcome: string;
}

const cases: Case[] = [
  { name: "setting stored_file.sha256 to the value it holds", sql: "UPDATE stored_file SET sha256 = sha256", outcome: STORED_FILE_FIXED },
  { name: "setting stored_file.byte_size to the value it holds", sql: "UPDATE stored_file SET byte_size = 10", outcome: STORED_FILE_FIXED },
  { name: "setting only stored_file.mime_type", sql: "UPDATE stored_file SET mime_type = 'image/png'", outcome: "ok" },
  { name: "an UPDATE of activity_log", sql: "UPDATE activity_log SET summary = 'Changed'", outcome: APPEND_ONLY },
  { name: "an UPDATE of activity_log that changes nothing", sql: "UPDATE activity_log SET summary = summary", outcome: APPEND_ONLY },
  { name: "a DELETE from activity_log", sql: "DELETE FROM activity_log", outcome: APPEND_ONLY },
  {
    name: "an activity_log row inserted with deleted_at set",
    sql: insertActivity,
    params: [id("act-2"), SHA_A, 9],
    outcome: check("deleted_at IS NULL"),
  },
  { name: "an activity_log row inserted live", sql: insertActivity, params: [id("act-2"), SHA_A, null], outcome: "ok" },
  ...["source_sha256", "result_sha256", "uncertified", "result_document_id", "result_version_id"].map((column) => ({
    name: `setting signed_copy.${column} to the value it holds`,
    sql: `UPDATE signed_copy SET ${column} = ${column}`,
    outcome: EVIDENCE_FIXED,
  })),
  { name: "setting signed_copy.signed_at", sql: "UPDATE signed_copy SET signed_at = 6", outcome: "ok" },
  {
    name: "a signed_copy whose two hashes are equal",
    sql: insertSignedCopy,
    params: [id("copy-2"), SHA_A, id("doc-b"), id("ver-b"), SHA_A, 1],
    outcome: check("source_sha256 <> result_sha256"),
  },
  {
    name: "a signed_copy that is not marked uncertified",
    sql: insertSignedCopy,
    params: [id("copy-2"), SHA_A, id("doc-b"), id("ver-b"), SHA_B, 0],
    outcome: check("uncertified = 1"),
  },
  {
    name: "a location of level 1 with a parent",
    sql: insertLocation,
    params: [id("loc-x"), id("loc-1"), 1, null, null],
    outcome: check("(level = 1 AND parent_id IS NULL) OR (level > 1 AND parent_id IS NOT NULL)"),
  },
  {
    name: "a location of level 2 without a parent",
    sql: insertLocation,
    params: [id("loc-x"), null, 2, null, null],
    outcome: check("(level = 1 AND parent_id IS NULL) OR (level > 1 AND parent_id IS NOT NULL)"),
  },
  {
    name: "a location of level 3 without a parent",
    sql: insertLocation,
    params: [id("loc-x"), null, 3, null, null],
    outcome: check("(level = 1 AND parent_id IS NULL) OR (level > 1 AND parent_id IS NOT NULL)"),
  },
  {
    name: "a location of level 3 straight under level 1",
    sql: insertLocation,
    params: [id("loc-x"), id("loc-1"), 3, null, null],
    outcome: "ok",
  },
  {
    name: "a location with a latitude and no longitude",
    sql: insertLocation,
    params: [id("loc-x"), null, 1, -6.2, null],
    outcome: check("(latitude IS NULL) = (longitude IS NULL)"),
  },
  { name: "a location with both coordinates", sql: insertLocation, params: [id("loc-x"), null, 1, -6.2, 106.8], outcome: "ok" },
  {
    name: "a folder that is its own parent",
    sql: insertFolder,
    params: [id("fold"), id("fold")],
    outcome: check("parent_id IS NULL OR parent_id <> id"),
  },
  {
    name: "a record_link from document to contact stored with the contact as a",
    sql: insertLink,
    params: [id("link"), "contact", id("contact"), "document", id("doc-a")],
    outcome: "ok",
  },
  {
    name: "a record_link stored with the document as a",
    sql: insertLink,
    params: [id("link"), "document", id("doc-a"), "contact", id("contact")],
    outcome: check("a_type < b_type OR (a_type = b_type AND a_id < b_id)"),
  },
  {
    name: "an event of kind expiry without a document",
    sql: insertEvent,
    params: [id("event"), "expiry", null, null, null, null],
    outcome: check("kind <> 'expiry' OR document_id IS NOT NULL"),
  },
  {
    name: "an event repeating until a date it does not give",
    sql: insertEvent,
    params: [id("event"), "event", null, "until", null, null],
    outcome: check("repeat_end IS NOT 'until' OR repeat_until IS NOT NULL"),
  },
  {
    name: "an event repeating a count it does not give",
    sql: insertEvent,
    params: [id("event"), "event", null, "count", null, null],
    outcome: check("repeat_end IS NOT 'count' OR repeat_count IS NOT NULL"),
  },
  {
    name: "an expiry event of a document, repeating until a date",
    sql: insertEvent,
    params: [id("event"), "expiry", id("doc-a"), "until", "2027-12-01", null],
    outcome: "ok",
  },
  {
    name: "a contact with no given name, surname or organisation",
    sql: insertContact,
    params: [id("contact-2"), "person", null, null, null],
    outcome: check("coalesce(given_name, surname, organisation_name) IS NOT NULL"),
  },
  {
    name: "a contact that is only an organisation",
    sql: insertContact,
    params: [id("contact-2"), "organisation", null, null, "PT Kelvor"],
    outcome: "ok",
  },
  {
    name: "a sign_request wanted by the empty text",
    sql: insertSignRequest,
    params: [id("req"), id("doc-a"), id("contact"), ""],
    outcome: "ok",
  },
  {
    name: "a sign_request wanted by no date",
    sql: insertSignRequest,
    params: [id("req"), id("doc-a"), id("contact"), null],
    outcome: "ok",
  },
  {
    name: "a sign_request wanted by a text that is not a date",
    sql: insertSignRequest,
    params: [id("req"), id("doc-a"), id("contact"), "soon"],
    outcome: check("wanted_by IS NULL OR wanted_by = '' OR wanted_by GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'"),
  },
  {
    name: "peer_knowledge naming a device that paired_device lacks",
    sql: "INSERT INTO peer_knowledge (peer_device_id, origin_device_id, max_origin_seq, updated_at) VALUES (?, ?, 1, 1)",
    params: [id("phone"), id("phone")],
    outcome: "FOREIGN KEY constraint failed",
  },
];

const ROLLED_BACK = Symbol("rolled back");

/** Runs one statement in a transaction that is always rolled back, and answers how it ended. */
async function attempt(db: DbHandle, sql: string, params: SqlParam[] = []): Promise<string> {
  let outcome = "";
  await db
    .tx(async () => {
      try {
        await db.run(sql, params);
        outcome = "ok";
      } catch (error) {
        outcome = errorText(error);
      }
      throw ROLLED_BACK;
    })
    .catch((error: unknown) => {
      if (error !== ROLLED_BACK) throw error;
    });
  return outcome;
}

describe("the schema's checks and triggers", () => {
  let store: OpenStore;

  beforeAll(async () => {
    store = await openStoreAtVersion(currentSchemaVersion);
    const { db } = store;
    await db.tx(async () => {
      for (const [sql, params] of fixture) await db.run(sql, params);
    });
  });
  afterAll(async () => {
    await store?.harness.close();
  });

  it.each(cases)("$name: $outcome", async ({ sql, params, outcome }) => {
    expect(await attempt(store.db, sql, params)).toBe(outcome);
  });

  it("refuses, at versions 3 and 4, a sign_request without a date", async () => {
    for (const version of [3, 4]) {
      const older = await openStoreAtVersion(version);
      try {
        const tries = [null, "", "2026-12-01"].map((wantedBy) =>
          attempt(older.db, insertSignRequest, [id("req"), id("doc-a"), id("contact"), wantedBy]),
        );
        expect(await Promise.all(tries)).toEqual([
          "NOT NULL constraint failed: sign_request.wanted_by",
          check("wanted_by GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'"),
          "ok",
        ]);
      } finally {
        await older.harness.close();
      }
    }
  });
});

describe("references between synced tables", () => {
  let store: OpenStore;

  beforeAll(async () => {
    store = await openStoreAtVersion(currentSchemaVersion);
  });
  afterAll(async () => {
    await store?.harness.close();
  });

  const insertDocument = `INSERT INTO document (id, folder_id, kind, title, source, ${COMMON}) VALUES (?, ?, 'document', 'Akta', 'desktop_upload', ${ROW})`;

  it("accept a document filed in a missing folder until the commit, which fails and leaves nothing behind", async () => {
    const { db } = store;
    let insertResult: unknown;
    const failure = await db
      .tx(async () => {
        await db.run(insertFolder, [id("kept-out"), null]);
        insertResult = await db.run(insertDocument, [id("orphan"), id("no-such-folder")]);
      })
      .catch((error: unknown) => error);
    expect(insertResult).toMatchObject({ changes: 1 });
    expect(failure).toBe("FOREIGN KEY constraint failed");
    expect(await db.first("SELECT (SELECT count(*) FROM document) + (SELECT count(*) FROM folder) AS n")).toEqual({ n: 0 });
  });

  it("let a transaction write a document before its folder and a folder before its parent", async () => {
    const { db } = store;
    await db.tx(async () => {
      await db.run(insertDocument, [id("doc"), id("child")]);
      await db.run(insertFolder, [id("child"), id("parent")]);
      await db.run(insertFolder, [id("parent"), null]);
    });
    expect(await db.all("SELECT id, folder_id FROM document")).toEqual([{ id: id("doc"), folder_id: id("child") }]);
  });
});
