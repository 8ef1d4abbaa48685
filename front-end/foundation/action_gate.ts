// One run at a time per key, with an optional cool-down after a success. A key is marked
// running before the action is first awaited, so two runs started in one turn see each other.

export const DEFAULT_GATE_KEY = "__default__";

export type RefusalReason = "already_in_flight" | "cooldown_active";

export type RunOutcome<T> = { executed: true; value: T } | { executed: false; reason: RefusalReason };

export interface ActionGateOptions {
  cooldownMs?: number;
  now?: () => number;
}

export class ActionGate {
  private readonly cooldownMs: number;
  private readonly now: () => number;
  // One token per run, so a run that ends after a reset never unmarks a newer run of its key.
  private readonly running = new Map<string, symbol>();
  private readonly coolingUntil = new Map<string, number>();
  private readonly refused = new Map<string, number>();

  constructor(options: ActionGateOptions = {}) {
    const cooldown = options.cooldownMs;
    this.cooldownMs = typeof cooldown === "number" && Number.isFinite(cooldown) ? Math.max(0, cooldown) : 0;
    this.now = options.now ?? (() => Date.now());
  }

  async run<T>(action: () => Promise<T> | T, key: string = DEFAULT_GATE_KEY): Promise<RunOutcome<T>> {
    if (this.running.has(key)) return this.refuse(key, "already_in_flight");
    if (this.isCooling(key)) return this.refuse(key, "cooldown_active");
    const token = Symbol(key);
    this.running.set(key, token);
    let value: T;
    try {
      value = await action();
    } catch (failure) {
      this.finish(key, token);
      this.coolingUntil.delete(key);
      throw failure;
    }
    this.finish(key, token);
    if (this.cooldownMs > 0) this.coolingUntil.set(key, this.now() + this.cooldownMs);
    return { executed: true, value };
  }

  isBusy(key?: string): boolean {
    if (key !== undefined) return this.running.has(key) || this.isCooling(key);
    if (this.running.size > 0) return true;
    let cooling = false;
    for (const coolingKey of [...this.coolingUntil.keys()]) {
      if (this.isCooling(coolingKey)) cooling = true;
    }
    return cooling;
  }

  /** The keys now running, in the order they started. */
  activeKeys(): string[] {
    return [...this.running.keys()];
  }

  ignoredCount(key?: string): number {
    if (key !== undefined) return this.refused.get(key) ?? 0;
    let total = 0;
    for (const count of this.refused.values()) total += count;
    return total;
  }

  reset(key?: string): void {
    if (key === undefined) {
      this.running.clear();
      this.coolingUntil.clear();
      this.refused.clear();
      return;
    }
    this.running.delete(key);
    this.coolingUntil.delete(key);
    this.refused.delete(key);
  }

  private finish(key: string, token: symbol): void {
    if (this.running.get(key) === token) this.running.delete(key);
  }

  // An ended cool-down is forgotten when it is looked at.
  private isCooling(key: string): boolean {
    const until = this.coolingUntil.get(key);
    if (until === undefined) return false;
    if (this.now() < until) return true;
    this.coolingUntil.delete(key);
    return false;
  }

  private refuse(key: string, reason: RefusalReason): RunOutcome<never> {
    this.refused.set(key, (this.refused.get(key) ?? 0) + 1);
    return { executed: false, reason };
  }
}
