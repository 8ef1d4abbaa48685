import { describe, expect, it } from "vitest";
import { docxOfBody, p } from "../../convert/testing/docx_fixture";
import { manyPages } from "../../convert/testing/hostile_fixtures";
import { WorkBoundError, type WorkLimit } from "../../convert/work_bound";
import type { WordConversion } from "../../convert/word_to_pdf_converter";
import type { FileIntake } from "../../session/shell_records";
import { SHELL_DIALOG_STRINGS } from "./shell_dialog_strings";
import { fileReviewedScan, routeUpload, type ScanReviewOpening, type UploadHandling } from "./upload_handling";
import type { IntakeKind, UploadIntake } from "./upload_intake";

const en = SHELL_DIALOG_STRINGS.en;

function intake(kind: IntakeKind, bytes: Uint8Array | string, extra: Partial<UploadIntake> = {}): UploadIntake {
  const fileName = extra.fileName ?? `Paper.${kind === "image" ? "png" : kind}`;
  return {
    file: new File([bytes as BlobPart], fileName),
    fileName,
    intakeKind: kind,
    needsPdfConversion: kind === "docx" || kind === "doc",
    title: "Kontrak Sewa",
    folderId: "folder-1",
    place: { levels: ["Lemari A"] },
    tags: ["Legal"],
    markToSign: true,
    wantedBack: "2026-12-05",
    ...extra,
  };
}

/** A shell that records what the handling asked of it. */
function recordingShell(options: { filed?: string | null; convert?: UploadHandling["convert"] } = {}) {
  const seen = {
    filed: [] as FileIntake[],
    scans: [] as ScanReviewOpening[],
    closed: 0,
    toasts: [] as string[],
    converted: [] as [string, WordConversion][],
  };
  const shell: UploadHandling = {
    fileDocument: async (filing) => {
      seen.filed.push(filing);
      return options.filed === undefined ? "doc-new" : options.filed;
    },
    openScanReview: (opening) => seen.scans.push(opening),
    closeDialog: () => (seen.closed += 1),
    showToast: (message) => seen.toasts.push(message(en)),
    onWordConverted: (id, conversion) => seen.converted.push([id, conversion]),
    ...(options.convert ? { convert: options.convert } : {}),
  };
  return { shell, seen };
}

describe("the upload handling", () => {
  it("sends an image on to the scan review and files nothing yet", async () => {
    const { shell, seen } = recordingShell();
    const image = intake("image", "PNG");
    await routeUpload(image, shell);
    expect(seen.scans).toEqual([
      {
        file: image.file,
        fileName: "Paper.png",
        initialTitle: "Kontrak Sewa",
        initialFolderId: "folder-1",
        initialTags: ["Legal"],
        initialWantedBackDate: "2026-12-05",
        place: { levels: ["Lemari A"] },
        markToSign: true,
      },
    ]);
    expect(seen.filed).toEqual([]);
    expect(seen.closed).toBe(0);
  });

  it("refuses an empty file with a toast and leaves the dialog open", async () => {
    const { shell, seen } = recordingShell();
    await routeUpload(intake("pdf", ""), shell);
    expect(seen.toasts).toEqual(["Cannot upload an empty file."]);
    expect(seen.filed).toEqual([]);
    expect(seen.closed).toBe(0);
  });

  it("files a PDF with its counted pages and closes the dialog without a toast", async () => {
    const { shell, seen } = recordingShell();
    await routeUpload(intake("pdf", "%PDF /Type /Page /Type /Page /Type /Pages"), shell);
    expect(seen.filed).toEqual([
      {
        title: "Kontrak Sewa",
        folderId: "folder-1",
        place: { levels: ["Lemari A"] },
        tags: ["Legal"],
        markToSign: true,
        wantedBack: "2026-12-05",
        expiresOn: null,
        pageCount: 2,
        sourceKind: "desktop_upload",
      },
    ]);
    expect(seen.closed).toBe(1);
    expect(seen.toasts).toEqual([]);
  });

  it("converts a real .docx: its text and PDF are kept with a copy of the upload, and the conversion is announced", async () => {
    const bytes = await docxOfBody(p("Pihak pertama menyewakan gudang") + p("Jangka waktu dua tahun"));
    const { shell, seen } = recordingShell();
    await routeUpload(intake("docx", bytes, { fileName: "Kontrak.docx" }), shell);
    const [filed] = seen.filed;
    expect(filed.sourceKind).toBe("converted");
    expect(filed.pageCount).toBe(1);
    expect(filed.plainText).toContain("Pihak pertama menyewakan gudang");
    expect(filed.wordOriginal?.fileName).toBe("Kontrak.docx");
    expect([...(filed.wordOriginal?.originalBytes ?? [])]).toEqual([...bytes]);
    expect(filed.wordOriginal?.originalBytes).not.toBe(bytes);
    expect(new TextDecoder("latin1").decode(filed.wordOriginal?.pdfBytes.subarray(0, 8))).toBe("%PDF-1.4");
    expect(seen.converted.map(([id, conversion]) => [id, conversion.format])).toEqual([["doc-new", "docx"]]);
    expect(seen.closed).toBe(1);
    expect(seen.toasts).toEqual(['Converted "Kontrak Sewa" to 1-page PDF offline; original Word file kept.']);
  });

  it.each([
    ["en", 'Could not read "Kontrak Sewa" as a Word document; filed it as it is, as 1 page.'],
    ["id", 'Tidak dapat membaca "Kontrak Sewa" sebagai dokumen Word; disimpan apa adanya sebagai 1 halaman.'],
  ])("files a Word file the converter cannot read as one page of its own bytes and says so (%s)", async (lang, notice) => {
    const { shell, seen } = recordingShell();
    await routeUpload(intake("doc", "not really a d\u00f6c"), { ...shell, lang });
    const [filed] = seen.filed;
    expect(filed.pageCount).toBe(1);
    expect(filed.plainText).toBe("not really a d\u00f6c");
    expect(new TextDecoder().decode(filed.wordOriginal?.pdfBytes)).toBe("not really a d\u00f6c");
    expect(seen.converted).toEqual([]);
    expect(seen.closed).toBe(1);
    expect(seen.toasts).toEqual([notice]);
  });

  it("never announces a conversion that threw, whatever it threw", async () => {
    for (const thrown of [new RangeError("Maximum call stack size exceeded"), new Error("Invalid PKZIP header in .docx file"), "odd"]) {
      const { shell, seen } = recordingShell({
        convert: () => {
          throw thrown;
        },
      });
      await routeUpload(intake("docx", "PK\u0003\u0004 broken"), shell);
      expect(seen.filed).toHaveLength(1);
      expect(seen.converted).toEqual([]);
      expect(seen.toasts.join()).not.toContain("Converted");
      expect(seen.toasts).toEqual(['Could not read "Kontrak Sewa" as a Word document; filed it as it is, as 1 page.']);
    }
  });

  const boundCases: Array<[WorkLimit, string, string]> = [
    ["fileBytes", "the file is larger than 256 MB", "file lebih besar dari 256 MB"],
    ["parts", "more than 1,024 header and footer parts", "lebih dari 1.024 bagian header dan footer"],
    ["contentBytes", "more than 48 MB of document content", "isi dokumen lebih dari 48 MB"],
    ["xmlNodes", "more than 2,000,000 document elements", "lebih dari 2.000.000 elemen dokumen"],
    ["textCharacters", "more than 10,000,000 characters of text", "lebih dari 10.000.000 karakter teks"],
    ["pages", "more than 2,000 pages", "lebih dari 2.000 halaman"],
  ];
  it.each(boundCases)(
    "refuses a file stopped by the %s bound with the bound's message, files nothing, keeps the dialog open",
    async (limit, enReason, idReason) => {
      for (const [lang, expected] of [
        ["en", `"Kontrak Sewa" was not filed: the Word file is too large to convert (${enReason}).`],
        ["id", `"Kontrak Sewa" tidak disimpan: file Word terlalu besar untuk dikonversi (${idReason}).`],
      ]) {
        const { shell, seen } = recordingShell({
          convert: () => {
            throw new WorkBoundError(limit);
          },
        });
        await routeUpload(intake("docx", "PK\u0003\u0004"), { ...shell, lang });
        expect(seen.filed).toEqual([]);
        expect(seen.closed).toBe(0);
        expect(seen.toasts).toEqual([expected]);
      }
    },
  );

  it("refuses a real file of 15,000 pages through the real converter", async () => {
    const { shell, seen } = recordingShell();
    await routeUpload(intake("docx", await manyPages(15_000)), shell);
    expect(seen.filed).toEqual([]);
    expect(seen.toasts).toEqual(['"Kontrak Sewa" was not filed: the Word file is too large to convert (more than 2,000 pages).']);
  }, 30_000);

  it("leaves the dialog open and says nothing more when the filing fails", async () => {
    const pages = (count: number) =>
      ({
        format: "docx",
        pdfBytes: new Uint8Array([1]),
        pageCount: count,
        plainText: "t",
        blocks: [],
        originalPreserved: true,
      }) as WordConversion;
    for (const kind of ["pdf", "docx"] as const) {
      const { shell, seen } = recordingShell({ filed: null, convert: () => pages(3) });
      await routeUpload(intake(kind, "%PDF"), shell);
      expect(seen.filed).toHaveLength(1);
      expect(seen.closed).toBe(0);
      expect(seen.toasts).toEqual([]);
      expect(seen.converted).toEqual([]);
    }
  });
});

describe("filing a reviewed scan", () => {
  it("files one page with the review's fields; a wanted-back date marks it to sign", async () => {
    const { shell, seen } = recordingShell();
    const review = { title: "Kuitansi", folderId: null, tags: ["Scan"], wantedBackDate: "2026-12-09", expiryDate: "2027-01-01" };
    await fileReviewedScan({ place: null, markToSign: false }, review, shell);
    await fileReviewedScan({ place: { levels: ["Rak B"] }, markToSign: false }, { ...review, wantedBackDate: null }, shell);
    expect(seen.filed.map((filed) => [filed.markToSign, filed.pageCount, filed.sourceKind, filed.expiresOn, filed.place])).toEqual([
      [true, 1, "camera_scan", "2027-01-01", null],
      [false, 1, "camera_scan", "2027-01-01", { levels: ["Rak B"] }],
    ]);
    expect(seen.closed).toBe(2);
  });
});
