// The full-screen document viewer: the pages of the record's built-in paper, zoom and fit, and
// the light edits (rotate, crop, doodle) saved as a new version number, plus the record's details.
// It never touches the register: every save and every details change is handed to the shell.
import { useCallback, useRef, useState, type PointerEvent as ReactPointerEvent } from "react";
import { DEMO_PERSON_NAME } from "../../foundation/demo_data";
import type { PhysicalPlace, SyncStatusRecord } from "../../foundation/records";
import type { DocumentDetailsChange, LinkedRecords } from "../../session/shell_records";
import { BlankPage } from "../page_kit/blank_page";
import { PaperThumb } from "../page_kit/paper_thumb";
import { BackButton, LineIcon, PageRail, ScreenBrand, screenLang, SyncIndicator } from "../page_kit/screen_parts";
import { ScreenStyle } from "../page_kit/screen_style_sheet";
import { LINK_LISTS, ViewerDetailsPanel, type ViewerDetails } from "./viewer_details";
import {
  changeKinds,
  cropFramePx,
  doodlePath,
  doodlePoint,
  DOODLE_INKS,
  FIRST_CROP,
  movedCrop,
  nextRotation,
  resizedCrop,
  sheetSize,
  STROKE_WIDTHS,
  unturnedDelta,
  versionBytes,
  viewerPageCount,
  zoomIn,
  zoomOut,
  zoomText,
  type ChangeKind,
  type CropBox,
  type DoodleStroke,
  type ViewerTool,
  type ZoomState,
} from "./viewer_geometry";
import { viewerStrings } from "./viewer_strings";

export const DEFAULT_VIEWER_PAPER = "doc-006";

/** The part of a FileRecord the viewer reads. An absent `pdfKey` means the default paper, null none. */
export interface ViewerFile {
  id: string;
  title: string;
  pdfKey?: string | null;
  pageCount?: number | null;
  folderId?: string | null;
  place?: PhysicalPlace | null;
  expiresOn?: string | null;
}

export interface ViewerFolder {
  id: string;
  name: string;
}

export type ViewerSavedVersion = {
  documentId: string;
  parentVersionNo: number;
  versionNo: number;
  changeKinds: ChangeKind[];
  changeKind: ChangeKind;
  rotationDeg: number;
  crop: CropBox | null;
  doodles: DoodleStroke[];
  originalBytesUntouched: true;
  newBytes: Uint8Array;
  createdAt: string;
};

export interface DocumentViewerProps {
  file?: ViewerFile;
  folders?: readonly ViewerFolder[];
  wantedBackOn?: string | null;
  links?: LinkedRecords;
  initialVersionNo?: number;
  originalBytes?: Uint8Array | null;
  lang?: string;
  initialLang?: string;
  syncStatus?: SyncStatusRecord["status"];
  syncSpoken?: string;
  onBack?: () => void;
  onDownload?: () => void;
  onSignDocument?: () => void;
  onMetadataChange?: (change: DocumentDetailsChange) => void;
  onSaveVersion?: (version: ViewerSavedVersion) => unknown;
}

const DEMO_FOLDERS: readonly ViewerFolder[] = [
  { id: "demo-folder-finance", name: "Finance & Accounting" },
  { id: "demo-folder-tax", name: "Tax 2026" },
  { id: "demo-folder-contracts", name: "Contracts" },
  { id: "demo-folder-hr", name: "Human Resources" },
  { id: "demo-folder-vehicles", name: "Vehicles" },
];

function demoFile(folders: readonly ViewerFolder[]): ViewerFile {
  return {
    id: "doc-viewer-default",
    title: "Faktur Pajak PPN November 2026",
    pdfKey: DEFAULT_VIEWER_PAPER,
    pageCount: 2,
    folderId: (folders[1] ?? folders[0])?.id ?? null,
    place: { levels: ["Lemari A", "Rak 1", "Ordner PPN 2026"] },
    expiresOn: "2026-12-12",
  };
}

function startLinks(links: LinkedRecords | undefined): Required<LinkedRecords> {
  return {
    contacts: links?.contacts ? links.contacts.map((link) => ({ ...link })) : [{ id: "contacts-demo", label: DEMO_PERSON_NAME }],
    events: links?.events ? links.events.map((link) => ({ ...link })) : [],
    passwords: links?.passwords ? links.passwords.map((link) => ({ ...link })) : [],
  };
}

function copyLinks(links: Required<LinkedRecords>): Required<LinkedRecords> {
  const copy = {} as Required<LinkedRecords>;
  for (const list of LINK_LISTS) copy[list] = links[list].map((link) => ({ ...link }));
  return copy;
}

type Drag = { kind: "move" | "resize"; pointerId: number; startX: number; startY: number; box: CropBox };

export function DocumentViewer(props: DocumentViewerProps) {
  const folders = props.folders ?? DEMO_FOLDERS;
  const file = props.file ?? demoFile(folders);
  const pdfKey = file.pdfKey === undefined ? DEFAULT_VIEWER_PAPER : file.pdfKey;
  const pageCount = viewerPageCount(file.pageCount, pdfKey);
  const t = viewerStrings(screenLang(props.lang, props.initialLang));

  const [page, setPage] = useState(1);
  const [zoom, setZoom] = useState<ZoomState>({ mode: "page", zoom: 100 });
  const [versionNo, setVersionNo] = useState(() => Math.max(1, Math.floor(props.initialVersionNo ?? 1)));
  const [banner, setBanner] = useState<number | null>(null);
  const [rotation, setRotation] = useState(0);
  const [tool, setTool] = useState<ViewerTool>("read");
  const [crop, setCrop] = useState<CropBox | null>(null);
  const [doodles, setDoodles] = useState<DoodleStroke[]>([]);
  const [ink, setInk] = useState<string>(DOODLE_INKS[0]);
  const [strokeWidth, setStrokeWidth] = useState<number>(4);

  // The details start from the record the viewer opened with; later records do not reset them.
  const [details, setDetails] = useState<ViewerDetails>(() => ({
    place: file.place ? { levels: [...file.place.levels] } : null,
    folderId: file.folderId ?? null,
    expiresOn: file.expiresOn ?? "",
    wantedBackOn: props.wantedBackOn ?? "",
    links: startLinks(props.links),
  }));
  const detailsRef = useRef(details);

  const drag = useRef<Drag | null>(null);
  const openStroke = useRef<number | null>(null);

  const shownPage = Math.min(page, pageCount);
  const sheet = sheetSize(pdfKey, zoom.mode, zoom.zoom);
  const pending = rotation !== 0 || crop !== null || doodles.length > 0;
  const chip = t.pageChip(shownPage, pageCount);

  const { onMetadataChange } = props;
  const changeDetails = useCallback(
    (change: Partial<ViewerDetails>) => {
      const next = { ...detailsRef.current, ...change };
      detailsRef.current = next;
      setDetails(next);
      onMetadataChange?.({
        documentId: file.id,
        place: next.place ? { levels: [...next.place.levels] } : null,
        folderId: next.folderId,
        expiresOn: next.expiresOn === "" ? null : next.expiresOn,
        wantedBackOn: next.wantedBackOn === "" ? null : next.wantedBackOn,
        links: copyLinks(next.links),
      });
    },
    [onMetadataChange, file.id],
  );

  const toggleCrop = () => {
    setBanner(null);
    if (tool === "crop") {
      setTool("read");
      return;
    }
    setTool("crop");
    if (crop === null) setCrop({ ...FIRST_CROP });
  };

  const toggleDoodle = () => {
    setBanner(null);
    setTool(tool === "doodle" ? "read" : "doodle");
  };

  const cancelEdits = () => {
    setRotation(0);
    setCrop(null);
    setDoodles([]);
    setTool("read");
  };

  const save = async () => {
    const kinds = changeKinds(rotation, crop, doodles);
    if (kinds.length === 0) return;
    const next = versionNo + 1;
    const version: ViewerSavedVersion = {
      documentId: file.id,
      parentVersionNo: versionNo,
      versionNo: next,
      changeKinds: kinds,
      changeKind: kinds[kinds.length - 1],
      rotationDeg: rotation,
      crop: crop ? { ...crop } : null,
      doodles: doodles.map((stroke) => ({ ...stroke, points: stroke.points.map((point) => ({ ...point })) })),
      originalBytesUntouched: true,
      newBytes: versionBytes(props.originalBytes, next, kinds),
      createdAt: new Date().toISOString(),
    };
    try {
      await props.onSaveVersion?.(version);
    } catch {
      // The shell has said why; the edits stay pending for another try.
      return;
    }
    setVersionNo(next);
    setTool("read");
    setBanner(next);
  };

  // ---- Crop frame drags ----------------------------------------------------------------------

  const startDrag = (kind: Drag["kind"]) => (event: ReactPointerEvent<HTMLElement>) => {
    if (event.button !== 0 || crop === null) return;
    event.stopPropagation();
    event.currentTarget.setPointerCapture(event.pointerId);
    drag.current = { kind, pointerId: event.pointerId, startX: event.clientX, startY: event.clientY, box: { ...crop } };
  };

  const onFrameMove = (event: ReactPointerEvent<HTMLElement>) => {
    const current = drag.current;
    if (!current || current.pointerId !== event.pointerId) return;
    const travel = unturnedDelta(event.clientX - current.startX, event.clientY - current.startY, rotation);
    setCrop(
      current.kind === "move" ? movedCrop(current.box, travel.dx, travel.dy, sheet) : resizedCrop(current.box, travel.dx, travel.dy, sheet),
    );
  };

  const endDrag = (event: ReactPointerEvent<HTMLElement>) => {
    if (drag.current?.pointerId === event.pointerId) drag.current = null;
  };

  // ---- Doodles -------------------------------------------------------------------------------

  const pointOf = (event: ReactPointerEvent<SVGSVGElement>) => {
    const rect = event.currentTarget.getBoundingClientRect();
    return doodlePoint(event.clientX, event.clientY, rect, rotation, sheet);
  };

  const onLayerDown = (event: ReactPointerEvent<SVGSVGElement>) => {
    if (tool !== "doodle" || event.button !== 0) return;
    event.currentTarget.setPointerCapture(event.pointerId);
    const point = pointOf(event);
    const stroke: DoodleStroke = { page: shownPage, color: ink, width: strokeWidth, points: [point] };
    openStroke.current = doodles.length;
    setDoodles((list) => [...list, stroke]);
  };

  const onLayerMove = (event: ReactPointerEvent<SVGSVGElement>) => {
    if (openStroke.current === null) return;
    const point = pointOf(event);
    setDoodles((list) => {
      const at = openStroke.current;
      if (at === null || !list[at]) return list;
      const next = [...list];
      next[at] = { ...list[at], points: [...list[at].points, point] };
      return next;
    });
  };

  const closeStroke = () => {
    openStroke.current = null;
  };

  // ---- Rendering -----------------------------------------------------------------------------

  const frame = crop ? cropFramePx(crop, sheet) : null;
  const readingMode = tool === "read" && !pending ? "quiet" : "editing";
  const widthLabels: Record<(typeof STROKE_WIDTHS)[number]["key"], string> = { thin: t.thin, medium: t.medium, thick: t.thick };

  return (
    <div className="zlt-viewer-root" data-testid="desktop-viewer-screen" data-reading-mode={readingMode}>
      <ScreenStyle />
      <header className="zlt-topbar">
        <BackButton label={t.back} onBack={props.onBack} />
        <ScreenBrand markSpoken={t.markSpoken} />
        <div className="zlt-docmeta">
          <span className="t">{file.title}</span>
          <span className="s" data-testid="viewer-version-badge">
            {t.versionBadge(versionNo)}
          </span>
        </div>
        <span className="zlt-sp" />
        <button type="button" className="zlt-quiet-top" onClick={() => props.onDownload?.()}>
          <LineIcon name="download" />
          <span>{t.download}</span>
        </button>
        {props.onSignDocument && (
          <button type="button" className="zlt-quiet-top" onClick={() => props.onSignDocument?.()}>
            <LineIcon name="pen" />
            <span>{t.sign}</span>
          </button>
        )}
        <SyncIndicator status={props.syncStatus ?? "in-sync"} spoken={props.syncSpoken ?? t.syncSpoken} />
      </header>

      <div className="zlt-three-pane">
        <PageRail pdfKey={pdfKey} pageCount={pageCount} current={shownPage} label={t.pages} pageWord={t.pageWord} onPage={setPage} />

        <section className="zlt-stage" aria-label={chip}>
          <div className="zlt-viewer-bar" role="toolbar" aria-label={t.quietModeBadge}>
            <div className="grp">
              <button type="button" className="zlt-qbtn" aria-label={t.zoomOut} title={t.zoomOut} onClick={() => setZoom(zoomOut)}>
                −
              </button>
              <span className="zoom" data-testid="viewer-zoom-value">
                {zoomText(zoom)}
              </span>
              <button type="button" className="zlt-qbtn" aria-label={t.zoomIn} title={t.zoomIn} onClick={() => setZoom(zoomIn)}>
                +
              </button>
            </div>
            <button
              type="button"
              className="zlt-qbtn"
              aria-pressed={zoom.mode === "page"}
              onClick={() => setZoom({ mode: "page", zoom: 100 })}
            >
              {t.fitPage}
            </button>
            <button
              type="button"
              className="zlt-qbtn"
              aria-pressed={zoom.mode === "width"}
              onClick={() => setZoom({ mode: "width", zoom: 100 })}
            >
              {t.fitWidth}
            </button>
            <button
              type="button"
              className="zlt-qbtn"
              onClick={() => {
                setBanner(null);
                setRotation(nextRotation);
              }}
            >
              {t.rotate90}
            </button>
            <button type="button" className="zlt-qbtn" aria-pressed={tool === "crop"} onClick={toggleCrop}>
              {t.crop}
            </button>
            <button type="button" className="zlt-qbtn" aria-pressed={tool === "doodle"} onClick={toggleDoodle}>
              {t.doodle}
            </button>
            {pending && (
              <>
                <button type="button" className="zlt-qbtn pend" onClick={cancelEdits}>
                  {t.discardEdits}
                </button>
                <button type="button" className="zlt-qbtn save" data-testid="save-new-version-btn" onClick={() => void save()}>
                  {t.saveVersion}
                </button>
              </>
            )}
          </div>

          {tool === "doodle" && (
            <div className="zlt-viewer-bar" data-testid="doodle-subtoolbar">
              <div className="grp" role="group" aria-label={t.inkColour}>
                {DOODLE_INKS.map((colour) => (
                  <button
                    key={colour}
                    type="button"
                    className="zlt-qbtn"
                    aria-label={`${t.inkColour} ${colour}`}
                    aria-pressed={ink === colour}
                    onClick={() => setInk(colour)}
                  >
                    <span className="c" style={{ background: colour }} />
                  </button>
                ))}
              </div>
              <span className="sep" />
              <div className="grp" role="group" aria-label={t.strokeWidth}>
                {STROKE_WIDTHS.map((choice) => (
                  <button
                    key={choice.key}
                    type="button"
                    className="zlt-qbtn"
                    aria-pressed={strokeWidth === choice.px}
                    onClick={() => setStrokeWidth(choice.px)}
                  >
                    {widthLabels[choice.key]}
                  </button>
                ))}
              </div>
              <span className="sep" />
              <button type="button" className="zlt-qbtn" onClick={() => setDoodles((list) => list.slice(0, -1))}>
                {t.undo}
              </button>
              <button type="button" className="zlt-qbtn" onClick={() => setDoodles([])}>
                {t.clear}
              </button>
            </div>
          )}

          {banner !== null && (
            <div className="zlt-banner" role="status" data-testid="version-saved-banner">
              {t.savedVersionBanner(banner)}
            </div>
          )}

          <div className="zlt-sheet-wrap" style={{ width: sheet.w, height: sheet.h }}>
            <div
              className="zlt-sheet"
              data-testid="viewer-stage-sheet"
              data-rotation={rotation}
              style={{ width: sheet.w, height: sheet.h, transform: rotation ? `rotate(${rotation}deg)` : undefined }}
            >
              {pdfKey === null ? (
                <BlankPage w={sheet.w} h={sheet.h} />
              ) : (
                <PaperThumb pdfKey={pdfKey} page={shownPage} h={sheet.h} label={`${file.title}, ${chip}`} />
              )}
              <svg
                className="zlt-doodle-layer"
                data-testid="viewer-doodle-layer"
                width={sheet.w}
                height={sheet.h}
                viewBox={`0 0 ${sheet.w} ${sheet.h}`}
                style={{
                  pointerEvents: tool === "doodle" ? "auto" : "none",
                  cursor: tool === "doodle" ? "crosshair" : undefined,
                  touchAction: "none",
                }}
                onPointerDown={onLayerDown}
                onPointerMove={onLayerMove}
                onPointerUp={closeStroke}
                onPointerCancel={closeStroke}
              >
                {doodles.map((stroke, index) =>
                  stroke.page === shownPage ? (
                    <path
                      key={index}
                      d={doodlePath(stroke.points)}
                      fill="none"
                      stroke={stroke.color}
                      strokeWidth={stroke.width}
                      strokeLinecap="round"
                      strokeLinejoin="round"
                    />
                  ) : null,
                )}
              </svg>
              {tool === "crop" && frame && (
                <div
                  className="zlt-crop-frame"
                  data-testid="viewer-crop-frame"
                  style={{ left: frame.left, top: frame.top, width: frame.width, height: frame.height }}
                  onPointerDown={startDrag("move")}
                  onPointerMove={onFrameMove}
                  onPointerUp={endDrag}
                  onPointerCancel={endDrag}
                >
                  <span className="grip" data-testid="viewer-crop-grip" onPointerDown={startDrag("resize")} />
                </div>
              )}
            </div>
            <span className="zlt-pgchip">{chip}</span>
          </div>
        </section>

        <ViewerDetailsPanel t={t} pageCount={pageCount} folders={folders} details={details} onChange={changeDetails} />
      </div>
    </div>
  );
}
