// A searchable list of people and organisations with a detail card, an add/edit form and a move
// to the trash, all on demonstration entries the screen holds; the register is not read.
import { useState, type FormEvent } from "react";
import type { AppClock } from "../../../foundation/app_clock";
import type { RecordsRepository } from "../../../foundation/records";
import {
  ActionButton,
  BodyText,
  Card,
  FactList,
  FieldLabel,
  HeaderRow,
  InspectorPane,
  ListPane,
  ListRow,
  Notice,
  PageTitle,
  PlacePage,
  PrimaryButton,
  RowText,
  RowThumb,
  SecondaryButton,
  SectionTitle,
  SmallLabel,
  TabRow,
  usePlaceData,
} from "../place_kit";
import {
  addedContact,
  DEMO_CONTACTS,
  editedContact,
  emptyContactForm,
  formOf,
  notesIn,
  visibleContacts,
  type ContactEntry,
  type ContactFilter,
  type ContactForm,
  type ContactKind,
} from "./contacts_model";
import { contactsStrings, type ContactsStrings } from "./contacts_strings";

export interface ContactsPlaceProps {
  repo?: RecordsRepository;
  clock?: AppClock;
  lang: string;
}

type Status = ((s: ContactsStrings) => string) | null;

export function ContactsPlace(props: ContactsPlaceProps) {
  // The kit's defaults are made like every place's; this screen reads nothing through them.
  usePlaceData(props.repo, props.clock);
  const { lang } = props;
  const s = contactsStrings(lang);
  const [contacts, setContacts] = useState<ContactEntry[]>(() => [...DEMO_CONTACTS]);
  const [filter, setFilter] = useState<ContactFilter>("all");
  const [search, setSearch] = useState("");
  const [selectedId, setSelectedId] = useState<string | null>("ct-1");
  const [mode, setMode] = useState<"add" | "edit" | null>(null);
  const [form, setForm] = useState<ContactForm>(emptyContactForm);
  const [status, setStatus] = useState<Status>(null);

  const visible = visibleContacts(contacts, filter, search);
  const shown = visible.find((contact) => contact.id === selectedId) ?? visible[0] ?? null;
  const kindText = (kind: ContactKind) => (kind === "person" ? s.person : s.organisation);
  const set = <K extends keyof ContactForm>(key: K, value: ContactForm[K]) => setForm((current) => ({ ...current, [key]: value }));

  const save = (event: FormEvent) => {
    event.preventDefault();
    if (mode === "add") {
      const added = addedContact(form, contacts);
      if (!added) return;
      setContacts((current) => [added, ...current]);
      setSelectedId(added.id);
      setStatus(() => (texts: ContactsStrings) => texts.added(added.displayName));
    } else if (mode === "edit" && shown) {
      const edited = editedContact(shown, form);
      if (!edited) return;
      setContacts((current) => current.map((contact) => (contact.id === edited.id ? edited : contact)));
      setStatus(() => (texts: ContactsStrings) => texts.updated(edited.displayName));
    }
    setMode(null);
  };

  const trash = (contact: ContactEntry) => {
    const remaining = contacts.filter((candidate) => candidate.id !== contact.id);
    setContacts(remaining);
    setSelectedId(remaining[0]?.id ?? null);
    setStatus(() => (texts: ContactsStrings) => texts.trashed(contact.displayName));
  };

  const tabs = [
    { key: "all" as const, label: `${s.all} (${contacts.length})` },
    { key: "person" as const, label: s.person },
    { key: "organisation" as const, label: s.organisation },
  ];

  return (
    <PlacePage screen="contacts">
      <ListPane label={s.listPane}>
        <HeaderRow>
          <PageTitle>{s.title}</PageTitle>
          <ActionButton
            quiet={mode !== null}
            onClick={() => {
              if (mode !== null) {
                setMode(null);
                return;
              }
              setForm(emptyContactForm());
              setMode("add");
            }}
          >
            {mode !== null ? s.cancelForm : s.addContact}
          </ActionButton>
        </HeaderRow>
        <input
          type="search"
          className="pk-field"
          placeholder={s.searchPlaceholder}
          aria-label={s.searchSpoken}
          value={search}
          onChange={(event) => setSearch(event.target.value)}
        />
        <TabRow label={s.tabRow} tabs={tabs} selected={filter} onSelect={setFilter} />
        <div className="pk-stack">
          {visible.map((contact) => (
            <ListRow
              key={contact.id}
              selected={contact.id === shown?.id}
              onSelect={() => {
                setSelectedId(contact.id);
                setMode(null);
              }}
            >
              <RowText title={contact.displayName} line={contact.email} wide>
                <SmallLabel>{kindText(contact.kind)}</SmallLabel>
              </RowText>
            </ListRow>
          ))}
        </div>
      </ListPane>
      <InspectorPane label={s.inspectorPane}>
        {status && <Notice role="status">{status(s)}</Notice>}
        {mode !== null ? (
          <form className="pk-card" aria-label={s.form} onSubmit={save}>
            <SectionTitle>{mode === "add" ? s.newContact : s.editContact}</SectionTitle>
            <FieldLabel text={s.contactType}>
              <select value={form.kind} onChange={(event) => set("kind", event.target.value as ContactKind)}>
                <option value="person">{s.person}</option>
                <option value="organisation">{s.organisation}</option>
              </select>
            </FieldLabel>
            <FieldLabel text={s.name}>
              <input type="text" required value={form.name} onChange={(event) => set("name", event.target.value)} />
            </FieldLabel>
            <FieldLabel text={s.organisation}>
              <input type="text" value={form.organisation} onChange={(event) => set("organisation", event.target.value)} />
            </FieldLabel>
            <div className="pk-pair">
              <FieldLabel text={s.phoneForm}>
                <input type="tel" value={form.phone} onChange={(event) => set("phone", event.target.value)} />
              </FieldLabel>
              <FieldLabel text={s.email}>
                <input type="email" value={form.email} onChange={(event) => set("email", event.target.value)} />
              </FieldLabel>
            </div>
            <FieldLabel text={s.notes}>
              <textarea rows={3} value={form.notes} onChange={(event) => set("notes", event.target.value)} />
            </FieldLabel>
            <div className="pk-buttons">
              <SecondaryButton onClick={() => setMode(null)}>{s.cancel}</SecondaryButton>
              <PrimaryButton type="submit">{s.saveContact}</PrimaryButton>
            </div>
          </form>
        ) : (
          shown && (
            <Card>
              <HeaderRow>
                <div className="pk-rowtext">
                  <SectionTitle>{shown.displayName}</SectionTitle>
                  <BodyText>
                    {kindText(shown.kind)}
                    {shown.organisation ? `, ${shown.organisation}` : ""}
                  </BodyText>
                </div>
                <div className="pk-buttons">
                  <SecondaryButton
                    onClick={() => {
                      setForm(formOf(shown, lang));
                      setMode("edit");
                    }}
                  >
                    {s.edit}
                  </SecondaryButton>
                  <SecondaryButton onClick={() => trash(shown)}>{s.moveToTrash}</SecondaryButton>
                </div>
              </HeaderRow>
              <FactList
                termWidth={130}
                rows={[
                  [s.phoneCard, shown.phone || "-"],
                  [s.email, shown.email || "-"],
                  [s.notes, notesIn(shown, lang) || "-"],
                ]}
              />
              <SectionTitle>
                {s.linkedPapers} ({shown.linkedPapers.length})
              </SectionTitle>
              {shown.linkedPapers.length === 0 ? (
                <BodyText>{s.noLinkedPapers}</BodyText>
              ) : (
                <ul className="pk-plain">
                  {shown.linkedPapers.map((paper) => (
                    <li key={paper.title} className="ct-paper">
                      <RowThumb pdfKey={paper.pdfKey} />
                      <span>{paper.title}</span>
                    </li>
                  ))}
                </ul>
              )}
            </Card>
          )
        )}
      </InspectorPane>
    </PlacePage>
  );
}
