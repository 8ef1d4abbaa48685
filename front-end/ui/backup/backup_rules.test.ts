import { describe, expect, it } from "vitest";
import { dialogStrings } from "../dialog_kit/dialog_strings";
import type { BackupTab } from "../dialog_kit/backup_tabs";
import { backupTabOf, checkPassphrase, checkRestore, isBackupFileName, tabAfterKey } from "./backup_rules";

const en = dialogStrings("en");

describe("the tab list's keys", () => {
  it.each<[BackupTab, string, BackupTab | null]>([
    ["encrypted", "ArrowRight", "zip"],
    ["zip", "ArrowRight", "restore"],
    ["restore", "ArrowRight", "encrypted"],
    ["encrypted", "ArrowLeft", "restore"],
    ["restore", "ArrowLeft", "zip"],
    ["encrypted", "End", "restore"],
    ["restore", "Home", "encrypted"],
    ["zip", "ArrowDown", null],
    ["zip", "Tab", null],
  ])("from %s, %s chooses %s", (from, key, to) => {
    expect(tabAfterKey(from, key)).toBe(to);
  });

  it("opens on the encrypted tab unless zip or restore is asked for", () => {
    expect([undefined, "zip", "restore", "ZIP", "other"].map(backupTabOf)).toEqual([
      "encrypted",
      "zip",
      "restore",
      "encrypted",
      "encrypted",
    ]);
  });
});

describe("the passphrase", () => {
  it("refuses fewer than 8 characters after trimming and hands on the trimmed text", () => {
    expect(checkPassphrase("  1234567  ", en)).toEqual({ error: en.errBackupPassphraseShort });
    expect(checkPassphrase("  12345678  ", en)).toEqual({ passphrase: "12345678" });
    expect(checkPassphrase("", en)).toEqual({ error: en.errBackupPassphraseShort });
  });

  it("counts a character outside the basic plane once", () => {
    expect(checkPassphrase("😀😀😀😀", en)).toEqual({ error: en.errBackupPassphraseShort });
    expect(checkPassphrase("😀😀😀😀abcd", en)).toEqual({ passphrase: "😀😀😀😀abcd" });
  });
});

describe("a restore file", () => {
  it("must end with .zltbackup in any case", () => {
    expect(["a.zltbackup", "B.ZLTBACKUP", "c.ZltBackup"].map(isBackupFileName)).toEqual([true, true, true]);
    expect(["a.zip", "a.zltbackup.zip", "zltbackup", "a.zltbackup "].map(isBackupFileName)).toEqual([false, false, false, false]);
  });
});

describe("the restore checks", () => {
  const selection = { fileName: "a.zltbackup", counts: null };
  it("report the first failure only, in order: file, key, overwrite", () => {
    expect(checkRestore({ selection: null, key: "", confirmedOverwrite: false }, en)).toEqual({ error: en.errSelectBackupFirst });
    expect(checkRestore({ selection, key: "   ", confirmedOverwrite: false }, en)).toEqual({ error: en.errRecoveryKeyRequired });
    expect(checkRestore({ selection, key: "k", confirmedOverwrite: false }, en)).toEqual({ error: en.errConfirmOverwriteRequired });
    expect(checkRestore({ selection, key: "  key  ", confirmedOverwrite: true }, en)).toEqual({ key: "key" });
  });
});
