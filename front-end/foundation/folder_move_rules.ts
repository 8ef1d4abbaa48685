// May a folder move under another; where does a restored item go when its folder is gone.
// Folder data may hold cycles or dangling parents (after sync), so every walk remembers where it has been.

export interface FolderLink {
  id: string;
  parentId: string | null;
  /** null or absent while live. */
  deletedAt?: string | null;
}

/** A list (a later duplicate id wins), a map by id, or a record by id. */
export type FolderCollection = readonly FolderLink[] | ReadonlyMap<string, FolderLink> | Readonly<Record<string, FolderLink>>;

export type MoveRefusal =
  "source_not_found" | "source_trashed" | "self_parent" | "target_not_found" | "target_trashed" | "descendant_cycle";

export type MoveCheck = { ok: true } | { ok: false; reason: MoveRefusal };

export type RestoreFallback = "nearest_active_ancestor" | "root";
export const DEFAULT_RESTORE_FALLBACK: RestoreFallback = "nearest_active_ancestor";

export type RestoreReason =
  | "kept_original_root"
  | "relocated_to_root_parent_missing"
  | "kept_active_parent"
  | "relocated_to_root_parent_trashed"
  | "relocated_to_root_broken_ancestor_chain"
  | "relocated_to_active_ancestor";

export interface RestoreTarget {
  parentId: string | null;
  relocated: boolean;
  reason: RestoreReason;
}

export interface RestoreOptions {
  fallback?: RestoreFallback;
  restoringFolderId?: string;
}

type FolderIndex = ReadonlyMap<string, FolderLink>;

function indexFolders(folders: FolderCollection | null | undefined): FolderIndex {
  if (folders instanceof Map) return folders;
  const index = new Map<string, FolderLink>();
  if (Array.isArray(folders)) {
    for (const folder of folders as readonly FolderLink[]) {
      if (folder && typeof folder.id === "string") index.set(folder.id, folder);
    }
  } else if (folders && typeof folders === "object") {
    for (const [id, folder] of Object.entries(folders as Record<string, FolderLink>)) index.set(id, folder);
  }
  return index;
}

function isLive(folder: FolderLink | undefined): folder is FolderLink {
  return folder !== undefined && (folder.deletedAt === null || folder.deletedAt === undefined);
}

function parentOf(folder: FolderLink): string | null {
  return folder.parentId ?? null;
}

// Every folder from here to the top exists and is live, with no cycle on the way.
function hasLiveChain(id: string, index: FolderIndex, restoringFolderId?: string): boolean {
  const seen = new Set<string>(restoringFolderId === undefined ? [] : [restoringFolderId]);
  let current: string | null = id;
  while (current !== null) {
    if (seen.has(current)) return false;
    seen.add(current);
    const folder = index.get(current);
    if (!isLive(folder)) return false;
    current = parentOf(folder);
  }
  return true;
}

function cycleIn(folderId: string, newParentId: string | null, index: FolderIndex): boolean {
  if (newParentId === null) return false;
  if (newParentId === folderId) return true;
  const seen = new Set<string>([folderId]);
  let current: string | null = newParentId;
  while (current !== null) {
    if (seen.has(current)) return true;
    seen.add(current);
    const folder = index.get(current);
    if (folder === undefined) return false;
    current = parentOf(folder);
  }
  return false;
}

export function wouldCreateCycle(folderId: string, newParentId: string | null | undefined, folders: FolderCollection): boolean {
  return cycleIn(folderId, newParentId ?? null, indexFolders(folders));
}

export function checkFolderMove(folderId: string, newParentId: string | null | undefined, folders: FolderCollection): MoveCheck {
  const index = indexFolders(folders);
  const parentId = newParentId ?? null;
  const folder = index.get(folderId);
  if (folder === undefined) return { ok: false, reason: "source_not_found" };
  if (!isLive(folder)) return { ok: false, reason: "source_trashed" };
  if (parentId === null) return { ok: true };
  if (parentId === folderId) return { ok: false, reason: "self_parent" };
  const target = index.get(parentId);
  if (target === undefined) return { ok: false, reason: "target_not_found" };
  if (!isLive(target)) return { ok: false, reason: "target_trashed" };
  if (cycleIn(folderId, parentId, index)) return { ok: false, reason: "descendant_cycle" };
  return { ok: true };
}

export function restoreTarget(
  formerParentId: string | null | undefined,
  folders: FolderCollection,
  options: RestoreOptions = {},
): RestoreTarget {
  const index = indexFolders(folders);
  const restoringFolderId = options.restoringFolderId;
  if (formerParentId === null || formerParentId === undefined) {
    return { parentId: null, relocated: false, reason: "kept_original_root" };
  }
  const former = index.get(formerParentId);
  if (former === undefined) {
    return { parentId: null, relocated: true, reason: "relocated_to_root_parent_missing" };
  }
  if (isLive(former) && hasLiveChain(formerParentId, index, restoringFolderId)) {
    return { parentId: formerParentId, relocated: false, reason: "kept_active_parent" };
  }
  const toRoot: RestoreTarget = {
    parentId: null,
    relocated: true,
    reason: isLive(former) ? "relocated_to_root_broken_ancestor_chain" : "relocated_to_root_parent_trashed",
  };
  if (options.fallback === "root") return toRoot;

  const seen = new Set<string>([formerParentId]);
  if (restoringFolderId !== undefined) seen.add(restoringFolderId);
  let current = parentOf(former);
  while (current !== null && !seen.has(current)) {
    seen.add(current);
    const ancestor = index.get(current);
    if (ancestor === undefined) break;
    if (isLive(ancestor) && hasLiveChain(current, index, restoringFolderId)) {
      return { parentId: current, relocated: true, reason: "relocated_to_active_ancestor" };
    }
    current = parentOf(ancestor);
  }
  return toRoot;
}
