// The Settings place's texts in English and Indonesian.
import { inLanguage } from "../../../foundation/language_pick";

const en = {
  title: "Settings",
  syncPane: "Sync and backup settings",
  vaultPane: "Vault security and expiry reminders",
  syncTitle: "Phone Pairing & Sync",
  inSync: "In sync",
  notPaired: "Not paired",
  lastSynced: (time: string) => `Same Wi-Fi, no internet needed. Last synced at ${time}.`,
  syncNow: "Sync now",
  saveSyncFile: "Save a sync file",
  backupTitle: "Backup, Plain ZIP Export & Restore",
  backupIntro: "Save an encrypted full backup or export a plain ZIP archive of your PDFs and metadata with zero lock-in.",
  downloadBackup: "Download backup",
  plainZip: "Plain ZIP export",
  restoreBackup: "Restore backup",
  restorePane: "Confirm backup restore",
  restoreTitle: "Restore from local backup?",
  restoreBody: "All current data on this computer will be overwritten by the chosen backup file.",
  confirmRestore: "Confirm restore",
  vaultTitle: "Vault Auto-Lock & Recovery Key",
  autoLock: "Vault auto-lock timeout",
  autoLockOptions: { "1": "1 minute", "5": "5 minutes (default)", "15": "15 minutes", "30": "30 minutes" } as Record<string, string>,
  autoLockSet: (n: string) => `Vault auto-lock timeout set to ${n} minutes.`,
  activeKey: "Active Recovery Key:",
  regenerate: "Regenerate Recovery Key",
  regeneratePane: "Confirm Recovery Key regeneration",
  regenerateTitle: "Regenerate Recovery Key?",
  regenerateBody: "Your previous Recovery Key will stop working as soon as a new key is generated.",
  generateKey: "Generate new key",
  keyGenerated: (key: string) => `New Recovery Key generated: ${key}. Store it offline in a safe place.`,
  expiryTitle: "Expiry Reminder Window",
  expiryIntro: "Number of days ahead a paper appears as expiring soon on Today and Calendar (30 days default).",
  expiryDays: "Expiry reminder days",
  expiryOptions: { "7": "7 days", "14": "14 days", "30": "30 days", "60": "60 days" } as Record<string, string>,
  expirySet: (n: string) => `Expiry reminder window updated to ${n} days.`,
  cancel: "Cancel",
};

export type SettingsStrings = typeof en;

const id: SettingsStrings = {
  title: "Pengaturan",
  syncPane: "Status perangkat & cadangan",
  vaultPane: "Keamanan brankas & pengingat",
  syncTitle: "Pemasangan & Sinkronisasi Ponsel",
  inSync: "Tersinkron",
  notPaired: "Belum dipasang",
  lastSynced: (time) => `Wi-Fi yang sama, tanpa internet. Terakhir disinkronkan pukul ${time}.`,
  syncNow: "Sinkronkan sekarang",
  saveSyncFile: "Simpan berkas sinkronisasi",
  backupTitle: "Cadangan, Ekspor ZIP Biasa & Pemulihan",
  backupIntro:
    "Unduh cadangan penuh terenkripsi atau ekspor arsip ZIP biasa berisi seluruh PDF dan indeks terbuka tanpa penguncian format.",
  downloadBackup: "Unduh cadangan",
  plainZip: "Ekspor ZIP biasa",
  restoreBackup: "Pulihkan cadangan",
  restorePane: "Konfirmasi pemulihan cadangan",
  restoreTitle: "Pulihkan dari cadangan lokal?",
  restoreBody: "Seluruh data pada perangkat ini akan digantikan oleh isi berkas cadangan yang dipilih.",
  confirmRestore: "Konfirmasi pemulihan",
  vaultTitle: "Keamanan Brankas & Kunci Pemulihan",
  autoLock: "Batas waktu kunci otomatis brankas",
  autoLockOptions: { "1": "1 menit", "5": "5 menit (bawaan)", "15": "15 menit", "30": "30 menit" },
  autoLockSet: (n) => `Kunci otomatis brankas diatur ke ${n} menit.`,
  activeKey: "Kunci Pemulihan aktif:",
  regenerate: "Buat ulang Kunci Pemulihan",
  regeneratePane: "Konfirmasi kunci pemulihan baru",
  regenerateTitle: "Buat ulang Kunci Pemulihan?",
  regenerateBody: "Kunci pemulihan lama tidak akan berlaku lagi setelah kunci baru dibuat.",
  generateKey: "Buat kunci baru",
  keyGenerated: (key) => `Kunci Pemulihan baru telah dibuat: ${key}. Simpan di tempat aman.`,
  expiryTitle: "Jendela Pengingat Kedaluwarsa",
  expiryIntro: "Jumlah hari sebelum tanggal berakhir dokumen agar muncul di pengingat segera berakhir (bawaan 30 hari).",
  expiryDays: "Hari pengingat kedaluwarsa",
  expiryOptions: { "7": "7 hari", "14": "14 hari", "30": "30 hari", "60": "60 hari" },
  expirySet: (n) => `Jendela pengingat kedaluwarsa disimpan ke ${n} hari.`,
  cancel: "Batal",
};

export const AUTO_LOCK_CHOICES = ["1", "5", "15", "30"] as const;
export const EXPIRY_CHOICES = ["7", "14", "30", "60"] as const;

export function settingsStrings(lang: string): SettingsStrings {
  return inLanguage(lang, { en, id });
}
