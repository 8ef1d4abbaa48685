// The home route on its own: the top bar's brand menu and the home panels over the home model,
// with the little state they need (language, tab, view, chosen paper, open menu).
import { useCallback, useEffect, useRef, useState } from "react";
import type { AppClock } from "../../foundation/app_clock";
import { buildHomeModel, type HomeModel, type HomeRepository, type HomeTab } from "../../foundation/home_model";
import { BrandMenu } from "./brand_menu";
import { PapersPanel, type FilesView } from "./papers_panel";
import { PreviewPane } from "./preview_pane";
import { TodayCard } from "./today_card";
import "./home_screen.css";

export interface HomeScreenProps {
  repo: HomeRepository;
  clock: AppClock;
  initialLang: string;
}

export function HomeScreen({ repo, clock, initialLang }: HomeScreenProps) {
  const [lang, setLang] = useState(initialLang);
  const [tab, setTab] = useState<HomeTab>("all");
  const [view, setView] = useState<FilesView>("grid");
  const [chosen, setChosen] = useState<string | null>(null);
  const [menuOpen, setMenuOpen] = useState(false);
  const [treeShown, setTreeShown] = useState(false);
  const [model, setModel] = useState<HomeModel | null>(null);
  const paperButtons = useRef(new Map<string, HTMLButtonElement>());

  useEffect(() => {
    document.documentElement.lang = lang;
  }, [lang]);

  useEffect(() => {
    let latest = true;
    buildHomeModel(repo, lang, clock, tab).then(
      (next) => {
        if (latest) setModel(next);
      },
      // A failed read keeps the model shown before it.
      () => undefined,
    );
    return () => {
      latest = false;
    };
  }, [repo, lang, clock, tab]);

  const registerPaperBtn = useCallback((id: string, element: HTMLButtonElement | null) => {
    if (element) paperButtons.current.set(id, element);
    else paperButtons.current.delete(id);
  }, []);

  if (!model) return null;
  const chosenPaper = model.papers.find((paper) => paper.id === chosen) ?? null;
  return (
    <div className="app">
      <header className="top">
        <BrandMenu m={model} open={menuOpen} onOpenChange={setMenuOpen} onLang={setLang} onPlace={() => undefined} />
      </header>
      <main className="main">
        <TodayCard
          m={model}
          onSignPrimary={() => undefined}
          onOpenWithoutSigningPrimary={() => undefined}
          onSeeAllQueue={() => undefined}
          onOpenQueueItem={() => undefined}
          onOpenExpiring={() => undefined}
        />
        <PapersPanel
          m={model}
          papers={model.papers}
          searching={false}
          tab={tab}
          onTab={setTab}
          view={view}
          onView={setView}
          chosen={chosenPaper ? chosenPaper.id : null}
          onChoose={(id) => setChosen((current) => (current === id ? null : id))}
          showFolderTree={treeShown}
          onToggleFolderTree={() => setTreeShown((shown) => !shown)}
          onNewFolder={() => undefined}
          onOpenFolder={() => undefined}
          registerPaperBtn={registerPaperBtn}
        />
        <aside
          className={chosenPaper ? "preview open" : "preview"}
          aria-label={model.preview.spoken}
          aria-hidden={chosenPaper ? undefined : true}
        >
          <PreviewPane
            m={model}
            paper={chosenPaper}
            onClose={() => setChosen(null)}
            onOpen={() => undefined}
            onShare={() => undefined}
            onSign={() => undefined}
          />
        </aside>
      </main>
    </div>
  );
}
