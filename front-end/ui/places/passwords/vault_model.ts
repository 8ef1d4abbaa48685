// The password vault screen's rules: its demonstration entries, the unlock checks and the new
// entry. The vault is a screen only: no key, no sealing, no storage.
import type { BilingualTable } from "../../../foundation/language_pick";

/** The vault locks itself this long after it was unlocked, whatever is done meanwhile. */
export const AUTO_LOCK_MS = 300_000;
export const HIDDEN_SECRET = "************";
export const MIN_PASSPHRASE = 4;
export const MIN_RECOVERY_KEY = 6;
/** The one passphrase the vault always refuses, however it is padded. */
export const REFUSED_PASSPHRASE = "password";

export const DEFAULT_USERNAME = "account-unit";
export const DEFAULT_WEB_ADDRESS = "https://portal.zeltor-office.example";
const NEW_ENTRY_TIMESTAMP = "2026-11-30 09:26";
const NEW_ENTRY_DEVICE = "Windows PC";
const INITIAL_ENTRY: BilingualTable<string> = { en: "Initial entry created", id: "Dibuat baru" };

export interface VaultHistoryItem {
  id: string;
  timestamp: string;
  reason: BilingualTable<string>;
  device: string;
}

export interface VaultEntry {
  id: string;
  title: string;
  username: string;
  secret: string;
  webAddress: string;
  notes: BilingualTable<string>;
  history: VaultHistoryItem[];
}

// Demonstration secrets that open nothing, for demonstration services on a reserved domain.
export const DEMO_VAULT: readonly VaultEntry[] = [
  {
    id: "v-1",
    title: "Portal Pajak Perusahaan",
    username: "npwp-01-339-442",
    secret: "Pajak#Demo-2026",
    webAddress: "https://pajak.portal.example",
    notes: { en: "Monthly corporate tax reporting account", id: "Akun pelaporan PPN bulanan" },
    history: [
      { id: "vh-1", timestamp: "2026-10-15 09:12", reason: { en: "Routine edit", id: "Perubahan kata sandi rutin" }, device: "Windows PC" },
      {
        id: "vh-2",
        timestamp: "2026-08-01 16:40",
        reason: { en: "Sync conflict copy", id: "Salinan sinkronisasi" },
        device: "Android phone",
      },
    ],
  },
  {
    id: "v-2",
    title: "Cash Management Perbankan",
    username: "corp-treasury-01",
    secret: "Kas!Demo-7731",
    webAddress: "https://cash.bank.example",
    notes: { en: "Vendor payment authorization portal", id: "Otorisasi pembayaran vendor" },
    history: [
      { id: "vh-3", timestamp: "2026-11-02 11:05", reason: { en: "Password updated", id: "Pembaruan kata sandi" }, device: "Windows PC" },
    ],
  },
  {
    id: "v-3",
    title: "Perizinan Berusaha Terintegrasi",
    username: "nib-legal-unit",
    secret: "Izin$Demo-4402",
    webAddress: "https://perizinan.oss.example",
    notes: { en: "Corporate licensing credentials", id: "Dokumen izin lokasi dan NIB" },
    history: [],
  },
];

export function passphraseAccepted(passphrase: string): boolean {
  const trimmed = passphrase.trim();
  return trimmed.length >= MIN_PASSPHRASE && trimmed !== REFUSED_PASSPHRASE;
}

export function recoveryKeyAccepted(key: string): boolean {
  return key.trim().length >= MIN_RECOVERY_KEY;
}

export interface VaultForm {
  title: string;
  username: string;
  secret: string;
  webAddress: string;
}

export function emptyVaultForm(): VaultForm {
  return { title: "", username: "", secret: "", webAddress: "" };
}

/** The entry a save puts first, or null when the trimmed title or password is empty; the password is kept as typed. */
export function newVaultEntry(form: VaultForm, entries: readonly VaultEntry[]): VaultEntry | null {
  const title = form.title.trim();
  if (title === "" || form.secret.trim() === "") return null;
  return {
    id: `v-${entries.length + 10}`,
    title,
    username: form.username.trim() || DEFAULT_USERNAME,
    secret: form.secret,
    webAddress: form.webAddress.trim() || DEFAULT_WEB_ADDRESS,
    notes: { en: "", id: "" },
    history: [{ id: `vh-new-${entries.length + 1}`, timestamp: NEW_ENTRY_TIMESTAMP, reason: INITIAL_ENTRY, device: NEW_ENTRY_DEVICE }],
  };
}
