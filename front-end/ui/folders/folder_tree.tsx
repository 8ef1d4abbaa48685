// The side rail: the folder tree under its Home item, and the smart views by tag, location and
// recency. It only draws the shell's lists and reports choices; what is open stays here.
import { useMemo, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import type { SmartView } from "../../session/shell_records";
import { FolderGlyph } from "../page_kit/folder_glyph";
import { Icon } from "../page_kit/icon";
import { flattenTree, folderTreeOf, type FolderEntry, type TreeNode } from "../../foundation/folder_trees";
import { locationGroupsOf, ROOT_ITEM_ID, tagGroupsOf, UNTAGGED_GROUP, type FolderPaper } from "./folder_model";
import { folderStrings } from "./folder_strings";
import { StrokePicture } from "../page_kit/stroke_pictures";
import "./folders.css";

export interface FolderTreeProps {
  open: boolean;
  lang?: string;
  folders: readonly FolderEntry[];
  files: readonly FolderPaper[];
  activeFolderId: string | null;
  activeSmartView: SmartView | null;
  onSelectFolder(id: string | null): void;
  onSelectSmartView(view: SmartView): void;
  onClose?: () => void;
}

export function FolderTree(props: FolderTreeProps) {
  if (!props.open) return null;
  return <OpenFolderTree {...props} />;
}

function OpenFolderTree(props: FolderTreeProps) {
  const { folders, files, activeFolderId, activeSmartView } = props;
  const s = folderStrings(props.lang ?? "en");
  const tree = useMemo(() => folderTreeOf(folders), [folders]);
  const [expanded, setExpanded] = useState<Set<string>>(() => new Set(tree.map((node) => node.folder.id)));
  const items = useRef(new Map<string, HTMLElement>());
  const tags = useMemo(() => tagGroupsOf(files), [files]);
  const places = useMemo(() => locationGroupsOf(files), [files]);

  // The items as drawn, top to bottom, with where each one's parent item is.
  const drawn = useMemo(() => {
    const list: { id: string; parent: string | null; node: TreeNode | null }[] = [{ id: ROOT_ITEM_ID, parent: null, node: null }];
    for (const { node } of flattenTree(tree, expanded)) {
      const parentId = node.folder.parentId;
      const parentShown = parentId !== null && list.some((item) => item.id === parentId);
      list.push({ id: node.folder.id, parent: parentShown ? parentId : ROOT_ITEM_ID, node });
    }
    return list;
  }, [tree, expanded]);

  const homeSelected = activeFolderId === null && activeSmartView === null;
  const selectedId = activeSmartView !== null ? null : activeFolderId === null ? ROOT_ITEM_ID : activeFolderId;

  const toggle = (id: string) =>
    setExpanded((current) => {
      const next = new Set(current);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });

  const focusItem = (id: string) => items.current.get(id)?.focus();
  const choose = (id: string) => props.onSelectFolder(id === ROOT_ITEM_ID ? null : id);

  const onKeyDown = (event: KeyboardEvent<HTMLElement>) => {
    const element = (event.target as HTMLElement).closest<HTMLElement>('[role="treeitem"]');
    const id = element?.dataset.folderId;
    const index = drawn.findIndex((item) => item.id === id);
    if (index < 0) return;
    const item = drawn[index];
    const hasChildren = (item.node?.children.length ?? 0) > 0;
    const key = event.key;
    let handled = true;
    if (key === "ArrowDown") focusItem(drawn[Math.min(index + 1, drawn.length - 1)].id);
    else if (key === "ArrowUp") focusItem(drawn[Math.max(index - 1, 0)].id);
    else if (key === "Home") focusItem(drawn[0].id);
    else if (key === "End") focusItem(drawn[drawn.length - 1].id);
    else if (key === "ArrowRight") {
      if (hasChildren && item.node) {
        if (expanded.has(item.id)) focusItem(item.node.children[0].folder.id);
        else toggle(item.id);
      }
    } else if (key === "ArrowLeft") {
      if (hasChildren && expanded.has(item.id)) toggle(item.id);
      else if (item.parent !== null) focusItem(item.parent);
    } else if (key === "Enter" || key === " ") choose(item.id);
    else handled = false;
    if (handled) {
      event.preventDefault();
      event.stopPropagation();
    }
  };

  const register = (id: string) => (element: HTMLElement | null) => {
    if (element) items.current.set(id, element);
    else items.current.delete(id);
  };

  const renderNode = (node: TreeNode, depth: number) => {
    const folder = node.folder;
    const hasChildren = node.children.length > 0;
    const open = hasChildren && expanded.has(folder.id);
    const selected = selectedId === folder.id;
    return (
      <li
        key={folder.id}
        ref={register(folder.id)}
        role="treeitem"
        data-folder-id={folder.id}
        data-parent-id={folder.parentId ?? ROOT_ITEM_ID}
        data-has-children={hasChildren ? "true" : "false"}
        aria-level={depth + 2}
        aria-selected={selected}
        aria-expanded={hasChildren ? open : undefined}
        tabIndex={selected ? 0 : -1}
      >
        <div className={selected ? "trow on" : "trow"} style={{ paddingLeft: 8 + 14 * depth }} onClick={() => choose(folder.id)}>
          {hasChildren ? (
            <span
              className={open ? "chev open" : "chev"}
              aria-hidden="true"
              onClick={(event) => {
                event.stopPropagation();
                toggle(folder.id);
              }}
            >
              <Icon name="chevronDown" size={16} />
            </span>
          ) : (
            <span className="spacer" aria-hidden="true" />
          )}
          <FolderGlyph w={20} h={17} />
          <span className="tn">{folder.name}</span>
          {typeof folder.count === "number" && <span className="tc">{folder.count}</span>}
        </div>
        {open && <ul role="group">{node.children.map((child) => renderNode(child, depth + 1))}</ul>}
      </li>
    );
  };

  const view = activeSmartView;
  const chosenWithoutGroup = (kind: SmartView["kind"]) => view !== null && view.kind === kind && view.group === null;
  const viewButton = (kind: SmartView["kind"], chosen: boolean, pressed: boolean, content: ReactNode) => (
    <button
      type="button"
      className={chosen ? "sv on" : "sv"}
      aria-pressed={pressed}
      onClick={() => props.onSelectSmartView({ kind, group: null })}
    >
      {content}
    </button>
  );
  const groupButton = (kind: SmartView["kind"], group: string, label: string, count: number) => {
    const chosen = view !== null && view.kind === kind && view.group === group;
    return (
      <button
        key={group}
        type="button"
        className={chosen ? "svg on" : "svg"}
        aria-pressed={chosen}
        onClick={() => props.onSelectSmartView({ kind, group })}
      >
        <span className="gn">{label}</span>
        <span className="gc">({count})</span>
      </button>
    );
  };

  return (
    <aside className="foldertree" aria-label={s.folderTreeSpoken}>
      <div className="fthead">
        <h2>{s.foldersHeading}</h2>
        {props.onClose && (
          <button type="button" className="x" aria-label={s.hideFolderTree} title={s.hideFolderTree} onClick={props.onClose}>
            <Icon name="close" size={16} />
          </button>
        )}
      </div>
      <ul role="tree" aria-label={s.foldersHeading} className="tree" onKeyDown={onKeyDown}>
        <li
          ref={register(ROOT_ITEM_ID)}
          role="treeitem"
          data-folder-id={ROOT_ITEM_ID}
          data-has-children="false"
          aria-level={1}
          aria-selected={homeSelected}
          tabIndex={selectedId === ROOT_ITEM_ID ? 0 : -1}
        >
          <div className={homeSelected ? "trow on" : "trow"} style={{ paddingLeft: 8 }} onClick={() => choose(ROOT_ITEM_ID)}>
            <Icon name="home" size={17} />
            <span className="tn">{s.home}</span>
          </div>
        </li>
        {tree.map((node) => renderNode(node, 0))}
      </ul>
      <section className="smart" aria-label={s.smartViewsHeading}>
        <h2>{s.smartViewsHeading}</h2>
        {viewButton(
          "tag",
          chosenWithoutGroup("tag"),
          view?.kind === "tag",
          <>
            <StrokePicture name="tag" size={17} />
            <span className="gn">{s.byTag}</span>
            {tags.tags.length > 0 && <span className="gc">{tags.tags.length}</span>}
          </>,
        )}
        {view?.kind === "tag" && tags.tags.length > 0 && (
          <div className="groups">
            {tags.tags.map((tag) => groupButton("tag", tag.name, `#${tag.name}`, tag.count))}
            {tags.untagged > 0 && groupButton("tag", UNTAGGED_GROUP, s.untagged, tags.untagged)}
          </div>
        )}
        {viewButton(
          "location",
          chosenWithoutGroup("location"),
          view?.kind === "location",
          <>
            <Icon name="locations" size={17} />
            <span className="gn">{s.byLocation}</span>
            <span className="gc">{places.length}</span>
          </>,
        )}
        {view?.kind === "location" && places.length > 0 && (
          <div className="groups">{places.map((place) => groupButton("location", place.name, place.name, place.count))}</div>
        )}
        {viewButton(
          "recent",
          view?.kind === "recent",
          view?.kind === "recent",
          <>
            <Icon name="clock" size={17} />
            <span className="gn">{s.recent}</span>
            {files.length > 0 && <span className="gc">{files.length}</span>}
          </>,
        )}
      </section>
    </aside>
  );
}
