// The desktop start's store steps: open the store through the host, then the records over it.
import type { AppClock } from "../foundation/app_clock";
import type { HomeRepository } from "../foundation/home_model";
import type { Invoke } from "../foundation/invoke";
import { DESKTOP_DEVICE } from "../foundation/desktop_device";
import type { FileRecord } from "../foundation/records";

/** The store's entry points the desktop start needs; `openDatabase` sends `db_open`. */
export interface DesktopStore<Db, Repo extends HomeRepository> {
  openDatabase(invoke: Invoke): Promise<Db>;
  openDocumentStore(db: Db, clock: AppClock, options: { device: typeof DESKTOP_DEVICE }): Promise<{ repository: Repo }>;
  searchDocuments(repository: NoInfer<Repo>, query: string, lang: "en"): Promise<{ desktop: ReadonlyArray<{ id: string }> }>;
  /** The same hits as records, read with the ranking (no second read per hit). */
  searchFiles?(repository: NoInfer<Repo>, query: string): Promise<{ files: FileRecord[] }>;
}

export interface DesktopRegister<Db, Repo> {
  /** The one database handle of the page, shared by the records and phone sync. */
  db: Db;
  repo: Repo;
  search(query: string): Promise<string[]>;
  /** Given when the store can answer a search with its hits' records. */
  searchFiles?: (query: string) => Promise<FileRecord[]>;
}

export async function openDesktopRegister<Db, Repo extends HomeRepository>(
  invoke: Invoke,
  clock: AppClock,
  store: DesktopStore<Db, Repo>,
): Promise<DesktopRegister<Db, Repo>> {
  const db = await store.openDatabase(invoke);
  // A reload can leave the previous page's transaction open on the host's one connection, and every
  // later statement would run inside it. Rolling back is harmless when none is open.
  await invoke("db_rollback");
  const { repository } = await store.openDocumentStore(db, clock, { device: DESKTOP_DEVICE });
  const searchFiles = store.searchFiles?.bind(store);
  return {
    db,
    repo: repository,
    search: async (query) => (await store.searchDocuments(repository, query, "en")).desktop.map((hit) => hit.id),
    searchFiles: searchFiles && (async (query) => (await searchFiles(repository, query)).files),
  };
}
