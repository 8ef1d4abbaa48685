// The folder tree of a flat folder list, and the tree flattened depth first: the folder screens,
// the upload dialog and the move dialog all list folders this way.
import type { PhysicalPlace } from "./records";

export interface FolderEntry {
  id: string;
  name: string;
  folderType: string;
  place: PhysicalPlace | null;
  parentId: string | null;
  position?: number;
  count?: number;
}

export interface TreeNode<F extends FolderEntry = FolderEntry> {
  folder: F;
  children: TreeNode<F>[];
}

export interface FlatNode<F extends FolderEntry = FolderEntry> {
  node: TreeNode<F>;
  depth: number;
}

function byPosition<F extends FolderEntry>(a: TreeNode<F>, b: TreeNode<F>): number {
  return (a.folder.position ?? 0) - (b.folder.position ?? 0);
}

/** One node per folder: under its parent when the parent is listed, else at the top; ordered by position. */
export function folderTreeOf<F extends FolderEntry>(folders: readonly F[]): TreeNode<F>[] {
  const nodes = new Map<string, TreeNode<F>>();
  for (const folder of folders) if (!nodes.has(folder.id)) nodes.set(folder.id, { folder, children: [] });
  const top: TreeNode<F>[] = [];
  for (const node of nodes.values()) {
    const parent = node.folder.parentId === null ? undefined : nodes.get(node.folder.parentId);
    (parent ? parent.children : top).push(node);
  }
  for (const node of nodes.values()) node.children.sort(byPosition);
  return top.sort(byPosition);
}

/** Each node followed by its children, depth first; `expanded` limits which children are walked. */
export function flattenTree<F extends FolderEntry>(nodes: readonly TreeNode<F>[], expanded?: ReadonlySet<string>): FlatNode<F>[] {
  const out: FlatNode<F>[] = [];
  const seen = new Set<string>();
  const walk = (list: readonly TreeNode<F>[], depth: number) => {
    for (const node of list) {
      if (seen.has(node.folder.id)) continue;
      seen.add(node.folder.id);
      out.push({ node, depth });
      if (!expanded || expanded.has(node.folder.id)) walk(node.children, depth + 1);
    }
  };
  walk(nodes, 0);
  return out;
}
