// The front-end's one database interface. The records repository, the search, the schema migrator,
// the shell and phone sync all receive a DbHandle; IpcDatabase is the desktop's implementation.

/** A value bound to a `?` position. Only Uint8Array travels as a BLOB. */
export type SqlParam = null | boolean | number | string | Uint8Array;

/** A column value as read back: INTEGER and REAL are numbers (NaN and infinities arrive as null). */
export type SqlValue = null | number | string | Uint8Array;

/** One result row, one member per column name (members in ascending byte order of the names). */
export type Row = Record<string, SqlValue>;

/** What `run` answers: rows changed by the connection's last INSERT, UPDATE or DELETE, and its last rowid. */
export interface RunResult {
  changes: number;
  lastId: number;
}

export interface DbHandle {
  /** Runs a batch of statements; stops at the first that fails (earlier ones keep their effect). */
  exec(sql: string): Promise<void>;
  /** Runs exactly one statement to its end. */
  run(sql: string, params?: readonly SqlParam[]): Promise<RunResult>;
  /** Every row of exactly one query. */
  all<T extends Row = Row>(sql: string, params?: readonly SqlParam[]): Promise<T[]>;
  /** The first row of exactly one query, or null. */
  first<T extends Row = Row>(sql: string, params?: readonly SqlParam[]): Promise<T | null>;
  /**
   * Runs work inside a transaction and resolves to nothing once it has ended (committed, or rolled
   * back when work fails; the failure is passed on). Called while a transaction is open, it joins
   * that transaction instead of opening its own (no savepoint), and the open transaction does not
   * end before every joined `tx` has ended. While a transaction is open, every call on the handle,
   * from any caller, runs inside it; use `exclusiveTx` for a write that must not.
   */
  tx(work: () => Promise<unknown>): Promise<void>;
  /**
   * Like `tx`, but never joins an open transaction: the work waits until every transaction open or
   * queued before it has ended, then runs in a transaction of its own. This is how a screen's write
   * keeps clear of a transaction someone else holds (a sync import, say). Never call it from inside
   * a transaction's work: it would wait for the transaction that is waiting for it.
   */
  exclusiveTx(work: () => Promise<unknown>): Promise<void>;
  /**
   * Resolves once every call queued before it, including an open or queued transaction, has ended:
   * no transaction is open at that moment. Same caveat as `exclusiveTx`.
   */
  whenIdle(): Promise<void>;
}
