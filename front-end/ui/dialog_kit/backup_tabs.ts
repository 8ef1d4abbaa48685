// The backup dialog's tabs, in the order it shows them: settings opens the dialog at one of them.
export type BackupTab = "encrypted" | "zip" | "restore";
export const BACKUP_TABS: readonly BackupTab[] = ["encrypted", "zip", "restore"];
