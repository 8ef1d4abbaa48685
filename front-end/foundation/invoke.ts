// The page's one way to reach the host. The host injects the bridge into its own page only;
// in a plain browser it is absent and the front-end runs over the in-memory repository.

export type InvokeArgs = Record<string, unknown>;
/**
 * The bytes form of a command that carries file bytes: `bytes` stand in for its Base64 argument,
 * and an answer that the JSON form gives as Base64 text comes as the bytes themselves.
 */
export type InvokeBytes = (cmd: string, args: InvokeArgs, bytes?: Uint8Array) => Promise<unknown>;
export interface Invoke {
  (cmd: string, args?: InvokeArgs): Promise<unknown>;
  /** Present where the host takes bytes as they are; callers fall back to Base64 without it. */
  bytes?: InvokeBytes;
}

interface HostBridge {
  invoke(cmd: string, argsJson: string): Promise<unknown>;
  invokeBytes?(cmd: string, argsJson: string, bytes?: Uint8Array): Promise<unknown>;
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
  // eslint-disable-next-line @typescript-eslint/only-throw-error -- a failure is the host's plain error text
  if (!bridge) throw "Zeltor host bridge is not available";
  // JSON.stringify drops keys whose value is undefined: the host sees them as absent.
  const argsJson = JSON.stringify(args);
  try {
    return await bridge.invoke(cmd, argsJson);
  } catch (reason) {
    // eslint-disable-next-line @typescript-eslint/only-throw-error -- a failure is the host's plain error text
    throw errorText(reason);
  }
};

const invokeBytes: InvokeBytes = async (cmd, args, bytes) => {
  const bridge = window.__ZELTOR_BRIDGE__;
  // eslint-disable-next-line @typescript-eslint/only-throw-error -- a failure is the host's plain error text
  if (!bridge?.invokeBytes) throw "Zeltor host bridge is not available";
  try {
    return await bridge.invokeBytes(cmd, JSON.stringify(args), bytes);
  } catch (reason) {
    // eslint-disable-next-line @typescript-eslint/only-throw-error -- a failure is the host's plain error text
    throw errorText(reason);
  }
};

// Present only while the bridge has the bytes form, so callers without it take the Base64 one.
Object.defineProperty(invoke, "bytes", {
  get: () => (typeof window !== "undefined" && typeof window.__ZELTOR_BRIDGE__?.invokeBytes === "function" ? invokeBytes : undefined),
  enumerable: true,
});
