import { describe, expect, it } from "vitest";
import { DEMO_CLOCK } from "../foundation/demo_clock";
import { generateDemoData } from "../foundation/demo_data";
import { openDesktopRegister, type DesktopStore } from "./desktop_start";
import type { Invoke } from "../foundation/invoke";
import { MemoryRepository } from "../foundation/memory_repository";

interface Fake {
  calls: string[];
  invoke: Invoke;
  store: DesktopStore<{ handle: number }, MemoryRepository>;
}

function fake(failing: Record<string, string> = {}): Fake {
  const calls: string[] = [];
  const invoke: Invoke = async (cmd) => {
    calls.push(cmd);
    if (failing[cmd]) throw failing[cmd];
    return null;
  };
  const repository = new MemoryRepository(generateDemoData(DEMO_CLOCK), "windows");
  return {
    calls,
    invoke,
    store: {
      openDatabase: async (send) => {
        await send("db_open");
        return { handle: 1 };
      },
      openDocumentStore: async (db, clock, options) => {
        calls.push(`openDocumentStore ${db.handle} ${clock.now} ${options.device}`);
        if (failing.openDocumentStore) throw new Error(failing.openDocumentStore);
        return { repository };
      },
      searchDocuments: async (repo, query, lang) => {
        calls.push(`search ${repo === repository} ${query} ${lang}`);
        return { desktop: [{ id: "b" }, { id: "a" }] };
      },
      searchFiles: async (repo, query) => {
        calls.push(`search files ${repo === repository} ${query}`);
        return { files: (await repository.listFiles()).slice(0, 2) };
      },
    },
  };
}

describe("the desktop start's store steps", () => {
  it("opens the store, rolls back a transaction a reload may have left open, then opens the records", async () => {
    const { calls, invoke, store } = fake();
    const register = await openDesktopRegister(invoke, DEMO_CLOCK, store);
    expect(calls).toEqual(["db_open", "db_rollback", `openDocumentStore 1 ${DEMO_CLOCK.now} windows`]);
    expect(await register.search("faktur")).toEqual(["b", "a"]);
    expect(calls.at(-1)).toBe("search true faktur en");
    const files = await register.searchFiles!("faktur");
    expect(files.map((file) => file.id)).toEqual((await register.repo.listFiles()).slice(0, 2).map((file) => file.id));
    expect(calls.at(-1)).toBe("search files true faktur");
  });

  it.each([
    ["db_open", "unable to open database file", ["db_open"]],
    ["db_rollback", "store lock poisoned", ["db_open", "db_rollback"]],
    ["openDocumentStore", "database schema 9 is newer than this app (5)", ["db_open", "db_rollback", expect.any(String)]],
  ])("a failure of %s stops the start with that failure", async (step, message, seen) => {
    const { calls, invoke, store } = fake({ [step]: message });
    await expect(openDesktopRegister(invoke, DEMO_CLOCK, store)).rejects.toEqual(
      step === "openDocumentStore" ? new Error(message) : message,
    );
    expect(calls).toEqual(seen);
  });
});
