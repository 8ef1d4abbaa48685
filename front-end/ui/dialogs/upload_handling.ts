// What the shell does with a saved upload: an image goes on to the scan review, an empty file is
// refused, a Word file is converted, a PDF's pages are counted; then the paper is filed. Only a
// Word upload keeps its bytes (and its PDF), in memory.
import { inLanguage } from "../../foundation/language_pick";
import type { PhysicalPlace } from "../../foundation/records";
import { createTranslator } from "../../foundation/translator";
import { isWorkBoundError, type WorkBoundError } from "../../convert/work_bound";
import { convertWordToPdf, type WordConversion } from "../../convert/word_to_pdf_converter";
import type { FileIntake } from "../../session/shell_records";
import type { ShellDialogStrings } from "./shell_dialog_strings";
import { pdfPageCount, readFileBytes, type UploadIntake } from "./upload_intake";

/** What the scan review opens with. */
export interface ScanReviewOpening {
  file: File;
  fileName: string;
  initialTitle: string;
  initialFolderId: string | null;
  initialTags: string[];
  initialWantedBackDate: string | null;
  place: PhysicalPlace | null;
  markToSign: boolean;
}

export interface UploadHandling {
  /** Files the paper; answers its id, or null when the write failed (and was shown). */
  fileDocument(intake: FileIntake): Promise<string | null>;
  openScanReview(opening: ScanReviewOpening): void;
  closeDialog(): void;
  showToast(message: (s: ShellDialogStrings) => string): void;
  onWordConverted?: (documentId: string, conversion: WordConversion) => void;
  convert?: (bytes: Uint8Array, fileName: string) => WordConversion;
  /** The language of the Word intake's own notices; English when not given. */
  lang?: string;
}

const MIB = 1_048_576;

/** Why a Word file was refused, in the user's language: the bound it passed and its figure. */
export function overBoundNotice(lang: string, title: string, error: WorkBoundError): string {
  const tr = createTranslator(lang);
  const figure = error.limit === "fileBytes" || error.limit === "contentBytes" ? Math.floor(error.bound / MIB) : error.bound;
  const n = new Intl.NumberFormat(inLanguage(lang, { en: "en-US", id: "id-ID" })).format(figure);
  return tr.t("wordIntake.overBound", { title, reason: tr.t(`wordIntake.bound.${error.limit}`, { n }) });
}

export async function routeUpload(intake: UploadIntake, shell: UploadHandling): Promise<void> {
  if (intake.intakeKind === "image") {
    shell.openScanReview({
      file: intake.file,
      fileName: intake.fileName,
      initialTitle: intake.title,
      initialFolderId: intake.folderId,
      initialTags: [...intake.tags],
      initialWantedBackDate: intake.wantedBack,
      place: intake.place,
      markToSign: intake.markToSign,
    });
    return;
  }
  const bytes = await readFileBytes(intake.file);
  if (bytes.length === 0) {
    shell.showToast((s) => s.emptyUploadAlert);
    return;
  }
  const common = {
    title: intake.title,
    folderId: intake.folderId,
    place: intake.place,
    tags: [...intake.tags],
    markToSign: intake.markToSign,
    wantedBack: intake.wantedBack,
    expiresOn: null,
  };
  if (intake.intakeKind === "pdf") {
    const id = await shell.fileDocument({ ...common, pageCount: pdfPageCount(bytes), sourceKind: "desktop_upload" });
    if (id !== null) shell.closeDialog();
    return;
  }
  let conversion: WordConversion | null = null;
  try {
    conversion = (shell.convert ?? convertWordToPdf)(bytes, intake.fileName);
  } catch (error) {
    // A file the converter stopped on for its work bound is refused, not filed as raw bytes: its
    // bytes may be gigabytes of text once read. The dialog stays open, as for an empty file.
    if (isWorkBoundError(error)) {
      const lang = shell.lang ?? "en";
      shell.showToast(() => overBoundNotice(lang, intake.title, error));
      return;
    }
    // Any other failure: a Word file the converter cannot read is still filed, as its own bytes.
  }
  const pageCount = conversion?.pageCount ?? 1;
  const plainText = conversion ? conversion.plainText : new TextDecoder("utf-8").decode(bytes);
  const id = await shell.fileDocument({
    ...common,
    pageCount,
    sourceKind: "converted",
    plainText,
    wordOriginal: { fileName: intake.fileName, originalBytes: bytes.slice(), pdfBytes: conversion?.pdfBytes ?? bytes },
  });
  if (id === null) return;
  if (conversion) shell.onWordConverted?.(id, conversion);
  shell.closeDialog();
  if (conversion) {
    shell.showToast((s) => s.wordConvertedToast(intake.title, pageCount));
  } else {
    const lang = shell.lang ?? "en";
    shell.showToast(() => createTranslator(lang).t("wordIntake.unreadableFiled", { title: intake.title }));
  }
}

/** The scan review's result, as far as filing reads it. */
export interface ReviewedScan {
  title: string;
  folderId: string | null;
  tags: string[];
  wantedBackDate: string | null;
  expiryDate: string | null;
}

/** Files a reviewed scan as one page; the image's bytes are not kept. */
export async function fileReviewedScan(
  opening: Pick<ScanReviewOpening, "place" | "markToSign">,
  result: ReviewedScan,
  shell: Pick<UploadHandling, "fileDocument" | "closeDialog">,
): Promise<void> {
  const id = await shell.fileDocument({
    title: result.title,
    folderId: result.folderId,
    place: opening.place,
    tags: [...result.tags],
    markToSign: opening.markToSign || Boolean(result.wantedBackDate),
    wantedBack: result.wantedBackDate,
    expiresOn: result.expiryDate,
    pageCount: 1,
    sourceKind: "camera_scan",
  });
  if (id !== null) shell.closeDialog();
}
