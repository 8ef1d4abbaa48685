// The viewer's details panel: the paper's place, the folder, the two dates and the linked records.
// Every applied change goes to the viewer at once; the panel keeps only its open editors.
import { useState } from "react";
import type { PhysicalPlace } from "../../foundation/records";
import type { LinkedRecord, LinkedRecords } from "../../session/shell_records";
import { FolderGlyph } from "../page_kit/folder_glyph";
import { levelsOfPlace, placeFromLevels } from "./viewer_geometry";
import type { ViewerStrings } from "./viewer_strings";
import { keepClear } from "../page_kit/keep_clear";

export type LinkList = "contacts" | "events" | "passwords";
export const LINK_LISTS: readonly LinkList[] = ["contacts", "events", "passwords"];

export interface ViewerDetails {
  place: PhysicalPlace | null;
  folderId: string | null;
  /** The empty text for none. */
  expiresOn: string;
  wantedBackOn: string;
  links: Required<LinkedRecords>;
}

export interface ViewerDetailsPanelProps {
  t: ViewerStrings;
  pageCount: number;
  folders: ReadonlyArray<{ id: string; name: string }>;
  details: ViewerDetails;
  onChange(change: Partial<ViewerDetails>): void;
}

export function ViewerDetailsPanel({ t, pageCount, folders, details, onChange }: ViewerDetailsPanelProps) {
  const [placeEditor, setPlaceEditor] = useState<[string, string, string] | null>(null);
  const [linkInput, setLinkInput] = useState<{ list: LinkList; text: string } | null>(null);

  const applyPlace = () => {
    if (!placeEditor) return;
    setPlaceEditor(null);
    onChange({ place: placeFromLevels(placeEditor) });
  };

  const addLink = () => {
    if (!linkInput) return;
    const label = linkInput.text.trim();
    if (label === "") return;
    const added: LinkedRecord = { id: `${linkInput.list}-${Date.now()}`, label };
    setLinkInput(null);
    onChange({ links: { ...details.links, [linkInput.list]: [...details.links[linkInput.list], added] } });
  };

  const removeLink = (list: LinkList, id: string) =>
    onChange({ links: { ...details.links, [list]: details.links[list].filter((link) => link.id !== id) } });

  const levelLabels = [t.level1, t.level2, t.level3];
  return (
    <aside className="zlt-panel" data-testid="viewer-metadata-inspector" {...keepClear}>
      <div className="zlt-sec-head">
        <h2>{t.detailsHeading}</h2>
        <span className="n">
          {t.pagesCount}: {pageCount}
        </span>
      </div>

      <div className="zlt-meta-row">
        <div className="zlt-meta-head">
          <span>{t.paperOriginal}</span>
          {placeEditor === null && (
            <button type="button" onClick={() => setPlaceEditor(levelsOfPlace(details.place))}>
              {t.editPlace}
            </button>
          )}
        </div>
        <div data-testid="paper-original-display" className={details.place ? undefined : "none"}>
          {details.place ? details.place.levels.join(", ") : t.noPlaceYet}
        </div>
        {placeEditor !== null && (
          <div className="editor">
            {levelLabels.map((label, index) => (
              <label key={label}>
                {label}
                <input
                  className="zlt-field-input"
                  type="text"
                  value={placeEditor[index]}
                  onChange={(event) => {
                    const next = [...placeEditor] as [string, string, string];
                    next[index] = event.target.value;
                    setPlaceEditor(next);
                  }}
                />
              </label>
            ))}
            <div className="acts">
              <button type="button" className="go" onClick={applyPlace}>
                {t.applyPlace}
              </button>
              <button type="button" onClick={() => setPlaceEditor(null)}>
                {t.cancelPlace}
              </button>
            </div>
          </div>
        )}
      </div>

      <div className="zlt-meta-row">
        <label className="zlt-meta-head">
          <span className="row">
            <FolderGlyph w={18} h={15} />
            {t.folder}
          </span>
        </label>
        <select
          className="zlt-field-input"
          aria-label={t.folder}
          value={details.folderId ?? ""}
          onChange={(event) => onChange({ folderId: event.target.value === "" ? null : event.target.value })}
        >
          <option value="">{t.unfiled}</option>
          {folders.map((folder) => (
            <option key={folder.id} value={folder.id}>
              {folder.name}
            </option>
          ))}
        </select>
      </div>

      <DateRow label={t.expiry} value={details.expiresOn} onChange={(expiresOn) => onChange({ expiresOn })} />
      <DateRow
        label={t.wantedBack}
        note={t.optionalDate}
        value={details.wantedBackOn}
        onChange={(wantedBackOn) => onChange({ wantedBackOn })}
      />

      <div className="zlt-meta-row zlt-links">
        <div className="zlt-meta-head">
          <span>{t.linkedHeading}</span>
        </div>
        {LINK_LISTS.map((list) => {
          const name = t[list];
          const entries = details.links[list];
          const open = linkInput?.list === list;
          return (
            <div key={list} className="list" data-list={list}>
              <div className="line">
                <span>
                  {name} ({entries.length})
                </span>
                <button
                  type="button"
                  className="zlt-linkbtn"
                  aria-label={`${t.addLink} ${name}`}
                  aria-expanded={open}
                  onClick={() => setLinkInput(open ? null : { list, text: "" })}
                >
                  + {t.addLink}
                </button>
              </div>
              {entries.length > 0 && (
                <div className="zlt-chips">
                  {entries.map((link) => (
                    <span key={link.id} className="zlt-chip">
                      {link.label}
                      <button type="button" aria-label={`${t.removeLink} ${link.label}`} onClick={() => removeLink(list, link.id)}>
                        ×
                      </button>
                    </span>
                  ))}
                </div>
              )}
              {open && linkInput && (
                <div className="row acts">
                  <input
                    className="zlt-field-input"
                    type="text"
                    aria-label={`${name}: ${t.linkInputPlaceholder}`}
                    placeholder={t.linkInputPlaceholder}
                    value={linkInput.text}
                    autoFocus
                    onChange={(event) => setLinkInput({ list, text: event.target.value })}
                    onKeyDown={(event) => {
                      if (event.key === "Enter") addLink();
                    }}
                  />
                  <button type="button" className="go" onClick={addLink}>
                    {t.addLink}
                  </button>
                </div>
              )}
            </div>
          );
        })}
      </div>
    </aside>
  );
}

function DateRow({ label, note, value, onChange }: { label: string; note?: string; value: string; onChange(value: string): void }) {
  return (
    <div className="zlt-meta-row">
      <div className="zlt-meta-head">
        <span>{label}</span>
        {note && <span className="note">{note}</span>}
      </div>
      <input className="zlt-field-input" type="date" aria-label={label} value={value} onChange={(event) => onChange(event.target.value)} />
    </div>
  );
}
