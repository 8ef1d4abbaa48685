// Small fixture stores for the repository and search tests: rows written straight into the real
// schema with readable identifiers, and a handle that counts the statements a read sends.
import type { DbHandle, Row, RunResult, SqlParam } from "../db_handle";

/** A readable 36-character identifier: the name padded with dots. */
export function rid(name: string): string {
  if (name.length > 36) throw new Error(`fixture id too long: ${name}`);
  return name.padEnd(36, ".");
}

export const T0 = Date.parse("2026-11-01T08:00:00.000Z");
export const HOUR = 3_600_000;

const SHA = "a".repeat(64);

interface RowTimes {
  created?: number;
  updated?: number;
  deleted?: number | null;
  device?: string;
}

function times(o: RowTimes): [number, number, number | null, string] {
  const created = o.created ?? T0;
  return [created, o.updated ?? created, o.deleted ?? null, o.device ?? "fixture"];
}

const COMMON = "created_at, updated_at, deleted_at, updated_by_device";

/** Inserts rows with defaults for every column the tests do not care about. */
export class FixtureRows {
  constructor(private readonly db: DbHandle) {}

  async location(id: string, o: { parent?: string | null; level: number; name: string } & RowTimes): Promise<void> {
    await this.db.run(`INSERT INTO location (id, parent_id, level, name, ${COMMON}) VALUES (?, ?, ?, ?, ?, ?, ?, ?)`, [
      rid(id),
      o.parent ? rid(o.parent) : null,
      o.level,
      o.name,
      ...times(o),
    ]);
  }

  async folder(
    id: string,
    o: { name: string; parent?: string | null; type?: string; location?: string; sort?: number | null; opened?: number } & RowTimes,
  ): Promise<void> {
    await this.db.run(
      `INSERT INTO folder (id, parent_id, name, folder_type, location_id, sort_order, last_opened_at, ${COMMON}) ` +
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      [
        rid(id),
        o.parent ? rid(o.parent) : null,
        o.name,
        o.type ?? "folder",
        o.location ? rid(o.location) : null,
        o.sort === undefined ? 1 : o.sort,
        o.opened ?? null,
        ...times(o),
      ],
    );
  }

  async document(
    id: string,
    o: {
      title: string;
      folder?: string | null;
      description?: string | null;
      location?: string;
      filed?: number | null;
      opened?: number;
      expiry?: string;
      merged?: string;
      version?: string;
      pdfKey?: string;
      pages?: number;
    } & RowTimes,
  ): Promise<void> {
    await this.db.run(
      "INSERT INTO document (id, folder_id, kind, title, description, source, current_version_id, location_id, expiry_on, " +
        `merged_into_id, filed_at, last_opened_at, pdf_key, page_count, ${COMMON}) ` +
        "VALUES (?, ?, 'document', ?, ?, 'file_picker', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
      [
        rid(id),
        o.folder ? rid(o.folder) : null,
        o.title,
        o.description ?? null,
        o.version ? rid(o.version) : null,
        o.location ? rid(o.location) : null,
        o.expiry ?? null,
        o.merged ? rid(o.merged) : null,
        o.filed === undefined ? (o.created ?? T0) : o.filed,
        o.opened ?? null,
        o.pdfKey ?? null,
        o.pages ?? 1,
        ...times(o),
      ],
    );
  }

  async version(id: string, o: { document: string; no: number } & RowTimes): Promise<void> {
    const file = `${id}-file`;
    await this.db.run(
      `INSERT INTO stored_file (id, sha256, byte_size, mime_type, purpose, ${COMMON}) VALUES (?, ?, 1, 'application/pdf', 'document', ?, ?, ?, ?)`,
      [rid(file), SHA, ...times({})],
    );
    await this.db.run(
      `INSERT INTO document_version (id, document_id, stored_file_id, version_no, change_kind, ${COMMON}) VALUES (?, ?, ?, ?, 'original', ?, ?, ?, ?)`,
      [rid(id), rid(o.document), rid(file), o.no, ...times(o)],
    );
  }

  async text(id: string, o: { document: string; version: string; page: number; body: string } & RowTimes): Promise<void> {
    await this.db.run(
      `INSERT INTO document_text (id, document_id, document_version_id, page_no, body, method, ${COMMON}) VALUES (?, ?, ?, ?, ?, 'ocr', ?, ?, ?, ?)`,
      [rid(id), rid(o.document), rid(o.version), o.page, o.body, ...times(o)],
    );
  }

  async tag(id: string, name: string, o: RowTimes = {}): Promise<void> {
    await this.db.run(`INSERT INTO tag (id, name, ${COMMON}) VALUES (?, ?, ?, ?, ?, ?)`, [rid(id), name, ...times(o)]);
  }

  async tagLink(id: string, o: { tag: string; document: string } & RowTimes): Promise<void> {
    await this.db.run(`INSERT INTO tag_link (id, tag_id, target_type, target_id, ${COMMON}) VALUES (?, ?, 'document', ?, ?, ?, ?, ?)`, [
      rid(id),
      rid(o.tag),
      rid(o.document),
      ...times(o),
    ]);
  }

  async favourite(id: string, o: { document: string } & RowTimes): Promise<void> {
    await this.db.run(`INSERT INTO favourite (id, target_type, target_id, ${COMMON}) VALUES (?, 'document', ?, ?, ?, ?, ?)`, [
      rid(id),
      rid(o.document),
      ...times(o),
    ]);
  }

  async contact(
    id: string,
    o: { kind: "person" | "organisation"; given?: string; surname?: string; organisation?: string } & RowTimes,
  ): Promise<void> {
    await this.db.run(
      `INSERT INTO contact (id, kind, given_name, surname, organisation_name, ${COMMON}) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)`,
      [rid(id), o.kind, o.given ?? null, o.surname ?? null, o.organisation ?? null, ...times(o)],
    );
  }

  async signRequest(
    id: string,
    o: { document: string; contact: string; wantedBy: string | null; received: number; status?: string; fields?: string } & RowTimes,
  ): Promise<void> {
    await this.db.run(
      "INSERT INTO sign_request (id, document_id, from_contact_id, channel, received_at, wanted_by, fields_json, status, " +
        `${COMMON}) VALUES (?, ?, ?, 'email', ?, ?, ?, ?, ?, ?, ?, ?)`,
      [rid(id), rid(o.document), rid(o.contact), o.received, o.wantedBy, o.fields ?? "[]", o.status ?? "waiting", ...times(o)],
    );
  }
}

/** Passes every call on and records the statements sent (a transaction's begin and end are not counted). */
export class CountingHandle implements DbHandle {
  statements: string[] = [];
  params: (readonly SqlParam[])[] = [];

  constructor(private readonly inner: DbHandle) {}

  get count(): number {
    return this.statements.length;
  }

  reset(): void {
    this.statements = [];
    this.params = [];
  }

  private record(sql: string, params: readonly SqlParam[] = []): void {
    this.statements.push(sql);
    this.params.push(params);
  }

  exec(sql: string): Promise<void> {
    this.record(sql);
    return this.inner.exec(sql);
  }

  run(sql: string, params?: readonly SqlParam[]): Promise<RunResult> {
    this.record(sql, params);
    return this.inner.run(sql, params);
  }

  all<T extends Row = Row>(sql: string, params?: readonly SqlParam[]): Promise<T[]> {
    this.record(sql, params);
    return this.inner.all<T>(sql, params);
  }

  first<T extends Row = Row>(sql: string, params?: readonly SqlParam[]): Promise<T | null> {
    this.record(sql, params);
    return this.inner.first<T>(sql, params);
  }

  tx(work: () => Promise<unknown>): Promise<void> {
    return this.inner.tx(work);
  }

  exclusiveTx(work: () => Promise<unknown>): Promise<void> {
    return this.inner.exclusiveTx(work);
  }

  whenIdle(): Promise<void> {
    return this.inner.whenIdle();
  }
}
