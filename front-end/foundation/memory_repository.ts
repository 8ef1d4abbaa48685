// The records over memory, for the page outside the desktop shell: the same reads and the two
// writes of the store's repository, on a private copy of the dataset that lives as long as it does.
import type { DemoDataset } from "./demo_data";
import type {
  ContactRecord,
  FileFilter,
  FileRecord,
  FolderRecord,
  RecordsRepository,
  SignRequestRecord,
  SignStatus,
  SyncStatusRecord,
} from "./records";

export const DEFAULT_DEVICE_LABEL = "this-device";

// Requests without a wanted-by date sort after every dated one.
const NO_WANTED_DATE = "9999-99-99";

function isLive(record: { deletedAt: string | null }): boolean {
  return record.deletedAt === null;
}

function byText<T>(pick: (item: T) => string, descending = false) {
  return (a: T, b: T): number => {
    const left = pick(a);
    const right = pick(b);
    if (left === right) return 0;
    return left < right !== descending ? -1 : 1;
  };
}

export class MemoryRepository implements RecordsRepository {
  private readonly data: DemoDataset;
  private readonly device: string;
  private readonly folders = new Map<string, FolderRecord>();
  private readonly files = new Map<string, FileRecord>();
  private readonly contacts = new Map<string, ContactRecord>();

  constructor(dataset: DemoDataset, device: string = DEFAULT_DEVICE_LABEL) {
    this.data = structuredClone(dataset);
    this.device = device;
    for (const folder of this.data.folders) this.folders.set(folder.id, folder);
    for (const file of this.data.files) this.files.set(file.id, file);
    for (const contact of this.data.contacts) this.contacts.set(contact.id, contact);
  }

  async listFolders(parentId: string | null = null): Promise<FolderRecord[]> {
    const found = this.data.folders.filter((folder) => isLive(folder) && folder.parentId === parentId);
    return structuredClone(found.sort((a, b) => a.position - b.position));
  }

  async getFolder(id: string): Promise<FolderRecord | null> {
    return structuredClone(this.liveFolder(id));
  }

  async listFiles(filter?: FileFilter | null): Promise<FileRecord[]> {
    return structuredClone(this.filteredFiles(filter));
  }

  async countFiles(filter?: FileFilter | null): Promise<number> {
    return this.filteredFiles(filter).length;
  }

  async getFile(id: string): Promise<FileRecord | null> {
    return structuredClone(this.liveFile(id));
  }

  async getContact(id: string): Promise<ContactRecord | null> {
    const contact = this.contacts.get(id);
    return contact && isLive(contact) ? structuredClone(contact) : null;
  }

  async listSignRequests(status: SignStatus): Promise<SignRequestRecord[]> {
    const found = this.data.signRequests.filter((request) => isLive(request) && request.status === status);
    const wanted = byText<SignRequestRecord>((request) => request.wantedBy || NO_WANTED_DATE);
    const received = byText<SignRequestRecord>((request) => request.receivedAt);
    return structuredClone(found.sort((a, b) => wanted(a, b) || received(a, b)));
  }

  async listExpiring(from: string, to: string): Promise<FileRecord[]> {
    const found = this.data.files.filter(
      (file) => isLive(file) && file.folderId !== null && file.expiresOn !== null && file.expiresOn >= from && file.expiresOn <= to,
    );
    return structuredClone(found.sort(byText((file) => file.expiresOn ?? "")));
  }

  async getSyncState(): Promise<SyncStatusRecord> {
    return structuredClone(this.data.sync);
  }

  async setFavourite(id: string, favourite: boolean, at: string): Promise<void> {
    const file = this.liveFile(id);
    if (!file) throw new Error(`No file ${id}`);
    file.favourite = favourite;
    file.updatedAt = at;
    file.updatedByDevice = this.device;
  }

  async markOpened(kind: string, id: string, at: string): Promise<void> {
    const record = kind === "folder" ? this.liveFolder(id) : this.liveFile(id);
    if (!record) throw new Error(`No ${kind} ${id}`);
    record.lastOpenedAt = at;
  }

  private liveFolder(id: string): FolderRecord | null {
    const folder = this.folders.get(id);
    return folder && isLive(folder) ? folder : null;
  }

  private liveFile(id: string): FileRecord | null {
    const file = this.files.get(id);
    return file && isLive(file) ? file : null;
  }

  // The given folder (kept even when deleted or missing) and every live folder below it.
  private subtree(rootId: string): Set<string> {
    const ids = new Set([rootId]);
    const queue = [rootId];
    while (queue.length > 0) {
      const parentId = queue.shift();
      for (const folder of this.data.folders) {
        if (isLive(folder) && folder.parentId === parentId && !ids.has(folder.id)) {
          ids.add(folder.id);
          queue.push(folder.id);
        }
      }
    }
    return ids;
  }

  private filteredFiles(filter: FileFilter | null | undefined): FileRecord[] {
    const folderId = filter?.folderId;
    const favouriteOnly = filter?.favouriteOnly === true;
    const inFolder = typeof folderId === "string" ? this.subtree(folderId) : null;
    const found = this.data.files.filter(
      (file) =>
        isLive(file) && file.folderId !== null && (inFolder === null || inFolder.has(file.folderId)) && (!favouriteOnly || file.favourite),
    );
    return found.sort(byText((file) => file.filedAt, true));
  }
}
