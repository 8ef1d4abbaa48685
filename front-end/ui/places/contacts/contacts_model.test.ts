import { describe, expect, it } from "vitest";
import {
  addedContact,
  DEFAULT_EMAIL,
  DEFAULT_PHONE,
  DEMO_CONTACTS,
  editedContact,
  emptyContactForm,
  formOf,
  visibleContacts,
} from "./contacts_model";

const ids = (list: { id: string }[]) => list.map((contact) => contact.id);

describe("the contact search", () => {
  it.each([
    { filter: "all" as const, search: "  FINANCE ", found: ["ct-3"] },
    { filter: "all" as const, search: "5550 2390", found: ["ct-2"] },
    { filter: "all" as const, search: "", found: ["ct-1", "ct-2", "ct-3", "ct-4"] },
    { filter: "organisation" as const, search: "", found: ["ct-1", "ct-2"] },
    { filter: "person" as const, search: "distribusi", found: [] },
  ])("$filter / $search", ({ filter, search, found }) => {
    expect(ids(visibleContacts(DEMO_CONTACTS, filter, search))).toEqual(found);
  });
});

describe("saving the contact form", () => {
  it("an add with blank phone and e-mail gets the demonstration defaults and an id past the list", () => {
    const added = addedContact({ ...emptyContactForm(), name: "  Budi  ", phone: " ", email: "" }, DEMO_CONTACTS);
    expect(added).toMatchObject({
      id: "ct-14",
      kind: "person",
      displayName: "Budi",
      phone: DEFAULT_PHONE,
      email: DEFAULT_EMAIL,
      linkedPapers: [],
    });
    expect(addedContact({ ...emptyContactForm(), name: "   " }, DEMO_CONTACTS)).toBeNull();
  });

  it("an edit that clears the phone leaves it empty", () => {
    const contact = DEMO_CONTACTS[2];
    const edited = editedContact(contact, { ...formOf(contact, "en"), phone: "  " });
    expect(edited).toMatchObject({ id: "ct-3", phone: "", email: contact.email, notes: "Lead contact for monthly tax filings" });
  });
});
