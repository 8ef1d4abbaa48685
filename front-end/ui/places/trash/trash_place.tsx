// A trash list by category with restore and permanent delete, over demonstration items held by
// the screen; nothing is removed by time.
import { useState } from "react";
import { FolderGlyph } from "../../page_kit/folder_glyph";
import {
  ActionButton,
  BodyText,
  Card,
  ConfirmOverlay,
  FactList,
  InspectorPane,
  ListPane,
  ListRow,
  Notice,
  PageTitle,
  PlacePage,
  PrimaryButton,
  RowText,
  SecondaryButton,
  SectionTitle,
  SmallLabel,
  TabRow,
} from "../place_kit";
import { DEMO_TRASH, TRASH_FILTERS, trashDateLabel, trashList, type TrashFilter, type TrashItem } from "./trash_model";
import { trashStrings, type TrashStrings } from "./trash_strings";

export interface TrashPlaceProps {
  lang: string;
}

type Status = ((s: TrashStrings) => string) | null;

export function TrashPlace({ lang }: TrashPlaceProps) {
  const s = trashStrings(lang);
  const [items, setItems] = useState<TrashItem[]>(() => [...DEMO_TRASH]);
  const [filter, setFilter] = useState<TrashFilter>("all");
  const [selectedId, setSelectedId] = useState<string | null>("tr-1");
  const [confirming, setConfirming] = useState<TrashItem | null>(null);
  const [status, setStatus] = useState<Status>(null);

  const list = trashList(items, filter, lang);
  const shown = list.find((item) => item.id === selectedId) ?? list[0] ?? null;

  const remove = (id: string) => {
    const remaining = items.filter((item) => item.id !== id);
    setItems(remaining);
    setSelectedId(remaining[0]?.id ?? null);
  };

  const restore = (item: TrashItem) => {
    remove(item.id);
    setStatus(() => (texts: TrashStrings) => texts.restored(item.title, item.oldPath));
  };

  const confirmDelete = () => {
    if (!confirming) return;
    const item = confirming;
    remove(item.id);
    setConfirming(null);
    setStatus(() => (texts: TrashStrings) => texts.deleted(item.title));
  };

  return (
    <PlacePage screen="trash">
      <ListPane label={s.listPane}>
        <PageTitle>{s.title}</PageTitle>
        <BodyText>{s.note}</BodyText>
        <TabRow
          label={s.tabRow}
          tabs={TRASH_FILTERS.map((key) => ({ key, label: s.categories[key] }))}
          selected={filter}
          onSelect={setFilter}
        />
        <div className="pk-stack">
          {list.length === 0 ? (
            <BodyText>{s.emptyCategory}</BodyText>
          ) : (
            list.map((item) => (
              <ListRow key={item.id} selected={item.id === shown?.id} onSelect={() => setSelectedId(item.id)}>
                {item.category === "folders" && <FolderGlyph w={20} h={17} />}
                <RowText title={item.title} line={item.oldPath}>
                  <SmallLabel>{trashDateLabel(item)}</SmallLabel>
                </RowText>
              </ListRow>
            ))
          )}
        </div>
      </ListPane>
      <InspectorPane label={s.inspectorPane}>
        {status && <Notice role="status">{status(s)}</Notice>}
        {shown ? (
          <Card>
            <SectionTitle>{shown.title}</SectionTitle>
            <FactList
              termWidth={140}
              rows={[
                [s.originalLocation, shown.oldPath],
                [s.movedToTrash, `${shown.deletedAtLabel} (${shown.deletedDevice})`],
              ]}
            />
            <div className="pk-buttons">
              <ActionButton quiet={confirming !== null} onClick={() => restore(shown)}>
                {s.restore}
              </ActionButton>
              <SecondaryButton onClick={() => setConfirming(shown)}>{s.deletePermanently}</SecondaryButton>
            </div>
          </Card>
        ) : (
          <Card>
            <SectionTitle>{s.trashEmpty}</SectionTitle>
            <div className="pk-buttons">
              <SecondaryButton onClick={() => setFilter("all")}>{s.showAll}</SecondaryButton>
            </div>
          </Card>
        )}
      </InspectorPane>
      {confirming && (
        <ConfirmOverlay label={s.confirmPane}>
          <SectionTitle>{s.confirmTitle}</SectionTitle>
          <BodyText>{s.confirmBody(confirming.title)}</BodyText>
          <div className="pk-buttons">
            <SecondaryButton onClick={() => setConfirming(null)}>{s.cancel}</SecondaryButton>
            <PrimaryButton onClick={confirmDelete}>{s.confirmDelete}</PrimaryButton>
          </div>
        </ConfirmOverlay>
      )}
    </PlacePage>
  );
}
