// Everything the home screen shows, texts included, read from whichever repository the shell holds.
// Lists keep the repository's order: nothing is sorted here.
import type { AppClock } from "./app_clock";
import { LANGUAGES } from "./language_tables";
import { daysBetween, isoDateAt, longDate, shortDate, timeAt } from "./local_dates";
import type { ContactRecord, FileRecord, FolderRecord, RecordsRepository, SignField, SignRequestRecord, SyncStatusRecord } from "./records";
import { createTranslator, PLACEHOLDER, type TextVars, type Translator } from "./translator";

export interface TextPart {
  text: string;
  bold: boolean;
}

export type HomeTab = "all" | "favourites";

export interface SideMenuItem {
  place: string;
  label: string;
  icon: "contacts" | "passwords" | "locations" | "document" | "trash" | "settings" | "help";
}

export interface SideMenu {
  spoken: string;
  items: SideMenuItem[];
  languages: Array<{ lang: string; label: string; chosen: boolean }>;
}

export interface PlaceLine {
  text: string;
  missing: boolean;
}

export interface PaperRow {
  id: string;
  title: string;
  pdfKey: string | null;
  pageCount: number;
  folderName: string;
  line: string;
  missing: boolean;
}

export interface ToSignCard {
  requestId: string;
  fileId: string;
  pdfKey: string;
  title: string;
  field: SignField;
  pageCount: number;
  due: string;
  fromParts: TextPart[];
  signatures: string;
  pageChip: string;
  signHere: string;
  sign: string;
  openWithout: string;
}

export interface QueueRow {
  id: string;
  title: string;
  line: string;
  due: string;
  pdfKey: string;
}

export interface HomeModel {
  lang: string;
  name: string;
  markSpoken: string;
  menu: SideMenu;
  nav: Array<{ key: "home" | "shared" | "favorite" | "calendar"; label: string; current: boolean }>;
  navSpoken: string;
  searchPlaceholder: string;
  sync: { spoken: string; status: SyncStatusRecord["status"] };
  upload: string;
  todayTitle: string;
  todayDate: string;
  emptyToday: string;
  toSign: ToSignCard | null;
  queue: { heading: string; seeAll: string; rows: QueueRow[] } | null;
  expiry: { id: string; titleParts: TextPart[]; inDays: string } | null;
  filesSpoken: string;
  tabs: Array<{ tab: HomeTab; label: string; count: number; selected: boolean }>;
  tools: { showFolderTree: string; newFolder: string; viewSpoken: string; gridView: string; listView: string };
  folders: Array<{ id: string; name: string; line: string; count: number }>;
  papers: PaperRow[];
  preview: {
    spoken: string;
    close: string;
    paperOriginal: string;
    folder: string;
    /** The folder value of a paper in no folder: it lies at home, as the folder preview says. */
    noFolder: string;
    pages: string;
    open: string;
    share: string;
    sign: string;
  };
}

type FolderNames = Map<string, string> | Readonly<Record<string, string>>;

/** The reads the home screen needs; the store's repository also offers `getFolderNames`. */
export type HomeRepository = Pick<
  RecordsRepository,
  "listSignRequests" | "getFile" | "getContact" | "listExpiring" | "getSyncState" | "listFolders" | "listFiles" | "countFiles"
> &
  (
    | { getFolderNames(ids: string[]): Promise<FolderNames>; getFolder?: RecordsRepository["getFolder"] }
    | { getFolderNames?: undefined; getFolder: RecordsRepository["getFolder"] }
  );

const EXPIRY_HORIZON_MS = 2_592_000_000;

const MENU_ITEMS: ReadonlyArray<[string, SideMenuItem["icon"]]> = [
  ["contacts", "contacts"],
  ["passwords", "passwords"],
  ["locations", "locations"],
  ["draft", "document"],
  ["trash", "trash"],
  ["settings", "settings"],
  ["help", "help"],
];

export function sideMenu(translator: Translator): SideMenu {
  return {
    spoken: translator.t("menu.spoken"),
    items: MENU_ITEMS.map(([place, icon]) => ({ place, label: translator.t(`menu.${place}`), icon })),
    languages: LANGUAGES.map((lang) => ({ lang, label: translator.t(`lang.${lang}`), chosen: translator.lang === lang })),
  };
}

export function placeLine(translator: Translator, paper: Pick<FileRecord, "place">): PlaceLine {
  const levels = paper.place?.levels ?? [];
  if (levels.length === 0) return { text: translator.t("place.none"), missing: true };
  return { text: levels.join(", "), missing: false };
}

export function folderTileLabel(translator: Translator, folder: Pick<FolderRecord, "folderType" | "place">): string {
  const type = translator.t(`folderType.${folder.folderType}`);
  const first = folder.place?.levels[0];
  return first ? translator.t("place.tileFolder", { type, place: first }) : type;
}

export function syncLine(translator: Translator, state: SyncStatusRecord, key: string, clock: AppClock): string {
  if (state.lastSyncedAt === null) {
    return translator.t(key, { time: "" }).replace(/,\s*$/, "").trim();
  }
  return translator.t(key, { time: timeAt(state.lastSyncedAt, clock.offsetMinutes) });
}

/** Splits a filled template into plain and bold parts; the bold placeholder's value is the bold part. */
export function boldParts(template: string, vars: TextVars, boldName: string): TextPart[] {
  const parts: TextPart[] = [];
  let plain = "";
  let rest = 0;
  for (const match of template.matchAll(PLACEHOLDER)) {
    plain += template.slice(rest, match.index);
    rest = match.index + match[0].length;
    const name = match[1];
    const value = Object.hasOwn(vars, name) ? String(vars[name]) : match[0];
    if (name !== boldName) {
      plain += value;
      continue;
    }
    if (plain) parts.push({ text: plain, bold: false });
    parts.push({ text: value, bold: true });
    plain = "";
  }
  plain += template.slice(rest);
  if (plain) parts.push({ text: plain, bold: false });
  return parts;
}

interface WorkItem {
  request: SignRequestRecord;
  paper: FileRecord & { pdfKey: string };
  sender: ContactRecord;
}

function senderName(sender: ContactRecord): string {
  return sender.organisation || sender.name;
}

async function workList(repo: HomeRepository): Promise<WorkItem[]> {
  const items: WorkItem[] = [];
  const requests = await repo.listSignRequests("waiting");
  // Asked all at once: a repository that reads by the batch answers them together.
  const found = await Promise.all(
    requests.map((request) => Promise.all([repo.getFile(request.fileId), repo.getContact(request.fromContactId)])),
  );
  for (const [index, request] of requests.entries()) {
    const [paper, sender] = found[index];
    if (!paper || !paper.pdfKey || !sender || request.fields.length === 0) continue;
    items.push({ request, paper: { ...paper, pdfKey: paper.pdfKey }, sender });
  }
  return items;
}

function toSignCard(translator: Translator, item: WorkItem, today: string, clock: AppClock): ToSignCard {
  const { request, paper, sender } = item;
  const field = request.fields[0];
  let due = "";
  if (request.wantedBy === today) due = translator.t("today.wantedBackToday");
  else if (request.wantedBy) due = longDate(translator, request.wantedBy);
  const onPage = request.fields.filter((other) => other.page === field.page).length;
  return {
    requestId: request.id,
    fileId: paper.id,
    pdfKey: paper.pdfKey,
    title: paper.title,
    field,
    pageCount: paper.pageCount,
    due,
    fromParts: boldParts(
      translator.t("today.fromLine"),
      {
        org: senderName(sender),
        channel: translator.t(`channel.${request.channel}`),
        time: timeAt(request.receivedAt, clock.offsetMinutes),
      },
      "org",
    ),
    signatures: translator.plural("today.signatures", onPage, { page: field.page }),
    pageChip: translator.t("page.of", { page: field.page, pages: paper.pageCount }),
    signHere: translator.t("page.signHere"),
    sign: translator.t("action.sign"),
    openWithout: translator.t("today.openWithoutSigning"),
  };
}

function queueRow(translator: Translator, item: WorkItem): QueueRow {
  const { request, paper, sender } = item;
  return {
    id: paper.id,
    title: paper.title,
    line: translator.t("queue.byChannel", {
      org: senderName(sender),
      channel: translator.t(`channel.${request.channel}`),
    }),
    due: request.wantedBy ? shortDate(translator, request.wantedBy) : "",
    pdfKey: paper.pdfKey,
  };
}

async function folderNames(repo: HomeRepository, roots: FolderRecord[], papers: FileRecord[]): Promise<Map<string, string>> {
  const names = new Map(roots.map((folder) => [folder.id, folder.name]));
  const unnamed: string[] = [];
  for (const paper of papers) {
    const id = paper.folderId;
    if (id !== null && !names.has(id) && !unnamed.includes(id)) unnamed.push(id);
  }
  if (unnamed.length === 0) return names;
  if (repo.getFolderNames) {
    const found = await repo.getFolderNames(unnamed);
    const entries = found instanceof Map ? [...found] : Object.entries(found);
    for (const [id, name] of entries) names.set(id, name);
    return names;
  }
  const getFolder = repo.getFolder.bind(repo);
  const folders = await Promise.all(unnamed.map((id) => getFolder(id)));
  for (const folder of folders) if (folder) names.set(folder.id, folder.name);
  return names;
}

export async function buildHomeModel(repo: HomeRepository, lang: string, clock: AppClock, tab: HomeTab = "all"): Promise<HomeModel> {
  const translator = createTranslator(lang);
  const t = translator.t;
  const today = isoDateAt(clock.now, clock.offsetMinutes);

  const work = await workList(repo);
  const horizon = isoDateAt(new Date(Date.parse(clock.now) + EXPIRY_HORIZON_MS).toISOString(), clock.offsetMinutes);
  const expiring = await repo.listExpiring(today, horizon);

  const favourites = tab === "favourites";
  const papers = await repo.listFiles(favourites ? { favouriteOnly: true } : undefined);
  const roots = favourites ? [] : await repo.listFolders(null);
  const names = await folderNames(repo, roots, papers);

  const allCount = await repo.countFiles();
  const favouriteCount = await repo.countFiles({ favouriteOnly: true });
  const folderCounts: number[] = [];
  for (const folder of roots) folderCounts.push(await repo.countFiles({ folderId: folder.id }));

  const syncState = await repo.getSyncState();

  const rest = work.slice(1);
  const firstExpiring = expiring[0];
  return {
    lang,
    name: t("app.name"),
    markSpoken: t("mark.spoken"),
    menu: sideMenu(translator),
    nav: (["home", "shared", "favorite", "calendar"] as const).map((key) => ({
      key,
      label: t(`nav.${key}`),
      current: key === "home",
    })),
    navSpoken: t("nav.spoken"),
    searchPlaceholder: t("search.placeholder"),
    sync: { spoken: syncLine(translator, syncState, "sync.desktop", clock), status: syncState.status },
    upload: t("action.upload"),
    todayTitle: t("today.title"),
    todayDate: longDate(translator, today),
    emptyToday: t("today.empty"),
    toSign: work.length > 0 ? toSignCard(translator, work[0], today, clock) : null,
    queue:
      rest.length > 0
        ? {
            heading: translator.plural("today.moreToSign", rest.length),
            seeAll: t("today.seeAll"),
            rows: rest.map((item) => queueRow(translator, item)),
          }
        : null,
    expiry: firstExpiring
      ? {
          id: firstExpiring.id,
          titleParts: boldParts(t("expiry.expiresSoon"), { title: firstExpiring.title }, "title"),
          inDays: translator.plural("expiry.inDays", daysBetween(today, firstExpiring.expiresOn ?? today)),
        }
      : null,
    filesSpoken: t("files.spoken"),
    tabs: [
      { tab: "all", label: t("files.allFiles"), count: allCount, selected: !favourites },
      { tab: "favourites", label: t("files.favourites"), count: favouriteCount, selected: favourites },
    ],
    tools: {
      showFolderTree: t("files.showFolderTree"),
      newFolder: t("action.newFolder"),
      viewSpoken: t("files.view"),
      gridView: t("files.gridView"),
      listView: t("files.listView"),
    },
    folders: roots.map((folder, index) => ({
      id: folder.id,
      name: folder.name,
      line: folderTileLabel(translator, folder),
      count: folderCounts[index],
    })),
    papers: papers.map((paper) => {
      const place = placeLine(translator, paper);
      return {
        id: paper.id,
        title: paper.title,
        pdfKey: paper.pdfKey,
        pageCount: paper.pageCount,
        folderName: (paper.folderId !== null && names.get(paper.folderId)) || "",
        line: place.text,
        missing: place.missing,
      };
    }),
    preview: {
      spoken: t("preview.spoken"),
      close: t("preview.close"),
      paperOriginal: t("preview.paperOriginal"),
      folder: t("preview.folder"),
      noFolder: t("nav.home"),
      pages: t("preview.pages"),
      open: t("action.open"),
      share: t("action.share"),
      sign: t("action.sign"),
    },
  };
}
