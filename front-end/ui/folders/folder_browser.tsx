// The folder route: breadcrumb, badges, sub-folder tiles, the documents as a grid or a list with a
// selection, the row menu, the batch bar and the preview. Everything it shows belongs to the shell;
// it keeps only the select-several mode, the range anchor, the open menu and the long press.
import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent, type MouseEvent, type PointerEvent } from "react";
import type { FolderEntry } from "../../foundation/folder_trees";
import type { SmartView } from "../../session/shell_records";
import { PreviewTop } from "../page_kit/preview_top";
import { keepClear } from "../page_kit/keep_clear";
import { BlankPage } from "../page_kit/blank_page";
import { FolderGlyph } from "../page_kit/folder_glyph";
import { Icon } from "../page_kit/icon";
import { PaperThumb } from "../page_kit/paper_thumb";
import { WindowedItems } from "../page_kit/windowed_items";
import {
  breadcrumbChain,
  firstLevelOf,
  levelsText,
  menuPosition,
  placeLineOf,
  rangeSelection,
  smartViewLabel,
  subFoldersOf,
  visibleDocuments,
  type FolderPaper,
} from "./folder_model";
import { folderStrings, type FolderStrings } from "./folder_strings";
import { FolderTree } from "./folder_tree";
import { RowMenu, type MenuChoice, type RowAction } from "./row_menu";
import { StrokePicture } from "../page_kit/stroke_pictures";
import "./folders.css";

export type { RowAction, RowActionKind } from "./row_menu";

export type FolderView = "grid" | "list";

export const LONG_PRESS_MS = 500;

export interface FolderBrowserProps {
  lang: string;
  folders: readonly FolderEntry[];
  files: readonly FolderPaper[];
  currentFolderId: string | null;
  activeSmartView: SmartView | null;
  showFolderTree: boolean;
  view: FolderView;
  selectedIds: ReadonlySet<string>;
  previewFileId: string | null;
  onNavigateFolder(id: string | null): void;
  onSelectSmartView(view: SmartView | null): void;
  onToggleFolderTree(shown: boolean): void;
  onViewChange(view: FolderView): void;
  onSelectionChange(next: Set<string>): void;
  onPreviewFile(id: string | null): void;
  onNewFolder(parentId: string | null): void;
  onExport(folderId: string | null, selectedIds: string[]): void;
  onRowAction(action: RowAction): void;
}

interface OpenMenu {
  ids: string[];
  x: number;
  y: number;
  row: HTMLElement;
}

interface Press {
  timer: ReturnType<typeof setTimeout>;
}

const VIEWS: ReadonlyArray<[FolderView, "gridView" | "listView"]> = [
  ["grid", "gridView"],
  ["list", "listView"],
];

// A row's height before one is measured: a grid tile (188 px page, title, place) or a list row.
const GRID_ROW_ESTIMATE = 254;
const LIST_ROW_ESTIMATE = 76;
const fileKey = (row: FolderPaper) => row.id;

export function FolderBrowser(props: FolderBrowserProps) {
  const { folders, files, currentFolderId, activeSmartView: smartView, selectedIds, previewFileId, view } = props;
  const s = folderStrings(props.lang);
  const [selectSeveral, setSelectSeveral] = useState(false);
  const [anchor, setAnchor] = useState<string | null>(null);
  const [menu, setMenu] = useState<OpenMenu | null>(null);
  const press = useRef<Press | null>(null);
  const swallowClick = useRef(false);
  const scrollRef = useRef<HTMLDivElement>(null);

  const folderMap = useMemo(() => new Map(folders.map((folder) => [folder.id, folder])), [folders]);
  const current = currentFolderId === null ? null : (folderMap.get(currentFolderId) ?? null);
  const chain = useMemo(() => breadcrumbChain(folderMap, currentFolderId), [folderMap, currentFolderId]);
  const subFolders = useMemo(() => subFoldersOf(folders, currentFolderId, smartView), [folders, currentFolderId, smartView]);
  const visible = useMemo(() => visibleDocuments(files, currentFolderId, smartView), [files, currentFolderId, smartView]);
  const visibleIds = useMemo(() => visible.map((row) => row.id), [visible]);
  // The previewed paper and the one whose menu is open stay in the page wherever the list is scrolled.
  const menuRowId = menu?.row.dataset.fileId ?? null;
  const keep = useMemo(() => [previewFileId ?? null, menuRowId], [previewFileId, menuRowId]);

  const cancelPress = useCallback(() => {
    if (press.current) clearTimeout(press.current.timer);
    press.current = null;
  }, []);
  useEffect(() => cancelPress, [cancelPress]);

  const resetLocal = () => {
    props.onSelectionChange(new Set());
    setSelectSeveral(false);
    props.onPreviewFile(null);
    setMenu(null);
  };

  const navigate = (id: string | null) => {
    props.onSelectSmartView(null);
    props.onNavigateFolder(id);
    resetLocal();
  };

  const chooseSmartView = (next: SmartView) => {
    props.onSelectSmartView(next);
    resetLocal();
  };

  const openMenu = (row: FolderPaper, x: number, y: number, element: HTMLElement) => {
    const ids = selectedIds.has(row.id) ? [...selectedIds] : [row.id];
    const at = menuPosition(x, y, window.innerWidth, window.innerHeight);
    setMenu({ ids, x: at.x, y: at.y, row: element });
  };

  const onRowClick = (event: MouseEvent<HTMLButtonElement>, row: FolderPaper) => {
    if (swallowClick.current) {
      swallowClick.current = false;
      return;
    }
    const additive = event.ctrlKey || event.metaKey;
    if (event.shiftKey) {
      props.onSelectionChange(rangeSelection(visibleIds, anchor, row.id, selectedIds, additive));
    } else if (additive || selectSeveral) {
      const next = new Set(selectedIds);
      if (next.has(row.id)) next.delete(row.id);
      else next.add(row.id);
      props.onSelectionChange(next);
      setAnchor(row.id);
    } else {
      setAnchor(row.id);
      props.onPreviewFile(previewFileId === row.id ? null : row.id);
    }
  };

  const rowEvents = (row: FolderPaper) => ({
    onClick: (event: MouseEvent<HTMLButtonElement>) => onRowClick(event, row),
    onContextMenu: (event: MouseEvent<HTMLButtonElement>) => {
      event.preventDefault();
      cancelPress();
      openMenu(row, event.clientX || 180, event.clientY || 180, event.currentTarget);
    },
    onKeyDown: (event: KeyboardEvent<HTMLButtonElement>) => {
      if (!((event.shiftKey && event.key === "F10") || event.key === "ContextMenu")) return;
      event.preventDefault();
      const box = event.currentTarget.getBoundingClientRect();
      openMenu(row, box.left + 24 || 160, box.bottom + 4 || 160, event.currentTarget);
    },
    onPointerDown: (event: PointerEvent<HTMLButtonElement>) => {
      if (event.button !== 0) return;
      cancelPress();
      const element = event.currentTarget;
      const x = event.clientX;
      const y = event.clientY;
      press.current = {
        timer: setTimeout(() => {
          press.current = null;
          swallowClick.current = true;
          openMenu(row, x, y, element);
        }, LONG_PRESS_MS),
      };
    },
    onPointerUp: cancelPress,
    onPointerLeave: cancelPress,
  });

  // Grid tiles and list rows are the same button: its state, its data and every way to use it.
  const docButton = (row: FolderPaper, kind: "doc" | "lrow") => {
    const selected = selectedIds.has(row.id);
    const previewed = row.id === previewFileId;
    return {
      type: "button" as const,
      className: `${kind}${selected ? " sel" : ""}${previewed ? " shown" : ""}`,
      "data-file-id": row.id,
      "data-selected": selected ? "true" : "false",
      "aria-pressed": selected || previewed,
      ...rowEvents(row),
    };
  };

  const closeMenu = useCallback(() => setMenu(null), []);
  const returnFocus = (open: OpenMenu) => {
    setMenu(null);
    open.row.focus();
  };
  const onMenuChoice = (choice: MenuChoice) => {
    const open = menu;
    if (!open) return;
    if (choice === "selectSeveral") {
      setSelectSeveral(true);
      props.onSelectionChange(new Set([...selectedIds, ...open.ids]));
    } else {
      if (choice === "open" && open.ids.length === 1) props.onPreviewFile(open.ids[0]);
      props.onRowAction({ action: choice, ids: open.ids });
    }
    returnFocus(open);
  };

  const selectedList = [...selectedIds];
  const batch = (action: RowAction["action"]) => {
    props.onRowAction({ action, ids: selectedList });
    if (action === "trash") props.onSelectionChange(new Set());
  };

  const preview =
    previewFileId === null
      ? null
      : (visible.find((row) => row.id === previewFileId) ?? files.find((row) => row.id === previewFileId) ?? null);
  const label = current ? current.name : smartView ? smartViewLabel({ ...smartView, group: null }, s) : s.home;
  const atHome = current === null && smartView === null;
  const showBatch = selectedIds.size > 0 || selectSeveral;

  const placeOf = (row: FolderPaper) => placeLineOf(row, folderMap, current, s);
  const folderNameOf = (row: FolderPaper) => row.folderName || (row.folderId !== null ? (folderMap.get(row.folderId)?.name ?? "") : "");

  return (
    <div className={preview ? "folderbrowser previewing" : "folderbrowser"}>
      <FolderTree
        open={props.showFolderTree}
        lang={props.lang}
        folders={folders}
        files={files}
        activeFolderId={currentFolderId}
        activeSmartView={smartView}
        onSelectFolder={navigate}
        onSelectSmartView={chooseSmartView}
        onClose={() => props.onToggleFolderTree(!props.showFolderTree)}
      />
      <section className="files folderfiles" aria-label={label}>
        <div className="fbhead">
          <div className="fbwhere">
            <nav className="crumbs" aria-label={s.breadcrumbSpoken}>
              <button type="button" className="crumb" aria-current={atHome ? "page" : undefined} onClick={() => navigate(null)}>
                <Icon name="home" size={16} />
                <span>{s.home}</span>
              </button>
              {smartView ? (
                <>
                  <span className="sep">/</span>
                  <span className="crumb here">{smartViewLabel(smartView, s)}</span>
                </>
              ) : (
                chain.map((folder, index) => (
                  <span key={folder.id} className="step">
                    <span className="sep">/</span>
                    <button
                      type="button"
                      className="crumb"
                      aria-current={index === chain.length - 1 ? "page" : undefined}
                      onClick={() => navigate(folder.id)}
                    >
                      {folder.name}
                    </button>
                  </span>
                ))
              )}
            </nav>
            {current && !smartView && (
              <>
                <span className="badge">
                  <FolderGlyph w={15} h={13} />
                  <span>{current.folderType}</span>
                </span>
                {current.place && current.place.levels.length > 0 && (
                  <span className="badge">
                    <Icon name="locations" size={14} />
                    <span>{levelsText(current.place)}</span>
                  </span>
                )}
                <span className="summary">{s.folderSummary(subFolders.length, visible.length)}</span>
              </>
            )}
          </div>
          <div className="fbtools">
            <button
              type="button"
              className="tool"
              aria-pressed={props.showFolderTree}
              onClick={() => props.onToggleFolderTree(!props.showFolderTree)}
            >
              <Icon name="folderTree" size={18} />
              <span>{s.showFolderTree}</span>
            </button>
            <button type="button" className="tool blue" onClick={() => props.onNewFolder(currentFolderId)}>
              <Icon name="folderPlus" size={19} />
              <span>{s.newFolder}</span>
            </button>
            <button type="button" className="tool" onClick={() => props.onExport(currentFolderId, selectedList)}>
              <StrokePicture name="download" size={18} />
              <span>{s.exportLabel}</span>
            </button>
            <div className="viewswitch" role="group" aria-label={s.viewSpoken}>
              {VIEWS.map(([choice, name]) => (
                <button
                  key={choice}
                  type="button"
                  aria-pressed={view === choice}
                  aria-label={s[name]}
                  title={s[name]}
                  onClick={() => props.onViewChange(choice)}
                >
                  <Icon name={name} size={16} />
                </button>
              ))}
            </div>
          </div>
        </div>
        {showBatch && (
          <BatchBar
            s={s}
            count={selectedIds.size}
            selectSeveral={selectSeveral}
            onToggleSeveral={() => setSelectSeveral((on) => !on)}
            onAction={batch}
            onClear={() => {
              props.onSelectionChange(new Set());
              setSelectSeveral(false);
            }}
          />
        )}
        <div ref={scrollRef} className="scroll">
          {subFolders.length > 0 && (
            <div className="dirs">
              {subFolders.map((folder) => {
                const level = firstLevelOf(folder);
                return (
                  <button key={folder.id} type="button" className="dir" onClick={() => navigate(folder.id)}>
                    <FolderGlyph w={28} h={24} />
                    <span className="dn">{folder.name}</span>
                    <span className="dl">{level ? `${folder.folderType}, ${level}` : folder.folderType}</span>
                    {typeof folder.count === "number" && <span className="c">{folder.count}</span>}
                  </button>
                );
              })}
            </div>
          )}
          {subFolders.length === 0 && visible.length === 0 && <p className="emptyfolder">{smartView ? s.emptySmartView : s.emptyFolder}</p>}
          {visible.length > 0 && view === "grid" && (
            <WindowedItems
              items={visible}
              className="docgrid"
              keyOf={fileKey}
              scrollRef={scrollRef}
              keep={keep}
              estimate={GRID_ROW_ESTIMATE}
              renderItem={(row, index) => {
                const selected = selectedIds.has(row.id);
                const place = placeOf(row);
                return (
                  <button key={row.id} {...docButton(row, "doc")} data-index={index}>
                    {selected && (
                      <span className="tick" aria-hidden="true">
                        ✓
                      </span>
                    )}
                    <span className="pv">{row.pdfKey ? <PaperThumb pdfKey={row.pdfKey} h={188} /> : <BlankPage w={133} h={188} />}</span>
                    <span className="dt">{row.title}</span>
                    <span className={place.missing ? "pl none" : "pl"}>{place.text}</span>
                  </button>
                );
              }}
            />
          )}
          {visible.length > 0 && view === "list" && (
            <WindowedItems
              items={visible}
              className="doclist"
              keyOf={fileKey}
              scrollRef={scrollRef}
              keep={keep}
              estimate={LIST_ROW_ESTIMATE}
              head={
                <div className="lhead" aria-hidden="true">
                  <span />
                  <span>{s.colName}</span>
                  <span>{s.colLocation}</span>
                  <span>{s.colFolder}</span>
                </div>
              }
              renderItem={(row, index) => {
                const place = placeOf(row);
                return (
                  <button key={row.id} {...docButton(row, "lrow")} data-index={index}>
                    {row.pdfKey ? <PaperThumb pdfKey={row.pdfKey} w={42} /> : <BlankPage w={42} h={59} />}
                    <span className="dt">{row.title}</span>
                    <span className={place.missing ? "pl none" : "pl"}>{place.text}</span>
                    <span className="fd">{folderNameOf(row)}</span>
                  </button>
                );
              }}
            />
          )}
        </div>
      </section>
      {preview && (
        <aside className="preview open folderpreview" aria-label={s.previewSpoken} {...keepClear}>
          <PreviewTop paper={preview} closeLabel={s.closePreview} onClose={() => props.onPreviewFile(null)} />
          <dl>
            <dt>{s.paperOriginal}</dt>
            <dd className={placeOf(preview).missing ? "none" : undefined}>{placeOf(preview).text}</dd>
            <dt>{s.folderLabel}</dt>
            <dd>{folderNameOf(preview) || s.home}</dd>
            <dt>{s.pagesLabel}</dt>
            <dd>{preview.pageCount}</dd>
          </dl>
          <div className="acts">
            <button type="button" className="p" onClick={() => props.onRowAction({ action: "open", ids: [preview.id] })}>
              {s.menuOpen}
            </button>
            <button type="button" className="s" onClick={() => props.onRowAction({ action: "sign", ids: [preview.id] })}>
              {s.menuSign}
            </button>
          </div>
        </aside>
      )}
      {menu && (
        <RowMenu
          s={s}
          count={menu.ids.length}
          x={menu.x}
          y={menu.y}
          onChoose={onMenuChoice}
          onEscape={() => returnFocus(menu)}
          onOutside={closeMenu}
        />
      )}
    </div>
  );
}

function BatchBar({
  s,
  count,
  selectSeveral,
  onToggleSeveral,
  onAction,
  onClear,
}: {
  s: FolderStrings;
  count: number;
  selectSeveral: boolean;
  onToggleSeveral(): void;
  onAction(action: RowAction["action"]): void;
  onClear(): void;
}) {
  const none = count === 0;
  return (
    <div className="batchbar" role="toolbar" aria-label={s.selectedCount(count)}>
      <strong>{s.selectedCount(count)}</strong>
      <button type="button" className="several" aria-pressed={selectSeveral} onClick={onToggleSeveral}>
        {s.selectSeveral}
      </button>
      <span className="sp" />
      <button type="button" disabled={none} onClick={() => onAction("move")}>
        <Icon name="folderTree" size={16} />
        <span>{s.batchMove}</span>
      </button>
      <button type="button" disabled={none} onClick={() => onAction("favourite")}>
        <Icon name="favorite" size={16} />
        <span>{s.batchFavourite}</span>
      </button>
      <button type="button" className="danger" disabled={none} onClick={() => onAction("trash")}>
        <Icon name="trash" size={16} />
        <span>{s.batchTrash}</span>
      </button>
      <button type="button" onClick={onClear}>
        {s.clearSelection}
      </button>
    </div>
  );
}
