// A generated office register for the search benchmark: Indonesian titles and page texts whose
// verbs and nouns carry the usual affixes, so the stems column matters. The same size always gives
// the same papers. One affixed form of each root is held back from the texts: a query for it can
// only match through its stem.
import type { DemoDataset } from "../front-end/foundation/demo_data";
import type { FileRecord, FolderRecord } from "../front-end/foundation/records";
import { seededRandomBytes } from "../front-end/foundation/random_bytes";
import { uuid7 } from "../front-end/foundation/uuid7";
import { createRng, type Rng } from "../front-end/store/random_queries";
import { stemWord } from "../front-end/store/stemmer";

// Root, then affixed forms; the last form never appears in the corpus.
const ROOT_FORMS: [string, string[]][] = [
  ["bayar", ["pembayaran", "dibayarkan", "membayar", "bayaran", "terbayar", "membayarkan"]],
  ["lapor", ["laporan", "pelaporan", "dilaporkan", "melaporkan", "pelapor", "terlapor"]],
  ["kirim", ["pengiriman", "dikirim", "mengirimkan", "kiriman", "dikirimkan", "terkirim"]],
  ["terima", ["penerimaan", "diterima", "menerima", "diterimakan", "penerima", "menerimakan"]],
  ["tagih", ["tagihan", "penagihan", "ditagihkan", "menagih", "tertagih", "menagihkan"]],
  ["periksa", ["pemeriksaan", "diperiksa", "memeriksa", "pemeriksa", "diperiksakan", "memeriksakan"]],
  ["simpan", ["penyimpanan", "disimpan", "menyimpan", "simpanan", "tersimpan", "disimpankan"]],
  ["jual", ["penjualan", "dijual", "menjual", "jualan", "penjual", "terjual"]],
  ["beli", ["pembelian", "dibeli", "membeli", "pembeli", "terbeli", "membelikan"]],
  ["pinjam", ["peminjaman", "pinjaman", "dipinjam", "meminjam", "peminjam", "dipinjamkan"]],
  ["hitung", ["perhitungan", "dihitung", "menghitung", "hitungan", "terhitung", "penghitungan"]],
  ["catat", ["pencatatan", "dicatat", "mencatat", "catatan", "tercatat", "dicatatkan"]],
  ["susun", ["penyusunan", "disusun", "menyusun", "susunan", "tersusun", "penyusun"]],
  ["setor", ["penyetoran", "disetor", "menyetor", "setoran", "disetorkan", "menyetorkan"]],
  ["angsur", ["angsuran", "diangsur", "mengangsur", "pengangsuran", "terangsur", "diangsurkan"]],
  ["serah", ["penyerahan", "diserahkan", "menyerahkan", "serahan", "terserah", "menyerah"]],
];

const NOUNS = [
  "kantor",
  "cabang",
  "gudang",
  "faktur",
  "kuitansi",
  "kontrak",
  "surat",
  "rekening",
  "karyawan",
  "direktur",
  "pajak",
  "gaji",
  "biaya",
  "anggaran",
  "barang",
  "kendaraan",
  "gedung",
  "listrik",
  "telepon",
  "asuransi",
  "pelanggan",
  "pemasok",
  "persediaan",
  "aset",
  "modal",
  "piutang",
  "utang",
  "kas",
  "bank",
  "notaris",
];
const KINDS = ["Laporan", "Surat", "Berita Acara", "Faktur", "Kuitansi", "Nota", "Memo", "Perjanjian", "Bukti", "Daftar"];
const FILLER = ["dan", "untuk", "dengan", "atas", "dari", "oleh", "pada", "bagi", "sesuai", "terkait", "sebagai", "dalam"];
const MONTHS = ["Januari", "Februari", "Maret", "April", "Mei", "Juni", "Juli", "Agustus", "September", "Oktober", "November", "Desember"];
const COMPANIES = ["PT Sinar Niaga", "CV Maju Jaya", "PT Karya Abadi", "PT Sumber Makmur", "CV Tiga Putra", "PT Bina Sarana"];

const CORPUS_FORMS = ROOT_FORMS.flatMap(([, forms]) => forms.slice(0, -1));
const HELD_OUT = ROOT_FORMS.map(([root, forms]) => ({ root, form: forms[forms.length - 1] }));

/** Held-back forms whose stem is their root: each can only be found through the stems column. */
export function stemOnlyForms(): string[] {
  return HELD_OUT.filter(({ root, form }) => stemWord(form) === root).map(({ form }) => form);
}

function pick<T>(rng: Rng, items: readonly T[]): T {
  return items[Math.floor(rng() * items.length)];
}

function sentence(rng: Rng): string {
  const words = [pick(rng, CORPUS_FORMS), pick(rng, NOUNS)];
  const length = 6 + Math.floor(rng() * 8);
  while (words.length < length) {
    const roll = rng();
    words.push(roll < 0.35 ? pick(rng, CORPUS_FORMS) : roll < 0.7 ? pick(rng, NOUNS) : pick(rng, FILLER));
  }
  words[0] = words[0][0].toUpperCase() + words[0].slice(1);
  return `${words.join(" ")}.`;
}

function page(rng: Rng): string {
  const sentences: string[] = [];
  const count = 4 + Math.floor(rng() * 6);
  for (let i = 0; i < count; i += 1) sentences.push(sentence(rng));
  return sentences.join(" ");
}

export interface CorpusPaper {
  record: FileRecord;
  pages: string[];
}

export interface Corpus {
  dataset: DemoDataset;
  papers: CorpusPaper[];
  /** Every distinct lower-cased word of the titles and pages. */
  vocabulary: Set<string>;
}

const DAY = 86_400_000;
const FOLDER_NAMES = ["Keuangan", "Pajak", "Personalia", "Legal", "Pembelian", "Penjualan", "Umum", "Aset", "Gudang", "Proyek"];

/** `size` papers in ten folders, with places, favourites and one or two pages each. */
export function generateCorpus(size: number, seed = 20261207): Corpus {
  const rng = createRng(seed + size);
  const ids = seededRandomBytes(seed);
  const start = Date.parse("2024-01-01T00:00:00.000Z");
  let idClock = start;
  const nextId = () => uuid7((idClock += 1000), ids);
  const row = (at: string) => ({ createdAt: at, updatedAt: at, deletedAt: null, updatedByDevice: "seed" });

  const folders: FolderRecord[] = FOLDER_NAMES.map((name, index) => ({
    id: nextId(),
    name,
    folderType: "Ring Binder",
    place: { levels: [`Lemari ${index + 1}`] },
    parentId: null,
    position: index + 1,
    lastOpenedAt: new Date(start).toISOString(),
    ...row(new Date(start).toISOString()),
  }));

  const papers: CorpusPaper[] = [];
  const vocabulary = new Set<string>();
  for (let n = 0; n < size; n += 1) {
    const filed = new Date(start + DAY + n * 3_600_000).toISOString();
    const title = [
      pick(rng, KINDS),
      pick(rng, CORPUS_FORMS),
      pick(rng, NOUNS),
      rng() < 0.4 ? pick(rng, COMPANIES) : "",
      pick(rng, MONTHS),
      String(2019 + Math.floor(rng() * 8)),
      `No ${1000 + n}`,
    ]
      .filter((part) => part !== "")
      .join(" ");
    const pages = rng() < 0.5 ? [page(rng)] : [page(rng), page(rng)];
    const folder = folders[n % folders.length];
    const record: FileRecord = {
      id: nextId(),
      title,
      folderId: folder.id,
      place: { levels: [folder.place!.levels[0], `Rak ${1 + (n % 7)}`, `Box ${1 + (n % 40)}`] },
      pdfKey: null,
      pageCount: pages.length,
      favourite: n % 17 === 3,
      filedAt: filed,
      lastOpenedAt: filed,
      expiresOn: null,
      ...row(filed),
    };
    papers.push({ record, pages });
    for (const text of [title, ...pages]) for (const word of text.toLowerCase().match(/[\p{L}\p{N}]+/gu) ?? []) vocabulary.add(word);
  }
  const dataset: DemoDataset = {
    folders,
    files: papers.map((paper) => paper.record),
    contacts: [],
    signRequests: [],
    sync: { pairedWith: null, status: "not-paired", lastSyncedAt: null },
  };
  return { dataset, papers, vocabulary };
}

export type QueryClass = "whole words" | "stem only" | "prefix 1" | "prefix 2" | "prefix 3" | "fragment" | "miss";

export const QUERY_CLASSES: QueryClass[] = ["whole words", "stem only", "prefix 1", "prefix 2", "prefix 3", "fragment", "miss"];

/** `count` queries of each class, as a user would type them. */
export function benchmarkQueries(corpus: Corpus, count: number, seed = 7): Record<QueryClass, string[]> {
  const rng = createRng(seed);
  const words = [...corpus.vocabulary].filter((word) => /^\p{L}{4,}$/u.test(word));
  const titleWords = corpus.papers.map((paper) =>
    paper.record.title
      .toLowerCase()
      .split(" ")
      .filter((w) => /^\p{L}{3,}$/u.test(w)),
  );
  const stems = new Set([...corpus.vocabulary].map(stemWord));
  const fragments = words
    .filter((word) => word.length >= 7)
    .map((word) => word.slice(2, 6))
    .filter((fragment) => !words.some((word) => word.startsWith(fragment)) && !stems.has(stemWord(fragment)));
  const uniqueFragments = [...new Set(fragments)];
  const stemOnly = stemOnlyForms();
  const repeat = (make: (i: number) => string) => Array.from({ length: count }, (_, i) => make(i));
  const consonants = "bcdfghjklmnpqrstvwxz";
  return {
    "whole words": repeat(() => {
      const title = pick(rng, titleWords);
      return `${pick(rng, title)} ${pick(rng, title)} `;
    }),
    "stem only": repeat((i) => `${stemOnly[i % stemOnly.length]} `),
    "prefix 1": repeat(() => pick(rng, words).slice(0, 1)),
    "prefix 2": repeat(() => pick(rng, words).slice(0, 2)),
    "prefix 3": repeat(() => pick(rng, words).slice(0, 3)),
    fragment: repeat((i) => uniqueFragments[i % uniqueFragments.length]),
    miss: repeat(() => Array.from({ length: 6 }, () => pick(rng, [...consonants])).join("") + " "),
  };
}
