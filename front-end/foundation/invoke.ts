// The page's one way to reach the host. The host injects the bridge into its own page only;
// in a plain browser it is absent and the front-end runs over the in-memory repository.

export type InvokeArgs = Record<string, unknown>;
export type Invoke = (cmd: string, args?: InvokeArgs) => Promise<unknown>;

interface HostBridge {
  invoke(cmd: string, argsJson: string): Promise<unknown>;
}

declare global {
  interface Window {
    __ZELTOR_BRIDGE__?: HostBridge;
  }
}

export function hostBridgePresent(): boolean {
  return typeof window !== "undefined" && typeof window.__ZELTOR_BRIDGE__?.invoke === "function";
}

/** Rejections carry the host's plain error text, never an Error object. */
export function errorText(reason: unknown): string {
  if (typeof reason === "string") return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}

export const invoke: Invoke = async (cmd, args = {}) => {
  const bridge = window.__ZELTOR_BRIDGE__;
  if (!bridge) throw "Zeltor host bridge is not available";
  // JSON.stringify drops keys whose value is undefined: the host sees them as absent.
  const argsJson = JSON.stringify(args);
  try {
    return await bridge.invoke(cmd, argsJson);
  } catch (reason) {
    throw errorText(reason);
  }
};
