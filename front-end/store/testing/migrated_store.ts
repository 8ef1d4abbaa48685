// A real store behind the command harness, brought to a chosen schema version by running the
// first steps of the migration.
import type { DbHandle } from "../db_handle";
import { openIpcDatabase } from "../ipc_database";
import { SchemaMigrator, schemaMigrations } from "../schema_migrator";
import { startHarness, type Harness, type HarnessOptions } from "./harness_invoke";

export interface OpenStore {
  harness: Harness;
  db: DbHandle;
}

export async function openStore(options?: HarnessOptions): Promise<OpenStore> {
  const harness = startHarness(options);
  try {
    const { db } = await openIpcDatabase(harness.invoke);
    return { harness, db };
  } catch (error) {
    await harness.close();
    throw error;
  }
}

/** A new store that has had exactly the first `version` steps. */
export async function openStoreAtVersion(version: number, options?: HarnessOptions): Promise<OpenStore> {
  const store = await openStore(options);
  await new SchemaMigrator(store.db, schemaMigrations.slice(0, version)).run();
  return store;
}
