// Brings a store's schema up to this build's version, one committed step at a time, and records in
// `schema_info` how many steps the store has had.
import type { DbHandle } from "./db_handle";
import { migrationStepStatements } from "./schema_migrations";

/** The five step scripts in step order, each one batch. */
export const schemaMigrations: readonly string[] = migrationStepStatements.map((statements) => `${statements.join(";\n")};`);

/** The schema version this build writes: the number of steps. */
export const currentSchemaVersion: number = schemaMigrations.length;

export interface MigrationResult {
  /** The version the store held when the migrator started. */
  from: number;
  /** The version reached. */
  to: number;
  /** Steps this migrator ran; fewer than `to - from` when another copy of the app ran some meanwhile. */
  ran: number;
}

/** A store (or a peer's changes) written by a newer build than this one. */
export class SchemaTooNewError extends Error {
  readonly found: number;
  readonly known: number;

  constructor(found: number, known: number) {
    super(`database schema ${found} is newer than this app (${known})`);
    this.name = "SchemaTooNewError";
    this.found = found;
    this.known = known;
  }
}

const SQL = {
  createInfo: "CREATE TABLE IF NOT EXISTS schema_info (version INTEGER NOT NULL)",
  readVersion: "SELECT version FROM schema_info LIMIT 1",
  insertVersion: "INSERT INTO schema_info (version) VALUES (?)",
  updateVersion: "UPDATE schema_info SET version = ?",
} as const;

export class SchemaMigrator {
  constructor(
    private readonly db: DbHandle,
    private readonly steps: readonly string[] = schemaMigrations,
  ) {}

  async run(): Promise<MigrationResult> {
    const known = this.steps.length;
    await this.db.exec(SQL.createInfo);
    const from = versionOf(await this.db.first(SQL.readVersion));
    if (from > known) throw new SchemaTooNewError(from, known);

    // The version is read again inside every step's write transaction: another copy of the app
    // sharing this data folder may have run steps since the read above, and running a step twice
    // would fail on tables that already exist.
    let reached = from;
    let ran = 0;
    while (reached < known) {
      await this.db.tx(async () => {
        const row = await this.db.first(SQL.readVersion);
        const current = versionOf(row);
        if (current > known) throw new SchemaTooNewError(current, known);
        reached = current;
        if (current === known) return;
        const step = current + 1;
        await this.db.exec(this.steps[step - 1]);
        await this.db.run(row === null ? SQL.insertVersion : SQL.updateVersion, [step]);
        reached = step;
        ran += 1;
      });
    }
    return { from, to: known, ran };
  }
}

function versionOf(row: { version?: unknown } | null): number {
  return row === null ? 0 : Number(row.version);
}
