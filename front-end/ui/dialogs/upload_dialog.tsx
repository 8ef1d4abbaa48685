// Upload a paper: the file (chosen or dropped), its title, folder, location, tags and whether it
// waits for a signature. The shell decides what happens with it once saved.
import { useId, useMemo, useRef, useState, type DragEvent, type FormEvent, type KeyboardEvent } from "react";
import { Icon } from "../page_kit/icon";
import { flattenTree, folderTreeOf } from "../../foundation/folder_trees";
import { folderDialogStrings } from "./folder_dialog_strings";
import { DialogFooter, DialogFrame, InlineAlert } from "./dialog_frame";
import { PlaceInputs } from "./place_inputs";
import { useSaveOnce } from "./save_once";
import {
  addTagDraft,
  intakeKindOf,
  placeFromLevels,
  titleFromFileName,
  UPLOAD_ACCEPT,
  type IntakeKind,
  type UploadIntake,
} from "./upload_intake";

export interface UploadFolder {
  id: string;
  name: string;
  parentId: string | null;
}

export interface UploadDialogProps {
  open: boolean;
  lang: string;
  folders: readonly UploadFolder[];
  defaultFolderId?: string | null;
  onCancel(): void;
  /** May answer a promise; a second save waits until it has settled. */
  onSave(intake: UploadIntake): unknown;
}

const ROOT_VALUE = "";

/** The folder choices: the list as a tree, deeper names indented and marked with "/ ". */
export function folderOptions(folders: readonly UploadFolder[]): { id: string; label: string }[] {
  const placed = folders.map((folder, index) => ({ ...folder, folderType: "", place: null, position: index }));
  return flattenTree(folderTreeOf(placed)).map(({ node, depth }) => ({
    id: node.folder.id,
    label: depth === 0 ? node.folder.name : `${"  ".repeat(depth)}/ ${node.folder.name}`,
  }));
}

export function UploadDialog(props: UploadDialogProps) {
  if (!props.open) return null;
  return <UploadForm {...props} />;
}

function UploadForm({ lang, folders, defaultFolderId = null, onCancel, onSave }: UploadDialogProps) {
  const s = folderDialogStrings(lang);
  const [file, setFile] = useState<File | null>(null);
  const [kind, setKind] = useState<IntakeKind | null>(null);
  const [dragOver, setDragOver] = useState(false);
  const [title, setTitle] = useState("");
  const [folderId, setFolderId] = useState<string | null>(defaultFolderId);
  const [levels, setLevels] = useState(["", "", ""]);
  const [tags, setTags] = useState<string[]>([]);
  const [draft, setDraft] = useState("");
  const [markToSign, setMarkToSign] = useState(false);
  const [wantedBack, setWantedBack] = useState("");
  const [error, setError] = useState<string | null>(null);
  const input = useRef<HTMLInputElement>(null);
  const options = useMemo(() => folderOptions(folders), [folders]);
  const saveOnce = useSaveOnce();
  const fileLabelId = useId();
  const tagInputId = useId();

  const take = (chosen: File | undefined) => {
    if (!chosen) return;
    const found = intakeKindOf(chosen.name, chosen.type);
    if (found === null) {
      setFile(null);
      setKind(null);
      setError(s.errUnsupportedFormat);
      return;
    }
    setError(null);
    setFile(chosen);
    setKind(found);
    setTitle((current) => (current.trim() === "" ? titleFromFileName(chosen.name) : current));
  };

  const addTag = () => {
    const next = addTagDraft(tags, draft);
    setTags(next.tags);
    setDraft(next.draft);
  };

  const onTagKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key !== "Enter" && event.key !== ",") return;
    event.preventDefault();
    addTag();
  };

  const onDrag = (event: DragEvent<HTMLDivElement>, over: boolean) => {
    event.preventDefault();
    setDragOver(over);
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!file || !kind) return setError(s.errFileRequired);
    const trimmed = title.trim();
    if (trimmed === "") return setError(s.errTitleRequired);
    setError(null);
    const date = wantedBack.trim();
    saveOnce(() =>
      onSave({
        file,
        fileName: file.name,
        intakeKind: kind,
        needsPdfConversion: kind === "docx" || kind === "doc",
        title: trimmed,
        folderId,
        place: placeFromLevels(levels),
        tags: [...tags],
        markToSign,
        wantedBack: date === "" ? null : date,
      }),
    );
  };

  return (
    <DialogFrame title={s.uploadTitle} closeLabel={s.closeDialog} onCancel={onCancel} layer="form" className="uploadbox">
      <form className="fdform" onSubmit={submit} noValidate>
        {error && <InlineAlert message={error} />}
        <div className="fdfield">
          <span className="lbl" id={fileLabelId}>
            {s.fileDropLabel}
          </span>
          <div
            className={dragOver ? "dropzone over" : "dropzone"}
            data-testid="upload-dropzone"
            role="group"
            aria-labelledby={fileLabelId}
            onDragOver={(event) => onDrag(event, true)}
            onDragEnter={(event) => onDrag(event, true)}
            onDragLeave={(event) => onDrag(event, false)}
            onDrop={(event) => {
              event.preventDefault();
              setDragOver(false);
              take(event.dataTransfer.files[0]);
            }}
          >
            <Icon name="upload" size={22} />
            <span className="fname">{file ? file.name : s.fileDropPrompt}</span>
            <span className="hint">{s.fileFormatsHint}</span>
            <button type="button" className="choose" onClick={() => input.current?.click()}>
              {s.chooseFile}
            </button>
            <input
              ref={input}
              type="file"
              hidden
              data-testid="upload-file-input"
              accept={UPLOAD_ACCEPT}
              onChange={(event) => {
                take(event.target.files?.[0]);
                // The same file chosen again still counts as a choice.
                event.target.value = "";
              }}
            />
          </div>
          {(kind === "docx" || kind === "doc") && <p className="notice">{s.wordConvertNotice}</p>}
        </div>
        <div className="pair">
          <label className="fdfield">
            <span className="lbl">{s.titleLabel}</span>
            <input
              type="text"
              value={title}
              placeholder={s.titlePlaceholder}
              onChange={(event) => {
                setTitle(event.target.value);
                setError(null);
              }}
            />
          </label>
          <label className="fdfield">
            <span className="lbl">{s.targetFolderLabel}</span>
            <select
              value={folderId ?? ROOT_VALUE}
              onChange={(event) => setFolderId(event.target.value === ROOT_VALUE ? null : event.target.value)}
            >
              <option value={ROOT_VALUE}>{s.unfiledRootOption}</option>
              {options.map((option) => (
                <option key={option.id} value={option.id}>
                  {option.label}
                </option>
              ))}
            </select>
          </label>
        </div>
        <PlaceInputs
          legend={s.locationGroupLabel}
          labels={[s.locationLevel1Label, s.locationLevel2Label, s.locationLevel3Label]}
          levels={levels}
          onChange={setLevels}
        />
        <div className="fdfield">
          <label className="lbl" htmlFor={tagInputId}>
            {s.tagsLabel}
          </label>
          <div className="tagrow">
            <input
              id={tagInputId}
              type="text"
              value={draft}
              placeholder={s.tagsPlaceholder}
              onChange={(event) => setDraft(event.target.value)}
              onKeyDown={onTagKey}
            />
            <button type="button" className="addtag" onClick={addTag}>
              {s.addTag}
            </button>
          </div>
          {tags.length > 0 && (
            <div className="chips">
              {tags.map((tag) => (
                <button
                  key={tag}
                  type="button"
                  className="tagchip"
                  aria-label={s.removeTagSpoken(tag)}
                  onClick={() => setTags((current) => current.filter((kept) => kept !== tag))}
                >
                  <span>#{tag}</span>
                  <Icon name="close" size={12} />
                </button>
              ))}
            </div>
          )}
        </div>
        <div className="pair signrow">
          <label className="check">
            <input type="checkbox" checked={markToSign} onChange={(event) => setMarkToSign(event.target.checked)} />
            <span>
              <span className="ctitle">{s.markToSignLabel}</span>
              <span className="chint">{s.markToSignHint}</span>
            </span>
          </label>
          <label className="fdfield">
            <span className="lbl">{s.wantedBackLabel}</span>
            <input
              type="date"
              value={wantedBack}
              onChange={(event) => {
                const value = event.target.value;
                setWantedBack(value);
                if (value !== "") setMarkToSign(true);
              }}
            />
          </label>
        </div>
        <DialogFooter cancel={s.cancel} save={s.save} onCancel={onCancel} />
      </form>
    </DialogFrame>
  );
}
