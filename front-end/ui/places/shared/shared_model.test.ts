import { describe, expect, it } from "vitest";
import { DEMO_CLOCK } from "../../../foundation/demo_clock";
import { DEMO_AUDIT_FIRM, DEMO_DISTRIBUTOR, generateDemoData, type DemoDataset } from "../../../foundation/demo_data";
import { MemoryRepository } from "../../../foundation/memory_repository";
import type { RecordsRepository } from "../../../foundation/records";
import { createTranslator } from "../../../foundation/translator";
import {
  DEFAULT_RECIPIENT,
  DEFAULT_RECIPIENT_EMAIL,
  dueText,
  FALLBACK_FIELD,
  loadOffered,
  loadWaiting,
  newEnvelopeDraft,
  NO_PAPER_DOCUMENT,
  queuedEnvelope,
  SEED_QUEUED,
  type QueuedEnvelope,
} from "./shared_model";
import { sharedStrings } from "./shared_strings";

const s = sharedStrings("en");

function repoWith(change: (data: DemoDataset) => void): { repo: RecordsRepository; data: DemoDataset } {
  const data = generateDemoData(DEMO_CLOCK);
  change(data);
  return { repo: new MemoryRepository(data, "windows"), data };
}

describe("the waiting list", () => {
  it("names the sender by organisation, else by name, and takes the request's first field", async () => {
    const { repo, data } = repoWith(() => undefined);
    const waiting = await loadWaiting(repo);
    expect(waiting.map((entry) => [entry.title, entry.sender, entry.channel])).toEqual([
      ["Surat Perikatan Audit 2026", DEMO_AUDIT_FIRM, "whatsapp"],
      ["Daftar Permintaan Data Audit", DEMO_DISTRIBUTOR, "email"],
      ["Konfirmasi Piutang", DEMO_DISTRIBUTOR, "email"],
    ]);
    expect(waiting[0].field).toEqual(data.signRequests[0].fields[0]);
  });

  it("skips a request whose paper is missing; a missing contact leaves no sender; no field gives the fallback", async () => {
    const { repo, data } = repoWith((copy) => {
      copy.signRequests[0].fileId = "no-such-paper";
      copy.signRequests[1].fromContactId = "no-such-contact";
      copy.signRequests[1].fields = [];
    });
    const waiting = await loadWaiting(repo);
    expect(waiting.map((entry) => entry.id)).toEqual([data.signRequests[1].id, data.signRequests[2].id]);
    expect(waiting[0].sender).toBeNull();
    expect(waiting[0].field).toEqual(FALLBACK_FIELD);
  });

  it("a failing read leaves the lists empty", async () => {
    const failing = new Proxy({} as RecordsRepository, { get: () => () => Promise.reject(new Error("down")) });
    await expect(loadWaiting(failing)).resolves.toEqual([]);
    await expect(loadOffered(failing)).resolves.toEqual([]);
  });

  it("offers the register's first eight papers to the wizard", async () => {
    const { repo } = repoWith(() => undefined);
    const offered = await loadOffered(repo);
    expect(offered).toHaveLength(8);
    expect(offered.map((paper) => paper.id)).toEqual((await repo.listFiles()).slice(0, 8).map((file) => file.id));
  });
});

describe("the due texts", () => {
  it.each([
    { lang: "en", wanted: "2026-11-30", row: "Wanted back today", inspector: "Wanted back today" },
    { lang: "en", wanted: "2026-12-02", row: "Wanted Wed 2 Dec", inspector: "Wednesday, 2 December" },
    { lang: "id", wanted: "2026-12-02", row: "Diminta Rab 2 Des", inspector: "Rabu, 2 Desember" },
    { lang: "en", wanted: "", row: null, inspector: null },
  ])("$lang $wanted", ({ lang, wanted, row, inspector }) => {
    const t = createTranslator(lang);
    const texts = sharedStrings(lang);
    expect(dueText(wanted, "2026-11-30", t, texts, "row")).toBe(row);
    expect(dueText(wanted, "2026-11-30", t, texts, "inspector")).toBe(inspector);
  });
});

describe("queueing an envelope", () => {
  const offered = [
    { id: "a", title: "Paper A" },
    { id: "b", title: "Paper B" },
    { id: "c", title: "Paper C" },
  ];

  it("lists the chosen papers in the offered order with the typed recipient, trimmed", () => {
    const draft = { ...newEnvelopeDraft(s), title: "  Lease 2027 ", chosen: ["c", "a"], recipient: " PT Maju ", email: " a@maju.example " };
    const envelope = queuedEnvelope(draft, offered, SEED_QUEUED, DEMO_CLOCK, s);
    expect(envelope).toMatchObject({
      id: "env-queued-2",
      title: "Lease 2027",
      order: "serial",
      documents: ["Paper A", "Paper C"],
      signers: [{ role: "signer", label: "PT Maju", email: "a@maju.example", wantedBack: "2026-12-14" }],
      queuedAt: "09:26",
      placementPage: 1,
    });
  });

  it("with no paper chosen and an empty title it queues the default document under the default name; ids count up", () => {
    const queued: QueuedEnvelope[] = [...SEED_QUEUED];
    const draft = { ...newEnvelopeDraft(s), title: "   ", chosen: [] };
    const second = queuedEnvelope(draft, offered, queued, DEMO_CLOCK, s);
    queued.unshift(second);
    const third = queuedEnvelope(draft, offered, queued, DEMO_CLOCK, sharedStrings("id"));
    expect(second).toMatchObject({
      id: "env-queued-2",
      title: "New Signing Envelope",
      documents: [NO_PAPER_DOCUMENT],
      signers: [{ label: DEFAULT_RECIPIENT, email: DEFAULT_RECIPIENT_EMAIL }],
    });
    expect(third).toMatchObject({ id: "env-queued-3", title: "Amplop Tanda Tangan Baru" });
  });
});
