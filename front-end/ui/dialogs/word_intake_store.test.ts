// The Word intake against the real register: what a user's mailbox brings is filed through the
// command bridge and found again by a word of its text, or refused before anything is written.
import { afterAll, beforeAll, describe, expect, it } from "vitest";

import { buildDocx, documentXml, docxOfBody } from "../../convert/testing/docx_fixture";
import { manyPages } from "../../convert/testing/hostile_fixtures";
import { simpleDoc } from "../../convert/testing/word_stream_writer";
import { seededRandomBytes } from "../../foundation/random_bytes";
import { DocumentRepository } from "../../store/document_repository";
import { seedDemoWorkspace } from "../../store/document_store";
import { openIpcDatabase, type IpcDatabase } from "../../store/ipc_database";
import { OverlayRepository } from "../../session/overlay_repository";
import { createOverlayStore } from "../../session/overlay_store";
import { searchDocuments } from "../../store/search_index";
import { SchemaMigrator, schemaMigrations } from "../../store/schema_migrator";
import { ShellActions } from "../../session/shell_actions";
import { startHarness, type Harness } from "../../store/testing/harness_invoke";
import { RecordedEffects, SHELL_CLOCK, smallWorkspace } from "../../session/testing/shell_fixture";
import { SHELL_DIALOG_STRINGS } from "./shell_dialog_strings";
import { routeUpload, type UploadHandling } from "./upload_handling";
import type { IntakeKind, UploadIntake } from "./upload_intake";

const utf8 = (text: string) => new TextEncoder().encode(text);

describe("Word files through the intake into the register", () => {
  let harness: Harness;
  let db: IpcDatabase;
  let actions: ShellActions;
  let effects: RecordedEffects;

  beforeAll(async () => {
    harness = startHarness();
    ({ db } = await openIpcDatabase(harness.invoke));
    await new SchemaMigrator(db, schemaMigrations).run();
    await seedDemoWorkspace(db, smallWorkspace(), seededRandomBytes(5));
    effects = new RecordedEffects();
    const repo = new OverlayRepository(new DocumentRepository(db, "windows"), createOverlayStore());
    actions = new ShellActions(repo, SHELL_CLOCK, effects, seededRandomBytes(8));
  });
  afterAll(async () => {
    await harness.close();
  });

  const upload = async (kind: IntakeKind, bytes: Uint8Array, title: string) => {
    const filed: string[] = [];
    const toasts: string[] = [];
    const failures: unknown[] = [];
    const shell: UploadHandling = {
      fileDocument: async (intake) => {
        const outcome = await actions.fileDocument(intake);
        if ("failure" in outcome) failures.push(outcome.failure);
        if (outcome.id !== null) filed.push(outcome.id);
        return outcome.id;
      },
      openScanReview: () => undefined,
      closeDialog: () => undefined,
      showToast: (message) => toasts.push(message(SHELL_DIALOG_STRINGS.en)),
    };
    const fileName = `${title}.${kind}`;
    const intake: UploadIntake = {
      file: new File([bytes as BlobPart], fileName),
      fileName,
      intakeKind: kind,
      needsPdfConversion: true,
      title,
      folderId: null,
      place: null,
      tags: [],
      markToSign: false,
      wantedBack: null,
    };
    await routeUpload(intake, shell);
    return { filed, toasts, failures };
  };
  const found = async (word: string) => (await searchDocuments(db, `${word} `, "en")).desktop.map((hit) => hit.id);

  it.each<[string, IntakeKind, () => Promise<Uint8Array> | Uint8Array, string]>([
    [
      "a lone high surrogate as a character reference",
      "docx",
      () => docxOfBody("<w:p><w:r><w:t>Kuitansi &#xD800; zamrud</w:t></w:r></w:p>"),
      "zamrud",
    ],
    [
      "the bytes ED A0 80 in the document part",
      "docx",
      () => {
        const [head, tail] = documentXml("<w:p><w:r><w:t>Kuitansi @ safir</w:t></w:r></w:p>").split("@");
        const part = new Uint8Array([...utf8(head), 0xed, 0xa0, 0x80, ...utf8(tail)]);
        return buildDocx({ "word/document.xml": part });
      },
      "safir",
    ],
    ["a broken UTF-16 piece in a .doc", "doc", () => simpleDoc("Kuitansi \ud800 kecubung\r"), "kecubung"],
  ])("%s: the paper is filed and found by a word of its text", async (_, kind, make, word) => {
    const { filed, toasts, failures } = await upload(kind, await make(), `Kuitansi ${word}`);
    expect(failures).toEqual([]);
    expect(filed).toHaveLength(1);
    expect(toasts[0]).toMatch(/^Converted "Kuitansi /);
    expect(await found(word)).toEqual(filed);
  });

  it("refuses a file of 15,000 pages with the bound's message and writes nothing", async () => {
    const before = await db.first<{ n: number }>("SELECT count(*) AS n FROM document", []);
    const { filed, toasts } = await upload("docx", await manyPages(15_000), "Laporan besar");
    expect(filed).toEqual([]);
    expect(toasts).toEqual(['"Laporan besar" was not filed: the Word file is too large to convert (more than 2,000 pages).']);
    expect(await db.first<{ n: number }>("SELECT count(*) AS n FROM document", [])).toEqual(before);
  }, 30_000);
});
