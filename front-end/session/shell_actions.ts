// Every write the screens make to the register, run by the shell. Each action runs alone, in one
// transaction of its own that never joins someone else's (a sync import, say), and changes what
// the screens show only once that transaction has committed: a failed write leaves both the
// register and the screen as they were, and says so.
import { ActionGate } from "../foundation/action_gate";
import type { AppClock } from "../foundation/app_clock";
import { DESKTOP_DEVICE } from "../foundation/desktop_device";
import { restoreTarget } from "../foundation/folder_move_rules";
import { isoDateAt } from "../foundation/local_dates";
import { randomBytes, type ByteSource } from "../foundation/random_bytes";
import {
  FOLDER_TYPES,
  type ContactRecord,
  type FileRecord,
  type FolderRecord,
  type FolderType,
  type PhysicalPlace,
  type SignRequestRecord,
  type SyncStatusRecord,
} from "../foundation/records";
import { cleanText } from "../foundation/text_cleaner";
import { uuid7 } from "../foundation/uuid7";
import type { DbHandle } from "../store/db_handle";
import { ensurePlaceChain, folderTypeToColumn, SYNC_STATE_KEY } from "../store/document_repository";
import { folderWalk, type OverlayRepository } from "./overlay_repository";
import { nextStamp, noteDocumentsChanged, patchFile, stampBase, type FilePatch, type Stamp } from "./overlay_store";
import { indexDocument } from "../store/search_index";
import { dropSearchRowsAt, writeSearchRow } from "../store/search_rows";
import {
  DEFAULT_SIGN_FIELD,
  type DocumentDetailsChange,
  type FileIntake,
  type NewFolderInput,
  type SavedVersion,
  type ShellTrashEntry,
  type SigningResult,
  type SigningRoute,
} from "./shell_records";

export const FILED_PDF_KEY = "doc-030";
export const SIGNED_FALLBACK_PDF_KEY = "doc-006";
export const FALLBACK_CONTACT_ID = "01937b00-0000-7000-8000-000000000099";
export const FALLBACK_CONTACT_NAME = "Windows Office Desk";
export const UNTITLED_DOCUMENT = "Untitled Document";
export const UNTITLED_SIGNED = "Document";
export const SIGNED_SUFFIX = " (Signed)";

export const SQL = {
  finishRequest: "UPDATE sign_request SET status = 'signed', updated_at = ?, updated_by_device = ? WHERE id = ?",
  markSigned: "UPDATE document SET sign_status = 'signed', updated_at = ?, updated_by_device = ? WHERE id = ?",
  insertSignedCopy:
    "INSERT INTO document (id, folder_id, kind, title, source, location_id, expiry_on, sign_status, filed_at, last_opened_at, " +
    "pdf_key, page_count, created_at, updated_at, updated_by_device) " +
    "VALUES (?, ?, 'document', ?, 'signed_copy', ?, NULL, 'signed', ?, ?, ?, ?, ?, ?, ?)",
  insertFolder:
    "INSERT INTO folder (id, parent_id, name, folder_type, location_id, sort_order, last_opened_at, created_at, updated_at, " +
    "updated_by_device) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
  insertFiled:
    "INSERT INTO document (id, folder_id, kind, title, source, location_id, expiry_on, sign_status, wanted_back_on, filed_at, " +
    "last_opened_at, pdf_key, page_count, created_at, updated_at, updated_by_device) " +
    "VALUES (?, ?, 'document', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
  firstContact: "SELECT id FROM contact WHERE deleted_at IS NULL LIMIT 1",
  insertFallbackContact:
    "INSERT OR IGNORE INTO contact (id, kind, given_name, organisation_name, created_at, updated_at, updated_by_device) " +
    "VALUES (?, 'organisation', NULL, ?, ?, ?, ?)",
  insertSignRequest:
    "INSERT INTO sign_request (id, document_id, from_contact_id, channel, received_at, wanted_by, fields_json, status, " +
    "created_at, updated_at, updated_by_device) VALUES (?, ?, ?, 'email', ?, ?, ?, 'waiting', ?, ?, ?)",
  documentRowid: "SELECT rowid AS rid FROM document WHERE id = ?",
  trashDocument: "UPDATE document SET deleted_at = ?, updated_at = ?, updated_by_device = ? WHERE id = ?",
  insertTrashEntry:
    "INSERT INTO trash_entry (id, record_type, record_id, trash_group_id, old_path, deleted_on_device, created_at, updated_at, " +
    `updated_by_device) VALUES (?, 'document', ?, ?, ?, '${DESKTOP_DEVICE}', ?, ?, '${DESKTOP_DEVICE}')`,
  restoreDocument: "UPDATE document SET deleted_at = NULL, folder_id = ?, updated_at = ?, updated_by_device = ? WHERE id = ?",
  restoreTrashEntry: "UPDATE trash_entry SET restored_at = ?, updated_at = ?, updated_by_device = ? WHERE id = ?",
  purgeTrashEntry: "UPDATE trash_entry SET deleted_at = ?, updated_at = ?, updated_by_device = ? WHERE id = ?",
  moveDocument: "UPDATE document SET folder_id = ?, updated_at = ?, updated_by_device = ? WHERE id = ?",
  placeDocument: "UPDATE document SET location_id = ?, updated_at = ?, updated_by_device = ? WHERE id = ?",
  viewerDetails:
    "UPDATE document SET location_id = ?, folder_id = ?, expiry_on = ?, wanted_back_on = ?, updated_at = ?, updated_by_device = ? " +
    "WHERE id = ?",
  writeSetting: "INSERT OR REPLACE INTO setting (key, value, updated_at) VALUES (?, ?, ?)",
} as const;

/**
 * What an action did, for the shell to show: `done` when its write went through; a write that did
 * not happen carries its `failure` (nothing has changed), and papers moved to the trash come back
 * as `trashed`, for the toast with Undo for exactly those trash ids.
 */
export interface ActionOutcome {
  done: boolean;
  failure?: unknown;
  trashed?: TrashedPapers;
}

export interface TrashedPapers {
  /** The toast's name for them: one paper's title, or "<n> files". */
  label: string;
  trashIds: string[];
  /** The documents trashed, to drop from the previews and the selection. */
  fileIds: string[];
}

/** A filing's outcome, with the new paper's id when it was filed. */
export interface FilingOutcome extends ActionOutcome {
  id: string | null;
}

/** What only the shell around the actions can do for them. */
export interface ShellEffects {
  /**
   * Bump the RefreshTick: the shell reads its data again. `changed`: the documents the write
   * touched, which are all the refresh needs to read again; without it, anything may have changed.
   */
  refresh(changed?: readonly string[]): void;
  /** The top level's name in the language of the moment. */
  homeRootLabel(): string;
}

const NOT_DONE: ActionOutcome = { done: false };

function signedTitle(result: SigningResult, route: SigningRoute): string {
  const title = cleanText(result.title) || cleanText(route.title) || UNTITLED_SIGNED;
  return title.endsWith("(Signed)") ? title : title + SIGNED_SUFFIX;
}

function displayFolderType(name: string): FolderType {
  return FOLDER_TYPES.find((type) => type === name) ?? "Folder";
}

function copyPlace(place: PhysicalPlace | null | undefined): PhysicalPlace | null {
  return place ? { levels: [...place.levels] } : null;
}

export class ShellActions {
  readonly db: DbHandle | null;
  private readonly signingGate = new ActionGate();
  private queue: Promise<unknown> = Promise.resolve();

  constructor(
    readonly repo: OverlayRepository,
    readonly clock: AppClock,
    readonly effects: ShellEffects,
    readonly random: ByteSource = randomBytes,
    /** The real clock, for stamping rows in the store; without one the counted stamps stand. */
    readonly realNow: (() => number) | null = null,
  ) {
    this.db = repo.db;
  }

  private get store() {
    return this.repo.store;
  }

  // A row the phone may also edit carries the real time of the write, or an edit made long after
  // the window opened would lose to an older one from the phone. The demonstration (no store)
  // keeps its fixed clock for what it shows.
  private stamp(): Stamp {
    const counted = nextStamp(this.store, this.clock);
    if (this.db === null || this.realNow === null) return counted;
    const real = this.realNow();
    return Number.isSafeInteger(real) && real > counted.ms ? { iso: new Date(real).toISOString(), ms: real } : counted;
  }

  // One action at a time, in the order they were asked for; a failed one never blocks the next.
  private serial<T>(job: () => Promise<T>): Promise<T> {
    const run = this.queue.then(job, job);
    this.queue = run.catch(() => undefined);
    return run;
  }

  /**
   * Runs an action's reads and writes: with a database in a transaction of its own, begun only
   * once no other transaction is open; then `apply` changes the store and answers anything more
   * it did. A failure is answered with the error; nothing of the store has changed by then.
   */
  private async perform(work: (db: DbHandle | null) => Promise<(() => Partial<ActionOutcome> | void) | null>): Promise<ActionOutcome> {
    const planned: { apply: (() => Partial<ActionOutcome> | void) | null } = { apply: null };
    try {
      const db = this.db;
      if (db === null) planned.apply = await work(null);
      else
        await db.exclusiveTx(async () => {
          planned.apply = await work(db);
        });
    } catch (error) {
      // Loads that joined the transaction may have read what was rolled back.
      noteDocumentsChanged(this.store, null);
      return { done: false, failure: error };
    }
    if (planned.apply === null) return NOT_DONE;
    return { ...planned.apply(), done: true };
  }

  finishSigning(route: SigningRoute, result: SigningResult): Promise<ActionOutcome> {
    const run = this.signingGate.run(
      () =>
        this.serial(() =>
          this.perform(async (db) => {
            if (this.store.completedSignSessionIds.has(route.sessionId)) return null;
            const { iso, ms } = this.stamp();
            const source = route.fileId ? await this.repo.getFile(route.fileId) : null;
            const folderId = source?.folderId ?? route.folderId ?? result.folderId ?? null;
            const title = signedTitle(result, route);
            const id = uuid7(ms, this.random);
            const pdfKey = source?.pdfKey || route.pdfKey || SIGNED_FALLBACK_PDF_KEY;
            const requestIds = new Set<string>();
            if (route.requestId) requestIds.add(route.requestId);
            if (route.fileId) {
              for (const request of await this.repo.listSignRequests("waiting")) {
                if (request.fileId === route.fileId) requestIds.add(request.id);
              }
            }
            if (db) {
              for (const requestId of requestIds) await db.run(SQL.finishRequest, [ms, DESKTOP_DEVICE, requestId]);
              if (route.fileId) await db.run(SQL.markSigned, [ms, DESKTOP_DEVICE, route.fileId]);
              const locationId = await ensurePlaceChain(db, source?.place ?? null, ms, DESKTOP_DEVICE, this.random);
              await db.run(SQL.insertSignedCopy, [
                id,
                folderId,
                title,
                locationId,
                ms,
                ms,
                pdfKey,
                result.pageCount,
                ms,
                ms,
                DESKTOP_DEVICE,
              ]);
              await indexDocument(db, id);
            }
            return () => {
              const s = this.store;
              s.completedSignSessionIds.add(route.sessionId);
              for (const requestId of requestIds) s.completedSignRequestIds.add(requestId);
              if (!db) {
                s.addedFiles.unshift({
                  id,
                  title,
                  folderId,
                  place: copyPlace(source?.place),
                  pdfKey,
                  pageCount: result.pageCount,
                  favourite: false,
                  filedAt: iso,
                  lastOpenedAt: iso,
                  createdAt: iso,
                  updatedAt: iso,
                  expiresOn: null,
                  deletedAt: null,
                  updatedByDevice: DESKTOP_DEVICE,
                });
              }
              if (folderId === null) s.topLevelUserFileIds.add(id);
              this.effects.refresh(route.fileId ? [id, route.fileId] : [id]);
            };
          }),
        ),
      route.sessionId,
    );
    return run.then((outcome) => (outcome.executed ? outcome.value : NOT_DONE));
  }

  createFolder(input: NewFolderInput): Promise<ActionOutcome> {
    return this.serial(() =>
      this.perform(async (db) => {
        const { iso, ms } = this.stamp();
        const name = cleanText(input.name);
        if (name === "") return null;
        const siblings = await this.repo.listFolders(input.parentId);
        const position = 1 + siblings.reduce((highest, folder) => Math.max(highest, folder.position), 0);
        const id = uuid7(ms, this.random);
        if (db) {
          const locationId = await ensurePlaceChain(db, input.place, ms, DESKTOP_DEVICE, this.random);
          await db.run(SQL.insertFolder, [
            id,
            input.parentId,
            name,
            folderTypeToColumn(input.folderType),
            locationId,
            position,
            ms,
            ms,
            ms,
            DESKTOP_DEVICE,
          ]);
        }
        return () => {
          if (!db) {
            const folder: FolderRecord = {
              id,
              name,
              folderType: displayFolderType(input.folderType),
              place: copyPlace(input.place),
              parentId: input.parentId,
              position,
              lastOpenedAt: iso,
              createdAt: iso,
              updatedAt: iso,
              deletedAt: null,
              updatedByDevice: DESKTOP_DEVICE,
            };
            this.store.addedFolders.push(folder);
          }
          this.effects.refresh([]);
        };
      }),
    );
  }

  /** Files a paper; the outcome carries its id, or null when nothing was filed. */
  async fileDocument(intake: FileIntake): Promise<FilingOutcome> {
    let filedId: string | null = null;
    const outcome = await this.serial(() =>
      this.perform(async (db) => {
        const { iso, ms } = this.stamp();
        const id = uuid7(ms, this.random);
        const requestId = uuid7(ms + 1, this.random);
        const title = cleanText(intake.title) || UNTITLED_DOCUMENT;
        const today = isoDateAt(new Date(stampBase(this.clock)).toISOString(), this.clock.offsetMinutes);
        const wantedDate = intake.wantedBack ?? today;
        const pageCount = Math.max(1, intake.pageCount);
        const tags = [...intake.tags];
        const plainText = intake.plainText ?? "";
        const fieldsJson = JSON.stringify([{ ...DEFAULT_SIGN_FIELD }]);
        if (db) {
          const locationId = await ensurePlaceChain(db, intake.place, ms, DESKTOP_DEVICE, this.random);
          await db.run(SQL.insertFiled, [
            id,
            intake.folderId,
            title,
            intake.sourceKind,
            locationId,
            intake.expiresOn,
            intake.markToSign ? "to_sign" : "none",
            intake.markToSign ? wantedDate : null,
            ms,
            ms,
            FILED_PDF_KEY,
            pageCount,
            ms,
            ms,
            DESKTOP_DEVICE,
          ]);
          if (intake.markToSign) {
            const found = await db.first(SQL.firstContact);
            if (!found) {
              await db.run(SQL.insertFallbackContact, [FALLBACK_CONTACT_ID, FALLBACK_CONTACT_NAME, ms, ms, DESKTOP_DEVICE]);
            }
            const contactId = found ? (found.id as string) : FALLBACK_CONTACT_ID;
            await db.run(SQL.insertSignRequest, [requestId, id, contactId, ms, wantedDate, fieldsJson, ms, ms, DESKTOP_DEVICE]);
          }
          await indexDocument(db, id);
          if (plainText !== "" || tags.length > 0) {
            const row = await db.first(SQL.documentRowid, [id]);
            if (row) {
              // The tags and the converted text live only in the search rows.
              const rowid = row.rid as number;
              await dropSearchRowsAt(db, rowid);
              await writeSearchRow(db, { rowid, documentId: id, title, description: "", tags: tags.join(" "), body: plainText });
            }
          }
        }
        return () => {
          const s = this.store;
          if (tags.length > 0) s.fileTags.set(id, tags);
          if (intake.wantedBack) s.fileWantedBack.set(id, intake.wantedBack);
          if (intake.plainText) s.filePlainTexts.set(id, intake.plainText);
          if (intake.wordOriginal) s.wordOriginals.set(id, intake.wordOriginal);
          if (!db) {
            s.addedFiles.unshift({
              id,
              title,
              folderId: intake.folderId,
              place: copyPlace(intake.place),
              pdfKey: FILED_PDF_KEY,
              pageCount,
              favourite: false,
              filedAt: iso,
              lastOpenedAt: iso,
              createdAt: iso,
              updatedAt: iso,
              expiresOn: intake.expiresOn,
              deletedAt: null,
              updatedByDevice: DESKTOP_DEVICE,
            });
            if (intake.markToSign) {
              if (!s.addedContacts.has(FALLBACK_CONTACT_ID)) s.addedContacts.set(FALLBACK_CONTACT_ID, fallbackContact(iso));
              s.addedSignRequests.push(shellSignRequest(requestId, id, iso, wantedDate));
            }
          }
          if (intake.folderId === null) s.topLevelUserFileIds.add(id);
          filedId = id;
          this.effects.refresh([id]);
        };
      }),
    );
    return { ...outcome, id: filedId };
  }

  trashDocuments(ids: readonly string[]): Promise<ActionOutcome> {
    if (ids.length === 0) return Promise.resolve(NOT_DONE);
    return this.serial(() =>
      this.perform(async (db) => {
        const { iso, ms } = this.stamp();
        const entries: ShellTrashEntry[] = [];
        for (const id of ids) {
          if (entries.some((entry) => entry.recordId === id)) continue;
          const file = await this.repo.getFile(id);
          if (!file) continue;
          let oldPath = this.effects.homeRootLabel();
          if (file.folderId !== null) {
            const folder = await this.repo.getFolder(file.folderId);
            if (folder) oldPath = folder.name;
          }
          const trashId = uuid7(ms + entries.length + 1, this.random);
          entries.push({
            trashId,
            kind: "file",
            recordId: id,
            title: file.title,
            originalFolderId: file.folderId,
            oldPath,
            deletedAtIso: iso,
          });
          if (db) {
            await db.run(SQL.trashDocument, [ms, ms, DESKTOP_DEVICE, id]);
            // Each document is a group of its own, also within one call.
            await db.run(SQL.insertTrashEntry, [trashId, id, trashId, oldPath, ms, ms]);
          }
        }
        if (entries.length === 0) return null;
        return () => {
          const s = this.store;
          for (const entry of entries) {
            s.trashedFileIds.add(entry.recordId);
            s.trashEntries.unshift(entry);
          }
          const fileIds = entries.map((entry) => entry.recordId);
          this.effects.refresh(fileIds);
          const label = entries.length === 1 ? entries[0].title : `${entries.length} files`;
          return { trashed: { label, trashIds: entries.map((entry) => entry.trashId), fileIds } };
        };
      }),
    );
  }

  restoreTrashEntries(trashIds: readonly string[]): Promise<ActionOutcome> {
    if (trashIds.length === 0) return Promise.resolve(NOT_DONE);
    return this.serial(() =>
      this.perform(async (db) => {
        const { iso, ms } = this.stamp();
        const folders = (await folderWalk(this.repo)).map((folder) => ({
          id: folder.id,
          parentId: folder.parentId,
          deletedAt: null,
        }));
        const restored: Array<{ entry: ShellTrashEntry; target: string | null }> = [];
        for (const trashId of trashIds) {
          const entry = this.store.trashEntries.find((candidate) => candidate.trashId === trashId);
          if (!entry || restored.some((done) => done.entry === entry)) continue;
          const target = restoreTarget(entry.originalFolderId, folders).parentId;
          restored.push({ entry, target });
          if (db) {
            await db.run(SQL.restoreDocument, [target, ms, DESKTOP_DEVICE, entry.recordId]);
            await db.run(SQL.restoreTrashEntry, [ms, ms, DESKTOP_DEVICE, entry.trashId]);
          }
        }
        return () => {
          const s = this.store;
          for (const { entry, target } of restored) {
            s.trashEntries = s.trashEntries.filter((candidate) => candidate !== entry);
            s.trashedFileIds.delete(entry.recordId);
            patchFile(s, entry.recordId, { folderId: target, deletedAt: null, updatedAt: iso });
            if (target === null) s.topLevelUserFileIds.add(entry.recordId);
          }
          this.effects.refresh(restored.map(({ entry }) => entry.recordId));
        };
      }),
    );
  }

  purgeTrashEntry(trashId: string): Promise<ActionOutcome> {
    return this.serial(() =>
      this.perform(async (db) => {
        if (db) {
          const { ms } = this.stamp();
          await db.run(SQL.purgeTrashEntry, [ms, ms, DESKTOP_DEVICE, trashId]);
        }
        return () => {
          this.store.trashEntries = this.store.trashEntries.filter((entry) => entry.trashId !== trashId);
          this.effects.refresh([]);
        };
      }),
    );
  }

  /** Records an opening at the time of the other writes, so the later of two openings is the one both devices keep. */
  markOpened(kind: "file" | "folder", id: string): Promise<void> {
    return this.repo.markOpened(kind, id, this.stamp().iso);
  }

  toggleFavourites(ids: readonly string[]): Promise<ActionOutcome> {
    if (ids.length === 0) return Promise.resolve(NOT_DONE);
    return this.serial(() =>
      this.perform(async (db) => {
        const files = (await Promise.all(ids.map((id) => this.repo.getFile(id)))).filter((file): file is FileRecord => file !== null);
        if (files.length === 0) return null;
        const favourite = files.some((file) => !file.favourite);
        const { iso } = this.stamp();
        if (db) {
          // The store's own favourite write, inside this action's transaction, failing it as a whole.
          for (const file of files) await this.repo.base.setFavourite(file.id, favourite, iso);
        } else {
          for (const file of files) await this.repo.setFavourite(file.id, favourite, iso);
        }
        return () => {
          for (const file of files) patchFile(this.store, file.id, { favourite, updatedAt: iso });
          this.effects.refresh(files.map((file) => file.id));
        };
      }),
    );
  }

  moveDocuments(ids: readonly string[], folderId: string | null): Promise<ActionOutcome> {
    return this.serial(() =>
      this.perform(async (db) => {
        const { iso, ms } = this.stamp();
        if (db) for (const id of ids) await db.run(SQL.moveDocument, [folderId, ms, DESKTOP_DEVICE, id]);
        return () => {
          const s = this.store;
          for (const id of ids) {
            patchFile(s, id, { folderId, updatedAt: iso });
            if (folderId === null) s.topLevelUserFileIds.add(id);
            else s.topLevelUserFileIds.delete(id);
          }
          this.effects.refresh(ids);
        };
      }),
    );
  }

  setDocumentsPlace(ids: readonly string[], place: PhysicalPlace | null): Promise<ActionOutcome> {
    return this.serial(() =>
      this.perform(async (db) => {
        const { iso, ms } = this.stamp();
        if (db) {
          for (const id of ids) {
            const locationId = await ensurePlaceChain(db, place, ms, DESKTOP_DEVICE, this.random);
            await db.run(SQL.placeDocument, [locationId, ms, DESKTOP_DEVICE, id]);
          }
        }
        return () => {
          for (const id of ids) patchFile(this.store, id, { place: copyPlace(place), updatedAt: iso });
          this.effects.refresh(ids);
        };
      }),
    );
  }

  saveViewerDetails(details: DocumentDetailsChange): Promise<ActionOutcome> {
    return this.serial(() =>
      this.perform(async (db) => {
        const { iso, ms } = this.stamp();
        const id = details.documentId;
        if (db) {
          const locationId = await ensurePlaceChain(db, details.place, ms, DESKTOP_DEVICE, this.random);
          await db.run(SQL.viewerDetails, [locationId, details.folderId, details.expiresOn, details.wantedBackOn, ms, DESKTOP_DEVICE, id]);
        }
        return () => {
          const s = this.store;
          if (details.wantedBackOn) s.fileWantedBack.set(id, details.wantedBackOn);
          else s.fileWantedBack.delete(id);
          s.fileLinks.set(id, structuredClone(details.links));
          const patch: FilePatch = {
            place: copyPlace(details.place),
            folderId: details.folderId,
            expiresOn: details.expiresOn,
            updatedAt: iso,
          };
          patchFile(s, id, patch);
          if (details.folderId === null) s.topLevelUserFileIds.add(id);
          this.effects.refresh([id]);
        };
      }),
    );
  }

  recordSavedVersion(version: SavedVersion): Promise<ActionOutcome> {
    return this.serial(() =>
      this.perform(async () => () => {
        this.store.fileVersionNos.set(version.documentId, version.versionNo);
        patchFile(this.store, version.documentId, { updatedAt: version.createdAt });
        this.effects.refresh([]);
      }),
    );
  }

  recordDemoSyncState(state: SyncStatusRecord): Promise<ActionOutcome> {
    return this.serial(() =>
      this.perform(async (db) => {
        if (db) {
          const syncedAt = state.lastSyncedAt === null ? 0 : Date.parse(state.lastSyncedAt);
          await db.run(SQL.writeSetting, [SYNC_STATE_KEY, JSON.stringify(state), Number.isNaN(syncedAt) ? 0 : syncedAt]);
        }
        return () => {
          this.store.syncOverride = { ...state };
          this.effects.refresh([]);
        };
      }),
    );
  }
}

function fallbackContact(iso: string): ContactRecord {
  return {
    id: FALLBACK_CONTACT_ID,
    name: FALLBACK_CONTACT_NAME,
    organisation: FALLBACK_CONTACT_NAME,
    createdAt: iso,
    updatedAt: iso,
    deletedAt: null,
    updatedByDevice: DESKTOP_DEVICE,
  };
}

function shellSignRequest(id: string, fileId: string, iso: string, wantedBy: string): SignRequestRecord {
  return {
    id,
    fileId,
    fromContactId: FALLBACK_CONTACT_ID,
    channel: "email",
    receivedAt: iso,
    wantedBy,
    fields: [{ ...DEFAULT_SIGN_FIELD }],
    status: "waiting",
    createdAt: iso,
    updatedAt: iso,
    deletedAt: null,
    updatedByDevice: DESKTOP_DEVICE,
  };
}
