// Unfiled scans and uploads and draft envelopes waiting to be finished. Finishing only changes the
// screen's own list: nothing is filed and no signing request is made.
import { useEffect, useState } from "react";
import type { AppClock } from "../../../foundation/app_clock";
import { inLanguage } from "../../../foundation/language_pick";
import type { RecordsRepository } from "../../../foundation/records";
import {
  BodyText,
  Card,
  FieldLabel,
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
  SectionTitle,
  SmallLabel,
  TabRow,
  usePlaceData,
} from "../place_kit";
import { DEMO_DRAFTS, FALLBACK_FOLDERS, NEW_UPLOAD_DRAFT, type DraftFilter, type DraftItem } from "./draft_model";
import { draftStrings, type DraftStrings } from "./draft_strings";

export interface DraftPlaceProps {
  repo?: RecordsRepository;
  clock?: AppClock;
  lang: string;
}

type Status = ((s: DraftStrings, lang: string) => string) | null;

export function DraftPlace(props: DraftPlaceProps) {
  const { repo } = usePlaceData(props.repo, props.clock);
  const { lang } = props;
  const s = draftStrings(lang);
  const [rootFolders, setRootFolders] = useState<string[]>([]);
  const [drafts, setDrafts] = useState<DraftItem[]>(() => [...DEMO_DRAFTS]);
  const [filter, setFilter] = useState<DraftFilter>("all");
  const [selectedId, setSelectedId] = useState<string | null>("dr-1");
  const [folder, setFolder] = useState("Finance & Accounting");
  const [location, setLocation] = useState("Rak B, Ordner 14");
  const [status, setStatus] = useState<Status>(null);

  useEffect(() => {
    let live = true;
    repo.listFolders(null).then(
      (folders) => live && setRootFolders(folders.map((entry) => entry.name)),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [repo]);

  const visible = drafts.filter((draft) => filter === "all" || draft.kind === filter);
  const shown = visible.find((draft) => draft.id === selectedId) ?? visible[0] ?? null;
  const offeredFolders = rootFolders.length > 0 ? rootFolders : [...FALLBACK_FOLDERS];
  if (!offeredFolders.includes(folder)) offeredFolders.push(folder);

  const choose = (draft: DraftItem) => {
    setSelectedId(draft.id);
    setFolder(draft.suggestedFolder);
    setLocation(draft.suggestedLocation);
  };

  const finish = (draft: DraftItem) => {
    const remaining = drafts.filter((candidate) => candidate.id !== draft.id);
    setDrafts(remaining);
    if (remaining[0]) choose(remaining[0]);
    if (draft.kind === "scan") {
      const [chosenFolder, chosenLocation] = [folder, location];
      setStatus(
        () => (texts: DraftStrings, shownLang: string) => texts.filed(inLanguage(shownLang, draft.title), chosenFolder, chosenLocation),
      );
    } else {
      setStatus(() => (texts: DraftStrings, shownLang: string) => texts.signingQueued(inLanguage(shownLang, draft.title)));
    }
  };

  const tabs = [
    { key: "all" as const, label: `${s.all} (${drafts.length})` },
    { key: "scan" as const, label: s.scans },
    { key: "envelope" as const, label: s.envelopes },
  ];

  return (
    <PlacePage screen="draft">
      <ListPane label={s.listPane}>
        <PageTitle>{s.title}</PageTitle>
        <BodyText>{s.intro}</BodyText>
        <TabRow label={s.tabRow} tabs={tabs} selected={filter} onSelect={setFilter} />
        <div className="pk-stack">
          {visible.map((draft) => (
            <ListRow key={draft.id} selected={draft.id === shown?.id} onSelect={() => choose(draft)}>
              <RowThumb pdfKey={draft.pdfKey} />
              <RowText title={inLanguage(lang, draft.title)} line={inLanguage(lang, draft.sourceLabel)}>
                <SmallLabel>{draft.kind === "scan" ? s.unfiled : s.draft}</SmallLabel>
              </RowText>
            </ListRow>
          ))}
        </div>
      </ListPane>
      <InspectorPane label={s.inspectorPane}>
        {status && <Notice role="status">{status(s, lang)}</Notice>}
        {shown ? (
          <Card>
            <SectionTitle>{inLanguage(lang, shown.title)}</SectionTitle>
            <BodyText>{inLanguage(lang, shown.detail)}</BodyText>
            <PaperPicture pdfKey={shown.pdfKey} w={180} blank={{ w: 180, h: 254 }} />
            {shown.kind === "scan" && (
              <div className="pk-pair">
                <FieldLabel text={s.targetFolder}>
                  <select value={folder} onChange={(event) => setFolder(event.target.value)}>
                    {offeredFolders.map((name) => (
                      <option key={name} value={name}>
                        {name}
                      </option>
                    ))}
                  </select>
                </FieldLabel>
                <FieldLabel text={s.paperLocation}>
                  <input type="text" value={location} onChange={(event) => setLocation(event.target.value)} />
                </FieldLabel>
              </div>
            )}
            <div className="pk-buttons">
              <PrimaryButton onClick={() => finish(shown)}>{shown.kind === "scan" ? s.finishFiling : s.finishSigning}</PrimaryButton>
            </div>
          </Card>
        ) : (
          <Card>
            <SectionTitle>{s.allFinished}</SectionTitle>
            <div className="pk-buttons">
              <PrimaryButton
                onClick={() => {
                  setDrafts([NEW_UPLOAD_DRAFT]);
                  choose(NEW_UPLOAD_DRAFT);
                }}
              >
                {s.newDraft}
              </PrimaryButton>
            </div>
          </Card>
        )}
      </InspectorPane>
    </PlacePage>
  );
}
