// The row the shell's data load builds for each listed document, the one the home and folder
// screens draw. (The home model's own PaperRow is the thinner row of one home tab.)
import type { PhysicalPlace } from "./records";

/** One listed document as the screens get it. */
export interface PaperRow {
  id: string;
  title: string;
  folderId: string | null;
  folderName: string;
  place: PhysicalPlace | null;
  line: string;
  missing: boolean;
  pdfKey: string | null;
  pageCount: number;
  favourite: boolean;
  tags: string[];
  filedAt: string;
  lastOpenedAt: string;
}
