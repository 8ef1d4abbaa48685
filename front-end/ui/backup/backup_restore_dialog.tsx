// Backup and restore in three tabs: an encrypted backup, a plain ZIP export and a restore from an
// encrypted backup. The dialog checks what was entered and hands each action to the host; without
// a hand-off it says that nothing was written or read, never that it was.
import { useRef, useState, type ChangeEvent, type FormEvent, type KeyboardEvent } from "react";
import { Icon } from "../page_kit/icon";
import {
  DIALOG_WIDTHS,
  ErrorBanner,
  FIELD_CLASS,
  KitButton,
  KitCard,
  KitDialog,
  SuccessBanner,
  WarningIcon,
} from "../dialog_kit/dialog_kit";
import { BACKUP_TABS, type BackupTab } from "../dialog_kit/backup_tabs";
import { dialogStrings, type DialogStrings } from "../dialog_kit/dialog_strings";
import {
  BACKUP_EXTENSION,
  backupTabOf,
  checkPassphrase,
  checkRestore,
  DEFAULT_FOLDER_HIERARCHY,
  DEFAULT_WORKSPACE_COUNTS,
  ENCRYPTED_BACKUP_NAME,
  isBackupFileName,
  PLAIN_ZIP_NAME,
  tabAfterKey,
  type BackupAdapter,
  type BackupSelection,
  type WorkspaceCounts,
} from "./backup_rules";
import "./backup.css";

const DUE = "#9A4A00";

export interface BackupRestoreDialogProps {
  open?: boolean;
  lang?: string;
  initialTab?: string;
  workspaceCounts?: WorkspaceCounts;
  folderHierarchyPreview?: readonly string[];
  selectedBackup?: BackupSelection | null;
  inspectBackupFile?: BackupAdapter["inspectBackupFile"];
  onClose(): void;
  onExportEncryptedBackup?: BackupAdapter["onExportEncryptedBackup"];
  onExportPlainZip?: BackupAdapter["onExportPlainZip"];
  onRestoreBackup?: BackupAdapter["onRestoreBackup"];
}

export function BackupRestoreDialog(props: BackupRestoreDialogProps) {
  // Mounted only while open: tab, fields, selection and messages go when it closes.
  if (props.open === false) return null;
  return <BackupRestore {...props} />;
}

/** A field whose text is not shown. */
function SecretField(props: { label: string; placeholder: string; value: string; onChange(value: string): void }) {
  return (
    <label className="dklabel">
      {props.label}
      <input
        type="password"
        className={FIELD_CLASS}
        value={props.value}
        placeholder={props.placeholder}
        autoComplete="off"
        onChange={(event) => props.onChange(event.target.value)}
      />
    </label>
  );
}

const tabLabel = (tab: BackupTab, s: DialogStrings) =>
  tab === "encrypted" ? s.tabEncryptedBackup : tab === "zip" ? s.tabPlainZip : s.tabRestore;

function BackupRestore(props: BackupRestoreDialogProps) {
  const s = dialogStrings(props.lang ?? "en");
  const counts = props.workspaceCounts ?? DEFAULT_WORKSPACE_COUNTS;
  const hierarchy = props.folderHierarchyPreview ?? DEFAULT_FOLDER_HIERARCHY;
  const givenSelection = props.selectedBackup ?? null;

  const [tab, setTab] = useState<BackupTab>(() => backupTabOf(props.initialTab));
  const [seenInitialTab, setSeenInitialTab] = useState(props.initialTab);
  const [passphrase, setPassphrase] = useState("");
  const [file, setFile] = useState<File | null>(null);
  const [selection, setSelection] = useState<BackupSelection | null>(givenSelection);
  const [seenSelection, setSeenSelection] = useState(givenSelection);
  const [recoveryKey, setRecoveryKey] = useState("");
  const [confirmed, setConfirmed] = useState(false);
  const [running, setRunning] = useState<BackupTab | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [success, setSuccess] = useState<string | null>(null);
  const runningRef = useRef<BackupTab | null>(null);
  const picks = useRef(0);
  const fileInput = useRef<HTMLInputElement>(null);
  const tabButtons = useRef(new Map<BackupTab, HTMLButtonElement>());

  // The host may change the asked-for tab or its selection while the dialog is open.
  if (seenInitialTab !== props.initialTab) {
    setSeenInitialTab(props.initialTab);
    setTab(backupTabOf(props.initialTab));
  }
  if (seenSelection !== givenSelection) {
    setSeenSelection(givenSelection);
    setSelection(givenSelection);
    setFile(null);
  }

  const clearMessages = () => {
    setError(null);
    setSuccess(null);
  };

  const chooseTab = (next: BackupTab) => {
    setTab(next);
    clearMessages();
  };

  const onTabKey = (event: KeyboardEvent<HTMLDivElement>) => {
    const next = tabAfterKey(tab, event.key);
    if (next === null) return;
    event.preventDefault();
    chooseTab(next);
    tabButtons.current.get(next)?.focus();
  };

  /** Runs one action at a time; a failed hand-off ends it without a message. */
  const run = async (action: BackupTab, work: () => Promise<string>) => {
    runningRef.current = action;
    setRunning(action);
    clearMessages();
    try {
      setSuccess(await work());
    } catch {
      // The hand-off reports its own failures; the fields stay as they are.
    } finally {
      runningRef.current = null;
      setRunning(null);
    }
  };

  const unavailable = (message: string) => {
    setSuccess(null);
    setError(message);
  };

  const exportEncrypted = (event: FormEvent) => {
    event.preventDefault();
    if (runningRef.current !== null) return;
    const checked = checkPassphrase(passphrase, s);
    if ("error" in checked) return setError(checked.error);
    const handOff = props.onExportEncryptedBackup;
    if (!handOff) return unavailable(s.encryptedExportUnavailable);
    void run("encrypted", async () => {
      await handOff({ fileName: ENCRYPTED_BACKUP_NAME, passphrase: checked.passphrase });
      return s.encryptedExportSuccess(ENCRYPTED_BACKUP_NAME);
    });
  };

  const exportZip = () => {
    if (runningRef.current !== null) return;
    const handOff = props.onExportPlainZip;
    if (!handOff) return unavailable(s.plainZipExportUnavailable);
    void run("zip", async () => {
      await handOff({ fileName: PLAIN_ZIP_NAME, preserveFolderHierarchy: true, includeManifestJson: true });
      return s.plainZipExportSuccess(PLAIN_ZIP_NAME);
    });
  };

  const pickFile = async (event: ChangeEvent<HTMLInputElement>) => {
    const chosen = event.target.files?.[0];
    event.target.value = "";
    if (!chosen) return;
    if (!isBackupFileName(chosen.name)) {
      setSuccess(null);
      setError(s.errInvalidBackupFile);
      return;
    }
    clearMessages();
    setConfirmed(false);
    const pick = ++picks.current;
    const inspect = props.inspectBackupFile;
    let next: BackupSelection;
    if (inspect) {
      try {
        next = await inspect(chosen);
      } catch {
        // The hand-off reports its own failures; the dialog keeps its earlier choice.
        return;
      }
    } else {
      // Nothing has read the file, so there are no contents to preview.
      next = { fileName: chosen.name, counts: null };
    }
    if (pick !== picks.current) return;
    setFile(chosen);
    setSelection(next);
  };

  const restore = (event: FormEvent) => {
    event.preventDefault();
    if (runningRef.current !== null) return;
    const checked = checkRestore({ selection, key: recoveryKey, confirmedOverwrite: confirmed }, s);
    if ("error" in checked) return setError(checked.error);
    const chosen = selection as BackupSelection;
    const handOff = props.onRestoreBackup;
    if (!handOff) return unavailable(s.restoreUnavailable);
    void run("restore", async () => {
      const answer = await handOff({
        fileName: chosen.fileName,
        file,
        recoveryKeyOrPassphrase: checked.key,
        confirmedOverwrite: true,
        assignFreshDeviceId: true,
        counts: chosen.counts,
      });
      const id = answer && typeof answer === "object" ? answer.freshDeviceId : null;
      return id ? s.restoreSuccessMsg(id) : s.restoreSuccessNoIdMsg;
    });
  };

  const foot = (submitLabel: string, action: BackupTab, onSubmit?: () => void) => (
    <div className="dkfoot">
      <KitButton kind="secondary" onClick={props.onClose}>
        {s.cancel}
      </KitButton>
      <KitButton kind="primary" type={onSubmit ? "button" : "submit"} disabled={running === action} onClick={onSubmit}>
        {submitLabel}
      </KitButton>
    </div>
  );

  const panelProps = (key: BackupTab) => ({
    id: `backup-panel-${key}`,
    role: "tabpanel",
    "aria-labelledby": `backup-tab-${key}`,
    className: "bkpanel",
  });

  return (
    <KitDialog
      width={DIALOG_WIDTHS.backup}
      icon="settings"
      heading={s.backupModalTitle}
      closeLabel={s.closeDialog}
      onClose={props.onClose}
      testId="backup-restore-dialog"
    >
      <div className="bktabs" role="tablist" aria-label={s.backupModalTitle} onKeyDown={onTabKey}>
        {BACKUP_TABS.map((key) => (
          <button
            key={key}
            ref={(element) => {
              if (element) tabButtons.current.set(key, element);
              else tabButtons.current.delete(key);
            }}
            type="button"
            role="tab"
            id={`backup-tab-${key}`}
            aria-controls={`backup-panel-${key}`}
            aria-selected={tab === key}
            tabIndex={tab === key ? 0 : -1}
            className={tab === key ? "bktab on" : "bktab"}
            onClick={() => chooseTab(key)}
          >
            {tabLabel(key, s)}
          </button>
        ))}
      </div>
      {error !== null && <ErrorBanner message={error} testId="backup-error" />}
      {success !== null && <SuccessBanner message={success} testId="backup-success" />}

      {tab === "encrypted" && (
        <form {...panelProps("encrypted")} onSubmit={exportEncrypted} noValidate>
          <KitCard>
            <h3>{s.encryptedHeading}</h3>
            <p>{s.encryptedDesc}</p>
            <p className="bkcounts">{s.countsLine(counts)}</p>
          </KitCard>
          <SecretField
            label={s.backupPassphraseLabel}
            placeholder={s.backupPassphrasePlaceholder}
            value={passphrase}
            onChange={(value) => {
              setPassphrase(value);
              setError(null);
            }}
          />
          {foot(s.exportBackupCta, "encrypted")}
        </form>
      )}

      {tab === "zip" && (
        <div {...panelProps("zip")}>
          <KitCard>
            <h3>{s.plainZipHeading}</h3>
            <p>{s.plainZipDesc}</p>
            <div className="bkhierarchy" data-testid="zip-hierarchy-preview">
              <div className="bkhiertitle">{s.plainZipHierarchyTitle}</div>
              {hierarchy.map((path, index) => (
                <div key={index} className="bkpath">
                  {path}
                </div>
              ))}
            </div>
            <p className="bkdue">{s.plainZipUnencryptedNote}</p>
          </KitCard>
          {foot(s.exportPlainZipCta, "zip", exportZip)}
        </div>
      )}

      {tab === "restore" && (
        <form {...panelProps("restore")} onSubmit={restore} noValidate>
          <KitCard>
            <h3>{s.restoreHeading}</h3>
            <div className="bkfile">
              <div className="bkfilelabel">{s.chooseBackupFileLabel}</div>
              <div className="bkfilename" data-testid="restore-backup-file-name">
                {selection ? selection.fileName : s.noBackupSelected}
              </div>
            </div>
            <div>
              <KitButton kind="secondary" onClick={() => fileInput.current?.click()}>
                <Icon name="upload" size={16} />
                <span>{s.chooseBackupBtn}</span>
              </KitButton>
              <input
                ref={fileInput}
                type="file"
                accept={BACKUP_EXTENSION}
                hidden
                data-testid="restore-backup-file-input"
                onChange={(event) => void pickFile(event)}
              />
            </div>
            {selection?.counts && (
              <div className="bknotice" data-testid="restore-backup-counts">
                <div className="bknoticetitle">{s.countsHeading}</div>
                <div>{s.countsLine(selection.counts)}</div>
              </div>
            )}
            <div className="bknotice" data-testid="fresh-device-id-notice">
              <div className="bknoticetitle">{s.freshDeviceIdTitle}</div>
              <div>{s.freshDeviceIdBody}</div>
            </div>
          </KitCard>
          <SecretField
            label={s.recoveryKeyLabel}
            placeholder={s.recoveryKeyPlaceholder}
            value={recoveryKey}
            onChange={(value) => {
              setRecoveryKey(value);
              setError(null);
            }}
          />
          <div className="bkwarn">
            <div className="bkwarnline">
              <WarningIcon colour={DUE} />
              <span>{s.overwriteWarnBanner}</span>
            </div>
            <label className="bkconfirm">
              <input
                type="checkbox"
                checked={confirmed}
                onChange={(event) => {
                  setConfirmed(event.target.checked);
                  if (event.target.checked) setError(null);
                }}
              />
              <span>{s.overwriteConfirmCheckbox}</span>
            </label>
          </div>
          {foot(s.restoreNowCta, "restore")}
        </form>
      )}
    </KitDialog>
  );
}
