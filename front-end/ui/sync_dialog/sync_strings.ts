// The sync dialog's texts, one table per language, beside the dialog kit's shared ones (close,
// cancel). Indonesian for `id`, English for anything else.
import { inLanguage } from "../../foundation/language_pick";
import { fillPlaceholders } from "../../foundation/translator";
import { dialogStrings } from "../dialog_kit/dialog_strings";

export interface SyncDialogStrings {
  closeDialog: string;
  cancel: string;
  syncTitle: string;
  unpairedHeading: string;
  sameWifiBadge: string;
  qrSpokenLabel: string;
  qrStepHint: string;
  sasPromptLabel: string;
  sasExpectedHint(code: string): string;
  sasInputLabel: string;
  sasInputPlaceholder: string;
  confirmPairCta: string;
  qrExpiresIn(time: string): string;
  qrExpiredAlert: string;
  generateNewQrCta: string;
  refreshQrBtn: string;
  errSasIncomplete: string;
  errSasMismatch: string;
  pairedHeading: string;
  pairedWifiOk: string;
  pairedLanBlocked: string;
  lastSyncedLabel(time: string): string;
  neverSynced: string;
  syncNowCta: string;
  syncInProgressBtn: string;
  progressSending: string;
  progressReceiving: string;
  progressApplying: string;
  progressCount(done: number, total: number): string;
  syncCompletedMsg: string;
  conflictsHeading(count: number): string;
  conflictsSubhead: string;
  noConflictsMsg: string;
  phoneVersionLabel: string;
  pcVersionLabel: string;
  conflictFolderLabel: string;
  conflictPlaceLabel: string;
  conflictUpdatedLabel: string;
  keepPhoneBtn: string;
  keepPcBtn: string;
  keepBothBtn: string;
  resolvedBadge(choice: string): string;
  fileSyncHeading: string;
  fileSyncHint: string;
  exportSyncFileBtn: string;
  importSyncFileBtn: string;
  syncFileExportedMsg(name: string): string;
  syncFileImportedMsg(name: string): string;
  errInvalidSyncFile: string;
  unpairDeviceBtn: string;
  unpairConfirmPrompt(device: string): string;
  unpairConfirmBtn: string;
}

/** A text with one placeholder. */
const fill = (template: string, name: string) => (value: string) => fillPlaceholders(template, { [name]: value });

const EN: SyncDialogStrings = {
  closeDialog: dialogStrings("en").closeDialog,
  cancel: dialogStrings("en").cancel,
  syncTitle: "Sync with phone",
  unpairedHeading: "Pair with Samsung phone",
  sameWifiBadge: "Same Wi-Fi, no internet needed",
  qrSpokenLabel: "Pairing QR code for local Wi-Fi sync",
  qrStepHint: "Scan this QR code from Zeltor on the phone, then verify that both screens show the same 6-digit code.",
  sasPromptLabel: "6-digit SAS mutual verification",
  sasExpectedHint: fill("Code on this PC: {code}", "code"),
  sasInputLabel: "Confirm 6-digit SAS code shown on phone",
  sasInputPlaceholder: "6-digit code",
  confirmPairCta: "Confirm 6-digit code & pair",
  qrExpiresIn: fill("Pairing code expires in {time}", "time"),
  qrExpiredAlert: "Pairing QR code has expired. Generate a fresh code to continue.",
  generateNewQrCta: "Generate new QR code",
  refreshQrBtn: "Refresh code",
  errSasIncomplete: "Enter all 6 digits of the SAS verification code before pairing.",
  errSasMismatch: "The 6-digit SAS code does not match. Check both screens and try again.",
  pairedHeading: "Paired phone",
  pairedWifiOk: "Same Wi-Fi ready, no internet needed",
  pairedLanBlocked: "Local Wi-Fi blocked by network: use .zltsync file below",
  lastSyncedLabel: fill("Last synced: {time}", "time"),
  neverSynced: "Not synced yet in this session",
  syncNowCta: "Sync now",
  syncInProgressBtn: "Syncing now",
  progressSending: "Sending changes",
  progressReceiving: "Receiving changes",
  progressApplying: "Applying synced records",
  progressCount: (done, total) => fillPlaceholders("{done} of {total} items", { done, total }),
  syncCompletedMsg: "All changes are in sync with the paired phone.",
  conflictsHeading: (count) => fillPlaceholders("Conflicts waiting ({count})", { count }),
  conflictsSubhead: "Both devices edited these records since the last sync. Choose which version to keep.",
  noConflictsMsg: "No sync conflicts waiting.",
  phoneVersionLabel: "Phone version",
  pcVersionLabel: "PC version",
  conflictFolderLabel: "Folder",
  conflictPlaceLabel: "Location",
  conflictUpdatedLabel: "Edited",
  keepPhoneBtn: "Keep phone",
  keepPcBtn: "Keep PC",
  keepBothBtn: "Keep both versions",
  resolvedBadge: fill("Resolved: {choice}", "choice"),
  fileSyncHeading: "Offline .zltsync file fallback (USB or flash drive)",
  fileSyncHint: "When office Wi-Fi isolates devices, export an encrypted .zltsync package to USB and import it on the paired device.",
  exportSyncFileBtn: "Export .zltsync file",
  importSyncFileBtn: "Import .zltsync file",
  syncFileExportedMsg: fill("Saved encrypted sync package: {name}", "name"),
  syncFileImportedMsg: fill("Applied changes from sync package: {name}", "name"),
  errInvalidSyncFile: "Invalid sync package: choose a .zltsync file.",
  unpairDeviceBtn: "Unpair device",
  unpairConfirmPrompt: fill("Unpair {device} from this PC? Local files remain on both devices.", "device"),
  unpairConfirmBtn: "Confirm unpair",
};

const ID: SyncDialogStrings = {
  closeDialog: dialogStrings("id").closeDialog,
  cancel: dialogStrings("id").cancel,
  syncTitle: "Sinkronkan dengan ponsel",
  unpairedHeading: "Pasangkan dengan ponsel Samsung",
  sameWifiBadge: "Wi-Fi yang sama, tanpa internet",
  qrSpokenLabel: "Kode QR pemasangan untuk sinkronisasi Wi-Fi lokal",
  qrStepHint: "Pindai kode QR ini dari Zeltor di ponsel, lalu pastikan kedua layar menampilkan 6 digit kode yang sama.",
  sasPromptLabel: "Verifikasi bersama SAS 6 digit",
  sasExpectedHint: fill("Kode di PC ini: {code}", "code"),
  sasInputLabel: "Konfirmasi kode SAS 6 digit yang tampil di ponsel",
  sasInputPlaceholder: "Kode 6 digit",
  confirmPairCta: "Konfirmasi kode 6 digit & pasangkan",
  qrExpiresIn: fill("Kode pemasangan kedaluwarsa dalam {time}", "time"),
  qrExpiredAlert: "Kode QR pemasangan telah kedaluwarsa. Buat kode baru untuk melanjutkan.",
  generateNewQrCta: "Buat kode QR baru",
  refreshQrBtn: "Perbarui kode",
  errSasIncomplete: "Masukkan lengkap 6 digit kode verifikasi SAS sebelum memasangkan.",
  errSasMismatch: "Kode SAS 6 digit tidak cocok. Periksa kedua layar lalu coba lagi.",
  pairedHeading: "Ponsel terpasang",
  pairedWifiOk: "Wi-Fi yang sama siap, tanpa internet",
  pairedLanBlocked: "Wi-Fi lokal diblokir jaringan: gunakan file .zltsync di bawah",
  lastSyncedLabel: fill("Terakhir disinkronkan: {time}", "time"),
  neverSynced: "Belum disinkronkan pada sesi ini",
  syncNowCta: "Sinkronkan sekarang",
  syncInProgressBtn: "Sedang menyinkronkan",
  progressSending: "Mengirim perubahan",
  progressReceiving: "Menerima perubahan",
  progressApplying: "Menerapkan catatan tersinkron",
  progressCount: (done, total) => fillPlaceholders("{done} dari {total} item", { done, total }),
  syncCompletedMsg: "Semua perubahan telah sinkron dengan ponsel terpasang.",
  conflictsHeading: (count) => fillPlaceholders("Konflik menunggu ({count})", { count }),
  conflictsSubhead: "Kedua perangkat mengubah catatan ini sejak sinkronisasi terakhir. Pilih versi yang disimpan.",
  noConflictsMsg: "Tidak ada konflik sinkronisasi yang menunggu.",
  phoneVersionLabel: "Versi ponsel",
  pcVersionLabel: "Versi PC",
  conflictFolderLabel: "Folder",
  conflictPlaceLabel: "Lokasi",
  conflictUpdatedLabel: "Diubah",
  keepPhoneBtn: "Simpan versi ponsel",
  keepPcBtn: "Simpan versi PC",
  keepBothBtn: "Simpan kedua versi",
  resolvedBadge: fill("Diselesaikan: {choice}", "choice"),
  fileSyncHeading: "Cadangan file .zltsync luring (USB atau flashdisk)",
  fileSyncHint: "Jika Wi-Fi kantor memisahkan perangkat, ekspor paket .zltsync terenkripsi ke USB lalu impor di perangkat terpasang.",
  exportSyncFileBtn: "Ekspor file .zltsync",
  importSyncFileBtn: "Impor file .zltsync",
  syncFileExportedMsg: fill("Paket sinkronisasi terenkripsi disimpan: {name}", "name"),
  syncFileImportedMsg: fill("Perubahan dari paket sinkronisasi diterapkan: {name}", "name"),
  errInvalidSyncFile: "Paket sinkronisasi tidak valid: pilih file .zltsync.",
  unpairDeviceBtn: "Putuskan perangkat",
  unpairConfirmPrompt: fill("Putuskan pemasangan {device} dari PC ini? File lokal tetap aman di kedua perangkat.", "device"),
  unpairConfirmBtn: "Konfirmasi pemutusan",
};

export const SYNC_DIALOG_STRINGS: Readonly<Record<"en" | "id", SyncDialogStrings>> = Object.freeze({ en: EN, id: ID });

export function syncDialogStrings(lang: string): SyncDialogStrings {
  return inLanguage(lang, SYNC_DIALOG_STRINGS);
}
