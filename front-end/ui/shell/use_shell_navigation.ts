// Where the shell is and what is chosen there: the route, the folder tree, the papers chosen on the
// home and folder screens, and the moves between screens (opening a paper, a folder, the signing).
import { useCallback, useEffect, useRef, useState } from "react";
import { clampFieldToPage } from "../../foundation/field_box_clamp";
import type { HomeTab } from "../../foundation/home_model";
import type { SignField } from "../../foundation/records";
import { keptSelection } from "../../foundation/selection_prune";
import { createTranslator } from "../../foundation/translator";
import type { OverlayRepository } from "../../session/overlay_repository";
import type { ShellActions } from "../../session/shell_actions";
import { DEFAULT_SIGN_FIELD, type PlaceKey, type ReturnTo, type ShellRoute, type SmartView } from "../../session/shell_records";
import type { PaperRow } from "../../foundation/paper_row";
import { shellStrings } from "./shell_strings";

export const PLACE_TITLES: Record<PlaceKey, { en: string; id: string }> = {
  shared: { en: "Shared", id: "Dibagikan" },
  calendar: { en: "Calendar", id: "Kalender" },
  contacts: { en: "Contacts", id: "Kontak" },
  passwords: { en: "Passwords", id: "Kata sandi" },
  locations: { en: "Locations", id: "Lokasi" },
  draft: { en: "Draft", id: "Draf" },
  trash: { en: "Trash", id: "Sampah" },
  settings: { en: "Settings", id: "Pengaturan" },
  help: { en: "Help & Feedback", id: "Bantuan & Masukan" },
};

export const PLACE_KEYS = Object.keys(PLACE_TITLES) as PlaceKey[];

export function isPlaceKey(key: string): key is PlaceKey {
  return (PLACE_KEYS as string[]).includes(key);
}

export interface SigningStart {
  fileId: string | null;
  requestId?: string | null;
  returnTo: ReturnTo;
  preferredField?: SignField | null;
  preferredSenderLine?: string;
}

function sessionIdNow(): string {
  const random = Math.floor(Math.random() * 36 ** 6)
    .toString(36)
    .padStart(6, "0");
  return `sign-session-${Date.now()}-${random}`;
}

/** The papers chosen: the home preview, the folder screen's selection and its preview. */
export interface PaperChoice {
  chosen: string | null;
  setChosen(update: string | null | ((current: string | null) => string | null)): void;
  selection: Set<string>;
  setSelection(update: Set<string> | ((current: Set<string>) => Set<string>)): void;
  folderPreview: string | null;
  setFolderPreview(id: string | null): void;
  /** Drops papers that are gone (trashed) from the previews and the selection. */
  forget(ids: readonly string[]): void;
  /** The home paper buttons by document id, for the focus to return to a paper. */
  registerPaperBtn(id: string, element: HTMLButtonElement | null): void;
  paperButton(id: string): HTMLButtonElement | undefined;
}

export function usePaperChoice(): PaperChoice {
  const [chosen, setChosen] = useState<string | null>(null);
  const [selection, setSelection] = useState<Set<string>>(new Set());
  const [folderPreview, setFolderPreview] = useState<string | null>(null);
  const paperButtons = useRef(new Map<string, HTMLButtonElement>());
  const forget = useCallback((ids: readonly string[]) => {
    setChosen((current) => (current !== null && ids.includes(current) ? null : current));
    setFolderPreview((current) => (current !== null && ids.includes(current) ? null : current));
    setSelection((current) => new Set([...current].filter((id) => !ids.includes(id))));
  }, []);
  const registerPaperBtn = useCallback((id: string, element: HTMLButtonElement | null) => {
    if (element) paperButtons.current.set(id, element);
    else paperButtons.current.delete(id);
  }, []);
  const paperButton = useCallback((id: string) => paperButtons.current.get(id), []);
  return { chosen, setChosen, selection, setSelection, folderPreview, setFolderPreview, forget, registerPaperBtn, paperButton };
}

/** A chosen paper no longer shown is let go; the selection keeps only the papers still listed. */
export function useChoiceKeptShown(choice: PaperChoice, shownIds: readonly { id: string }[], rows: PaperRow[]): void {
  const { chosen, setChosen, setSelection } = choice;
  useEffect(() => {
    if (chosen !== null && !shownIds.some((paper) => paper.id === chosen)) setChosen(null);
  }, [chosen, shownIds, setChosen]);
  useEffect(() => {
    setSelection((current) => {
      const kept = keptSelection([...current], rows);
      return kept.length === current.size ? current : new Set(kept);
    });
  }, [rows, setSelection]);
}

/** Escape closes the preview only while nothing modal is open. */
export function useEscapeClosesPreview(choice: PaperChoice, routeKind: ShellRoute["kind"], modalOpen: boolean): void {
  const { chosen, setChosen, folderPreview, setFolderPreview, paperButton } = choice;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || modalOpen) return;
      if (document.querySelector('[role="dialog"], [role="menu"]')) return;
      if (routeKind === "home" && chosen !== null) {
        const id = chosen;
        setChosen(null);
        paperButton(id)?.focus();
      } else if (routeKind === "folder" && folderPreview !== null) {
        setFolderPreview(null);
      }
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [modalOpen, routeKind, chosen, folderPreview, setChosen, setFolderPreview, paperButton]);
}

export interface NavigationInputs {
  initialRoute?: ShellRoute;
  repo: OverlayRepository;
  actions: ShellActions;
  lang: string;
  rows: PaperRow[];
  setTab(tab: HomeTab): void;
  choice: PaperChoice;
  closeMenu(): void;
}

export interface ShellNavigation {
  route: ShellRoute;
  setRoute(route: ShellRoute): void;
  treeShown: boolean;
  setTreeShown(update: boolean | ((shown: boolean) => boolean)): void;
  openViewer(fileId: string, returnTo?: ReturnTo): void;
  startSigning(start: SigningStart): Promise<void>;
  openFolder(folderId: string | null, smartView?: SmartView | null): void;
  goBack(returnTo: ReturnTo, folderId: string | null): void;
  chooseTab(next: HomeTab): void;
  /** The top bar's and the places' moves: home, favourites or a place. */
  navigate(key: string): void;
}

export function useShellNavigation(inputs: NavigationInputs): ShellNavigation {
  const { repo, actions, lang, rows, setTab, choice, closeMenu } = inputs;
  const [route, setRoute] = useState<ShellRoute>(inputs.initialRoute ?? { kind: "home" });
  const [treeShown, setTreeShown] = useState(false);
  const langRef = useRef(lang);
  langRef.current = lang;
  const { chosen, setChosen, setSelection, setFolderPreview } = choice;

  const openViewer = useCallback(
    (fileId: string, returnTo: ReturnTo = "home") => {
      void actions.markOpened("file", fileId);
      closeMenu();
      setRoute({ kind: "viewer", fileId, returnTo });
    },
    [actions, closeMenu],
  );

  const startSigning = useCallback(
    async (start: SigningStart) => {
      const [file, waiting] = await Promise.all([
        start.fileId ? repo.getFile(start.fileId) : Promise.resolve(null),
        repo.listSignRequests("waiting"),
      ]);
      const request =
        (start.requestId ? waiting.find((candidate) => candidate.id === start.requestId) : undefined) ??
        waiting.find((candidate) => candidate.fileId === start.fileId) ??
        null;
      const texts = shellStrings(langRef.current);
      let senderLine = start.preferredSenderLine ?? "";
      if (senderLine === "") {
        if (request) {
          const contact = await repo.getContact(request.fromContactId);
          const name = contact?.organisation || contact?.name || "External sender";
          senderLine = texts.senderLine(name, createTranslator(langRef.current).t(`channel.${request.channel}`));
        } else {
          senderLine = texts.localSenderLine;
        }
      }
      const folderId = file?.folderId ?? null;
      const folderName = folderId ? ((await repo.getFolder(folderId))?.name ?? "") : "";
      const pageCount = file?.pageCount ?? 2;
      const field = clampFieldToPage(start.preferredField ?? request?.fields[0] ?? DEFAULT_SIGN_FIELD, pageCount);
      closeMenu();
      setRoute({
        kind: "signing",
        sessionId: sessionIdNow(),
        requestId: request?.id ?? start.requestId ?? null,
        fileId: start.fileId,
        pdfKey: file?.pdfKey || "doc-006",
        title: file?.title || "Document",
        senderLine,
        folderId,
        folderName,
        pageCount,
        initialPage: field.page,
        initialField: field,
        returnTo: start.returnTo,
      });
    },
    [repo, closeMenu],
  );

  const openFolder = useCallback(
    (folderId: string | null, smartView: SmartView | null = null) => {
      if (folderId !== null) void actions.markOpened("folder", folderId);
      setSelection(new Set());
      setFolderPreview(null);
      closeMenu();
      if (folderId === null && smartView === null) {
        setTreeShown(false);
        setRoute({ kind: "home" });
      } else {
        setRoute({ kind: "folder", folderId, smartView });
      }
    },
    [actions, closeMenu, setSelection, setFolderPreview],
  );

  const goBack = useCallback((returnTo: ReturnTo, folderId: string | null) => {
    if (returnTo === "shared") setRoute({ kind: "place", place: "shared" });
    else if (returnTo === "folder" && folderId !== null) setRoute({ kind: "folder", folderId, smartView: null });
    else setRoute({ kind: "home" });
  }, []);

  // The favourites tab closes a preview whose paper is not a favourite.
  const chooseTab = useCallback(
    (next: HomeTab) => {
      setTab(next);
      if (next !== "favourites" || chosen === null) return;
      const row = rows.find((candidate) => candidate.id === chosen);
      if (!row || !row.favourite) setChosen(null);
    },
    [chosen, rows, setTab, setChosen],
  );

  const navigate = useCallback(
    (key: string) => {
      closeMenu();
      if (key === "home") {
        chooseTab("all");
        setRoute({ kind: "home" });
      } else if (key === "favorite") {
        chooseTab("favourites");
        setRoute({ kind: "home" });
      } else if (isPlaceKey(key)) {
        setRoute({ kind: "place", place: key });
      }
    },
    [chooseTab, closeMenu],
  );

  return { route, setRoute, treeShown, setTreeShown, openViewer, startSigning, openFolder, goBack, chooseTab, navigate };
}
