// The dialog through which the user pairs this PC with the phone and looks after the pairing.
// Unpaired: the pattern, the countdown, this PC's comparison code and the field for the phone's
// code; the user's confirmation here is the only thing that lets the phone be recorded as paired.
// Paired: the phone, Sync now with its progress, the conflicts and unpairing. Both: the sync file.
import { useEffect, useId, useRef, useState, type FormEvent, type RefObject } from "react";
import { DIALOG_WIDTHS, ErrorBanner, FIELD_CLASS, KitButton, KitCard, KitDialog, SuccessBanner } from "../dialog_kit/dialog_kit";
import { Icon } from "../page_kit/icon";
import {
  codeDigits,
  countdownText,
  isSyncFileName,
  PATTERN_CELLS,
  patternCells,
  progressCount,
  progressFill,
  progressPhase,
  spacedCode,
  SYNC_FILE_ENDING,
  type SyncProgressView,
} from "./sync_dialog_rules";
import { syncDialogStrings, type SyncDialogStrings } from "./sync_strings";
import "./sync_dialog.css";

export const DEFAULT_EXPIRES_IN_SECONDS = 180;
/** After an unpairing the new offer's countdown is never shorter than this. */
const MIN_SECONDS_AFTER_UNPAIR = 60;
export const DEFAULT_SYNC_FILE_NAME = "Zeltor_Sync_2026-11-30.zltsync";
export const SYNC_FAILED = "Sync failed";

/** The paired phone as the dialog shows it: the service's record, its last sync as display text. */
export interface PairedDevice {
  deviceId: string;
  deviceName: string;
  /** HH:MM or null. */
  lastSyncedAt: string | null;
  sameWifi?: boolean;
  [other: string]: unknown;
}

export interface PairConfirmation {
  sasCode: string;
  qrPayload: string;
}

export type ConflictChoice = "keep-phone" | "keep-pc" | "keep-both";
const CHOICES: readonly ConflictChoice[] = ["keep-phone", "keep-pc", "keep-both"];

export interface SyncConflictSide {
  deviceLabel: string;
  title: string;
  folderName: string;
  placeText: string;
  summary?: string;
  updatedAt: string;
}

export interface SyncConflictEntry {
  id: string;
  recordTitle: string;
  fieldLabel?: string;
  phone: SyncConflictSide;
  pc: SyncConflictSide;
}

export interface SyncDialogProps {
  open?: boolean;
  lang?: string;
  pairedDevice?: PairedDevice | null;
  pairingQrPayload?: string;
  expectedSasCode?: string;
  initialExpiresInSeconds?: number;
  lanBlocked?: boolean;
  conflicts?: readonly SyncConflictEntry[];
  syncProgress?: SyncProgressView | null;
  onClose?(): void;
  onPairConfirm?(confirmation: PairConfirmation): Promise<PairedDevice | null | undefined> | PairedDevice | null | undefined;
  onRefreshQr?(): unknown;
  onSyncNow?(): unknown;
  onResolveConflict?(id: string, choice: ConflictChoice): unknown;
  onUnpairDevice?(): unknown;
  onExportSyncFile?(): unknown;
  onImportSyncFile?(file: File): unknown;
}

type Action = "confirm" | "sync" | "export" | "import" | "unpair";

/** What the banner says of a failure: an error's own message; command failures arrive as plain text. */
function failureText(error: unknown): string {
  return error instanceof Error && error.message ? error.message : SYNC_FAILED;
}

function refusalCode(error: unknown): unknown {
  return typeof error === "object" && error !== null ? (error as { code?: unknown }).code : undefined;
}

export function SyncDialog(props: SyncDialogProps) {
  if (props.open === false) return null;
  return <OpenSyncDialog {...props} />;
}

function OpenSyncDialog({
  lang = "en",
  pairedDevice = null,
  pairingQrPayload = "",
  expectedSasCode = "",
  initialExpiresInSeconds = DEFAULT_EXPIRES_IN_SECONDS,
  lanBlocked = false,
  conflicts = [],
  syncProgress = null,
  onClose,
  onPairConfirm,
  onRefreshQr,
  onSyncNow,
  onResolveConflict,
  onUnpairDevice,
  onExportSyncFile,
  onImportSyncFile,
}: SyncDialogProps) {
  const s = syncDialogStrings(lang);
  const [device, setDevice] = useState<PairedDevice | null>(pairedDevice);
  const [shownText, setShownText] = useState(pairingQrPayload);
  const [refreshCount, setRefreshCount] = useState(0);
  const [secondsLeft, setSecondsLeft] = useState(initialExpiresInSeconds);
  const [enteredCode, setEnteredCode] = useState("");
  const [running, setRunning] = useState<ReadonlySet<Action>>(new Set());
  const [unpairShown, setUnpairShown] = useState(false);
  const [choices, setChoices] = useState<Readonly<Record<string, ConflictChoice>>>({});
  const [error, setError] = useState<string | null>(null);
  const [success, setSuccess] = useState<string | null>(null);
  // Guards a second start in the same tick, before the disabled state has rendered.
  const inFlight = useRef(new Set<Action>());
  const fileInput = useRef<HTMLInputElement>(null);

  // Properties the dialog keeps a working copy of: a new value replaces the copy.
  const [seen, setSeen] = useState({ pairedDevice, pairingQrPayload, initialExpiresInSeconds });
  if (seen.pairedDevice !== pairedDevice) {
    setDevice(pairedDevice);
    setUnpairShown(false);
  }
  if (seen.pairingQrPayload !== pairingQrPayload) setShownText(pairingQrPayload);
  if (seen.initialExpiresInSeconds !== initialExpiresInSeconds) setSecondsLeft(initialExpiresInSeconds);
  if (
    seen.pairedDevice !== pairedDevice ||
    seen.pairingQrPayload !== pairingQrPayload ||
    seen.initialExpiresInSeconds !== initialExpiresInSeconds
  ) {
    setSeen({ pairedDevice, pairingQrPayload, initialExpiresInSeconds });
  }

  const expired = !device && secondsLeft <= 0;
  const busy = running.has("sync") || syncProgress?.active === true;
  const counting = !device && secondsLeft > 0;

  useEffect(() => {
    if (!counting) return;
    const timer = setInterval(() => setSecondsLeft((left) => Math.max(0, left - 1)), 1000);
    return () => clearInterval(timer);
  }, [counting]);

  // Escape first takes back an unpair confirmation; only then does it close the dialog. This runs
  // before the dialog kit's own Escape listener and keeps the key from it. The listener reads the
  // state of the last render: an effect tied to the state would go on swallowing Escape for the
  // moment between a render that hid the confirmation and the effect's clean-up.
  const unpairShownNow = useRef(unpairShown);
  unpairShownNow.current = unpairShown;
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape" || !unpairShownNow.current) return;
      event.preventDefault();
      event.stopPropagation();
      unpairShownNow.current = false;
      setUnpairShown(false);
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);

  const begin = (action: Action): boolean => {
    if (inFlight.current.has(action)) return false;
    inFlight.current.add(action);
    setRunning(new Set(inFlight.current));
    return true;
  };
  const end = (action: Action) => {
    inFlight.current.delete(action);
    setRunning(new Set(inFlight.current));
  };
  const clearMessages = () => {
    setError(null);
    setSuccess(null);
  };

  const refresh = async () => {
    clearMessages();
    setEnteredCode("");
    const next = refreshCount + 1;
    let answer: unknown;
    try {
      answer = await onRefreshQr?.();
    } catch {
      // Without the service's new offer the dialog shows its own refreshed text.
      answer = undefined;
    }
    setShownText(typeof answer === "string" && answer.trim() !== "" ? answer : `${pairingQrPayload}&r=${next}`);
    setRefreshCount(next);
    setSecondsLeft(initialExpiresInSeconds > 0 ? initialExpiresInSeconds : DEFAULT_EXPIRES_IN_SECONDS);
  };

  const confirm = async (event: FormEvent) => {
    event.preventDefault();
    if (inFlight.current.has("confirm") || expired) return;
    const digits = codeDigits(enteredCode);
    if (digits.length !== 6) return setError(s.errSasIncomplete);
    const expected = codeDigits(expectedSasCode);
    if (expected !== "" && expected !== digits) return setError(s.errSasMismatch);
    begin("confirm");
    setError(null);
    try {
      const answer = await onPairConfirm?.({ sasCode: digits, qrPayload: shownText });
      // Without a record in the answer the paired phone arrives through the property.
      if (answer) setDevice(answer);
      setEnteredCode("");
    } catch (refusal) {
      const code = refusalCode(refusal);
      if (code === "sas_rejected") setError(s.errSasMismatch);
      else if (code === "pairing_expired") setSecondsLeft(0);
      else setError(failureText(refusal));
    } finally {
      end("confirm");
    }
  };

  const syncNow = async () => {
    if (inFlight.current.has("sync") || busy) return;
    begin("sync");
    clearMessages();
    try {
      await onSyncNow?.();
      setSuccess(s.syncCompletedMsg);
    } catch (failure) {
      setError(failureText(failure));
    } finally {
      end("sync");
    }
  };

  const choose = async (id: string, choice: ConflictChoice) => {
    setError(null);
    setChoices((current) => ({ ...current, [id]: choice }));
    try {
      await onResolveConflict?.(id, choice);
    } catch (failure) {
      // The conflict is still waiting: take the badge back and say why.
      setChoices((current) => Object.fromEntries(Object.entries(current).filter(([key]) => key !== id)));
      setError(failureText(failure));
    }
  };

  const unpair = async () => {
    if (!begin("unpair")) return;
    clearMessages();
    try {
      await onUnpairDevice?.();
      setDevice(null);
      setUnpairShown(false);
      setSecondsLeft(Math.max(MIN_SECONDS_AFTER_UNPAIR, initialExpiresInSeconds || DEFAULT_EXPIRES_IN_SECONDS));
    } catch (failure) {
      setError(failureText(failure));
    } finally {
      end("unpair");
    }
  };

  const exportFile = async () => {
    if (!begin("export")) return;
    clearMessages();
    try {
      const answer = await onExportSyncFile?.();
      const name = typeof answer === "string" && answer.trim() !== "" ? answer : DEFAULT_SYNC_FILE_NAME;
      setSuccess(s.syncFileExportedMsg(name));
    } catch (failure) {
      setError(failureText(failure));
    } finally {
      end("export");
    }
  };

  const importFile = async (file: File) => {
    if (!isSyncFileName(file.name)) {
      setSuccess(null);
      setError(s.errInvalidSyncFile);
      return;
    }
    if (!begin("import")) return;
    clearMessages();
    try {
      await onImportSyncFile?.(file);
      setSuccess(s.syncFileImportedMsg(file.name));
    } catch (failure) {
      setError(failureText(failure));
    } finally {
      end("import");
    }
  };

  return (
    <KitDialog
      width={DIALOG_WIDTHS.sync}
      icon="sync"
      heading={s.syncTitle}
      closeLabel={s.closeDialog}
      onClose={() => onClose?.()}
      testId="sync-dialog"
    >
      {error !== null && <ErrorBanner message={error} />}
      {success !== null && <SuccessBanner message={success} />}
      {device ? (
        <PairedView
          s={s}
          device={device}
          lanBlocked={lanBlocked}
          busy={busy}
          syncProgress={syncProgress}
          unpairShown={unpairShown}
          unpairing={running.has("unpair")}
          conflicts={conflicts}
          choices={choices}
          onSyncNow={() => void syncNow()}
          onShowUnpair={() => setUnpairShown(true)}
          onHideUnpair={() => setUnpairShown(false)}
          onUnpair={() => void unpair()}
          onChoose={(id, choice) => void choose(id, choice)}
        />
      ) : (
        <KitCard className="sdunpaired">
          <div className="sdrow">
            <h3>{s.unpairedHeading}</h3>
            <span className="sdbadge">{s.sameWifiBadge}</span>
          </div>
          <div className="sdpairing">
            <div className="sdpattern">
              <PairingPattern text={shownText} label={s.qrSpokenLabel} />
              {expired ? (
                <p className="sdcountdown expired" data-testid="pairing-expiry-countdown">
                  {s.qrExpiredAlert}
                </p>
              ) : (
                <p className="sdcountdown" data-testid="pairing-expiry-countdown">
                  {s.qrExpiresIn(countdownText(secondsLeft))}
                </p>
              )}
            </div>
            <div className="sdverify">
              <p>{s.qrStepHint}</p>
              <div className="sdcodebox">
                <span className="sdcodelabel">{s.sasPromptLabel}</span>
                <span className="sdcode" data-testid="expected-sas-code">
                  {s.sasExpectedHint(spacedCode(expectedSasCode))}
                </span>
              </div>
              {expired ? (
                <div className="sdactions">
                  <KitButton kind="primary" onClick={() => void refresh()}>
                    {s.generateNewQrCta}
                  </KitButton>
                </div>
              ) : (
                <CodeForm
                  s={s}
                  value={enteredCode}
                  onChange={(value) => {
                    setEnteredCode(value);
                    setError(null);
                  }}
                  onSubmit={(event) => void confirm(event)}
                  onRefresh={() => void refresh()}
                />
              )}
            </div>
          </div>
        </KitCard>
      )}
      <SyncFileSection
        s={s}
        exporting={running.has("export")}
        importing={running.has("import")}
        fileInput={fileInput}
        onExport={() => void exportFile()}
        onChosen={(file) => void importFile(file)}
      />
    </KitDialog>
  );
}

function CodeForm({
  s,
  value,
  onChange,
  onSubmit,
  onRefresh,
}: {
  s: SyncDialogStrings;
  value: string;
  onChange(value: string): void;
  onSubmit(event: FormEvent): void;
  onRefresh(): void;
}) {
  const fieldId = useId();
  return (
    <form className="sdform" onSubmit={onSubmit} noValidate>
      <label className="dklabel" htmlFor={fieldId}>
        {s.sasInputLabel}
      </label>
      <input
        id={fieldId}
        className={`${FIELD_CLASS} sdcodefield`}
        type="text"
        inputMode="numeric"
        autoComplete="off"
        maxLength={7}
        placeholder={s.sasInputPlaceholder}
        value={value}
        onChange={(event) => onChange(event.target.value)}
      />
      <div className="sdactions">
        <KitButton kind="primary" type="submit">
          {s.confirmPairCta}
        </KitButton>
        <KitButton kind="secondary" onClick={onRefresh}>
          {s.refreshQrBtn}
        </KitButton>
      </div>
    </form>
  );
}

/** The square drawn from the pairing text: finder squares, timing cells and cells from its hash. */
export function PairingPattern({ text, label }: { text: string; label: string }) {
  const cell = 7;
  const margin = 14;
  const size = PATTERN_CELLS * cell + 2 * margin;
  const cells = patternCells(text);
  return (
    <svg
      className="sdqr"
      width={size}
      height={size}
      viewBox={`0 0 ${size} ${size}`}
      role="img"
      aria-label={label}
      data-testid="sync-pairing-qr-svg"
    >
      <rect x={0.5} y={0.5} width={size - 1} height={size - 1} rx={8} fill="#FFFFFF" stroke="var(--line)" strokeWidth={1} />
      {cells.flatMap((row, r) =>
        row.map((dark, c) =>
          dark ? <rect key={`${c}-${r}`} x={margin + cell * c} y={margin + cell * r} width={cell} height={cell} fill="#22253F" /> : null,
        ),
      )}
    </svg>
  );
}

function PairedView({
  s,
  device,
  lanBlocked,
  busy,
  syncProgress,
  unpairShown,
  unpairing,
  conflicts,
  choices,
  onSyncNow,
  onShowUnpair,
  onHideUnpair,
  onUnpair,
  onChoose,
}: {
  s: SyncDialogStrings;
  device: PairedDevice;
  lanBlocked: boolean;
  busy: boolean;
  syncProgress: SyncProgressView | null;
  unpairShown: boolean;
  unpairing: boolean;
  conflicts: readonly SyncConflictEntry[];
  choices: Readonly<Record<string, ConflictChoice>>;
  onSyncNow(): void;
  onShowUnpair(): void;
  onHideUnpair(): void;
  onUnpair(): void;
  onChoose(id: string, choice: ConflictChoice): void;
}) {
  const blocked = lanBlocked || device.sameWifi === false;
  return (
    <>
      <KitCard className="sdpaired">
        <div className="sdrow">
          <div className="sddevice">
            <span className="sdlabel">{s.pairedHeading}</span>
            <span className="sdname">{device.deviceName}</span>
            <span className={blocked ? "sdnet blocked" : "sdnet"}>{blocked ? s.pairedLanBlocked : s.pairedWifiOk}</span>
            <span className="sdlast">{device.lastSyncedAt ? s.lastSyncedLabel(String(device.lastSyncedAt)) : s.neverSynced}</span>
          </div>
          <div className="sdactions">
            <KitButton kind="primary" className="sdsyncnow" disabled={busy} aria-busy={busy} onClick={onSyncNow}>
              <Icon name="sync" size={17} />
              {busy ? s.syncInProgressBtn : s.syncNowCta}
            </KitButton>
            {!unpairShown && (
              <KitButton kind="secondary" onClick={onShowUnpair}>
                {s.unpairDeviceBtn}
              </KitButton>
            )}
          </div>
        </div>
        {busy && <SyncProgressBox s={s} progress={syncProgress ?? {}} />}
        {unpairShown && (
          <div className="sdunpair" role="region" aria-label={s.unpairDeviceBtn}>
            <p>{s.unpairConfirmPrompt(device.deviceName)}</p>
            <div className="sdactions">
              <KitButton kind="secondary" onClick={onHideUnpair}>
                {s.cancel}
              </KitButton>
              <KitButton kind="danger" disabled={unpairing} onClick={onUnpair}>
                {s.unpairConfirmBtn}
              </KitButton>
            </div>
          </div>
        )}
      </KitCard>
      <ConflictsSection s={s} conflicts={conflicts} choices={choices} onChoose={onChoose} />
    </>
  );
}

function SyncProgressBox({ s, progress }: { s: SyncDialogStrings; progress: SyncProgressView }) {
  const phase = progressPhase(progress);
  const phaseText = { receiving: s.progressReceiving, applying: s.progressApplying, sending: s.progressSending }[phase];
  const count = progressCount(progress);
  return (
    <div className="sdprogress" data-testid="sync-live-progress">
      <div className="sdrow">
        <span>{phaseText}</span>
        {count && <span>{s.progressCount(count.done, count.total)}</span>}
      </div>
      <div
        className="sdbar"
        role="progressbar"
        aria-label={phaseText}
        aria-valuemin={0}
        aria-valuemax={progress.totalItems ?? 100}
        aria-valuenow={progress.completedItems ?? 50}
      >
        <div className="sdfill" style={{ width: `${progressFill(progress)}%` }} />
      </div>
    </div>
  );
}

function ConflictsSection({
  s,
  conflicts,
  choices,
  onChoose,
}: {
  s: SyncDialogStrings;
  conflicts: readonly SyncConflictEntry[];
  choices: Readonly<Record<string, ConflictChoice>>;
  onChoose(id: string, choice: ConflictChoice): void;
}) {
  const headingId = useId();
  const waiting = conflicts.filter((conflict) => !choices[conflict.id]).length;
  const choiceText: Record<ConflictChoice, string> = {
    "keep-phone": s.keepPhoneBtn,
    "keep-pc": s.keepPcBtn,
    "keep-both": s.keepBothBtn,
  };
  return (
    <KitCard role="region" aria-labelledby={headingId} className="sdconflicts">
      <h3 id={headingId}>{s.conflictsHeading(waiting)}</h3>
      <p>{conflicts.length > 0 ? s.conflictsSubhead : s.noConflictsMsg}</p>
      {conflicts.map((conflict) => {
        const chosen = choices[conflict.id];
        return (
          <div key={conflict.id} className="sdconflict" data-testid={`conflict-card-${conflict.id}`}>
            <div className="sdrow">
              <strong>
                {conflict.recordTitle}
                {conflict.fieldLabel ? ` (${conflict.fieldLabel})` : ""}
              </strong>
              {chosen && <span className="sdresolved">{s.resolvedBadge(choiceText[chosen])}</span>}
            </div>
            <div className="sdsides">
              <ConflictSide s={s} label={s.phoneVersionLabel} side={conflict.phone} testId={`conflict-phone-${conflict.id}`} />
              <ConflictSide s={s} label={s.pcVersionLabel} side={conflict.pc} testId={`conflict-pc-${conflict.id}`} />
            </div>
            <div className="sdactions">
              {CHOICES.map((choice) => (
                <KitButton
                  key={choice}
                  kind="secondary"
                  className={chosen === choice ? "sdchosen" : undefined}
                  aria-pressed={chosen === choice}
                  onClick={() => onChoose(conflict.id, choice)}
                >
                  {choiceText[choice]}
                </KitButton>
              ))}
            </div>
          </div>
        );
      })}
    </KitCard>
  );
}

function ConflictSide({ s, label, side, testId }: { s: SyncDialogStrings; label: string; side: SyncConflictSide; testId: string }) {
  return (
    <div className="sdside" data-testid={testId}>
      <span className="sdsidelabel">{`${label} (${side.deviceLabel})`}</span>
      <strong>{side.title}</strong>
      <span>{`${s.conflictFolderLabel}: ${side.folderName}`}</span>
      <span>{`${s.conflictPlaceLabel}: ${side.placeText}`}</span>
      {side.summary && <span>{side.summary}</span>}
      <span className="sdedited">{`${s.conflictUpdatedLabel}: ${side.updatedAt}`}</span>
    </div>
  );
}

function SyncFileSection({
  s,
  exporting,
  importing,
  fileInput,
  onExport,
  onChosen,
}: {
  s: SyncDialogStrings;
  exporting: boolean;
  importing: boolean;
  fileInput: RefObject<HTMLInputElement | null>;
  onExport(): void;
  onChosen(file: File): void;
}) {
  const headingId = useId();
  return (
    <section className="sdfile" aria-labelledby={headingId}>
      <h3 id={headingId}>{s.fileSyncHeading}</h3>
      <p>{s.fileSyncHint}</p>
      <div className="sdactions">
        <KitButton kind="secondary" disabled={exporting} onClick={onExport}>
          <Icon name="document" size={16} />
          {s.exportSyncFileBtn}
        </KitButton>
        <KitButton kind="secondary" disabled={importing} onClick={() => fileInput.current?.click()}>
          <Icon name="upload" size={16} />
          {s.importSyncFileBtn}
        </KitButton>
        <input
          ref={fileInput}
          type="file"
          accept={SYNC_FILE_ENDING}
          hidden
          data-testid="zltsync-file-input"
          onChange={(event) => {
            const file = event.target.files?.[0];
            event.target.value = "";
            if (file) onChosen(file);
          }}
        />
      </div>
    </section>
  );
}
