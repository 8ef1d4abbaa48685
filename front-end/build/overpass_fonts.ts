import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import type { Plugin } from "vite";

// The four Overpass faces and their licence come from the npm package at build time,
// so the repository carries no copy of them.
const require = createRequire(import.meta.url);
const packageDir = dirname(require.resolve("@expo-google-fonts/overpass/package.json"));

export const fontFiles: Record<string, string> = {
  "fonts/Overpass-400.ttf": "400Regular/Overpass_400Regular.ttf",
  "fonts/Overpass-600.ttf": "600SemiBold/Overpass_600SemiBold.ttf",
  "fonts/Overpass-700.ttf": "700Bold/Overpass_700Bold.ttf",
  "fonts/Overpass-800.ttf": "800ExtraBold/Overpass_800ExtraBold.ttf",
  "fonts/OFL.txt": "LICENSE_FONT",
};

export function overpassFonts(): Plugin {
  return {
    name: "zeltor-overpass-fonts",
    configureServer(server) {
      server.middlewares.use((req, res, next) => {
        const key = (req.url ?? "").split("?")[0].replace(/^\//, "");
        const source = fontFiles[key];
        if (!source) return next();
        res.setHeader("Content-Type", key.endsWith(".txt") ? "text/plain; charset=utf-8" : "font/ttf");
        res.end(readFileSync(join(packageDir, source)));
      });
    },
    generateBundle() {
      for (const [fileName, source] of Object.entries(fontFiles)) {
        this.emitFile({ type: "asset", fileName, source: readFileSync(join(packageDir, source)) });
      }
    },
  };
}
