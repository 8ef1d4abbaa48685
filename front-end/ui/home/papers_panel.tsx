import { useRef, type KeyboardEvent, type ReactNode } from "react";
import type { HomeModel, HomeTab, PaperRow } from "../../foundation/home_model";
import { BlankPage } from "../page_kit/blank_page";
import { FolderGlyph } from "../page_kit/folder_glyph";
import { Icon } from "../page_kit/icon";
import { PaperThumb } from "../page_kit/paper_thumb";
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

/** A paper in the grid or the list: pressed while chosen, registered for the arrow keys. */
function PaperButton({
  id,
  className,
  panel,
  children,
}: {
  id: string;
  className: string;
  panel: Pick<PapersPanelProps, "chosen" | "onChoose" | "registerPaperBtn">;
  children: ReactNode;
}) {
  return (
    <button
      ref={(element) => panel.registerPaperBtn(id, element)}
      type="button"
      className={className}
      aria-pressed={id === panel.chosen}
      onClick={() => panel.onChoose(id)}
    >
      {children}
    </button>
  );
}

/** The file tabs, the tools, the root folders and the papers of the chosen tab or search. */
export function PapersPanel(props: PapersPanelProps) {
  const { m, papers, tab, view } = props;
  const tabRefs = useRef(new Map<HomeTab, HTMLButtonElement>());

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
      <div className="scroll" id="filespanel" role="tabpanel" aria-labelledby={`tab-${tab}`}>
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
        {view === "grid" ? (
          <div className="grid">
            {papers.map((paper) => (
              <PaperButton key={paper.id} id={paper.id} className="doc" panel={props}>
                <span className="pv">
                  {paper.pdfKey ? <PaperThumb pdfKey={paper.pdfKey} h={188} /> : <BlankPage w={133} h={188} />}
                </span>
                <span className="dt">{paper.title}</span>
                <PlaceText paper={paper} className="pl" />
              </PaperButton>
            ))}
          </div>
        ) : (
          <div className="rows">
            {papers.map((paper) => (
              <PaperButton key={paper.id} id={paper.id} className="lrow" panel={props}>
                {paper.pdfKey ? <PaperThumb pdfKey={paper.pdfKey} w={42} /> : <BlankPage w={42} h={59} />}
                <span className="nm">
                  <span className="dt">{paper.title}</span>
                  <PlaceText paper={paper} className="pl" />
                </span>
                <span className="fd">{paper.folderName}</span>
              </PaperButton>
            ))}
          </div>
        )}
      </div>
    </section>
  );
}
