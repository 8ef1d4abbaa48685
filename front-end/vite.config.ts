import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { overpassFonts } from "./build/overpass_fonts";

// The page is embedded into the host whole: one script, one stylesheet, the PDF worker,
// and the files under public/ (papers, page pictures). Nothing is split into chunks.
export default defineConfig({
  root: __dirname,
  base: "/",
  publicDir: "public",
  plugins: [react(), overpassFonts()],
  build: {
    outDir: "../dist",
    emptyOutDir: true,
    target: "es2022",
    assetsInlineLimit: 0,
    modulePreload: false,
    rollupOptions: { output: { inlineDynamicImports: true } },
  },
  server: { host: "127.0.0.1", port: 5330, strictPort: true },
  preview: { host: "127.0.0.1", port: 5331, strictPort: true },
});
