// The Shared place's lists: the waiting requests read through the repository, the signed copies
// and queued envelopes held by the screen, and the envelope the wizard queues.
import type { AppClock } from "../../../foundation/app_clock";
import { DEMO_DISTRIBUTOR } from "../../../foundation/demo_data";
import { longDate, shortDate, timeAt } from "../../../foundation/local_dates";
import type { RecordsRepository, SignChannel, SignField } from "../../../foundation/records";
import type { Translator } from "../../../foundation/translator";
import type { SharedStrings } from "./shared_strings";

export type SharedTab = "waiting" | "signed" | "queued";
export type SigningOrder = "serial" | "parallel";
export type SignerRole = "signer" | "reviewer";

export const FALLBACK_FIELD: Readonly<SignField> = Object.freeze({ page: 1, x: 0.52, y: 0.74, w: 0.38, h: 0.13 });
export const WIZARD_PAPER_COUNT = 8;
export const WIZARD_CHECKBOX_COUNT = 4;
export const NO_PAPER_DOCUMENT = "SPT Masa PPN Oktober 2026";
export const DEFAULT_WANTED_BACK = "2026-12-14";
const NEW_COPY_DIGEST = "c41d80e923ab7712";

// Demonstration counterparts; fictional, on a domain that never receives mail.
export const DEFAULT_RECIPIENT = "PT Lintas Cepat Logistik";
export const DEFAULT_RECIPIENT_EMAIL = "contracts@lintascepat-logistik.example";
const DISTRIBUTOR_LEGAL_EMAIL = "legal@sinarniaga-distribusi.example";
const FINANCE_EMAIL = "finance@zeltor-office.example";

export interface WaitingEntry {
  id: string;
  fileId: string;
  title: string;
  sender: string | null;
  channel: SignChannel;
  wantedBy: string;
  pdfKey: string | null;
  pageCount: number;
  field: SignField;
}

export interface SignedEntry {
  id: string;
  /** The paper's title; `copyOf` marks a copy made here, whose suffix follows the language. */
  title: string;
  copyOf: boolean;
  signedAt: string;
  /** Null for this PC, named in the language shown. */
  device: string | null;
  pdfKey: string | null;
  digest: string;
}

export interface Signer {
  role: SignerRole;
  label: string;
  email: string;
  wantedBack: string;
}

export interface QueuedEnvelope {
  id: string;
  title: string;
  order: SigningOrder;
  documents: string[];
  signers: Signer[];
  queuedAt: string;
  /** Null for the demonstration envelope's own placement text. */
  placementPage: number | null;
}

export interface OfferedPaper {
  id: string;
  title: string;
}

export const SEED_SIGNED: readonly SignedEntry[] = [
  {
    id: "signed-seed-1",
    title: "Laporan Audit Tahun Lalu (Signed Copy)",
    copyOf: false,
    signedAt: "28 Nov 2026, 15:20",
    device: "Windows desktop",
    pdfKey: "doc-004",
    digest: "8f4c91b2e7a03d14",
  },
];

export const SEED_QUEUED: readonly QueuedEnvelope[] = [
  {
    id: "env-queued-1",
    title: "Perjanjian Distribusi Regional 2027",
    order: "serial",
    documents: ["Faktur Pajak Keluaran Okt 2026", "SPT Masa PPN Oktober 2026"],
    signers: [
      { role: "signer", label: DEMO_DISTRIBUTOR, email: DISTRIBUTOR_LEGAL_EMAIL, wantedBack: "2026-12-10" },
      { role: "reviewer", label: "Finance Controller", email: FINANCE_EMAIL, wantedBack: "2026-12-12" },
    ],
    queuedAt: "30 Nov 2026, 08:40",
    placementPage: null,
  },
];

/** The waiting requests whose paper is found, with sender, paper and first field; a failed read gives none. */
export async function loadWaiting(repo: RecordsRepository): Promise<WaitingEntry[]> {
  try {
    const requests = await repo.listSignRequests("waiting");
    const entries: WaitingEntry[] = [];
    for (const request of requests) {
      const file = await repo.getFile(request.fileId);
      if (!file) continue;
      const contact = await repo.getContact(request.fromContactId);
      entries.push({
        id: request.id,
        fileId: file.id,
        title: file.title,
        sender: contact ? contact.organisation || contact.name : null,
        channel: request.channel,
        wantedBy: request.wantedBy,
        pdfKey: file.pdfKey,
        pageCount: file.pageCount,
        field: request.fields[0] ?? { ...FALLBACK_FIELD },
      });
    }
    return entries;
  } catch {
    // A failed read shows an empty list rather than a broken place.
    return [];
  }
}

/** The first papers of the register, offered to the wizard; a failed read gives none. */
export async function loadOffered(repo: RecordsRepository): Promise<OfferedPaper[]> {
  try {
    const files = await repo.listFiles();
    return files.slice(0, WIZARD_PAPER_COUNT).map((file) => ({ id: file.id, title: file.title }));
  } catch {
    // A failed read shows an empty list rather than a broken place.
    return [];
  }
}

/** "Wanted back today", else "Wanted" and the short date (the long date alone in the inspector). */
export function dueText(wantedBy: string, today: string, t: Translator, s: SharedStrings, form: "row" | "inspector"): string | null {
  if (!wantedBy) return null;
  if (wantedBy === today) return t.t("today.wantedBackToday");
  return form === "row" ? `${s.wanted} ${shortDate(t, wantedBy)}` : longDate(t, wantedBy);
}

export function signedCopyOf(entry: WaitingEntry, clock: AppClock): SignedEntry {
  return {
    id: `signed-${entry.id}`,
    title: entry.title,
    copyOf: true,
    signedAt: timeAt(clock.now, clock.offsetMinutes),
    device: null,
    pdfKey: entry.pdfKey,
    digest: NEW_COPY_DIGEST,
  };
}

export function signedTitle(entry: SignedEntry, s: SharedStrings): string {
  return entry.copyOf ? `${entry.title} (${s.signedCopySuffix})` : entry.title;
}

export interface EnvelopeDraft {
  title: string;
  chosen: readonly string[];
  order: SigningOrder;
  recipient: string;
  email: string;
  role: SignerRole;
  wantedBack: string;
  page: number;
}

export function newEnvelopeDraft(s: SharedStrings): EnvelopeDraft {
  return {
    title: s.defaultEnvelopeTitle,
    chosen: [],
    order: "serial",
    recipient: "",
    email: "",
    role: "signer",
    wantedBack: DEFAULT_WANTED_BACK,
    page: 1,
  };
}

/** The envelope the wizard puts first in the queue. */
export function queuedEnvelope(
  draft: EnvelopeDraft,
  offered: readonly OfferedPaper[],
  queued: readonly QueuedEnvelope[],
  clock: AppClock,
  s: SharedStrings,
): QueuedEnvelope {
  const documents = offered.filter((paper) => draft.chosen.includes(paper.id)).map((paper) => paper.title);
  return {
    id: `env-queued-${queued.length + 1}`,
    title: draft.title.trim() || s.emptyEnvelopeTitle,
    order: draft.order,
    documents: documents.length > 0 ? documents : [NO_PAPER_DOCUMENT],
    signers: [
      {
        role: draft.role,
        label: draft.recipient.trim() || DEFAULT_RECIPIENT,
        email: draft.email.trim() || DEFAULT_RECIPIENT_EMAIL,
        wantedBack: draft.wantedBack,
      },
    ],
    queuedAt: timeAt(clock.now, clock.offsetMinutes),
    placementPage: draft.page,
  };
}

export function placementText(envelope: QueuedEnvelope, s: SharedStrings): string {
  return envelope.placementPage === null ? s.seedPlacement : s.placement(envelope.placementPage);
}
