// The whole shell over the demonstration register grown to as many live papers as the test asks for:
// copies of the demonstration papers that have pages, under fresh ids, in the same folders and places, titled
// "<title> (<n>)" so that every copy is told apart.
import { createRoot } from "react-dom/client";
import { generateDemoData } from "../../../../front-end/foundation/demo_data";
import { MemoryRepository } from "../../../../front-end/foundation/memory_repository";
import { seededRandomBytes } from "../../../../front-end/foundation/random_bytes";
import { uuid7 } from "../../../../front-end/foundation/uuid7";
import { AppShell } from "../../../../front-end/ui/shell/app_shell";
import { writeThemeVariables } from "../../../../front-end/ui/theme/theme_variables";
import "../../../../front-end/ui/theme/theme.css";

declare global {
  interface Window {
    __registerFixture: { papers: number };
  }
}

// The preview's fixed start: 09:26 on 30 November 2026 at UTC+7.
const clock = { now: "2026-11-30T02:26:00.000Z", offsetMinutes: 420 };
const data = generateDemoData(clock);
// Copies of the papers with a page to draw, so that pictures fill the whole grid.
const originals = data.files.filter((file) => file.deletedAt === null && file.pdfKey);
const live = data.files.filter((file) => file.deletedAt === null).length;
const random = seededRandomBytes(7);
const baseMs = Date.parse(clock.now) - 400 * 86_400_000;
for (let i = 0; live + i < window.__registerFixture.papers; i++) {
  const original = originals[i % originals.length];
  const copy = Math.floor(i / originals.length) + 1;
  data.files.push({ ...original, id: uuid7(baseMs + i, random), title: `${original.title} (${copy})`, favourite: false });
}

writeThemeVariables(document.documentElement);
createRoot(document.getElementById("root")!).render(
  <AppShell repo={new MemoryRepository(data, "fixture")} clock={clock} initialLang="en" />,
);
