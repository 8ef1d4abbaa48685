// Phone pairing and sync, backup, vault auto-lock and Recovery Key, and the expiry reminder
// window. Only the sync state is read; every choice here changes the screen alone.
import { useEffect, useState } from "react";
import type { AppClock } from "../../../foundation/app_clock";
import type { RecordsRepository, SyncStatusRecord } from "../../../foundation/records";
import {
  ActionButton,
  BodyText,
  Card,
  ConfirmOverlay,
  FieldLabel,
  HeaderRow,
  InspectorPane,
  ListPane,
  Notice,
  PageTitle,
  PlacePage,
  PrimaryButton,
  SecondaryButton,
  SectionTitle,
  SmallLabel,
  usePlaceData,
} from "../place_kit";
import { ACTIVE_RECOVERY_KEY, REGENERATED_RECOVERY_KEY } from "../recovery_keys";
import { lastSyncedTime } from "./settings_model";
import { dialogStrings } from "../../dialog_kit/dialog_strings";
import type { BackupTab } from "../../dialog_kit/backup_tabs";
import { AUTO_LOCK_CHOICES, EXPIRY_CHOICES, settingsStrings, type SettingsStrings } from "./settings_strings";

export interface SettingsPlaceProps {
  repo?: RecordsRepository;
  clock?: AppClock;
  lang: string;
  /** Where a backup is really made or restored; without it the buttons say that nothing was. */
  onOpenBackup?(tab: BackupTab): void;
  /** Where the phone is really synced or a sync file saved; without it the sync buttons are off. */
  onOpenSync?(): void;
}

type Status = ((s: SettingsStrings) => string) | null;

export function SettingsPlace(props: SettingsPlaceProps) {
  const { repo, clock } = usePlaceData(props.repo, props.clock);
  const s = settingsStrings(props.lang);
  const [sync, setSync] = useState<SyncStatusRecord>(() => ({
    pairedWith: "phone",
    status: "in-sync",
    lastSyncedAt: clock.now,
  }));
  const [autoLock, setAutoLock] = useState("5");
  const [expiryDays, setExpiryDays] = useState("30");
  const [recoveryKey, setRecoveryKey] = useState(ACTIVE_RECOVERY_KEY);
  const [confirmRestore, setConfirmRestore] = useState(false);
  const [confirmRegenerate, setConfirmRegenerate] = useState(false);
  const [status, setStatus] = useState<Status>(null);

  useEffect(() => {
    let live = true;
    repo.getSyncState().then(
      (state) => live && setSync(state),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [repo]);

  const say = (message: (texts: SettingsStrings) => string) => setStatus(() => message);
  // The backup dialog does the work and tells how it went; with no dialog nothing happens, and
  // these buttons say so in the dialog's own words instead of claiming a backup.
  const backup = (tab: BackupTab) => {
    if (props.onOpenBackup) {
      setStatus(null);
      props.onOpenBackup(tab);
      return;
    }
    const d = dialogStrings(props.lang);
    const unavailable = { encrypted: d.encryptedExportUnavailable, zip: d.plainZipExportUnavailable, restore: d.restoreUnavailable };
    say(() => unavailable[tab]);
  };
  const overlayOpen = confirmRestore || confirmRegenerate;
  const lastSynced = lastSyncedTime(sync, clock.offsetMinutes);

  return (
    <PlacePage screen="settings">
      <ListPane label={s.syncPane}>
        <PageTitle>{s.title}</PageTitle>
        <Card>
          <HeaderRow>
            <SectionTitle>{s.syncTitle}</SectionTitle>
            <SmallLabel>{sync.status === "in-sync" ? s.inSync : s.notPaired}</SmallLabel>
          </HeaderRow>
          <BodyText>{s.lastSynced(lastSynced)}</BodyText>
          <div className="pk-buttons">
            {/* The sync dialog syncs and saves sync files and says how it went; nothing here claims it. */}
            <ActionButton quiet={overlayOpen} disabled={!props.onOpenSync} onClick={() => props.onOpenSync?.()}>
              {s.syncNow}
            </ActionButton>
            <SecondaryButton disabled={!props.onOpenSync} onClick={() => props.onOpenSync?.()}>
              {s.saveSyncFile}
            </SecondaryButton>
          </div>
        </Card>
        <Card>
          <SectionTitle>{s.backupTitle}</SectionTitle>
          <BodyText>{s.backupIntro}</BodyText>
          <div className="pk-buttons">
            <SecondaryButton onClick={() => backup("encrypted")}>{s.downloadBackup}</SecondaryButton>
            <SecondaryButton onClick={() => backup("zip")}>{s.plainZip}</SecondaryButton>
            <SecondaryButton onClick={() => setConfirmRestore(true)}>{s.restoreBackup}</SecondaryButton>
          </div>
        </Card>
      </ListPane>
      <InspectorPane label={s.vaultPane}>
        {status && <Notice role="status">{status(s)}</Notice>}
        <Card>
          <SectionTitle>{s.vaultTitle}</SectionTitle>
          <FieldLabel text={s.autoLock}>
            <select
              value={autoLock}
              onChange={(event) => {
                const minutes = event.target.value;
                setAutoLock(minutes);
                say((texts) => texts.autoLockSet(minutes));
              }}
            >
              {AUTO_LOCK_CHOICES.map((minutes) => (
                <option key={minutes} value={minutes}>
                  {s.autoLockOptions[minutes]}
                </option>
              ))}
            </select>
          </FieldLabel>
          <BodyText>
            {s.activeKey} <span className="st-key">{recoveryKey}</span>
          </BodyText>
          <div className="pk-buttons">
            <SecondaryButton onClick={() => setConfirmRegenerate(true)}>{s.regenerate}</SecondaryButton>
          </div>
        </Card>
        <Card>
          <SectionTitle>{s.expiryTitle}</SectionTitle>
          <BodyText>{s.expiryIntro}</BodyText>
          <FieldLabel text={s.expiryDays}>
            <select
              value={expiryDays}
              onChange={(event) => {
                const days = event.target.value;
                setExpiryDays(days);
                say((texts) => texts.expirySet(days));
              }}
            >
              {EXPIRY_CHOICES.map((days) => (
                <option key={days} value={days}>
                  {s.expiryOptions[days]}
                </option>
              ))}
            </select>
          </FieldLabel>
        </Card>
      </InspectorPane>
      {confirmRestore && (
        <ConfirmOverlay label={s.restorePane}>
          <SectionTitle>{s.restoreTitle}</SectionTitle>
          <BodyText>{s.restoreBody}</BodyText>
          <div className="pk-buttons">
            <SecondaryButton onClick={() => setConfirmRestore(false)}>{s.cancel}</SecondaryButton>
            <PrimaryButton
              onClick={() => {
                setConfirmRestore(false);
                backup("restore");
              }}
            >
              {s.confirmRestore}
            </PrimaryButton>
          </div>
        </ConfirmOverlay>
      )}
      {confirmRegenerate && (
        <ConfirmOverlay label={s.regeneratePane}>
          <SectionTitle>{s.regenerateTitle}</SectionTitle>
          <BodyText>{s.regenerateBody}</BodyText>
          <div className="pk-buttons">
            <SecondaryButton onClick={() => setConfirmRegenerate(false)}>{s.cancel}</SecondaryButton>
            <PrimaryButton
              onClick={() => {
                setConfirmRegenerate(false);
                setRecoveryKey(REGENERATED_RECOVERY_KEY);
                say((texts) => texts.keyGenerated(REGENERATED_RECOVERY_KEY));
              }}
            >
              {s.generateKey}
            </PrimaryButton>
          </div>
        </ConfirmOverlay>
      )}
    </PlacePage>
  );
}
