import { describe, expect, it } from "vitest";
import { DrawScheduler, DrawSuperseded } from "./draw_scheduler";

// A draw the test finishes by hand; `alive` stands for its canvas being in the document and current.
interface FakeDraw {
  name: string;
  alive: boolean;
  finish(): void;
  fail(error: Error): void;
  outcome: Promise<string>;
}

function harness(limit: number) {
  const scheduler = new DrawScheduler(limit);
  const started: string[] = [];
  const ask = (name: string, first = false, inView = false): FakeDraw => {
    let finish = (): void => undefined;
    let fail = (_error: Error): void => undefined;
    const draw: FakeDraw = {
      name,
      alive: true,
      finish: () => finish(),
      fail: (error) => fail(error),
      outcome: Promise.resolve(""),
    };
    draw.outcome = scheduler
      .schedule({
        first,
        inView,
        live: () => draw.alive,
        run: () =>
          new Promise<void>((resolve, reject) => {
            started.push(name);
            finish = resolve;
            fail = reject;
          }),
      })
      .then(
        () => "drawn",
        (error: unknown) => (error instanceof DrawSuperseded ? "dropped" : `failed: ${(error as Error).message}`),
      );
    return draw;
  };
  const askAll = (...names: string[]): FakeDraw[] => names.map((name) => ask(name));
  return { scheduler, started, ask, askAll };
}

// Lets settled runs hand their slots on.
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("the draw scheduler", () => {
  it.each([1, 2, 4])("keeps at most %i draws under way and starts them in the order asked", async (limit) => {
    const { scheduler, started, askAll } = harness(limit);
    const draws = askAll("a", "b", "c", "d", "e", "f", "g");
    const names = draws.map((draw) => draw.name);
    expect(started).toEqual(names.slice(0, limit));
    expect(scheduler.inFlight).toBe(limit);

    // Finishing the latest started first still hands the slot to the oldest waiting draw.
    for (let done = 0; done < draws.length; done++) {
      draws[Math.min(draws.length, started.length) - 1].finish();
      await settle();
      expect(scheduler.inFlight).toBeLessThanOrEqual(limit);
      expect(started).toEqual(names.slice(0, Math.min(draws.length, limit + done + 1)));
    }
    for (const draw of draws) draw.finish();
    expect(await Promise.all(draws.map((draw) => draw.outcome))).toEqual(names.map(() => "drawn"));
    expect(scheduler.inFlight).toBe(0);
  });

  it("starts a draw marked first ahead of every waiting one, first ones in the order asked", async () => {
    const { scheduler, started, ask, askAll } = harness(2);
    const grid = askAll("g1", "g2", "g3", "g4");
    const sheet = ask("sheet", true);
    const card = ask("card", true);
    expect(scheduler.queued).toBe(4);
    for (const draw of [grid[0], grid[1], sheet, card]) {
      draw.finish();
      await settle();
    }
    expect(started).toEqual(["g1", "g2", "sheet", "card", "g3", "g4"]);
    for (const draw of [...grid, sheet, card]) draw.finish();
    expect(await sheet.outcome).toBe("drawn");
  });

  it("starts the pictures in view after the first ones and ahead of the rest, each kind in the order asked", async () => {
    const { started, ask, askAll } = harness(1);
    const running = ask("running");
    const margin = askAll("m1", "m2");
    const seen = [ask("v1", false, true), ask("v2", false, true)];
    const sheet = ask("sheet", true);
    const draws = [running, ...margin, ...seen, sheet];
    while (started.length < draws.length) {
      for (const name of started) draws.find((draw) => draw.name === name)!.finish();
      await settle();
    }
    expect(started).toEqual(["running", "sheet", "v1", "v2", "m1", "m2"]);
  });

  it("drops a waiting draw that is no longer live without running it, and goes on with the next", async () => {
    const { scheduler, started, askAll } = harness(1);
    const [first, detached, superseded, last] = askAll("first", "detached", "superseded", "last");
    detached.alive = false;
    superseded.alive = false;
    first.finish();
    await settle();
    expect(started).toEqual(["first", "last"]);
    expect(await detached.outcome).toBe("dropped");
    expect(await superseded.outcome).toBe("dropped");
    last.finish();
    expect(await last.outcome).toBe("drawn");
    expect(scheduler.queued).toBe(0);
  });

  it("frees the slot of a failed draw and passes its error on", async () => {
    const { started, askAll } = harness(1);
    const [broken, next] = askAll("broken", "next");
    broken.fail(new Error("No 2D context"));
    expect(await broken.outcome).toBe("failed: No 2D context");
    await settle();
    expect(started).toEqual(["broken", "next"]);
    next.finish();
    expect(await next.outcome).toBe("drawn");
  });

  it("frees the slot of a draw that throws before it returns a promise", async () => {
    const scheduler = new DrawScheduler(1);
    const outcome = scheduler.schedule({
      live: () => true,
      run: () => {
        throw new Error("thrown at once");
      },
    });
    await expect(outcome).rejects.toThrow("thrown at once");
    await settle();
    expect(scheduler.inFlight).toBe(0);
  });

  it("starts a draw asked for while others wait only after them", async () => {
    const { started, ask, askAll } = harness(2);
    const early = askAll("a", "b", "c");
    const late = ask("late");
    early[0].finish();
    await settle();
    expect(started).toEqual(["a", "b", "c"]);
    early[1].finish();
    await settle();
    expect(started).toEqual(["a", "b", "c", "late"]);
    late.finish();
    early[2].finish();
  });

  it("keeps order through a long queue of which most were dropped", async () => {
    const { scheduler, started, askAll } = harness(2);
    const names = Array.from({ length: 300 }, (_, at) => `d${at}`);
    const draws = askAll(...names);
    // Every third draw's canvas went away before its turn.
    draws.forEach((draw, at) => (draw.alive = at < 2 || at % 3 !== 0));
    while (started.length < draws.length && scheduler.inFlight > 0) {
      for (const name of started) draws[names.indexOf(name)].finish();
      await settle();
    }
    expect(started).toEqual(names.filter((_, at) => at < 2 || at % 3 !== 0));
    expect(scheduler.queued).toBe(0);
  });

  it.each([0, -1, 1.5, Number.NaN])("refuses a limit of %s", (limit) => {
    expect(() => new DrawScheduler(limit)).toThrow(RangeError);
  });
});
