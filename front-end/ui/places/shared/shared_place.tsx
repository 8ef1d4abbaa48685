// Papers waiting for signature, signed copies, queued envelopes and the envelope wizard. Only the
// waiting list and the wizard's papers are read; everything done here stays in the screen.
import { useEffect, useMemo, useState, type FormEvent } from "react";
import type { AppClock } from "../../../foundation/app_clock";
import { isoDateAt } from "../../../foundation/local_dates";
import type { RecordsRepository } from "../../../foundation/records";
import { createTranslator, type Translator } from "../../../foundation/translator";
import { pageBox } from "../../page_kit/page_box";
import { SignHereLabel } from "../../page_kit/sign_here_label";
import {
  ActionButton,
  BodyText,
  Card,
  DueLabel,
  FieldLabel,
  HeaderRow,
  InspectorPane,
  ListPane,
  ListRow,
  Notice,
  PageTitle,
  PaperPicture,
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
  dueText,
  loadOffered,
  loadWaiting,
  newEnvelopeDraft,
  placementText,
  queuedEnvelope,
  SEED_QUEUED,
  SEED_SIGNED,
  signedCopyOf,
  signedTitle,
  WIZARD_CHECKBOX_COUNT,
  type EnvelopeDraft,
  type OfferedPaper,
  type QueuedEnvelope,
  type SharedTab,
  type SignedEntry,
  type WaitingEntry,
} from "./shared_model";
import { sharedStrings, type SharedStrings } from "./shared_strings";
import "./shared_place.css";

export interface SharedPlaceProps {
  repo?: RecordsRepository;
  clock?: AppClock;
  lang: string;
  onSignPaper?(requestId: string, fileId: string): void;
}

const SHEET_WIDTH = 214;

type Status = ((s: SharedStrings) => string) | null;

export function SharedPlace(props: SharedPlaceProps) {
  const { repo, clock } = usePlaceData(props.repo, props.clock);
  const { lang } = props;
  const s = sharedStrings(lang);
  const t = useMemo(() => createTranslator(lang), [lang]);
  const today = isoDateAt(clock.now, clock.offsetMinutes);

  const [tab, setTab] = useState<SharedTab>("waiting");
  const [waiting, setWaiting] = useState<WaitingEntry[]>([]);
  const [signed, setSigned] = useState<SignedEntry[]>(() => [...SEED_SIGNED]);
  const [queued, setQueued] = useState<QueuedEnvelope[]>(() => [...SEED_QUEUED]);
  const [offered, setOffered] = useState<OfferedPaper[]>([]);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const [status, setStatus] = useState<Status>(null);
  const [wizardOpen, setWizardOpen] = useState(false);
  const [step, setStep] = useState(1);
  const [draft, setDraft] = useState<EnvelopeDraft>(() => newEnvelopeDraft(s));

  useEffect(() => {
    let live = true;
    void (async () => {
      const entries = await loadWaiting(repo);
      if (!live) return;
      const papers = await loadOffered(repo);
      if (!live) return;
      setWaiting(entries);
      setSelectedId((current) => current ?? entries[0]?.id ?? null);
      setOffered(papers);
      setDraft((current) => (current.chosen.length === 0 && papers[0] ? { ...current, chosen: [papers[0].id] } : current));
    })();
    return () => {
      live = false;
    };
  }, [repo, lang]);

  const lists: Record<SharedTab, ReadonlyArray<{ id: string }>> = { waiting, signed, queued };
  const shownOf = <T extends { id: string }>(list: readonly T[]): T | null =>
    list.find((entry) => entry.id === selectedId) ?? list[0] ?? null;

  const chooseTab = (next: SharedTab) => {
    setTab(next);
    setSelectedId(lists[next][0]?.id ?? null);
  };

  const signNow = (entry: WaitingEntry) => {
    props.onSignPaper?.(entry.id, entry.fileId);
    const copy = signedCopyOf(entry, clock);
    setWaiting((current) => current.filter((candidate) => candidate.id !== entry.id));
    setSigned((current) => [copy, ...current]);
    setTab("signed");
    setSelectedId(copy.id);
    setStatus(() => (texts: SharedStrings) => texts.signedCreated(entry.title));
  };

  const exported = (title: string) => setStatus(() => (texts: SharedStrings) => texts.exported(title));

  const toggleWizard = () => {
    if (wizardOpen) {
      setWizardOpen(false);
      return;
    }
    setDraft((current) => ({ ...current, title: s.defaultEnvelopeTitle }));
    setStep(1);
    setStatus(null);
    setWizardOpen(true);
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (step !== 3) return;
    const envelope = queuedEnvelope(draft, offered, queued, clock, s);
    setQueued((current) => [envelope, ...current]);
    setWizardOpen(false);
    setTab("queued");
    setSelectedId(envelope.id);
    setStatus(() => (texts: SharedStrings) => texts.envelopeQueued(envelope.title));
  };

  const tabs = [
    { key: "waiting" as const, label: `${s.waitingTab} (${waiting.length})` },
    { key: "signed" as const, label: `${s.signedTab} (${signed.length})` },
    { key: "queued" as const, label: `${s.queuedTab} (${queued.length})` },
  ];

  return (
    <PlacePage screen="shared">
      <ListPane label={s.listPane}>
        <HeaderRow>
          <PageTitle>{s.title}</PageTitle>
          <ActionButton quiet={wizardOpen} onClick={toggleWizard}>
            {wizardOpen ? s.closeWizard : s.createEnvelope}
          </ActionButton>
        </HeaderRow>
        <TabRow label={s.tabRow} tabs={tabs} selected={tab} onSelect={chooseTab} />
        <Notice>{s.offlineNote}</Notice>
        <div className="pk-stack">
          {tab === "waiting" &&
            (waiting.length === 0 ? (
              <BodyText>{s.noWaiting}</BodyText>
            ) : (
              waiting.map((entry) => {
                const due = dueText(entry.wantedBy, today, t, s, "row");
                return (
                  <ListRow key={entry.id} selected={entry.id === shownOf(waiting)?.id} onSelect={() => setSelectedId(entry.id)}>
                    <RowThumb pdfKey={entry.pdfKey} />
                    <RowText title={entry.title} line={senderLine(entry, s, t)}>
                      {due && <DueLabel>{due}</DueLabel>}
                    </RowText>
                  </ListRow>
                );
              })
            ))}
          {tab === "signed" &&
            signed.map((entry) => (
              <ListRow key={entry.id} selected={entry.id === shownOf(signed)?.id} onSelect={() => setSelectedId(entry.id)}>
                <RowThumb pdfKey={entry.pdfKey} />
                <RowText
                  title={signedTitle(entry, s)}
                  line={
                    <>
                      {entry.signedAt}, {entry.device ?? s.thisPc}
                    </>
                  }
                >
                  <SmallLabel>{s.saved}</SmallLabel>
                </RowText>
              </ListRow>
            ))}
          {tab === "queued" &&
            queued.map((envelope) => (
              <ListRow key={envelope.id} selected={envelope.id === shownOf(queued)?.id} onSelect={() => setSelectedId(envelope.id)}>
                <RowText
                  title={envelope.title}
                  line={
                    <>
                      {envelope.documents.length} {s.papers}, {envelope.signers.length} {s.recipients} (
                      {envelope.order === "serial" ? s.serial : s.parallel})
                    </>
                  }
                >
                  <DueLabel>{s.queuedOffline}</DueLabel>
                </RowText>
              </ListRow>
            ))}
        </div>
      </ListPane>
      <InspectorPane label={s.inspectorPane}>
        {status && <Notice role="status">{status(s)}</Notice>}
        {wizardOpen ? (
          <EnvelopeWizard
            s={s}
            step={step}
            draft={draft}
            offered={offered}
            onDraft={setDraft}
            onStep={setStep}
            onCancel={() => setWizardOpen(false)}
            onSubmit={submit}
          />
        ) : (
          <>
            {tab === "waiting" && shownOf(waiting) && (
              <WaitingCard
                entry={shownOf(waiting) as WaitingEntry}
                due={dueText((shownOf(waiting) as WaitingEntry).wantedBy, today, t, s, "inspector")}
                s={s}
                t={t}
                onSign={signNow}
                onExport={exported}
              />
            )}
            {tab === "signed" && shownOf(signed) && <SignedCard entry={shownOf(signed) as SignedEntry} s={s} onExport={exported} />}
            {tab === "queued" && shownOf(queued) && <QueuedCard envelope={shownOf(queued) as QueuedEnvelope} s={s} onExport={exported} />}
          </>
        )}
      </InspectorPane>
    </PlacePage>
  );
}

function senderLine(entry: WaitingEntry, s: SharedStrings, t: Translator): string {
  return `${entry.sender ?? s.externalSender}, ${t.t(`channel.${entry.channel}`)}`;
}

function WaitingCard({
  entry,
  due,
  s,
  t,
  onSign,
  onExport,
}: {
  entry: WaitingEntry;
  due: string | null;
  s: SharedStrings;
  t: Translator;
  onSign(entry: WaitingEntry): void;
  onExport(title: string): void;
}) {
  const box = pageBox(entry.pdfKey, { w: SHEET_WIDTH });
  const { field } = entry;
  return (
    <Card>
      <SectionTitle>{entry.title}</SectionTitle>
      <BodyText>
        {s.from} {senderLine(entry, s, t)}
      </BodyText>
      {due && <DueLabel>{due}</DueLabel>}
      <div className="sh-sheet" style={{ width: SHEET_WIDTH, height: box.h }}>
        <PaperPicture pdfKey={entry.pdfKey} page={field.page} w={SHEET_WIDTH} blank={box} />
        <div
          className="sh-here"
          data-testid="sign-here"
          style={{
            left: Math.round(field.x * SHEET_WIDTH),
            top: Math.round(field.y * box.h),
            width: Math.round(field.w * SHEET_WIDTH),
            height: Math.round(field.h * box.h),
          }}
        >
          <SignHereLabel text={t.t("page.signHere")} />
        </div>
      </div>
      <div className="pk-buttons">
        <PrimaryButton onClick={() => onSign(entry)}>{s.signCopyNow}</PrimaryButton>
        <SecondaryButton onClick={() => onExport(entry.title)}>{s.exportOfflinePdf}</SecondaryButton>
      </div>
    </Card>
  );
}

function SignedCard({ entry, s, onExport }: { entry: SignedEntry; s: SharedStrings; onExport(title: string): void }) {
  const title = signedTitle(entry, s);
  return (
    <Card>
      <SectionTitle>{title}</SectionTitle>
      <BodyText>
        {s.signedAt} {entry.signedAt} ({entry.device ?? s.thisPc})
      </BodyText>
      <BodyText>
        {s.digest} <span className="sh-digest">{entry.digest}</span>
      </BodyText>
      <PaperPicture pdfKey={entry.pdfKey} w={SHEET_WIDTH} blank={{ w: 180, h: 254 }} />
      <div className="pk-buttons">
        <PrimaryButton onClick={() => onExport(title)}>{s.exportOfflinePdf}</PrimaryButton>
        <SecondaryButton onClick={() => onExport(title)}>{s.shareLocalCopy}</SecondaryButton>
      </div>
    </Card>
  );
}

function QueuedCard({ envelope, s, onExport }: { envelope: QueuedEnvelope; s: SharedStrings; onExport(title: string): void }) {
  return (
    <Card>
      <HeaderRow>
        <SectionTitle>{envelope.title}</SectionTitle>
        <DueLabel>{s.queuedOffline}</DueLabel>
      </HeaderRow>
      <Notice>{s.offlineNote}</Notice>
      <SectionTitle>{s.includedPapers}</SectionTitle>
      <ul className="pk-plain" aria-label={s.includedPapers}>
        {envelope.documents.map((title, index) => (
          <li key={index}>{title}</li>
        ))}
      </ul>
      <SectionTitle>{s.recipientsOrder}</SectionTitle>
      <ul className="pk-plain" aria-label={s.recipientsOrder}>
        {envelope.signers.map((signer, index) => (
          <li key={index}>
            {signer.label} ({signer.email}) - {signer.wantedBack}
          </li>
        ))}
      </ul>
      <BodyText>{placementText(envelope, s)}</BodyText>
      <div className="pk-buttons">
        <PrimaryButton onClick={() => onExport(envelope.title)}>{s.exportPackage}</PrimaryButton>
        <SecondaryButton onClick={() => onExport(envelope.title)}>{s.shareFileLocally}</SecondaryButton>
      </div>
    </Card>
  );
}

function EnvelopeWizard({
  s,
  step,
  draft,
  offered,
  onDraft,
  onStep,
  onCancel,
  onSubmit,
}: {
  s: SharedStrings;
  step: number;
  draft: EnvelopeDraft;
  offered: readonly OfferedPaper[];
  onDraft(update: (current: EnvelopeDraft) => EnvelopeDraft): void;
  onStep(step: number): void;
  onCancel(): void;
  onSubmit(event: FormEvent): void;
}) {
  const set = <K extends keyof EnvelopeDraft>(key: K, value: EnvelopeDraft[K]) => onDraft((current) => ({ ...current, [key]: value }));
  const toggle = (paperId: string) =>
    onDraft((current) => ({
      ...current,
      chosen: current.chosen.includes(paperId) ? current.chosen.filter((id) => id !== paperId) : [...current.chosen, paperId],
    }));
  return (
    <form className="pk-card" aria-label={s.wizardForm} onSubmit={onSubmit}>
      <HeaderRow>
        <SectionTitle>{s.wizardHeading(step)}</SectionTitle>
        <SecondaryButton onClick={onCancel}>{s.cancel}</SecondaryButton>
      </HeaderRow>
      {step === 1 && (
        <>
          <FieldLabel text={s.envelopeTitle}>
            <input type="text" value={draft.title} onChange={(event) => set("title", event.target.value)} />
          </FieldLabel>
          <fieldset className="sh-papers">
            <legend>{s.choosePapers}</legend>
            {offered.slice(0, WIZARD_CHECKBOX_COUNT).map((paper) => (
              <label key={paper.id} className="sh-check">
                <input type="checkbox" checked={draft.chosen.includes(paper.id)} onChange={() => toggle(paper.id)} />
                <span>{paper.title}</span>
              </label>
            ))}
          </fieldset>
          <div className="pk-buttons">
            <PrimaryButton onClick={() => onStep(2)}>{s.nextRecipients}</PrimaryButton>
          </div>
        </>
      )}
      {step === 2 && (
        <>
          <FieldLabel text={s.signingOrder}>
            <select value={draft.order} onChange={(event) => set("order", event.target.value as EnvelopeDraft["order"])}>
              <option value="serial">{s.serialOrder}</option>
              <option value="parallel">{s.parallelOrder}</option>
            </select>
          </FieldLabel>
          <FieldLabel text={s.recipient}>
            <input type="text" value={draft.recipient} onChange={(event) => set("recipient", event.target.value)} />
          </FieldLabel>
          <FieldLabel text={s.recipientEmail}>
            <input type="email" value={draft.email} onChange={(event) => set("email", event.target.value)} />
          </FieldLabel>
          <FieldLabel text={s.role}>
            <select value={draft.role} onChange={(event) => set("role", event.target.value as EnvelopeDraft["role"])}>
              <option value="signer">{s.signer}</option>
              <option value="reviewer">{s.reviewer}</option>
            </select>
          </FieldLabel>
          <FieldLabel text={s.wantedBackDate}>
            <input type="date" value={draft.wantedBack} onChange={(event) => set("wantedBack", event.target.value)} />
          </FieldLabel>
          <div className="pk-buttons">
            <SecondaryButton onClick={() => onStep(1)}>{s.back}</SecondaryButton>
            <PrimaryButton onClick={() => onStep(3)}>{s.nextPlacement}</PrimaryButton>
          </div>
        </>
      )}
      {step === 3 && (
        <>
          <FieldLabel text={s.fieldPage}>
            <select value={draft.page} onChange={(event) => set("page", Number(event.target.value))}>
              <option value={1}>{s.page1}</option>
              <option value={2}>{s.page2}</option>
            </select>
          </FieldLabel>
          <BodyText>{s.placementNote}</BodyText>
          <div className="pk-buttons">
            <SecondaryButton onClick={() => onStep(2)}>{s.back}</SecondaryButton>
            <PrimaryButton type="submit">{s.queueEnvelope}</PrimaryButton>
          </div>
        </>
      )}
    </form>
  );
}
