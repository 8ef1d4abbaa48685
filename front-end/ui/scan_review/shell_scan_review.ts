// What the shell opens the scan review with, for a picture chosen in the upload dialog.
import type { ScanFolder, ScanSuggestions } from "./scan_review_model";

export interface ScanReviewOpeningFields {
  fileName: string;
  initialTitle: string;
  initialFolderId: string | null;
  initialTags: readonly string[];
  initialWantedBackDate: string | null;
}

export interface ShellScanReviewInputs {
  scanLabel: string;
  quality: string;
  ocrLines: string[];
  folders: ScanFolder[];
  initialTitle: string;
  initialFolderId: string | null;
  initialTags: string[];
  initialWantedBackDate: string | null;
  suggestions: ScanSuggestions;
}

export const FALLBACK_SCAN_TAG = "Scan";

export function shellScanReviewInputs(opening: ScanReviewOpeningFields, folders: readonly ScanFolder[]): ShellScanReviewInputs {
  const listed = folders.map((folder) => ({ id: folder.id, name: folder.name }));
  const suggestedFolderId = opening.initialFolderId ?? listed[0]?.id ?? null;
  const suggestedFolder = listed.find((folder) => folder.id === suggestedFolderId);
  return {
    scanLabel: opening.fileName,
    quality: "sharp",
    ocrLines: [opening.initialTitle, opening.fileName],
    folders: listed,
    initialTitle: opening.initialTitle,
    initialFolderId: opening.initialFolderId,
    initialTags: [...opening.initialTags],
    initialWantedBackDate: opening.initialWantedBackDate,
    suggestions: {
      title: opening.initialTitle,
      folderId: suggestedFolderId,
      folderName: suggestedFolder?.name ?? null,
      tags: opening.initialTags.length > 0 ? [...opening.initialTags] : [FALLBACK_SCAN_TAG],
      wantedBackDate: opening.initialWantedBackDate,
    },
  };
}
