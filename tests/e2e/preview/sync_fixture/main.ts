// A page that shows the sync dialog on its own, standing in for the shell: every hand-off is
// recorded and waits until the test settles it (with a value, an error object with a refusal code,
// or plain text as the host's commands reject), and the test may change the props. The export can
// instead run through the real bridge over a service whose sync file the page makes up.
import { createElement, useEffect, useState } from "react";
import { createRoot } from "react-dom/client";
import { LanSyncError, type LanErrorCode } from "../../../../front-end/sync/lan/lan_sync_error";
import { createSyncBridge, type SyncService } from "../../../../front-end/sync/sync_bridge";
import { SyncDialog } from "../../../../front-end/ui/sync_dialog/sync_dialog";
import { writeThemeVariables } from "../../../../front-end/ui/theme/theme_variables";
import type { SyncFixtureCall, SyncFixtureOutcome, SyncFixtureSpec } from "../sync_fixture";

declare global {
  interface Window {
    __syncFixture: SyncFixtureSpec;
    __syncCalls: SyncFixtureCall[];
    __syncSettle(index: number, outcome: SyncFixtureOutcome): void;
    __syncSetProps(patch: Record<string, unknown>): void;
  }
}

function plain(value: unknown): unknown {
  if (value instanceof File) return { fileName: value.name, size: value.size };
  return value;
}

const waiting: Array<{ resolve(value: unknown): void; reject(error: unknown): void }> = [];
window.__syncCalls = [];
window.__syncSettle = (index, outcome) => {
  if ("text" in outcome) waiting[index].reject(outcome.text);
  else if (!("error" in outcome)) waiting[index].resolve(outcome.value);
  else if (outcome.code) waiting[index].reject(new LanSyncError(outcome.code as LanErrorCode, outcome.error));
  else waiting[index].reject(new Error(outcome.error));
};

function handOff(name: string) {
  return (...args: unknown[]) => {
    window.__syncCalls.push({ name, args: args.map(plain) });
    return new Promise((resolve, reject) => waiting.push({ resolve, reject }));
  };
}

/** The bridge's export over a service that answers a made-up sync file. */
function bridgeExport(bytes: number[], fileName: string) {
  const service = {
    exportSyncPacket: async () => ({ bytes: Uint8Array.from(bytes), fileName, manifest: {} }),
  } as unknown as SyncService;
  return createSyncBridge(service).onExportSyncFile;
}

function Host() {
  const spec = window.__syncFixture;
  const [props, setProps] = useState<Record<string, unknown>>({ open: true, ...spec.props });
  useEffect(() => {
    window.__syncSetProps = (patch) => setProps((current) => ({ ...current, ...patch }));
  }, []);
  const given: Record<string, unknown> = Object.fromEntries(spec.handOffs.map((name) => [name, handOff(name)]));
  if (spec.bridgeExport) given.onExportSyncFile = bridgeExport(spec.bridgeExport.bytes, spec.bridgeExport.fileName);
  return createElement(SyncDialog, {
    ...props,
    ...given,
    onClose: () => {
      window.__syncCalls.push({ name: "onClose", args: [] });
      setProps((current) => ({ ...current, open: false }));
    },
  });
}

writeThemeVariables(document.documentElement);
createRoot(document.getElementById("root") as HTMLElement).render(createElement(Host));
