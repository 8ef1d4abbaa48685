import { createRoot } from "react-dom/client";

// Placeholder boot until the front-end boot lands: proves the page, the script and the bridge.
export async function boot(): Promise<void> {
  const root = document.getElementById("root");
  if (!root) return;
  createRoot(root).render(<p>Zeltor</p>);
}
