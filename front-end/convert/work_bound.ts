// The one stated bound on the work of a conversion. A Word file is outside input: a few kilobytes
// can spell gigabytes of markup or thousands of pages. Every figure leaves real documents far
// inside (a 1,000-page contract written as Word writes it has about 13 MB of markup, 400,000
// elements and 3.6 million characters, and converts in about two seconds in 260 MB) and stops a
// hostile file within a few seconds, well under 1 GB. The per-entry inflate limit stays above the
// content figure, so a bomb always stops on the bound.

export type WorkLimit = "fileBytes" | "parts" | "contentBytes" | "xmlNodes" | "textCharacters" | "pages";

export const WORK_BOUND: Readonly<Record<WorkLimit, number>> = Object.freeze({
  /** The uploaded file itself. */
  fileBytes: 268_435_456,
  /** A .docx's header and footer parts of distinct names; real files have a few dozen at most. */
  parts: 1_024,
  /** What a .docx's text parts inflate to, together; a .doc's WordDocument and table streams. */
  contentBytes: 50_331_648,
  /** Elements and texts of all the parts' trees together. */
  xmlNodes: 2_000_000,
  /** The plain text handed to the search index. */
  textCharacters: 10_000_000,
  /** Pages of the PDF. */
  pages: 2_000,
});

const MIB = 1_048_576;

function described(limit: WorkLimit, bound: number): string {
  const count = bound.toLocaleString("en-US");
  switch (limit) {
    case "fileBytes":
      return `the file is larger than ${bound / MIB} MiB`;
    case "parts":
      return `more than ${count} header and footer parts`;
    case "contentBytes":
      return `more than ${bound / MIB} MiB of document content to read`;
    case "xmlNodes":
      return `more than ${count} document elements`;
    case "textCharacters":
      return `more than ${count} characters of text`;
    case "pages":
      return `more than ${count} pages`;
  }
}

/** The converter stopped because the file passed one of the bound's figures; nothing was produced. */
export class WorkBoundError extends Error {
  constructor(
    readonly limit: WorkLimit,
    readonly bound: number = WORK_BOUND[limit],
  ) {
    super(`Word file exceeds the conversion bound: ${described(limit, bound)}`);
    this.name = "WorkBoundError";
  }
}

export function isWorkBoundError(error: unknown): error is WorkBoundError {
  return error instanceof WorkBoundError;
}

/** What one conversion may still spend, shared by every part it reads. */
export class WorkBudget {
  private contentLeft: number;
  private nodesLeft: number;

  constructor(readonly bound: Readonly<Record<WorkLimit, number>> = WORK_BOUND) {
    this.contentLeft = bound.contentBytes;
    this.nodesLeft = bound.xmlNodes;
  }

  /** Content bytes still allowed. */
  get contentBytesLeft(): number {
    return this.contentLeft;
  }

  spendContent(bytes: number): void {
    this.contentLeft -= bytes;
    if (this.contentLeft < 0) throw this.exceeded("contentBytes");
  }

  spendNode(): void {
    if (--this.nodesLeft < 0) throw this.exceeded("xmlNodes");
  }

  checkText(length: number): void {
    if (length > this.bound.textCharacters) throw this.exceeded("textCharacters");
  }

  checkPages(count: number): void {
    if (count > this.bound.pages) throw this.exceeded("pages");
  }

  checkParts(count: number): void {
    if (count > this.bound.parts) throw this.exceeded("parts");
  }

  checkFile(bytes: number): void {
    if (bytes > this.bound.fileBytes) throw this.exceeded("fileBytes");
  }

  exceeded(limit: WorkLimit): WorkBoundError {
    return new WorkBoundError(limit, this.bound[limit]);
  }
}
