// The three-level tree of physical places the Locations place shows and edits in its own state.
export type LocationLevel = 1 | 2 | 3;

export interface LocationNode {
  id: string;
  parentId: string | null;
  level: LocationLevel;
  name: string;
  paperCount: number;
  photoCaption: string;
}

export const DEMO_LOCATIONS: readonly LocationNode[] = [
  { id: "loc-1", parentId: null, level: 1, name: "Lemari A", paperCount: 168, photoCaption: "Ruang Legal, dinding timur" },
  { id: "loc-1-1", parentId: "loc-1", level: 2, name: "Shelf 1", paperCount: 96, photoCaption: "Rak atas Lemari A" },
  {
    id: "loc-1-1-1",
    parentId: "loc-1-1",
    level: 3,
    name: "Ordner PPN 2026",
    paperCount: 41,
    photoCaption: "Ordner biru berlabel PPN 2026",
  },
  { id: "loc-1-1-2", parentId: "loc-1-1", level: 3, name: "Display Book 2", paperCount: 55, photoCaption: "Display Book laporan audit" },
  { id: "loc-2", parentId: null, level: 1, name: "Rak B", paperCount: 191, photoCaption: "Ruang Keuangan, koridor tengah" },
  { id: "loc-2-1", parentId: "loc-2", level: 2, name: "Shelf Pajak", paperCount: 148, photoCaption: "Rak kedua dari atas" },
  { id: "loc-2-1-1", parentId: "loc-2-1", level: 3, name: "Ordner 12", paperCount: 74, photoCaption: "Faktur Pajak Keluaran & Masukan" },
  { id: "loc-2-2", parentId: "loc-2", level: 2, name: "Shelf Umum", paperCount: 43, photoCaption: "Rak bawah aset kendaraan" },
  { id: "loc-2-2-1", parentId: "loc-2-2", level: 3, name: "Map Kendaraan", paperCount: 43, photoCaption: "Map STNK dan BPKB armada" },
];

/** The names from the top down to the node, following parents until one is not found. */
export function locationPath(node: LocationNode, nodes: readonly LocationNode[]): string {
  const names = [node.name];
  const seen = new Set([node.id]);
  let parentId = node.parentId;
  while (parentId !== null) {
    const parent = nodes.find((candidate) => candidate.id === parentId);
    // A loop of parents ends the walk like a missing one.
    if (!parent || seen.has(parent.id)) break;
    seen.add(parent.id);
    names.unshift(parent.name);
    parentId = parent.parentId;
  }
  return names.join(" / ");
}

/** Level 1 in list order, each followed by its level-2 children and theirs; nodes without a proper parent are left out. */
export function treeOrder(nodes: readonly LocationNode[]): LocationNode[] {
  const childrenOf = (parent: LocationNode) => nodes.filter((node) => node.parentId === parent.id && node.level === parent.level + 1);
  const ordered: LocationNode[] = [];
  for (const top of nodes.filter((node) => node.level === 1)) {
    ordered.push(top);
    for (const shelf of childrenOf(top)) {
      ordered.push(shelf);
      ordered.push(...childrenOf(shelf));
    }
  }
  return ordered;
}

export interface LocationForm {
  level: LocationLevel;
  parentId: string;
  name: string;
  caption: string;
}

/** The add form starts one level below a shown level-1 or level-2 node, else at level 1. */
export function addFormFor(shown: LocationNode | null): LocationForm {
  if (shown && shown.level < 3) {
    return { level: (shown.level + 1) as LocationLevel, parentId: shown.id, name: "", caption: "" };
  }
  return { level: 1, parentId: "", name: "", caption: "" };
}

/** Changing the level in the add form: none for level 1, else the first node of the level above. */
export function withLevel(form: LocationForm, level: LocationLevel, nodes: readonly LocationNode[]): LocationForm {
  if (level === 1) return { ...form, level, parentId: "" };
  const first = nodes.find((node) => node.level === level - 1);
  return { ...form, level, parentId: first?.id ?? "" };
}

/** The node an add appends, or null while the trimmed name is empty. */
export function addedLocation(form: LocationForm, nodes: readonly LocationNode[], localPhoto: string): LocationNode | null {
  const name = form.name.trim();
  if (name === "") return null;
  return {
    id: `loc-new-${nodes.length + 1}`,
    parentId: form.level === 1 ? null : form.parentId || null,
    level: form.level,
    name,
    paperCount: 0,
    photoCaption: form.caption.trim() || localPhoto,
  };
}

/** The node after an edit: a new name and caption, each kept when left empty; level and parent stay. */
export function editedLocation(node: LocationNode, form: LocationForm): LocationNode | null {
  const name = form.name.trim();
  if (name === "") return null;
  return { ...node, name, photoCaption: form.caption.trim() || node.photoCaption };
}
