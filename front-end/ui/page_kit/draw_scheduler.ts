// Lets page drawings run a few at a time, in the order they were asked for. A screen of hundreds
// of thumbnails otherwise draws them all at once, and the page the user looks at first (mounted
// first) is finished only when the last of them is.

/** Thrown into a draw that a newer draw on the same canvas (or a cancel) replaced. */
export class DrawSuperseded extends Error {
  constructor() {
    super("Page drawing superseded");
  }
}

export interface DrawJob {
  /** Asked just before the draw would start: false drops it unstarted. */
  live(): boolean;
  run(): Promise<void>;
  /** Goes ahead of every waiting draw not marked so (the page the screen is about). */
  first?: boolean;
  /** Goes after the first ones and ahead of the rest: a picture on screen. */
  inView?: boolean;
}

interface Queued {
  job: DrawJob;
  resolve: () => void;
  reject: (error: unknown) => void;
}

export class DrawScheduler {
  private readonly waitingFirst: Queued[] = [];
  private readonly waitingInView: Queued[] = [];
  private readonly waiting: Queued[] = [];
  // Index of the next entry to start; the array is compacted now and then, not shifted per start.
  private head = 0;
  private running = 0;

  constructor(private readonly limit: number) {
    if (!Number.isInteger(limit) || limit < 1) throw new RangeError(`Draw limit must be a positive integer: ${limit}`);
  }

  /** Settles as the job's run does, or rejects with DrawSuperseded when it was dropped unstarted. */
  schedule(job: DrawJob): Promise<void> {
    return new Promise<void>((resolve, reject) => {
      (job.first ? this.waitingFirst : job.inView ? this.waitingInView : this.waiting).push({ job, resolve, reject });
      this.pump();
    });
  }

  /** Draws started and not yet settled. */
  get inFlight(): number {
    return this.running;
  }

  /** Draws waiting for a slot, dropped ones included until their turn comes. */
  get queued(): number {
    return this.waitingFirst.length + this.waitingInView.length + this.waiting.length - this.head;
  }

  private next(): Queued | undefined {
    if (this.waitingFirst.length > 0) return this.waitingFirst.shift();
    if (this.waitingInView.length > 0) return this.waitingInView.shift();
    if (this.head >= this.waiting.length) return undefined;
    const next = this.waiting[this.head++];
    if (this.head > 64 && this.head * 2 > this.waiting.length) {
      this.waiting.splice(0, this.head);
      this.head = 0;
    }
    return next;
  }

  private pump(): void {
    while (this.running < this.limit) {
      const next = this.next();
      if (next === undefined) break;
      let live: boolean;
      try {
        live = next.job.live();
      } catch (error) {
        next.reject(error);
        continue;
      }
      if (!live) {
        next.reject(new DrawSuperseded());
        continue;
      }
      this.start(next);
    }
  }

  private start({ job, resolve, reject }: Queued): void {
    this.running += 1;
    let done: Promise<void>;
    try {
      done = job.run();
    } catch (error) {
      done = Promise.reject(error);
    }
    done.then(resolve, reject).finally(() => {
      this.running -= 1;
      this.pump();
    });
  }
}
