// The synced tables of the register in apply order (parents before children), with what capture,
// ordering and merge need to know of each. Both devices hold the same registry: its order and every
// value decide how rows travel and merge.

/** Every synced table has these; they are not listed among a table's own columns. */
export const commonColumns = ["id", "created_at", "updated_at", "deleted_at", "updated_by_device"] as const;

export interface SyncTableEntry {
  readonly name: string;
  /** Own columns in table order; these and `deleted_at` are diffed, merged and clocked. */
  readonly cols: readonly string[];
  /** Column → referenced table, for every column that holds another row's `id`. */
  readonly fks: ReadonlyMap<string, string>;
  /** References cleared rather than cascaded when the target is purged. */
  readonly softFks: readonly string[];
  /** References an insert from a batch may leave NULL until the target arrives. */
  readonly intraBatchDeferCols: readonly string[];
  /** Columns merged as one value. */
  readonly coupledGroups: readonly (readonly string[])[];
  /** Columns that never change once written. */
  readonly immutableCols: readonly string[];
  /** (type column, id column) pairs pointing at a row of the table the type names. */
  readonly poly: readonly (readonly [string, string])[];
  /** Rows are only ever inserted. */
  readonly appendOnly: boolean;
  /** The engine's own bookkeeping: no conflict records about its rows. */
  readonly system: boolean;
  /** The type name other rows' `poly` pairs use for this table. */
  readonly recordType: string | null;
}

type Reference = string | { table: string; soft?: boolean; deferred?: boolean };

interface EntrySpec {
  fks?: Record<string, Reference>;
  coupled?: string[][];
  immutable?: string[];
  poly?: [string, string][];
  appendOnly?: boolean;
  system?: boolean;
  recordType?: string;
}

function table(name: string, cols: string[], spec: EntrySpec = {}): SyncTableEntry {
  const fks = new Map<string, string>();
  const softFks: string[] = [];
  const intraBatchDeferCols: string[] = [];
  for (const [column, reference] of Object.entries(spec.fks ?? {})) {
    const target = typeof reference === "string" ? { table: reference } : reference;
    fks.set(column, target.table);
    if (target.soft) softFks.push(column);
    if (target.deferred) intraBatchDeferCols.push(column);
  }
  return Object.freeze({
    name,
    cols: Object.freeze(cols),
    fks,
    softFks: Object.freeze(softFks),
    intraBatchDeferCols: Object.freeze(intraBatchDeferCols),
    coupledGroups: Object.freeze((spec.coupled ?? []).map((group) => Object.freeze(group))),
    immutableCols: Object.freeze(spec.immutable ?? []),
    poly: Object.freeze((spec.poly ?? []).map((pair) => Object.freeze(pair))),
    appendOnly: spec.appendOnly ?? false,
    system: spec.system ?? false,
    recordType: spec.recordType ?? null,
  });
}

const soft = (target: string) => ({ table: target, soft: true });
const softDeferred = (target: string) => ({ table: target, soft: true, deferred: true });

const entries: readonly SyncTableEntry[] = Object.freeze([
  table("location", ["parent_id", "level", "name", "photo_file_id", "latitude", "longitude", "gps_accuracy_m", "gps_taken_at"], {
    fks: { parent_id: "location", photo_file_id: softDeferred("stored_file") },
    coupled: [["latitude", "longitude"]],
    recordType: "location",
  }),
  table("folder", ["parent_id", "name", "folder_type", "location_id", "template_key", "template_node_id", "sort_order", "last_opened_at"], {
    fks: { parent_id: "folder", location_id: soft("location") },
    recordType: "folder",
  }),
  table(
    "stored_file",
    ["sha256", "byte_size", "mime_type", "original_name", "page_count", "width_px", "height_px", "duration_ms", "purpose"],
    {
      immutable: ["sha256", "byte_size"],
    },
  ),
  table("contact", ["kind", "given_name", "surname", "organisation_name", "date_of_birth", "id_number", "description", "url", "note"], {
    coupled: [["kind", "given_name", "surname", "organisation_name"]],
    recordType: "contact",
  }),
  table("contact_point", ["contact_id", "kind", "value", "label", "sort_order"], {
    fks: { contact_id: "contact" },
  }),
  table(
    "document",
    [
      "folder_id",
      "kind",
      "title",
      "description",
      "doc_type",
      "source",
      "received_via",
      "sender_label",
      "current_version_id",
      "location_id",
      "expiry_on",
      "sign_status",
      "wanted_back_on",
      "merged_into_id",
      "filed_at",
      "last_opened_at",
      "pdf_key",
      "page_count",
    ],
    {
      fks: {
        folder_id: soft("folder"),
        current_version_id: softDeferred("document_version"),
        location_id: soft("location"),
        merged_into_id: softDeferred("document"),
      },
      recordType: "document",
    },
  ),
  table("document_version", ["document_id", "stored_file_id", "version_no", "change_kind", "parent_version_id", "converted_from_file_id"], {
    fks: {
      document_id: "document",
      stored_file_id: "stored_file",
      parent_version_id: softDeferred("document_version"),
      converted_from_file_id: soft("stored_file"),
    },
  }),
  table(
    "ai_result",
    [
      "document_id",
      "document_version_id",
      "job_no",
      "model_id",
      "model_version",
      "result_json",
      "confidence",
      "review_state",
      "reviewed_at",
      "ran_on_device",
      "ran_at",
    ],
    { fks: { document_id: "document", document_version_id: soft("document_version") } },
  ),
  table(
    "ai_result_item",
    ["ai_result_id", "item_kind", "value", "page_no", "box_x", "box_y", "box_w", "box_h", "confidence", "review_state"],
    {
      fks: { ai_result_id: "ai_result" },
    },
  ),
  table("document_text", ["document_id", "document_version_id", "page_no", "body", "method", "language", "ai_result_id"], {
    fks: { document_id: "document", document_version_id: "document_version", ai_result_id: soft("ai_result") },
  }),
  table("document_note", ["document_id", "body", "method", "language", "audio_file_id", "ai_result_id"], {
    fks: { document_id: "document", audio_file_id: soft("stored_file"), ai_result_id: soft("ai_result") },
  }),
  table("scanned_code", ["document_id", "format", "payload", "read_from", "read_at"], {
    fks: { document_id: soft("document") },
  }),
  table("sign_request", ["document_id", "from_contact_id", "channel", "received_at", "wanted_by", "fields_json", "status"], {
    fks: { document_id: "document", from_contact_id: "contact" },
  }),
  table("tag", ["name"], { recordType: "tag" }),
  table("tag_link", ["tag_id", "target_type", "target_id"], {
    fks: { tag_id: "tag" },
    poly: [["target_type", "target_id"]],
  }),
  table("favourite", ["target_type", "target_id"], { poly: [["target_type", "target_id"]] }),
  table(
    "event",
    [
      "title",
      "event_date",
      "start_time",
      "time_zone",
      "colour",
      "kind",
      "document_id",
      "origin",
      "repeat_rule",
      "repeat_end",
      "repeat_until",
      "repeat_count",
    ],
    {
      fks: { document_id: "document" },
      coupled: [["repeat_rule", "repeat_end", "repeat_until", "repeat_count"]],
      recordType: "event",
    },
  ),
  table("reminder", ["event_id", "days_before", "time_of_day"], { fks: { event_id: "event" } }),
  table("vault_entry", ["title", "sealed_payload", "seal_nonce", "key_version"], {
    coupled: [["sealed_payload", "seal_nonce", "key_version"]],
    recordType: "vault_entry",
  }),
  table("vault_entry_history", ["vault_entry_id", "sealed_payload", "seal_nonce", "key_version", "reason", "replaced_device_id"], {
    fks: { vault_entry_id: "vault_entry" },
    coupled: [["sealed_payload", "seal_nonce", "key_version"]],
    system: true,
  }),
  table("signature_specimen", ["kind", "method", "image_file_id", "typed_text", "font_name", "stroke_data", "is_default"], {
    fks: { image_file_id: "stored_file" },
    coupled: [["method", "typed_text"]],
    recordType: "signature_specimen",
  }),
  table(
    "signed_copy",
    [
      "source_document_id",
      "source_version_id",
      "source_sha256",
      "result_document_id",
      "result_version_id",
      "result_sha256",
      "uncertified",
      "signed_at",
      "signed_on_device",
    ],
    {
      fks: {
        source_document_id: soft("document"),
        source_version_id: soft("document_version"),
        result_document_id: "document",
        result_version_id: "document_version",
      },
      immutable: ["source_sha256", "result_sha256", "uncertified", "result_document_id", "result_version_id"],
    },
  ),
  table(
    "placed_mark",
    [
      "signed_copy_id",
      "page_no",
      "kind",
      "specimen_id",
      "image_file_id",
      "text_value",
      "x_pt",
      "y_pt",
      "width_pt",
      "height_pt",
      "rotation_deg",
    ],
    { fks: { signed_copy_id: "signed_copy", specimen_id: soft("signature_specimen"), image_file_id: "stored_file" } },
  ),
  table("envelope", ["title", "signing_order", "state", "queued_at"], {
    coupled: [["state", "queued_at"]],
    recordType: "envelope",
  }),
  table("envelope_signer", ["envelope_id", "contact_id", "name", "email", "role", "order_no", "deadline_on", "is_preparer"], {
    fks: { envelope_id: "envelope", contact_id: soft("contact") },
  }),
  table("envelope_document", ["envelope_id", "document_id", "document_version_id", "display_name", "sort_order"], {
    fks: { envelope_id: "envelope", document_id: "document", document_version_id: "document_version" },
  }),
  table(
    "envelope_field",
    ["envelope_id", "envelope_document_id", "envelope_signer_id", "kind", "page_no", "x_pt", "y_pt", "width_pt", "height_pt"],
    {
      fks: { envelope_id: "envelope", envelope_document_id: "envelope_document", envelope_signer_id: "envelope_signer" },
    },
  ),
  table("record_link", ["a_type", "a_id", "b_type", "b_id"], {
    coupled: [["a_type", "a_id", "b_type", "b_id"]],
    poly: [
      ["a_type", "a_id"],
      ["b_type", "b_id"],
    ],
  }),
  table("trash_entry", ["record_type", "record_id", "trash_group_id", "old_path", "deleted_on_device", "restored_at"], {
    poly: [["record_type", "record_id"]],
    system: true,
  }),
  table(
    "activity_log",
    [
      "device_id",
      "device_seq",
      "occurred_at",
      "time_source",
      "action",
      "record_type",
      "record_id",
      "summary",
      "detail_json",
      "prev_hash",
      "entry_hash",
    ],
    { appendOnly: true, system: true },
  ),
  table("sync_tombstone", ["table_name", "row_id", "purged_at", "purged_on_device"], { system: true }),
]);

/** The synced tables in apply order; lookups take canonical names only. */
export class SyncTableRegistry {
  private readonly byName: ReadonlyMap<string, { entry: SyncTableEntry; position: number }>;

  constructor(readonly entries: readonly SyncTableEntry[]) {
    this.byName = new Map(entries.map((entry, position) => [entry.name, { entry, position }]));
  }

  entry(name: string): SyncTableEntry | undefined {
    return this.byName.get(name)?.entry;
  }

  /** 0 for the first table applied; undefined for a table outside the registry. */
  position(name: string): number | undefined {
    return this.byName.get(name)?.position;
  }

  has(name: string): boolean {
    return this.byName.has(name);
  }

  names(): string[] {
    return this.entries.map((entry) => entry.name);
  }
}

export const syncTableRegistry = new SyncTableRegistry(entries);

/** Own columns, then `deleted_at`: the columns that are diffed, merged and given clocks. */
export function trackedColumns(entry: SyncTableEntry): string[] {
  return [...entry.cols, "deleted_at"];
}

/** Every column of a synced row: the common ones first, as every INSERT writes them. */
export function allColumns(entry: SyncTableEntry): string[] {
  return [...commonColumns, ...entry.cols];
}

/** Whether a column name from outside is one of the table's real columns (and so safe in SQL). */
export function isTableColumn(entry: SyncTableEntry, column: string): boolean {
  return (commonColumns as readonly string[]).includes(column) || entry.cols.includes(column);
}

const TABLE_ALIASES: ReadonlyMap<string, string> = new Map([
  ["calendar_event", "event"],
  ["envelope_recipient", "envelope_signer"],
  ["specimen", "signature_specimen"],
]);

/** Older names a peer may still send; every other name stands for itself. */
export function canonicalTable(name: string): string {
  return TABLE_ALIASES.get(name) ?? name;
}

/** The value of a `poly` type column → the table it names. Other values point at nothing checked. */
export const polyTypeTables: ReadonlyMap<string, string> = new Map([
  ["location", "location"],
  ["folder", "folder"],
  ["contact", "contact"],
  ["document", "document"],
  ["tag", "tag"],
  ["event", "event"],
  ["calendar_event", "event"],
  ["vault_entry", "vault_entry"],
  ["signature_specimen", "signature_specimen"],
  ["specimen", "signature_specimen"],
  ["envelope", "envelope"],
]);
