// A copied password must not stay on the system clipboard once the vault locks or the screen goes
// away. The clipboard is emptied then, unless it can be read and holds something else by now.
export interface ClipboardLike {
  writeText(text: string): Promise<void>;
  readText?(): Promise<string>;
}

function systemClipboard(): ClipboardLike | null {
  return typeof navigator !== "undefined" && navigator.clipboard ? navigator.clipboard : null;
}

export class ClipboardGuard {
  private copied: string | null = null;

  constructor(private readonly clipboard: () => ClipboardLike | null = systemClipboard) {}

  /** Writes the secret; a failing clipboard is ignored. */
  async copy(secret: string): Promise<void> {
    const clipboard = this.clipboard();
    if (!clipboard) return;
    this.copied = secret;
    try {
      await clipboard.writeText(secret);
    } catch {
      // nothing was written, so nothing waits to be wiped
      if (this.copied === secret) this.copied = null;
    }
  }

  /** Empties the clipboard when it may still hold the copied secret, then forgets the secret. */
  async wipe(): Promise<void> {
    const secret = this.copied;
    this.copied = null;
    const clipboard = this.clipboard();
    if (secret === null || !clipboard) return;
    try {
      const held = clipboard.readText ? await clipboard.readText() : secret;
      if (held !== secret) return;
    } catch {
      // unreadable: the secret may still be there
    }
    try {
      await clipboard.writeText("");
    } catch {
      // nothing more can be done from the page
    }
  }
}
