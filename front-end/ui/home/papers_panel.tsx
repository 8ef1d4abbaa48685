import { memo, useCallback, useMemo, useRef, type KeyboardEvent } from "react";
import type { HomeModel, HomeTab, PaperRow } from "../../foundation/home_model";
import { BlankPage } from "../page_kit/blank_page";
import { FolderGlyph } from "../page_kit/folder_glyph";
import { Icon } from "../page_kit/icon";
import { PaperThumb } from "../page_kit/paper_thumb";
import { WindowedItems } from "../page_kit/windowed_items";
import "./home.css";

/** A paper as the panel and the preview show it: the home model's rows or the shell's search rows. */
export type ShownPaper = PaperRow;

export type FilesView = "grid" | "list";

export interface PapersPanelProps {
  m: HomeModel;
  papers: readonly ShownPaper[];
  searching: boolean;
  tab: HomeTab;
  onTab(tab: HomeTab): void;
  view: FilesView;
  onView(view: FilesView): void;
  chosen: string | null;
  onChoose(id: string): void;
  showFolderTree: boolean;
  onToggleFolderTree(): void;
  onNewFolder(): void;
  onOpenFolder(id: string): void;
  registerPaperBtn(id: string, element: HTMLButtonElement | null): void;
}

const OTHER_TAB: Record<HomeTab, HomeTab> = { all: "favourites", favourites: "all" };

// Each view's icon and its label share one name.
const VIEWS: ReadonlyArray<[FilesView, "gridView" | "listView"]> = [
  ["grid", "gridView"],
  ["list", "listView"],
];

function PlaceText({ paper, className }: { paper: ShownPaper; className: string }) {
  return <span className={paper.missing ? `${className} none` : className}>{paper.line}</span>;
}

interface PaperTileProps {
  paper: ShownPaper;
  index: number;
  view: FilesView;
  pressed: boolean;
  onChoose(id: string): void;
  registerPaperBtn(id: string, element: HTMLButtonElement | null): void;
}

/**
 * A paper in the grid or the list: pressed while chosen, registered for the focus. Its callbacks
 * are stable, so a tile renders again only when its paper, place or pressed state changes.
 */
const PaperTile = memo(function PaperTile({ paper, index, view, pressed, onChoose, registerPaperBtn }: PaperTileProps) {
  const id = paper.id;
  const register = useCallback((element: HTMLButtonElement | null) => registerPaperBtn(id, element), [id, registerPaperBtn]);
  return (
    <button
      ref={register}
      type="button"
      className={view === "grid" ? "doc" : "lrow"}
      aria-pressed={pressed}
      data-index={index}
      onClick={() => onChoose(id)}
    >
      {view === "grid" ? (
        <>
          <span className="pv">{paper.pdfKey ? <PaperThumb pdfKey={paper.pdfKey} h={188} /> : <BlankPage w={133} h={188} />}</span>
          <span className="dt">{paper.title}</span>
          <PlaceText paper={paper} className="pl" />
        </>
      ) : (
        <>
          {paper.pdfKey ? <PaperThumb pdfKey={paper.pdfKey} w={42} /> : <BlankPage w={42} h={59} />}
          <span className="nm">
            <span className="dt">{paper.title}</span>
            <PlaceText paper={paper} className="pl" />
          </span>
          <span className="fd">{paper.folderName}</span>
        </>
      )}
    </button>
  );
});

// A row's height before one is measured: a grid tile (188 px page, title, place) or a list row.
const ROW_ESTIMATE: Record<FilesView, number> = { grid: 254, list: 76 };

const paperKey = (paper: ShownPaper) => paper.id;

/** The file tabs, the tools, the root folders and the papers of the chosen tab or search. */
export function PapersPanel(props: PapersPanelProps) {
  const { m, papers, tab, view } = props;
  const tabRefs = useRef(new Map<HomeTab, HTMLButtonElement>());
  const scrollRef = useRef<HTMLDivElement>(null);
  // The tiles get one choose callback for the panel's life, calling the latest one given.
  const chooseRef = useRef(props.onChoose);
  chooseRef.current = props.onChoose;
  const onChoose = useCallback((id: string) => chooseRef.current(id), []);
  const keep = useMemo(() => [props.chosen], [props.chosen]);

  const selectTab = (next: HomeTab) => {
    props.onTab(next);
    tabRefs.current.get(next)?.focus();
  };

  const onTabKey = (event: KeyboardEvent<HTMLDivElement>) => {
    const keys: Record<string, HomeTab> = {
      Home: "all",
      End: "favourites",
      ArrowLeft: OTHER_TAB[tab],
      ArrowRight: OTHER_TAB[tab],
    };
    const next = keys[event.key];
    if (!next) return;
    event.preventDefault();
    selectTab(next);
  };

  const showFolders = !props.searching && m.folders.length > 0;
  return (
    <section className={props.chosen === null ? "files" : "files previewing"} aria-label={m.filesSpoken}>
      <div className="bar">
        <div role="tablist" aria-label={m.filesSpoken} onKeyDown={onTabKey}>
          {m.tabs.map((entry) => {
            const selected = entry.tab === tab;
            return (
              <button
                key={entry.tab}
                ref={(element) => {
                  if (element) tabRefs.current.set(entry.tab, element);
                  else tabRefs.current.delete(entry.tab);
                }}
                type="button"
                role="tab"
                id={`tab-${entry.tab}`}
                className="tab"
                aria-controls="filespanel"
                aria-selected={selected}
                tabIndex={selected ? 0 : -1}
                onClick={() => props.onTab(entry.tab)}
              >
                {entry.label} <span className="n">{entry.count}</span>
              </button>
            );
          })}
        </div>
        <div className="tools">
          <button type="button" className="tool" aria-pressed={props.showFolderTree} onClick={props.onToggleFolderTree}>
            <Icon name="folderTree" size={18} />
            <span>{m.tools.showFolderTree}</span>
          </button>
          <button type="button" className="tool blue" onClick={props.onNewFolder}>
            <Icon name="folderPlus" size={19} />
            <span>{m.tools.newFolder}</span>
          </button>
          <div className="seg" role="group" aria-label={m.tools.viewSpoken}>
            {VIEWS.map(([choice, name]) => (
              <button
                key={choice}
                type="button"
                aria-pressed={view === choice}
                aria-label={m.tools[name]}
                title={m.tools[name]}
                onClick={() => props.onView(choice)}
              >
                <Icon name={name} size={16} />
              </button>
            ))}
          </div>
        </div>
      </div>
      <div ref={scrollRef} className="scroll" id="filespanel" role="tabpanel" aria-labelledby={`tab-${tab}`}>
        {showFolders && (
          <div className={view === "list" ? "folders asrows" : "folders"}>
            {m.folders.map((folder) => (
              <button key={folder.id} type="button" className="dir" onClick={() => props.onOpenFolder(folder.id)}>
                <FolderGlyph w={28} h={24} />
                <span className="dn">{folder.name}</span>
                <span className="dl">{folder.line}</span>
                <span className="c">{folder.count}</span>
              </button>
            ))}
          </div>
        )}
        <WindowedItems
          key={view}
          items={papers}
          className={view === "grid" ? "grid" : "rows"}
          keyOf={paperKey}
          scrollRef={scrollRef}
          keep={keep}
          estimate={ROW_ESTIMATE[view]}
          renderItem={(paper, index) => (
            <PaperTile
              key={paper.id}
              paper={paper}
              index={index}
              view={view}
              pressed={paper.id === props.chosen}
              onChoose={onChoose}
              registerPaperBtn={props.registerPaperBtn}
            />
          )}
        />
      </div>
    </section>
  );
}
