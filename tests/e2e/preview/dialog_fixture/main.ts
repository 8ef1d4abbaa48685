// A page that shows one dialog on its own with the props a test gives, standing in for the host:
// every hand-off is recorded and waits until the test settles it, and the test may change props.
import { createElement, useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import { BackupRestoreDialog } from "../../../../front-end/ui/backup/backup_restore_dialog";
import { ScanReviewDialog } from "../../../../front-end/ui/scan_review/scan_review_dialog";
import { writeThemeVariables } from "../../../../front-end/ui/theme/theme_variables";
import type { FixtureCall, FixtureOutcome, FixtureSpec } from "../dialog_fixture";

declare global {
  interface Window {
    __fixture: FixtureSpec;
    __calls: FixtureCall[];
    __settle(index: number, outcome: FixtureOutcome): void;
    __setProps(patch: Record<string, unknown>): void;
  }
}

// Files cannot leave the page; the test sees their names.
function plain(value: unknown): unknown {
  if (value instanceof File) return { fileName: value.name, size: value.size };
  if (Array.isArray(value)) return value.map(plain);
  if (value && typeof value === "object") {
    return Object.fromEntries(Object.entries(value).map(([key, inner]) => [key, plain(inner)]));
  }
  return value;
}

const waiting: Array<{ resolve(value: unknown): void; reject(error: unknown): void }> = [];
window.__calls = [];
window.__settle = (index, outcome) => {
  if ("error" in outcome) waiting[index].reject(new Error(outcome.error));
  else waiting[index].resolve(outcome.value);
};

function handOff(name: string) {
  return (...args: unknown[]) => {
    window.__calls.push({ name, args: args.map(plain) });
    return new Promise((resolve, reject) => waiting.push({ resolve, reject }));
  };
}

function Host() {
  const spec = window.__fixture;
  const [props, setProps] = useState<Record<string, unknown>>({ open: true, ...spec.props });
  useEffect(() => {
    window.__setProps = (patch) => setProps((current) => ({ ...current, ...patch }));
  }, []);
  const close = (name: string) => () => {
    window.__calls.push({ name, args: [] });
    setProps((current) => ({ ...current, open: false }));
  };
  const given = Object.fromEntries(spec.handOffs.map((name) => [name, handOff(name)]));
  if (spec.dialog === "backup") {
    return createElement(BackupRestoreDialog, { ...props, ...given, onClose: close("onClose") });
  }
  return createElement(ScanReviewDialog, {
    ...props,
    ...given,
    onCancel: close("onCancel"),
    onSave: given.onSave ?? handOff("onSave"),
  });
}

writeThemeVariables(document.documentElement);
createRoot(document.getElementById("root") as HTMLElement).render(createElement(Host));
