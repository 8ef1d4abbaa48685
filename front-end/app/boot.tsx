// The page's start, run once per load: theme, clock and language first, then the register (the host's
// encrypted store on the desktop, the demonstration data in memory in a plain browser), on the desktop
// then phone sync, then the screen.
import { createRoot, type Root } from "react-dom/client";
import type { AppClock } from "../foundation/app_clock";
import { generateDemoData } from "../foundation/demo_data";
import { DESKTOP_DEVICE } from "../foundation/desktop_device";
import { DEMO_SYNC_BRIDGE } from "../foundation/demo_pairing";
import { openDesktopRegister, type DesktopStore } from "./desktop_start";
import type { HomeRepository } from "../foundation/home_model";
import { hostBridgePresent, invoke } from "../foundation/invoke";
import { localOffsetMinutes } from "../foundation/local_dates";
import { MemoryRepository } from "../foundation/memory_repository";
import type { FileRecord, RecordsRepository } from "../foundation/records";
import { readStartQuery } from "./start_query";
import type { DbHandle } from "../store/db_handle";
import { createLanSyncService } from "../sync/lan/lan_sync_service";
import { startDesktopSync } from "../sync/sync_bridge";
import { writeThemeVariables } from "../ui/theme/theme_variables";
import { AppShell } from "../ui/shell/app_shell";
import type { ShellSyncSource } from "../ui/shell/sync_wiring";
import "../ui/theme/theme.css";

export const STORE_FAILED = "Zeltor store failed to open:";

interface ScreenProps {
  repo: RecordsRepository;
  clock: AppClock;
  initialLang: string;
  search?: (query: string) => Promise<string[]>;
  searchFiles?: (query: string) => Promise<FileRecord[]>;
  sync?: ShellSyncSource;
}

function renderScreen(root: Root, props: ScreenProps): void {
  root.render(
    <AppShell
      repo={props.repo}
      clock={props.clock}
      initialLang={props.initialLang}
      search={props.search}
      searchFiles={props.searchFiles}
      sync={props.sync}
    />,
  );
}

/** `desktop` is the encrypted store's entry, used only when the host's bridge is present. */
// The stylesheet's faces, which the page would fetch only when the first screen's text is laid out,
// and then lay that screen out again.
const FACES = ["400 1em Overpass", "600 1em Overpass", "700 1em Overpass", "800 1em Overpass"];

export async function boot<Db extends DbHandle, Repo extends HomeRepository & RecordsRepository>(
  desktop: DesktopStore<Db, Repo>,
): Promise<void> {
  writeThemeVariables(document.documentElement);
  for (const face of FACES) document.fonts?.load(face).catch(() => undefined);
  const { clock, lang } = readStartQuery(window.location.search, new Date(), localOffsetMinutes());
  const element = document.getElementById("root");
  if (!element) return;
  const root = createRoot(element);

  if (!hostBridgePresent()) {
    const repo = new MemoryRepository(generateDemoData(clock), DESKTOP_DEVICE);
    renderScreen(root, { repo, clock, initialLang: lang, sync: DEMO_SYNC_BRIDGE });
    return;
  }

  try {
    const register = await openDesktopRegister(invoke, clock, desktop);
    const sync = await startDesktopSync({
      invoke,
      db: register.db,
      offsetMinutes: clock.offsetMinutes,
      createService: createLanSyncService,
    });
    renderScreen(root, { repo: register.repo, clock, initialLang: lang, search: register.search, searchFiles: register.searchFiles, sync });
  } catch (error) {
    console.error(STORE_FAILED, error);
  }
}
