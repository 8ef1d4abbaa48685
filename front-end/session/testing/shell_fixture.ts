// A small workspace for the shell's write actions, loadable into the real store or a
// MemoryRepository, plus the doubles the action tests need: effects that record what the shell
// was asked to do, a handle that records statements and fails where told, and snapshots.
import type { AppClock } from "../../foundation/app_clock";
import type { DemoDataset } from "../../foundation/demo_data";
import type { FileRecord, FolderRecord } from "../../foundation/records";
import type { DbHandle, Row, RunResult, SqlParam } from "../../store/db_handle";
import type { SessionOverlayStore } from "../overlay_store";
import { DEFAULT_SIGN_FIELD, type SigningRoute } from "../shell_records";
import type { ShellEffects } from "../shell_actions";
import { rid } from "../../store/testing/record_rows";

export const SHELL_CLOCK: AppClock = { now: "2026-01-01T00:00:00.000Z", offsetMinutes: 420 };
export const START_MS = Date.parse(SHELL_CLOCK.now);

export const F = { legal: rid("f-legal"), finance: rid("f-finance"), tax: rid("f-tax") };
export const P = {
  contract: rid("p-contract"),
  invoice: rid("p-invoice"),
  taxReturn: rid("p-taxreturn"),
  audit: rid("p-audit"),
};
export const CONTACT = rid("c-ratna");
export const REQUEST = rid("r-audit");

const SEEDED_AT = "2025-12-01T01:00:00.000Z";
const times = { createdAt: SEEDED_AT, updatedAt: SEEDED_AT, deletedAt: null, updatedByDevice: "seed" };

function folder(id: string, name: string, parentId: string | null, position: number, levels: string[] | null): FolderRecord {
  return {
    id,
    name,
    folderType: "Ring Binder",
    place: levels ? { levels } : null,
    parentId,
    position,
    lastOpenedAt: SEEDED_AT,
    ...times,
  };
}

function paper(id: string, title: string, folderId: string | null, filedAt: string, favourite: boolean): FileRecord {
  return {
    id,
    title,
    folderId,
    place: { levels: ["Lemari A", "Ordner 1"] },
    pdfKey: "doc-009",
    pageCount: 2,
    favourite,
    filedAt,
    lastOpenedAt: filedAt,
    expiresOn: null,
    ...times,
  };
}

/** Three folders (tax inside finance), three filed papers and one waiting to be signed. */
export function smallWorkspace(): DemoDataset {
  return {
    folders: [
      folder(F.legal, "Dokumen Legal", null, 1, ["Lemari A", "shelf 1"]),
      folder(F.finance, "Finance", null, 2, ["Rak B"]),
      folder(F.tax, "Pajak", F.finance, 1, null),
    ],
    files: [
      paper(P.contract, "Kontrak Sewa Gudang", F.legal, "2025-12-10T03:00:00.000Z", true),
      paper(P.invoice, "Faktur Pajak Keluaran", F.finance, "2025-12-12T03:00:00.000Z", false),
      paper(P.taxReturn, "SPT Masa PPN", F.tax, "2025-12-11T03:00:00.000Z", true),
      paper(P.audit, "Surat Perikatan Audit", null, "2025-12-20T03:00:00.000Z", false),
    ],
    contacts: [{ id: CONTACT, name: "Ratna Wulandari", organisation: "KAP Ratna", ...times }],
    signRequests: [
      {
        id: REQUEST,
        fileId: P.audit,
        fromContactId: CONTACT,
        channel: "email",
        receivedAt: "2025-12-20T03:00:00.000Z",
        wantedBy: "2026-01-03",
        fields: [{ page: 2, x: 0.5, y: 0.7, w: 0.4, h: 0.1 }],
        status: "waiting",
        ...times,
      },
    ],
    sync: { pairedWith: null, status: "not-paired", lastSyncedAt: null },
  };
}

export type EffectCall = { kind: "refresh" };

export class RecordedEffects implements ShellEffects {
  calls: EffectCall[] = [];
  rootLabel = "Home (Top level)";

  refresh(): void {
    this.calls.push({ kind: "refresh" });
  }
  homeRootLabel(): string {
    return this.rootLabel;
  }
  kinds(): string[] {
    return this.calls.map((call) => call.kind);
  }
}

export interface Statement {
  sql: string;
  params: readonly SqlParam[];
}

export const INJECTED = "injected statement failure";
export const DRY_RUN = "dry run rolled back";

/**
 * Passes every call on and records it. Armed with `failAt` = k, the k-th statement sent after
 * arming rejects instead of running; with `rollBack`, every exclusive transaction fails after its
 * work, so an action's statements can be counted without keeping their effect.
 */
export class ScriptedHandle implements DbHandle {
  statements: Statement[] = [];
  log: string[] = [];
  failAt: number | null = null;
  rollBack = false;
  private sent = 0;

  constructor(private readonly inner: DbHandle) {}

  arm(failAt: number | null, rollBack = false): void {
    this.failAt = failAt;
    this.rollBack = rollBack;
    this.sent = 0;
    this.statements = [];
    this.log = [];
  }

  /** The writing statements recorded, in order. */
  writes(): Statement[] {
    return this.statements.filter((statement) => /^(INSERT|UPDATE|DELETE)\b/.test(statement.sql));
  }

  private async step(sql: string, params: readonly SqlParam[] = []): Promise<void> {
    this.statements.push({ sql, params: [...params] });
    this.log.push(sql);
    this.sent += 1;
    if (this.failAt !== null && this.sent === this.failAt) throw new Error(`${INJECTED}: ${sql}`);
  }

  async exec(sql: string): Promise<void> {
    await this.step(sql);
    return this.inner.exec(sql);
  }

  async run(sql: string, params?: readonly SqlParam[]): Promise<RunResult> {
    await this.step(sql, params);
    return this.inner.run(sql, params);
  }

  async all<T extends Row = Row>(sql: string, params?: readonly SqlParam[]): Promise<T[]> {
    await this.step(sql, params);
    return this.inner.all<T>(sql, params);
  }

  async first<T extends Row = Row>(sql: string, params?: readonly SqlParam[]): Promise<T | null> {
    await this.step(sql, params);
    return this.inner.first<T>(sql, params);
  }

  tx(work: () => Promise<unknown>): Promise<void> {
    return this.inner.tx(work);
  }

  exclusiveTx(work: () => Promise<unknown>): Promise<void> {
    return this.inner.exclusiveTx(async () => {
      this.log.push("BEGIN");
      await work();
      if (this.rollBack) throw new Error(DRY_RUN);
      this.log.push("COMMIT");
    });
  }

  whenIdle(): Promise<void> {
    return this.inner.whenIdle();
  }
}

/** Every row of every table of the register, in rowid order. */
export async function registerRows(db: DbHandle): Promise<Record<string, Row[]>> {
  const tables = await db.all("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  const dump: Record<string, Row[]> = {};
  for (const { name } of tables) {
    const table = name as string;
    if (table.startsWith("sqlite_")) continue;
    dump[table] = await db.all(`SELECT * FROM "${table}"`);
  }
  return dump;
}

/** The store without its stamp counter: what the screens are shown. */
export function shownState(store: SessionOverlayStore): Omit<SessionOverlayStore, "seq"> {
  const { seq: _seq, ...shown } = store;
  return structuredClone(shown);
}

/** The milliseconds a uuid7 identifier carries. */
export function uuidTime(id: string): number {
  return Number.parseInt(id.replaceAll("-", "").slice(0, 12), 16);
}

/** A signing run over the paper waiting to be signed, by its request. */
export function signingRoute(over: Partial<SigningRoute> = {}): SigningRoute {
  return {
    kind: "signing",
    sessionId: "sign-session-1-abcdef",
    requestId: REQUEST,
    fileId: P.audit,
    pdfKey: "doc-011",
    title: "Surat Perikatan Audit",
    senderLine: "",
    folderId: null,
    folderName: "",
    pageCount: 2,
    initialPage: 2,
    initialField: { ...DEFAULT_SIGN_FIELD },
    returnTo: "home",
    ...over,
  };
}
