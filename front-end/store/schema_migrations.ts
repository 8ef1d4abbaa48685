// The document store's schema as its five migration steps. The schema is a file format shared with
// other builds and with the phone: names, column order, types, constraints, defaults, index
// definitions and trigger messages must stay exactly as they are. Steps are never edited once
// shipped; a change to the schema is a new step.

// Tables that never leave this device: identity, settings, pairing, sync bookkeeping, caches.
const localTables: readonly string[] = [
  `CREATE TABLE this_device (
    device_id TEXT PRIMARY KEY NOT NULL CHECK (length(device_id) = 36),
    device_name TEXT NOT NULL,
    platform TEXT NOT NULL CHECK (platform IN ('android', 'windows')),
    cert_fingerprint TEXT CHECK (cert_fingerprint IS NULL OR length(cert_fingerprint) = 64),
    created_at INTEGER NOT NULL,
    next_change_seq INTEGER NOT NULL DEFAULT 1,
    next_activity_seq INTEGER NOT NULL DEFAULT 1
  )`,
  `CREATE TABLE setting (
    key TEXT PRIMARY KEY NOT NULL,
    value TEXT NOT NULL,
    updated_at INTEGER NOT NULL
  )`,
  `CREATE TABLE key_wrap (
    id TEXT PRIMARY KEY NOT NULL,
    purpose TEXT NOT NULL CHECK (purpose IN ('vault_key')),
    key_version INTEGER NOT NULL,
    wrapped_key BLOB NOT NULL,
    wrap_method TEXT NOT NULL,
    kdf_params TEXT,
    created_at INTEGER NOT NULL
  )`,
  `CREATE TABLE paired_device (
    device_id TEXT PRIMARY KEY NOT NULL CHECK (length(device_id) = 36),
    device_name TEXT NOT NULL,
    platform TEXT NOT NULL CHECK (platform IN ('android', 'windows')),
    cert_fingerprint TEXT CHECK (cert_fingerprint IS NULL OR length(cert_fingerprint) = 64),
    addresses TEXT NOT NULL DEFAULT '[]',
    port INTEGER,
    bundle_secret_wrapped BLOB,
    schema_version_seen INTEGER,
    paired_at INTEGER NOT NULL,
    last_seen_at INTEGER,
    last_sync_at INTEGER,
    removed_at INTEGER
  )`,
  `CREATE TABLE pairing_token (
    token_hash TEXT PRIMARY KEY NOT NULL,
    created_at INTEGER NOT NULL,
    expires_at INTEGER,
    used_at INTEGER,
    used_by_device_id TEXT
  )`,
  `CREATE TABLE change_log (
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    origin_device_id TEXT NOT NULL,
    origin_seq INTEGER NOT NULL,
    changeset BLOB NOT NULL,
    tables_touched TEXT NOT NULL,
    byte_size INTEGER NOT NULL,
    schema_version INTEGER NOT NULL,
    recorded_at INTEGER NOT NULL,
    received_from_device_id TEXT,
    UNIQUE (origin_device_id, origin_seq)
  )`,
  `CREATE TABLE peer_knowledge (
    peer_device_id TEXT NOT NULL REFERENCES paired_device(device_id),
    origin_device_id TEXT NOT NULL,
    max_origin_seq INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    PRIMARY KEY (peer_device_id, origin_device_id)
  )`,
  `CREATE TABLE sync_run (
    id TEXT PRIMARY KEY NOT NULL,
    peer_device_id TEXT,
    transport TEXT NOT NULL CHECK (transport IN ('network', 'sync_file_out', 'sync_file_in')),
    started_at INTEGER NOT NULL,
    ended_at INTEGER,
    outcome TEXT CHECK (outcome IS NULL OR outcome IN ('ok', 'conflicts', 'interrupted', 'refused_schema', 'refused_certificate', 'failed')),
    changes_sent INTEGER NOT NULL DEFAULT 0,
    changes_applied INTEGER NOT NULL DEFAULT 0,
    files_sent INTEGER NOT NULL DEFAULT 0,
    files_received INTEGER NOT NULL DEFAULT 0,
    files_rejected INTEGER NOT NULL DEFAULT 0,
    message TEXT
  )`,
  `CREATE INDEX sync_run_peer_time ON sync_run (peer_device_id, started_at)`,
  `CREATE TABLE sync_pending (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    change_log_seq INTEGER NOT NULL REFERENCES change_log(seq),
    table_name TEXT NOT NULL,
    row_id TEXT NOT NULL,
    reason TEXT NOT NULL CHECK (reason IN ('not_found', 'constraint', 'foreign_key')),
    change_blob BLOB NOT NULL,
    first_seen_at INTEGER NOT NULL,
    tries INTEGER NOT NULL DEFAULT 0,
    last_error TEXT,
    reported_at INTEGER,
    settled_at INTEGER
  )`,
  `CREATE INDEX sync_pending_open ON sync_pending (settled_at, first_seen_at)`,
  `CREATE TABLE sync_conflict (
    id TEXT PRIMARY KEY NOT NULL,
    sync_run_id TEXT REFERENCES sync_run(id),
    case_code TEXT NOT NULL CHECK (case_code IN ('C-1','C-2','C-3','C-4','C-5','C-6','C-7','C-8','C-9','C-10','C-11','C-12','BS-01','BS-02')),
    table_name TEXT NOT NULL,
    row_id TEXT NOT NULL,
    column_name TEXT,
    local_value TEXT,
    remote_value TEXT,
    local_device_id TEXT NOT NULL,
    remote_device_id TEXT NOT NULL,
    local_updated_at INTEGER,
    remote_updated_at INTEGER,
    settled_by TEXT NOT NULL CHECK (settled_by IN ('rule', 'person', 'open')),
    winner TEXT CHECK (winner IS NULL OR winner IN ('local', 'remote', 'both')),
    detected_at INTEGER NOT NULL,
    settled_at INTEGER,
    CHECK (table_name NOT IN ('vault_entry', 'vault_entry_history') OR (local_value IS NULL AND remote_value IS NULL))
  )`,
  `CREATE INDEX sync_conflict_open ON sync_conflict (settled_by, detected_at)`,
  `CREATE TABLE file_transfer (
    id TEXT PRIMARY KEY NOT NULL,
    peer_device_id TEXT NOT NULL,
    direction TEXT NOT NULL CHECK (direction IN ('send', 'receive')),
    sha256 TEXT NOT NULL CHECK (length(sha256) = 64),
    total_bytes INTEGER NOT NULL CHECK (total_bytes >= 0),
    bytes_done INTEGER NOT NULL DEFAULT 0 CHECK (bytes_done >= 0),
    transfer_ref TEXT,
    temp_path TEXT,
    state TEXT NOT NULL CHECK (state IN ('waiting', 'running', 'paused', 'done', 'rejected_hash', 'failed')),
    started_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    error TEXT
  )`,
  `CREATE INDEX file_transfer_state ON file_transfer (state, peer_device_id)`,
  `CREATE TABLE blob (
    sha256 TEXT PRIMARY KEY NOT NULL CHECK (length(sha256) = 64),
    byte_size INTEGER NOT NULL CHECK (byte_size >= 0),
    rel_path TEXT NOT NULL,
    sealed INTEGER NOT NULL DEFAULT 1 CHECK (sealed IN (0, 1)),
    seal_key_version INTEGER,
    state TEXT NOT NULL CHECK (state IN ('present', 'missing', 'receiving', 'rejected')),
    stored_at INTEGER,
    last_verified_at INTEGER
  )`,
  `CREATE TABLE document_embedding (
    document_id TEXT NOT NULL,
    chunk_no INTEGER NOT NULL,
    model_id TEXT NOT NULL,
    dims INTEGER NOT NULL,
    vector BLOB NOT NULL,
    source_text_hash TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    PRIMARY KEY (document_id, chunk_no, model_id)
  )`,
  `CREATE TABLE ai_job (
    id TEXT PRIMARY KEY NOT NULL,
    document_id TEXT NOT NULL,
    job_no INTEGER NOT NULL CHECK (job_no BETWEEN 1 AND 8),
    state TEXT NOT NULL CHECK (state IN ('waiting', 'running', 'done', 'failed')),
    queued_at INTEGER NOT NULL,
    started_at INTEGER,
    finished_at INTEGER,
    attempts INTEGER NOT NULL DEFAULT 0,
    error TEXT
  )`,
  `CREATE INDEX ai_job_waiting ON ai_job (state, queued_at)`,
  `CREATE TABLE notification_schedule (
    id TEXT PRIMARY KEY NOT NULL,
    reminder_id TEXT NOT NULL,
    event_id TEXT NOT NULL,
    occurrence_date TEXT NOT NULL,
    fire_at INTEGER NOT NULL,
    os_notification_id TEXT,
    state TEXT NOT NULL CHECK (state IN ('scheduled', 'fired', 'cancelled')),
    updated_at INTEGER NOT NULL
  )`,
  `CREATE INDEX notification_schedule_fire ON notification_schedule (state, fire_at)`,
  `CREATE TABLE folder_template (
    template_key TEXT PRIMARY KEY NOT NULL CHECK (template_key IN ('business', 'school', 'student', 'personal')),
    label_en TEXT NOT NULL,
    label_id TEXT NOT NULL,
    content_version INTEGER NOT NULL
  )`,
  `CREATE TABLE folder_template_node (
    id TEXT PRIMARY KEY NOT NULL,
    template_key TEXT NOT NULL REFERENCES folder_template(template_key),
    parent_node_id TEXT REFERENCES folder_template_node(id),
    name TEXT NOT NULL,
    folder_type TEXT NOT NULL DEFAULT 'folder' CHECK (folder_type IN ('folder', 'expanding_file', 'display_book', 'laf', 'ring_binder', 'suspension_file')),
    sort_order INTEGER NOT NULL
  )`,
  `CREATE TABLE contact_form_message (
    id TEXT PRIMARY KEY NOT NULL,
    sender_name TEXT NOT NULL,
    sender_email TEXT NOT NULL,
    message TEXT NOT NULL,
    state TEXT NOT NULL CHECK (state IN ('draft', 'waiting', 'handed_over')),
    created_at INTEGER NOT NULL,
    handed_over_at INTEGER
  )`,
];

// Tables carried between devices. References among them are deferred to the commit so that a
// transaction (a sync import, say) may insert rows in any order.
const syncedTables: readonly string[] = [
  `CREATE TABLE stored_file (
    id TEXT PRIMARY KEY NOT NULL CHECK (length(id) = 36),
    sha256 TEXT NOT NULL CHECK (length(sha256) = 64),
    byte_size INTEGER NOT NULL CHECK (byte_size >= 0),
    mime_type TEXT NOT NULL,
    original_name TEXT,
    page_count INTEGER CHECK (page_count IS NULL OR page_count >= 1),
    width_px INTEGER,
    height_px INTEGER,
    duration_ms INTEGER,
    purpose TEXT NOT NULL CHECK (purpose IN ('document', 'shelf_photo', 'specimen_image', 'voice_note', 'converted_source')),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    updated_by_device TEXT NOT NULL
  )`,
  `CREATE INDEX stored_file_sha ON stored_file (sha256)`,
  `CREATE TABLE location (
    id TEXT PRIMARY KEY NOT NULL CHECK (length(id) = 36),
    parent_id TEXT REFERENCES location(id) DEFERRABLE INITIALLY DEFERRED,
    level INTEGER NOT NULL CHECK (level IN (1, 2, 3)),
    name TEXT NOT NULL CHECK (length(trim(name)) > 0),
    photo_file_id TEXT REFERENCES stored_file(id) DEFERRABLE INITIALLY DEFERRED,
    latitude REAL CHECK (latitude IS NULL OR latitude BETWEEN -90 AND 90),
    longitude REAL CHECK (longitude IS NULL OR longitude BETWEEN -180 AND 180),
    gps_accuracy_m REAL,
    gps_taken_at INTEGER,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    updated_by_device TEXT NOT NULL,
    CHECK ((level = 1 AND parent_id IS NULL) OR (level > 1 AND parent_id IS NOT NULL)),
    CHECK ((latitude IS NULL) = (longitude IS NULL))
  )`,
  `CREATE INDEX location_parent ON location (parent_id)`,
  `CREATE TABLE folder (
    id TEXT PRIMARY KEY NOT NULL CHECK (length(id) = 36),
    parent_id TEXT REFERENCES folder(id) DEFERRABLE INITIALLY DEFERRED,
    name TEXT NOT NULL CHECK (length(trim(name)) > 0),
    folder_type TEXT NOT NULL DEFAULT 'folder' CHECK (folder_type IN ('folder', 'expanding_file', 'display_book', 'laf', 'ring_binder', 'suspension_file')),
    location_id TEXT REFERENCES location(id) DEFERRABLE INITIALLY DEFERRED,
    template_key TEXT,
    template_node_id TEXT,
    sort_order INTEGER,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    updated_by_device TEXT NOT NULL,
    CHECK (parent_id IS NULL OR parent_id <> id)
  )`,
  `CREATE INDEX folder_parent_name ON folder (parent_id, lower(name)) WHERE deleted_at IS NULL`,
  `CREATE TABLE document (
    id TEXT PRIMARY KEY NOT NULL CHECK (length(id) = 36),
    folder_id TEXT REFERENCES folder(id) DEFERRABLE INITIALLY DEFERRED,
    kind TEXT NOT NULL CHECK (kind IN ('document', 'photo')),
    title TEXT NOT NULL CHECK (length(trim(title)) > 0),
    description TEXT,
    doc_type TEXT,
    source TEXT NOT NULL CHECK (source IN ('camera_scan', 'camera_photo', 'gallery', 'file_picker', 'share_in', 'desktop_upload', 'signed_copy', 'converted')),
    received_via TEXT,
    sender_label TEXT,
    current_version_id TEXT REFERENCES document_version(id) DEFERRABLE INITIALLY DEFERRED,
    location_id TEXT REFERENCES location(id) DEFERRABLE INITIALLY DEFERRED,
    expiry_on TEXT CHECK (expiry_on IS NULL OR expiry_on GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
    sign_status TEXT NOT NULL DEFAULT 'none' CHECK (sign_status IN ('none', 'to_sign', 'signed')),
    wanted_back_on TEXT CHECK (wanted_back_on IS NULL OR wanted_back_on GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
    merged_into_id TEXT REFERENCES document(id) DEFERRABLE INITIALLY DEFERRED,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    updated_by_device TEXT NOT NULL
  )`,
  `CREATE INDEX document_folder ON document (folder_id) WHERE deleted_at IS NULL`,
  `CREATE INDEX document_to_sign ON document (wanted_back_on) WHERE sign_status = 'to_sign' AND deleted_at IS NULL`,
  `CREATE INDEX document_expiry ON document (expiry_on) WHERE expiry_on IS NOT NULL AND deleted_at IS NULL`,
  `CREATE INDEX document_location ON document (location_id)`,
  `CREATE INDEX document_created ON document (created_at)`,
  `CREATE TABLE document_version (
    id TEXT PRIMARY KEY NOT NULL CHECK (length(id) = 36),
    document_id TEXT NOT NULL REFERENCES document(id) DEFERRABLE INITIALLY DEFERRED,
    stored_file_id TEXT NOT NULL REFERENCES stored_file(id) DEFERRABLE INITIALLY DEFERRED,
    version_no INTEGER NOT NULL CHECK (version_no >= 1),
    change_kind TEXT NOT NULL CHECK (change_kind IN ('original', 'crop', 'rotate', 'annotate', 'converted')),
    parent_version_id TEXT REFERENCES document_version(id) DEFERRABLE INITIALLY DEFERRED,
    converted_from_file_id TEXT REFERENCES stored_file(id) DEFERRABLE INITIALLY DEFERRED,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    updated_by_device TEXT NOT NULL
  )`,
  `CREATE INDEX document_version_document ON document_version (document_id)`,
  `CREATE INDEX document_version_file ON document_version (stored_file_id)`,
  `CREATE TABLE ai_result (
    id TEXT PRIMARY KEY NOT NULL CHECK (length(id) = 36),
    document_id TEXT NOT NULL REFERENCES document(id) DEFERRABLE INITIALLY DEFERRED,
    document_version_id TEXT REFERENCES document_version(id) DEFERRABLE INITIALLY DEFERRED,
    job_no INTEGER NOT NULL CHECK (job_no IN (1, 2, 3, 4, 6, 7, 8)),
    model_id TEXT NOT NULL,
    model_version TEXT,
    result_json TEXT,
    confidence REAL CHECK (confidence IS NULL OR confidence BETWEEN 0 AND 1),
    review_state TEXT NOT NULL DEFAULT 'suggested' CHECK (review_state IN ('suggested', 'accepted', 'changed', 'dismissed', 'not_applicable')),
    reviewed_at INTEGER,
    ran_on_device TEXT NOT NULL,
    ran_at INTEGER NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    updated_by_device TEXT NOT NULL
  )`,
  `CREATE INDEX ai_result_document_job ON ai_result (document_id, job_no)`,
  `CREATE TABLE ai_result_item (
    id TEXT PRIMARY KEY NOT NULL CHECK (length(id) = 36),
    ai_result_id TEXT NOT NULL REFERENCES ai_result(id) DEFERRABLE INITIALLY DEFERRED,
    item_kind TEXT NOT NULL CHECK (item_kind IN ('page_corners', 'doc_type', 'title', 'folder', 'date', 'signature', 'stamp', 'e_meterai', 'identity_number', 'qr', 'face', 'amount', 'reference', 'bank')),
    value TEXT,
    page_no INTEGER,
    box_x REAL,
    box_y REAL,
    box_w REAL,
    box_h REAL,
    confidence REAL CHECK (confidence IS NULL OR confidence BETWEEN 0 AND 1),
    review_state TEXT NOT NULL DEFAULT 'suggested' CHECK (review_state IN ('suggested', 'accepted', 'changed', 'dismissed', 'not_applicable')),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    updated_by_device TEXT NOT NULL
  )`,
  `CREATE INDEX ai_result_item_result ON ai_result_item (ai_result_id)`,
  `CREATE TABLE document_text (
    id TEXT PRIMARY KEY NOT NULL CHECK (length(id) = 36),
    document_id TEXT NOT NULL REFERENCES document(id) DEFERRABLE INITIALLY DEFERRED,
    document_version_id TEXT NOT NULL REFERENCES document_version(id) DEFERRABLE INITIALLY DEFERRED,
    page_no INTEGER NOT NULL CHECK (page_no >= 1),
    body TEXT NOT NULL,
    method TEXT NOT NULL CHECK (method IN ('ocr', 'pdf_text', 'converted')),
    language TEXT CHECK (language IS NULL OR language IN ('id', 'en')),
    ai_result_id TEXT REFERENCES ai_result(id) DEFERRABLE INITIALLY DEFERRED,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    updated_by_device TEXT NOT NULL
  )`,
  `CREATE INDEX document_text_document ON document_text (document_id, page_no)`,
  `CREATE TABLE document_note (
    id TEXT PRIMARY KEY NOT NULL CHECK (length(id) = 36),
    document_id TEXT NOT NULL REFERENCES document(id) DEFERRABLE INITIALLY DEFERRED,
    body TEXT NOT NULL,
    method TEXT NOT NULL CHECK (method IN ('typed', 'voice')),
    language TEXT CHECK (language IS NULL OR language IN ('id', 'en')),
    audio_file_id TEXT REFERENCES stored_file(id) DEFERRABLE INITIALLY DEFERRED,
    ai_result_id TEXT REFERENCES ai_result(id) DEFERRABLE INITIALLY DEFERRED,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    updated_by_device TEXT NOT NULL
  )`,
  `CREATE INDEX document_note_document ON document_note (document_id)`,
  `CREATE TABLE tag (
    id TEXT PRIMARY KEY NOT NULL CHECK (length(id) = 36),
    name TEXT NOT NULL CHECK (length(trim(name)) > 0),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    updated_by_device TEXT NOT NULL
  )`,
  `CREATE INDEX tag_name ON tag (lower(name)) WHERE deleted_at IS NULL`,
  `CREATE TABLE tag_link (
    id TEXT PRIMARY KEY NOT NULL CHECK (length(id) = 36),
    tag_id TEXT NOT NULL REFERENCES tag(id) DEFERRABLE INITIALLY DEFERRED,
    target_type TEXT NOT NULL CHECK (target_type IN ('document', 'contact', 'event')),
    target_id TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    updated_by_device TEXT NOT NULL
  )`,
  `CREATE INDEX tag_link_tag ON tag_link (tag_id)`,
  `CREATE INDEX tag_link_target ON tag_link (target_type, target_id)`,
  `CREATE TABLE favourite (
    id TEXT PRIMARY KEY NOT NULL CHECK (length(id) = 36),
    target_type TEXT NOT NULL CHECK (target_type IN ('document', 'folder')),
    target_id TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    updated_by_device TEXT NOT NULL
  )`,
  `CREATE INDEX favourite_target ON favourite (target_type, target_id) WHERE deleted_at IS NULL`,
  `CREATE TABLE contact (
    id TEXT PRIMARY KEY NOT NULL CHECK (length(id) = 36),
    kind TEXT NOT NULL CHECK (kind IN ('person', 'organisation')),
    given_name TEXT,
    surname TEXT,
    organisation_name TEXT,
    date_of_birth TEXT CHECK (date_of_birth IS NULL OR date_of_birth GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
    id_number TEXT,
    description TEXT,
    url TEXT,
    note TEXT,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    updated_by_device TEXT NOT NULL,
    CHECK (coalesce(given_name, surname, organisation_name) IS NOT NULL)
  )`,
  `CREATE INDEX contact_kind ON contact (kind) WHERE deleted_at IS NULL`,
  `CREATE TABLE contact_point (
    id TEXT PRIMARY KEY NOT NULL CHECK (length(id) = 36),
    contact_id TEXT NOT NULL REFERENCES contact(id) DEFERRABLE INITIALLY DEFERRED,
    kind TEXT NOT NULL CHECK (kind IN ('email', 'phone', 'address', 'reference')),
    value TEXT NOT NULL,
    label TEXT,
    sort_order INTEGER,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    updated_by_device TEXT NOT NULL
  )`,
  `CREATE INDEX contact_point_contact ON contact_point (contact_id)`,
  `CREATE INDEX contact_point_value ON contact_point (kind, lower(value))`,
  `CREATE TABLE event (
    id TEXT PRIMARY KEY NOT NULL CHECK (length(id) = 36),
    title TEXT NOT NULL CHECK (length(trim(title)) > 0),
    event_date TEXT NOT NULL CHECK (event_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
    start_time TEXT CHECK (start_time IS NULL OR start_time GLOB '[0-2][0-9]:[0-5][0-9]'),
    time_zone TEXT,
    colour TEXT,
    kind TEXT NOT NULL DEFAULT 'event' CHECK (kind IN ('event', 'expiry')),
    document_id TEXT REFERENCES document(id) DEFERRABLE INITIALLY DEFERRED,
    origin TEXT NOT NULL DEFAULT 'person' CHECK (origin IN ('person', 'expiry_rule', 'ai_suggestion')),
    repeat_rule TEXT NOT NULL DEFAULT 'none' CHECK (repeat_rule IN ('none', 'daily', 'weekday', 'weekly', 'monthly', 'yearly')),
    repeat_end TEXT CHECK (repeat_end IS NULL OR repeat_end IN ('never', 'until', 'count')),
    repeat_until TEXT CHECK (repeat_until IS NULL OR repeat_until GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
    repeat_count INTEGER CHECK (repeat_count IS NULL OR repeat_count >= 1),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    updated_by_device TEXT NOT NULL,
    CHECK (kind <> 'expiry' OR document_id IS NOT NULL),
    CHECK (repeat_end IS NOT 'until' OR repeat_until IS NOT NULL),
    CHECK (repeat_end IS NOT 'count' OR repeat_count IS NOT NULL)
  )`,
  `CREATE INDEX event_date ON event (event_date) WHERE deleted_at IS NULL`,
  `CREATE INDEX event_document ON event (document_id)`,
  `CREATE TABLE reminder (
    id TEXT PRIMARY KEY NOT NULL CHECK (length(id) = 36),
    event_id TEXT NOT NULL REFERENCES event(id) DEFERRABLE INITIALLY DEFERRED,
    days_before INTEGER NOT NULL CHECK (days_before >= 0),
    time_of_day TEXT CHECK (time_of_day IS NULL OR time_of_day GLOB '[0-2][0-9]:[0-5][0-9]'),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    updated_by_device TEXT NOT NULL
  )`,
  `CREATE INDEX reminder_event ON reminder (event_id)`,
  `CREATE TABLE vault_entry (
    id TEXT PRIMARY KEY NOT NULL CHECK (length(id) = 36),
    title TEXT NOT NULL CHECK (length(trim(title)) > 0),
    sealed_payload BLOB NOT NULL,
    seal_nonce BLOB NOT NULL,
    key_version INTEGER NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    updated_by_device TEXT NOT NULL
  )`,
  `CREATE TABLE vault_entry_history (
    id TEXT PRIMARY KEY NOT NULL CHECK (length(id) = 36),
    vault_entry_id TEXT NOT NULL REFERENCES vault_entry(id) DEFERRABLE INITIALLY DEFERRED,
    sealed_payload BLOB NOT NULL,
    seal_nonce BLOB NOT NULL,
    key_version INTEGER NOT NULL,
    reason TEXT NOT NULL CHECK (reason IN ('edit', 'sync_conflict')),
    replaced_device_id TEXT,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    updated_by_device TEXT NOT NULL
  )`,
  `CREATE INDEX vault_entry_history_entry ON vault_entry_history (vault_entry_id)`,
  `CREATE TABLE record_link (
    id TEXT PRIMARY KEY NOT NULL CHECK (length(id) = 36),
    a_type TEXT NOT NULL CHECK (a_type IN ('contact', 'document', 'event', 'vault_entry')),
    a_id TEXT NOT NULL,
    b_type TEXT NOT NULL CHECK (b_type IN ('contact', 'document', 'event', 'vault_entry')),
    b_id TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    updated_by_device TEXT NOT NULL,
    CHECK (a_type < b_type OR (a_type = b_type AND a_id < b_id))
  )`,
  `CREATE INDEX record_link_a ON record_link (a_type, a_id)`,
  `CREATE INDEX record_link_b ON record_link (b_type, b_id)`,
  `CREATE TABLE signature_specimen (
    id TEXT PRIMARY KEY NOT NULL CHECK (length(id) = 36),
    kind TEXT NOT NULL CHECK (kind IN ('signature', 'initials', 'stamp')),
    method TEXT NOT NULL CHECK (method IN ('drawn', 'typed', 'image')),
    image_file_id TEXT NOT NULL REFERENCES stored_file(id) DEFERRABLE INITIALLY DEFERRED,
    typed_text TEXT,
    font_name TEXT,
    stroke_data TEXT,
    is_default INTEGER NOT NULL DEFAULT 0 CHECK (is_default IN (0, 1)),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    updated_by_device TEXT NOT NULL,
    CHECK (method <> 'typed' OR typed_text IS NOT NULL)
  )`,
  `CREATE TABLE signed_copy (
    id TEXT PRIMARY KEY NOT NULL CHECK (length(id) = 36),
    source_document_id TEXT REFERENCES document(id) DEFERRABLE INITIALLY DEFERRED,
    source_version_id TEXT REFERENCES document_version(id) DEFERRABLE INITIALLY DEFERRED,
    source_sha256 TEXT NOT NULL CHECK (length(source_sha256) = 64),
    result_document_id TEXT NOT NULL REFERENCES document(id) DEFERRABLE INITIALLY DEFERRED,
    result_version_id TEXT NOT NULL REFERENCES document_version(id) DEFERRABLE INITIALLY DEFERRED,
    result_sha256 TEXT NOT NULL CHECK (length(result_sha256) = 64),
    uncertified INTEGER NOT NULL DEFAULT 1 CHECK (uncertified = 1),
    signed_at INTEGER NOT NULL,
    signed_on_device TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    updated_by_device TEXT NOT NULL,
    CHECK (source_sha256 <> result_sha256)
  )`,
  `CREATE INDEX signed_copy_source ON signed_copy (source_document_id)`,
  `CREATE INDEX signed_copy_result ON signed_copy (result_document_id)`,
  `CREATE TABLE placed_mark (
    id TEXT PRIMARY KEY NOT NULL CHECK (length(id) = 36),
    signed_copy_id TEXT NOT NULL REFERENCES signed_copy(id) DEFERRABLE INITIALLY DEFERRED,
    page_no INTEGER NOT NULL CHECK (page_no >= 1),
    kind TEXT NOT NULL CHECK (kind IN ('signature', 'initials', 'date', 'text', 'stamp')),
    specimen_id TEXT REFERENCES signature_specimen(id) DEFERRABLE INITIALLY DEFERRED,
    image_file_id TEXT REFERENCES stored_file(id) DEFERRABLE INITIALLY DEFERRED,
    text_value TEXT,
    x_pt REAL NOT NULL,
    y_pt REAL NOT NULL,
    width_pt REAL NOT NULL CHECK (width_pt > 0),
    height_pt REAL NOT NULL CHECK (height_pt > 0),
    rotation_deg INTEGER NOT NULL DEFAULT 0 CHECK (rotation_deg IN (0, 90, 180, 270)),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    updated_by_device TEXT NOT NULL,
    CHECK (kind NOT IN ('signature', 'initials', 'stamp') OR image_file_id IS NOT NULL),
    CHECK (kind NOT IN ('date', 'text') OR text_value IS NOT NULL)
  )`,
  `CREATE INDEX placed_mark_copy ON placed_mark (signed_copy_id)`,
  `CREATE TABLE envelope (
    id TEXT PRIMARY KEY NOT NULL CHECK (length(id) = 36),
    title TEXT,
    signing_order TEXT NOT NULL DEFAULT 'serial' CHECK (signing_order IN ('serial', 'parallel')),
    state TEXT NOT NULL DEFAULT 'draft' CHECK (state IN ('draft', 'queued')),
    queued_at INTEGER,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    updated_by_device TEXT NOT NULL,
    CHECK (state <> 'queued' OR queued_at IS NOT NULL)
  )`,
  `CREATE INDEX envelope_state ON envelope (state) WHERE deleted_at IS NULL`,
  `CREATE TABLE envelope_document (
    id TEXT PRIMARY KEY NOT NULL CHECK (length(id) = 36),
    envelope_id TEXT NOT NULL REFERENCES envelope(id) DEFERRABLE INITIALLY DEFERRED,
    document_id TEXT NOT NULL REFERENCES document(id) DEFERRABLE INITIALLY DEFERRED,
    document_version_id TEXT NOT NULL REFERENCES document_version(id) DEFERRABLE INITIALLY DEFERRED,
    display_name TEXT,
    sort_order INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    updated_by_device TEXT NOT NULL
  )`,
  `CREATE INDEX envelope_document_envelope ON envelope_document (envelope_id)`,
  `CREATE INDEX envelope_document_document ON envelope_document (document_id)`,
  `CREATE TABLE envelope_signer (
    id TEXT PRIMARY KEY NOT NULL CHECK (length(id) = 36),
    envelope_id TEXT NOT NULL REFERENCES envelope(id) DEFERRABLE INITIALLY DEFERRED,
    contact_id TEXT REFERENCES contact(id) DEFERRABLE INITIALLY DEFERRED,
    name TEXT,
    email TEXT,
    role TEXT NOT NULL CHECK (role IN ('signer', 'reviewer')),
    order_no INTEGER NOT NULL DEFAULT 1 CHECK (order_no >= 1),
    deadline_on TEXT CHECK (deadline_on IS NULL OR deadline_on GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
    is_preparer INTEGER NOT NULL DEFAULT 0 CHECK (is_preparer IN (0, 1)),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    updated_by_device TEXT NOT NULL
  )`,
  `CREATE INDEX envelope_signer_envelope ON envelope_signer (envelope_id, order_no)`,
  `CREATE INDEX envelope_signer_contact ON envelope_signer (contact_id)`,
  `CREATE TABLE envelope_field (
    id TEXT PRIMARY KEY NOT NULL CHECK (length(id) = 36),
    envelope_id TEXT NOT NULL REFERENCES envelope(id) DEFERRABLE INITIALLY DEFERRED,
    envelope_document_id TEXT NOT NULL REFERENCES envelope_document(id) DEFERRABLE INITIALLY DEFERRED,
    envelope_signer_id TEXT NOT NULL REFERENCES envelope_signer(id) DEFERRABLE INITIALLY DEFERRED,
    kind TEXT NOT NULL DEFAULT 'signature' CHECK (kind IN ('signature')),
    page_no INTEGER NOT NULL CHECK (page_no >= 1),
    x_pt REAL NOT NULL,
    y_pt REAL NOT NULL,
    width_pt REAL NOT NULL CHECK (width_pt > 0),
    height_pt REAL NOT NULL CHECK (height_pt > 0),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    updated_by_device TEXT NOT NULL
  )`,
  `CREATE INDEX envelope_field_envelope ON envelope_field (envelope_id)`,
  `CREATE INDEX envelope_field_signer ON envelope_field (envelope_signer_id)`,
  `CREATE TABLE scanned_code (
    id TEXT PRIMARY KEY NOT NULL CHECK (length(id) = 36),
    document_id TEXT REFERENCES document(id) DEFERRABLE INITIALLY DEFERRED,
    format TEXT NOT NULL,
    payload TEXT NOT NULL,
    read_from TEXT NOT NULL CHECK (read_from IN ('camera', 'page')),
    read_at INTEGER NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    updated_by_device TEXT NOT NULL
  )`,
  `CREATE INDEX scanned_code_document ON scanned_code (document_id)`,
  `CREATE TABLE activity_log (
    id TEXT PRIMARY KEY NOT NULL CHECK (length(id) = 36),
    device_id TEXT NOT NULL,
    device_seq INTEGER NOT NULL CHECK (device_seq >= 1),
    occurred_at INTEGER NOT NULL,
    time_source TEXT NOT NULL DEFAULT 'device' CHECK (time_source IN ('device')),
    action TEXT NOT NULL,
    record_type TEXT,
    record_id TEXT,
    summary TEXT NOT NULL,
    detail_json TEXT,
    prev_hash TEXT CHECK (prev_hash IS NULL OR length(prev_hash) = 64),
    entry_hash TEXT NOT NULL CHECK (length(entry_hash) = 64),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER CHECK (deleted_at IS NULL),
    updated_by_device TEXT NOT NULL
  )`,
  `CREATE UNIQUE INDEX activity_log_chain ON activity_log (device_id, device_seq)`,
  `CREATE INDEX activity_log_time ON activity_log (occurred_at)`,
  `CREATE INDEX activity_log_record ON activity_log (record_type, record_id)`,
  `CREATE TABLE trash_entry (
    id TEXT PRIMARY KEY NOT NULL CHECK (length(id) = 36),
    record_type TEXT NOT NULL CHECK (record_type IN ('document', 'folder', 'contact', 'event', 'vault_entry', 'location')),
    record_id TEXT NOT NULL,
    trash_group_id TEXT NOT NULL,
    old_path TEXT,
    deleted_on_device TEXT NOT NULL,
    restored_at INTEGER,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    updated_by_device TEXT NOT NULL
  )`,
  `CREATE INDEX trash_entry_bin ON trash_entry (record_type, created_at) WHERE restored_at IS NULL`,
  `CREATE INDEX trash_entry_record ON trash_entry (record_type, record_id)`,
  `CREATE INDEX trash_entry_group ON trash_entry (trash_group_id)`,
  `CREATE TABLE sync_tombstone (
    id TEXT PRIMARY KEY NOT NULL CHECK (length(id) = 36),
    table_name TEXT NOT NULL,
    row_id TEXT NOT NULL,
    purged_at INTEGER NOT NULL,
    purged_on_device TEXT NOT NULL,
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    updated_by_device TEXT NOT NULL
  )`,
  `CREATE INDEX sync_tombstone_row ON sync_tombstone (table_name, row_id)`,
];

const wordIndexColumns = "document_id UNINDEXED, title, description, tags, body";
const wordIndexTokenizer = "tokenize = 'unicode61 remove_diacritics 2'";

const fullTextTables: readonly string[] = [
  `CREATE VIRTUAL TABLE search_fts USING fts5(${wordIndexColumns}, ${wordIndexTokenizer})`,
  "CREATE VIRTUAL TABLE search_fts_tri USING fts5(document_id UNINDEXED, title, body, tokenize = 'trigram')",
];

// UPDATE OF fires whenever a listed column appears in the SET list, whatever its value: even
// rewriting the same hash is refused, so no writer can rely on a no-op being let through.
const triggers: readonly string[] = [
  `CREATE TRIGGER activity_log_no_update BEFORE UPDATE ON activity_log
  BEGIN
    SELECT RAISE(ABORT, 'activity_log is append-only');
  END`,
  `CREATE TRIGGER activity_log_no_delete BEFORE DELETE ON activity_log
  BEGIN
    SELECT RAISE(ABORT, 'activity_log is append-only');
  END`,
  `CREATE TRIGGER stored_file_bytes_fixed BEFORE UPDATE OF sha256, byte_size ON stored_file
  BEGIN
    SELECT RAISE(ABORT, 'stored_file hash and size never change');
  END`,
  `CREATE TRIGGER signed_copy_fixed
  BEFORE UPDATE OF source_sha256, result_sha256, uncertified, result_document_id, result_version_id ON signed_copy
  BEGIN
    SELECT RAISE(ABORT, 'signed_copy evidence never changes');
  END`,
];

const step1 = [...localTables, ...syncedTables, ...fullTextTables, ...triggers];

// Indexes on reference columns, so that following a reference back to its rows does not scan.
const step2 = [
  "CREATE INDEX sync_pending_change ON sync_pending (change_log_seq)",
  "CREATE INDEX sync_conflict_run ON sync_conflict (sync_run_id)",
  "CREATE INDEX folder_template_node_template ON folder_template_node (template_key)",
  "CREATE INDEX folder_template_node_parent ON folder_template_node (parent_node_id)",
  "CREATE INDEX location_photo ON location (photo_file_id)",
  "CREATE INDEX folder_parent ON folder (parent_id)",
  "CREATE INDEX folder_location ON folder (location_id)",
  "CREATE INDEX document_folder_all ON document (folder_id)",
  "CREATE INDEX document_current_version ON document (current_version_id)",
  "CREATE INDEX document_merged_into ON document (merged_into_id)",
  "CREATE INDEX document_version_parent ON document_version (parent_version_id)",
  "CREATE INDEX document_version_converted_from ON document_version (converted_from_file_id)",
  "CREATE INDEX ai_result_version ON ai_result (document_version_id)",
  "CREATE INDEX document_text_version ON document_text (document_version_id)",
  "CREATE INDEX document_text_ai_result ON document_text (ai_result_id)",
  "CREATE INDEX document_note_audio ON document_note (audio_file_id)",
  "CREATE INDEX document_note_ai_result ON document_note (ai_result_id)",
  "CREATE INDEX signature_specimen_image ON signature_specimen (image_file_id)",
  "CREATE INDEX signed_copy_source_version ON signed_copy (source_version_id)",
  "CREATE INDEX signed_copy_result_version ON signed_copy (result_version_id)",
  "CREATE INDEX placed_mark_specimen ON placed_mark (specimen_id)",
  "CREATE INDEX placed_mark_image ON placed_mark (image_file_id)",
  "CREATE INDEX envelope_document_version ON envelope_document (document_version_id)",
  "CREATE INDEX envelope_field_document ON envelope_field (envelope_document_id)",
];

const signRequestIndexes = [
  "CREATE INDEX sign_request_document ON sign_request (document_id)",
  "CREATE INDEX sign_request_contact ON sign_request (from_contact_id)",
  "CREATE INDEX sign_request_open ON sign_request (status, wanted_by) WHERE deleted_at IS NULL",
];

// The columns the shell's screens need: filing time, last opening, the built-in paper, page count.
const step3 = [
  "ALTER TABLE folder ADD COLUMN last_opened_at INTEGER",
  "ALTER TABLE document ADD COLUMN filed_at INTEGER",
  "ALTER TABLE document ADD COLUMN last_opened_at INTEGER",
  "ALTER TABLE document ADD COLUMN pdf_key TEXT",
  "ALTER TABLE document ADD COLUMN page_count INTEGER NOT NULL DEFAULT 1 CHECK (page_count >= 1)",
  "CREATE INDEX document_filed ON document (filed_at) WHERE folder_id IS NOT NULL AND deleted_at IS NULL",
  `CREATE TABLE sign_request (
    id TEXT PRIMARY KEY NOT NULL CHECK (length(id) = 36),
    document_id TEXT NOT NULL REFERENCES document(id) DEFERRABLE INITIALLY DEFERRED,
    from_contact_id TEXT NOT NULL REFERENCES contact(id) DEFERRABLE INITIALLY DEFERRED,
    channel TEXT NOT NULL CHECK (channel IN ('whatsapp', 'email')),
    received_at INTEGER NOT NULL,
    wanted_by TEXT NOT NULL CHECK (wanted_by GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
    fields_json TEXT NOT NULL DEFAULT '[]',
    status TEXT NOT NULL CHECK (status IN ('waiting', 'signed')),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    updated_by_device TEXT NOT NULL
  )`,
  ...signRequestIndexes,
];

// The word index gains the Indonesian stems. FTS5 cannot add a column, so the table is made
// again empty; the store's opening rebuilds both search tables after an upgrade across this step.
const step4 = ["DROP TABLE search_fts", `CREATE VIRTUAL TABLE search_fts USING fts5(${wordIndexColumns}, stems, ${wordIndexTokenizer})`];

// SQLite cannot loosen a CHECK in place: sign_request is copied into a table of the new form
// (wanted_by may be NULL or empty) that then takes the old name.
const step5 = [
  `CREATE TABLE sign_request_new (
    id TEXT PRIMARY KEY NOT NULL CHECK (length(id) = 36),
    document_id TEXT NOT NULL REFERENCES document(id) DEFERRABLE INITIALLY DEFERRED,
    from_contact_id TEXT NOT NULL REFERENCES contact(id) DEFERRABLE INITIALLY DEFERRED,
    channel TEXT NOT NULL CHECK (channel IN ('whatsapp', 'email')),
    received_at INTEGER NOT NULL,
    wanted_by TEXT CHECK (wanted_by IS NULL OR wanted_by = '' OR wanted_by GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
    fields_json TEXT NOT NULL DEFAULT '[]',
    status TEXT NOT NULL CHECK (status IN ('waiting', 'signed')),
    created_at INTEGER NOT NULL,
    updated_at INTEGER NOT NULL,
    deleted_at INTEGER,
    updated_by_device TEXT NOT NULL
  )`,
  `INSERT INTO sign_request_new (id, document_id, from_contact_id, channel, received_at, wanted_by, fields_json, status, created_at, updated_at, deleted_at, updated_by_device)
  SELECT id, document_id, from_contact_id, channel, received_at, wanted_by, fields_json, status, created_at, updated_at, deleted_at, updated_by_device
  FROM sign_request ORDER BY rowid`,
  "DROP TABLE sign_request",
  "ALTER TABLE sign_request_new RENAME TO sign_request",
  ...signRequestIndexes,
  // Only when absent: a store may already hold an index of this name.
  "CREATE INDEX IF NOT EXISTS document_last_opened ON document (last_opened_at DESC) WHERE deleted_at IS NULL AND folder_id IS NOT NULL",
];

/** The statements of each migration step, in step order; each step runs as one batch. */
export const migrationStepStatements: readonly (readonly string[])[] = [step1, step2, step3, step4, step5];
