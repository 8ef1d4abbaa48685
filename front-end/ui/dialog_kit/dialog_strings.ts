// The texts of the sync, scan-review and backup dialogs, one table per language. The dialogs take
// the Indonesian table for `id` and the English one for anything else.
import { inLanguage } from "../../foundation/language_pick";
import { fillPlaceholders } from "../../foundation/translator";

export type CornerKey = "topLeft" | "topRight" | "bottomRight" | "bottomLeft";

export interface BackupCountsVars {
  documents: number;
  contacts: number;
  events: number;
  locations: number;
  passwords: number;
}

export interface DialogStrings {
  // Every dialog.
  closeDialog: string;
  cancel: string;

  // Scan review.
  scanReviewTitle: string;
  perspectiveHeading: string;
  perspectiveHint: string;
  resetCornersBtn: string;
  retakeScanBtn: string;
  cornerLabels: Readonly<Record<CornerKey, string>>;
  qualitySharp: string;
  qualityBlurred: string;
  qualityTooDark: string;
  qualityNoPage: string;
  ocrHeading: string;
  ocrEmpty: string;
  dr09BannerTitle: string;
  dr09BannerNote: string;
  applyAllSuggestionsBtn: string;
  applySuggestionBtn: string;
  suggestionChip: string;
  suggestedTitleLabel: string;
  suggestedFolderLabel: string;
  suggestedTagsLabel: string;
  suggestedDatesLabel: string;
  nearDuplicateHeading: string;
  nearDuplicateBody(title: string, folderName?: string | null): string;
  saveAsNewVersionRadio: string;
  saveSeparatelyRadio: string;
  docTitleLabel: string;
  docTitlePlaceholder: string;
  targetFolderLabel: string;
  unfiledOption: string;
  tagsFieldLabel: string;
  tagsFieldPlaceholder: string;
  addTagBtn: string;
  removeTagSpoken(tag: string): string;
  wantedBackFieldLabel: string;
  expiryDateFieldLabel: string;
  saveScanCta: string;
  errScanTitleRequired: string;
  unsavedScanWarning: string;
  keepEditingBtn: string;
  discardChangesBtn: string;

  // Backup and restore.
  backupModalTitle: string;
  tabEncryptedBackup: string;
  tabPlainZip: string;
  tabRestore: string;
  encryptedHeading: string;
  encryptedDesc: string;
  backupPassphraseLabel: string;
  backupPassphrasePlaceholder: string;
  exportBackupCta: string;
  errBackupPassphraseShort: string;
  encryptedExportSuccess(name: string): string;
  plainZipHeading: string;
  plainZipDesc: string;
  plainZipHierarchyTitle: string;
  plainZipUnencryptedNote: string;
  exportPlainZipCta: string;
  plainZipExportSuccess(name: string): string;
  restoreHeading: string;
  chooseBackupFileLabel: string;
  chooseBackupBtn: string;
  noBackupSelected: string;
  countsHeading: string;
  countsLine(counts: BackupCountsVars): string;
  freshDeviceIdTitle: string;
  freshDeviceIdBody: string;
  recoveryKeyLabel: string;
  recoveryKeyPlaceholder: string;
  overwriteWarnBanner: string;
  overwriteConfirmCheckbox: string;
  restoreNowCta: string;
  errSelectBackupFirst: string;
  errInvalidBackupFile: string;
  errRecoveryKeyRequired: string;
  errConfirmOverwriteRequired: string;
  restoreSuccessMsg(id: string): string;
  /** A restore the host reported done without naming the device id it assigned. */
  restoreSuccessNoIdMsg: string;
  // Without the host's backup hand-off nothing is written or read, and the dialog says so.
  encryptedExportUnavailable: string;
  plainZipExportUnavailable: string;
  restoreUnavailable: string;
}

const COUNTS_EN = "{documents} documents, {contacts} contacts, {events} events, {locations} locations, {passwords} passwords";
const COUNTS_ID = "{documents} dokumen, {contacts} kontak, {events} agenda, {locations} lokasi, {passwords} kata sandi";

const countsVars = (counts: BackupCountsVars) => ({
  documents: counts.documents,
  contacts: counts.contacts,
  events: counts.events,
  locations: counts.locations,
  passwords: counts.passwords,
});

const EN: DialogStrings = {
  closeDialog: "Close dialog",
  cancel: "Cancel",

  scanReviewTitle: "Review scan & AI suggestions",
  perspectiveHeading: "4-corner perspective crop",
  perspectiveHint: "Drag or use arrow keys on each corner handle to align page edges.",
  resetCornersBtn: "Reset corners",
  retakeScanBtn: "Retake scan",
  cornerLabels: {
    topLeft: "Top-left corner handle",
    topRight: "Top-right corner handle",
    bottomRight: "Bottom-right corner handle",
    bottomLeft: "Bottom-left corner handle",
  },
  qualitySharp: "Sharp",
  qualityBlurred: "Blurred: consider retaking",
  qualityTooDark: "Too dark",
  qualityNoPage: "No page detected",
  ocrHeading: "Extracted text preview (OCR)",
  ocrEmpty: "No readable text detected on this page.",
  dr09BannerTitle: "Suggestions from on-device AI",
  dr09BannerNote: "The app reads, the person confirms: suggestions never save automatically until you click Save.",
  applyAllSuggestionsBtn: "Apply all suggestions",
  applySuggestionBtn: "Apply",
  suggestionChip: "Suggestion",
  suggestedTitleLabel: "Suggested title",
  suggestedFolderLabel: "Suggested folder",
  suggestedTagsLabel: "Suggested tags",
  suggestedDatesLabel: "Suggested Wanted back / Expiry date",
  nearDuplicateHeading: "Near-duplicate paper warning",
  nearDuplicateBody: (title, folderName) =>
    folderName
      ? `Similar to "${title}" in ${folderName}. Choose how to file this scan:`
      : `Similar to "${title}". Choose how to file this scan:`,
  saveAsNewVersionRadio: "Save as new version",
  saveSeparatelyRadio: "Save separately",
  docTitleLabel: "Title",
  docTitlePlaceholder: "Enter document title",
  targetFolderLabel: "Folder",
  unfiledOption: "Unfiled (Home)",
  tagsFieldLabel: "Tags",
  tagsFieldPlaceholder: "Type tag and press Enter",
  addTagBtn: "Add tag",
  removeTagSpoken: (tag) => fillPlaceholders("Remove tag {tag}", { tag }),
  wantedBackFieldLabel: "Wanted back date (optional)",
  expiryDateFieldLabel: "Expiry date (optional)",
  saveScanCta: "Save",
  errScanTitleRequired: "Enter or apply a document title before saving.",
  unsavedScanWarning: "Unsaved scan review edits will be lost if you close now.",
  keepEditingBtn: "Keep editing",
  discardChangesBtn: "Discard changes",

  backupModalTitle: "Backup & Restore",
  tabEncryptedBackup: "Encrypted Backup (.zltbackup)",
  tabPlainZip: "Plain ZIP Export (.zip)",
  tabRestore: "Restore from Backup",
  encryptedHeading: "Create Encrypted Backup (.zltbackup)",
  encryptedDesc:
    "Saves all documents, folders, contacts, calendar events, locations, and sealed vault passwords into one offline encrypted .zltbackup file.",
  backupPassphraseLabel: "Backup passphrase or Recovery Key",
  backupPassphrasePlaceholder: "Enter passphrase (at least 8 characters)",
  exportBackupCta: "Export .zltbackup",
  errBackupPassphraseShort: "Enter a backup passphrase or Recovery Key of at least 8 characters.",
  encryptedExportSuccess: (name) => fillPlaceholders("Encrypted backup saved: {name}", { name }),
  plainZipHeading: "Plain ZIP Export (.zip)",
  plainZipDesc: "Exports readable PDFs in their full Kelvor folder hierarchy together with manifest.json metadata.",
  plainZipHierarchyTitle: "Archive layout (folder hierarchy + manifest.json)",
  plainZipUnencryptedNote: "Note: Plain ZIP files are not encrypted. Use Encrypted Backup (.zltbackup) for full vault protection.",
  exportPlainZipCta: "Export Plain ZIP (.zip)",
  plainZipExportSuccess: (name) => fillPlaceholders("Plain ZIP archive exported: {name}", { name }),
  restoreHeading: "Restore from Encrypted Backup",
  chooseBackupFileLabel: "Backup file (.zltbackup)",
  chooseBackupBtn: "Choose .zltbackup file",
  noBackupSelected: "No .zltbackup file chosen yet.",
  countsHeading: "Backup contents preview",
  countsLine: (counts) => fillPlaceholders(COUNTS_EN, countsVars(counts)),
  freshDeviceIdTitle: "Fresh device ID assigned on restore",
  freshDeviceIdBody:
    "Restoring assigns a new device ID to this PC so re-pairing with a phone reconciles records cleanly without stale sync state.",
  recoveryKeyLabel: "Recovery Key or backup passphrase",
  recoveryKeyPlaceholder: "Enter Recovery Key or passphrase to unlock backup",
  overwriteWarnBanner: "Warning: All current local data on this PC will be overwritten when you restore.",
  overwriteConfirmCheckbox: "I confirm that all current local data on this PC will be overwritten and a fresh device ID will be assigned.",
  restoreNowCta: "Restore Backup Now",
  errSelectBackupFirst: "Choose a .zltbackup archive before restoring.",
  errInvalidBackupFile: "Unsupported file format: select a .zltbackup backup file.",
  errRecoveryKeyRequired: "Enter the Recovery Key or backup passphrase to decrypt this backup.",
  errConfirmOverwriteRequired: "Confirm the local data overwrite checkbox before restoring.",
  restoreSuccessMsg: (id) => fillPlaceholders("Backup restored cleanly. Fresh PC device ID assigned: {id}", { id }),
  restoreSuccessNoIdMsg: "Backup restored cleanly.",
  encryptedExportUnavailable: "Backup files cannot be written in this version: no backup was saved.",
  plainZipExportUnavailable: "ZIP archives cannot be written in this version: nothing was exported.",
  restoreUnavailable: "Backup files cannot be read in this version: nothing was restored.",
};

const ID: DialogStrings = {
  closeDialog: "Tutup dialog",
  cancel: "Batal",

  scanReviewTitle: "Tinjau pindaian & saran AI",
  perspectiveHeading: "Potong perspektif 4 sudut",
  perspectiveHint: "Geser atau gunakan tombol panah pada tiap titik sudut agar sejajar dengan tepi kertas.",
  resetCornersBtn: "Atur ulang sudut",
  retakeScanBtn: "Foto ulang",
  cornerLabels: {
    topLeft: "Titik sudut kiri atas",
    topRight: "Titik sudut kanan atas",
    bottomRight: "Titik sudut kanan bawah",
    bottomLeft: "Titik sudut kiri bawah",
  },
  qualitySharp: "Tajam",
  qualityBlurred: "Buram: sebaiknya foto ulang",
  qualityTooDark: "Terlalu gelap",
  qualityNoPage: "Halaman tidak terdeteksi",
  ocrHeading: "Pratinjau teks terbaca (OCR)",
  ocrEmpty: "Tidak ada teks terbaca pada halaman ini.",
  dr09BannerTitle: "Saran dari AI di perangkat",
  dr09BannerNote: "Aplikasi membaca, pengguna mengonfirmasi: saran tidak pernah disimpan otomatis sebelum klik Simpan.",
  applyAllSuggestionsBtn: "Terapkan semua saran",
  applySuggestionBtn: "Terapkan",
  suggestionChip: "Saran",
  suggestedTitleLabel: "Judul disarankan",
  suggestedFolderLabel: "Folder disarankan",
  suggestedTagsLabel: "Tag disarankan",
  suggestedDatesLabel: "Tanggal diminta kembali / kedaluwarsa disarankan",
  nearDuplicateHeading: "Peringatan dokumen hampir sama",
  nearDuplicateBody: (title, folderName) =>
    folderName
      ? `Mirip dengan "${title}" di ${folderName}. Pilih cara menyimpan pindaian ini:`
      : `Mirip dengan "${title}". Pilih cara menyimpan pindaian ini:`,
  saveAsNewVersionRadio: "Simpan sebagai versi baru",
  saveSeparatelyRadio: "Simpan terpisah",
  docTitleLabel: "Judul",
  docTitlePlaceholder: "Masukkan judul dokumen",
  targetFolderLabel: "Folder",
  unfiledOption: "Belum difolderkan (Beranda)",
  tagsFieldLabel: "Tag",
  tagsFieldPlaceholder: "Ketik tag lalu tekan Enter",
  addTagBtn: "Tambah tag",
  removeTagSpoken: (tag) => fillPlaceholders("Hapus tag {tag}", { tag }),
  wantedBackFieldLabel: "Tanggal diminta kembali (opsional)",
  expiryDateFieldLabel: "Tanggal kedaluwarsa (opsional)",
  saveScanCta: "Simpan",
  errScanTitleRequired: "Masukkan atau terapkan judul dokumen sebelum menyimpan.",
  unsavedScanWarning: "Perubahan tinjauan pindaian yang belum disimpan akan hilang jika ditutup sekarang.",
  keepEditingBtn: "Lanjut mengedit",
  discardChangesBtn: "Buang perubahan",

  backupModalTitle: "Cadangan & Pemulihan",
  tabEncryptedBackup: "Cadangan Terenkripsi (.zltbackup)",
  tabPlainZip: "Ekspor ZIP Biasa (.zip)",
  tabRestore: "Pulihkan dari Cadangan",
  encryptedHeading: "Buat Cadangan Terenkripsi (.zltbackup)",
  encryptedDesc:
    "Menyimpan seluruh dokumen, folder, kontak, agenda kalender, lokasi, dan kata sandi brankas ke satu file .zltbackup terenkripsi luring.",
  backupPassphraseLabel: "Kata sandi cadangan atau Kunci Pemulihan",
  backupPassphrasePlaceholder: "Masukkan kata sandi (minimal 8 karakter)",
  exportBackupCta: "Ekspor .zltbackup",
  errBackupPassphraseShort: "Masukkan kata sandi cadangan atau Kunci Pemulihan minimal 8 karakter.",
  encryptedExportSuccess: (name) => fillPlaceholders("Cadangan terenkripsi disimpan: {name}", { name }),
  plainZipHeading: "Ekspor ZIP Biasa (.zip)",
  plainZipDesc: "Mengekspor PDF yang dapat dibuka sesuai struktur folder Kelvor lengkap bersama metadata manifest.json.",
  plainZipHierarchyTitle: "Susunan arsip (hierarki folder + manifest.json)",
  plainZipUnencryptedNote: "Catatan: File ZIP biasa tidak dienkripsi. Gunakan Cadangan Terenkripsi (.zltbackup) untuk perlindungan penuh.",
  exportPlainZipCta: "Ekspor ZIP Biasa (.zip)",
  plainZipExportSuccess: (name) => fillPlaceholders("Arsip ZIP biasa diekspor: {name}", { name }),
  restoreHeading: "Pulihkan dari Cadangan Terenkripsi",
  chooseBackupFileLabel: "File cadangan (.zltbackup)",
  chooseBackupBtn: "Pilih file .zltbackup",
  noBackupSelected: "Belum ada file .zltbackup yang dipilih.",
  countsHeading: "Pratinjau isi cadangan",
  countsLine: (counts) => fillPlaceholders(COUNTS_ID, countsVars(counts)),
  freshDeviceIdTitle: "ID perangkat baru ditetapkan saat pemulihan",
  freshDeviceIdBody:
    "Pemulihan menetapkan ID perangkat baru untuk PC ini agar pemasangan ulang dengan ponsel menyelaraskan catatan secara bersih.",
  recoveryKeyLabel: "Kunci Pemulihan atau kata sandi cadangan",
  recoveryKeyPlaceholder: "Masukkan Kunci Pemulihan atau kata sandi pembuka cadangan",
  overwriteWarnBanner: "Peringatan: Seluruh data lokal saat ini di PC ini akan ditimpa saat pemulihan dijalankan.",
  overwriteConfirmCheckbox: "Saya mengonfirmasi seluruh data lokal saat ini di PC ini akan ditimpa dan ID perangkat baru akan ditetapkan.",
  restoreNowCta: "Pulihkan Cadangan Sekarang",
  errSelectBackupFirst: "Pilih arsip .zltbackup terlebih dahulu sebelum memulihkan.",
  errInvalidBackupFile: "Format file tidak didukung: pilih file cadangan .zltbackup.",
  errRecoveryKeyRequired: "Masukkan Kunci Pemulihan atau kata sandi cadangan untuk membuka enkripsi.",
  errConfirmOverwriteRequired: "Centang konfirmasi penimpaan data lokal sebelum memulihkan.",
  restoreSuccessMsg: (id) => fillPlaceholders("Cadangan berhasil dipulihkan. ID perangkat PC baru ditetapkan: {id}", { id }),
  restoreSuccessNoIdMsg: "Cadangan berhasil dipulihkan.",
  encryptedExportUnavailable: "File cadangan belum dapat ditulis pada versi ini: tidak ada cadangan yang disimpan.",
  plainZipExportUnavailable: "Arsip ZIP belum dapat ditulis pada versi ini: tidak ada yang diekspor.",
  restoreUnavailable: "File cadangan belum dapat dibaca pada versi ini: tidak ada yang dipulihkan.",
};

export const DIALOG_STRINGS: Readonly<Record<"en" | "id", DialogStrings>> = Object.freeze({ en: EN, id: ID });

export function dialogStrings(lang: string): DialogStrings {
  return inLanguage(lang, DIALOG_STRINGS);
}
