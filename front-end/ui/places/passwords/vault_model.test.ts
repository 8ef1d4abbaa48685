import { describe, expect, it } from "vitest";
import { ClipboardGuard, type ClipboardLike } from "./clipboard_guard";
import { DEFAULT_USERNAME, DEMO_VAULT, newVaultEntry, passphraseAccepted, recoveryKeyAccepted, REFUSED_PASSPHRASE } from "./vault_model";

describe("unlocking the vault", () => {
  it.each([
    ["abc", false],
    ["  abc  ", false],
    [REFUSED_PASSPHRASE, false],
    [`  ${REFUSED_PASSPHRASE}\t`, false],
    ["abcd", true],
    [" open sesame ", true],
  ])("passphrase %j accepted: %s", (passphrase, accepted) => {
    expect(passphraseAccepted(passphrase)).toBe(accepted);
  });

  it("a Recovery Key needs six characters after trimming", () => {
    expect(recoveryKeyAccepted("12345")).toBe(false);
    expect(recoveryKeyAccepted("  12345  ")).toBe(false);
    expect(recoveryKeyAccepted("123456")).toBe(true);
  });
});

describe("a new vault entry", () => {
  it("keeps the password as typed, defaults the username and starts its history", () => {
    const entry = newVaultEntry({ title: " Portal ", username: " ", secret: " s3cret ", webAddress: "" }, DEMO_VAULT);
    expect(entry).toMatchObject({ id: "v-13", title: "Portal", username: DEFAULT_USERNAME, secret: " s3cret " });
    expect(entry?.history).toEqual([
      { id: "vh-new-4", timestamp: "2026-11-30 09:26", reason: { en: "Initial entry created", id: "Dibuat baru" }, device: "Windows PC" },
    ]);
  });

  it("needs a title and a password that are not blank", () => {
    expect(newVaultEntry({ title: "Portal", username: "", secret: "   ", webAddress: "" }, DEMO_VAULT)).toBeNull();
    expect(newVaultEntry({ title: " ", username: "", secret: "x", webAddress: "" }, DEMO_VAULT)).toBeNull();
  });
});

class FakeClipboard implements ClipboardLike {
  text = "";
  readable = true;
  failWrites = false;
  async writeText(text: string) {
    if (this.failWrites) throw new Error("denied");
    this.text = text;
  }
  async readText() {
    if (!this.readable) throw new Error("not allowed");
    return this.text;
  }
}

describe("the copied password on the clipboard", () => {
  it("is wiped when the clipboard still holds it, or when it cannot be read", async () => {
    for (const readable of [true, false]) {
      const clipboard = Object.assign(new FakeClipboard(), { readable });
      const guard = new ClipboardGuard(() => clipboard);
      await guard.copy("Pajak#Demo-2026");
      expect(clipboard.text).toBe("Pajak#Demo-2026");
      await guard.wipe();
      expect(clipboard.text).toBe("");
    }
  });

  it("is left alone once something else was copied, and nothing is wiped twice", async () => {
    const clipboard = new FakeClipboard();
    const guard = new ClipboardGuard(() => clipboard);
    await guard.copy("Pajak#Demo-2026");
    clipboard.text = "an address the user copied";
    await guard.wipe();
    expect(clipboard.text).toBe("an address the user copied");
    clipboard.readable = false;
    await guard.wipe();
    expect(clipboard.text).toBe("an address the user copied");
  });

  it("a failing write is ignored and leaves nothing to wipe", async () => {
    const clipboard = Object.assign(new FakeClipboard(), { failWrites: true, text: "mine" });
    const guard = new ClipboardGuard(() => clipboard);
    await expect(guard.copy("secret")).resolves.toBeUndefined();
    clipboard.failWrites = false;
    clipboard.readable = false;
    await guard.wipe();
    expect(clipboard.text).toBe("mine");
  });
});
