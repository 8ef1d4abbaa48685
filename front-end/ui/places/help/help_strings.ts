// The Help place's texts and offline guides in English and Indonesian.
import { inLanguage } from "../../../foundation/language_pick";

export interface Guide {
  id: string;
  titleEn: string;
  titleId: string;
  bodyEn: string;
  bodyId: string;
}

export const GUIDES: readonly Guide[] = [
  {
    id: "guide-filing",
    titleEn: "Filing papers and physical locations",
    titleId: "Mengarsipkan kertas dan lokasi fisik",
    bodyEn:
      "Every digital file records where its physical paper original sits across three levels: Building or Cabinet, Shelf, and Ordner or Box.",
    bodyId:
      "Setiap berkas digital mencatat tempat penyimpanan kertas aslinya dalam tiga tingkat: Gedung atau Lemari, Rak, serta Ordner atau Kotak.",
  },
  {
    id: "guide-signing",
    titleEn: "Signing papers and offline envelopes",
    titleId: "Menandatangani kertas dan amplop offline",
    bodyEn: "Place your signature directly on the real page. Multi-signer envelopes queue offline in Release 1 with full local PDF export.",
    bodyId:
      "Tempatkan tanda tangan langsung pada halaman asli. Amplop multi-penerima masuk antrean offline di Rilis 1 dengan ekspor PDF lokal penuh.",
  },
  {
    id: "guide-sync",
    titleEn: "Syncing phone and Windows PC over Wi-Fi",
    titleId: "Sinkronisasi ponsel dan PC Windows lewat Wi-Fi",
    bodyEn:
      "Pair once by scanning the computer pairing code on the same Wi-Fi network, or exchange an encrypted sync file offline with zero cloud servers.",
    bodyId:
      "Pasangkan sekali dengan memindai kode komputer pada jaringan Wi-Fi yang sama, atau tukar berkas sinkronisasi terenkripsi tanpa server cloud.",
  },
  {
    id: "guide-vault",
    titleEn: "Password vault and Recovery Key",
    titleId: "Brankas kata sandi dan Kunci Pemulihan",
    bodyEn:
      "Your vault seals secrets locally and locks automatically after 5 minutes. Keep your Recovery Key safe offline in case you forget your passphrase.",
    bodyId: "Brankas menyegel kata sandi secara lokal dan mengunci otomatis setelah 5 menit. Simpan Kunci Pemulihan di tempat aman.",
  },
];

const en = {
  title: "Help & Feedback",
  guidePane: "Offline quick guide",
  feedbackPane: "Feedback mail handoff form",
  intro: "Quick reference guides stored completely offline on this computer.",
  sendFeedback: "Send Feedback",
  feedbackIntro:
    "Zeltor makes zero background network calls. Clicking the button below hands your subject and message off to your operating system mail client.",
  subject: "Subject",
  subjectPlaceholder: "Brief summary of your feedback",
  message: "Message",
  messagePlaceholder: "Write your message details",
  missingFields: "Enter both Subject and Message before opening your mail client.",
  handedOff: (address: string) => `Handed off to system mail client: ${address}`,
  openMail: "Open in mail client",
  guideTitle: (guide: Guide) => guide.titleEn,
  guideBody: (guide: Guide) => guide.bodyEn,
};

export type HelpStrings = typeof en;

const id: HelpStrings = {
  title: "Bantuan & Masukan",
  guidePane: "Panduan cepat offline",
  feedbackPane: "Formulir masukan email",
  intro: "Panduan cepat tersedia sepenuhnya secara offline di perangkat ini.",
  sendFeedback: "Kirim Masukan",
  feedbackIntro:
    "Aplikasi ini tidak melakukan panggilan jaringan latar belakang. Mengklik tombol utama hanya menyerahkan draf pesan ke aplikasi email sistem operasi Anda.",
  subject: "Subjek",
  subjectPlaceholder: "Ringkasan masukan atau pertanyaan",
  message: "Pesan",
  messagePlaceholder: "Tulis detail masukan Anda",
  missingFields: "Isi Subjek dan Pesan sebelum membuka aplikasi email.",
  handedOff: (address) => `Diserahkan ke aplikasi email sistem: ${address}`,
  openMail: "Buka di aplikasi email",
  guideTitle: (guide) => guide.titleId,
  guideBody: (guide) => guide.bodyId,
};

export function helpStrings(lang: string): HelpStrings {
  return inLanguage(lang, { en, id });
}
