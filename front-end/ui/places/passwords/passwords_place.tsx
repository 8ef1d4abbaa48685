// The password vault screen: a locked list, unlock by passphrase or Recovery Key, reveal and copy,
// a new-entry form and a lock five minutes after each unlock. Secrets live in this screen's state
// only: never logged, never stored, wiped from the clipboard when the vault locks or is left.
import { useCallback, useEffect, useRef, useState, type FormEvent } from "react";
import { inLanguage } from "../../../foundation/language_pick";
import { Icon } from "../../page_kit/icon";
import {
  ActionButton,
  BodyText,
  Card,
  ConfirmOverlay,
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
  SecondaryButton,
  SectionTitle,
  SmallLabel,
} from "../place_kit";
import { ACTIVE_RECOVERY_KEY } from "../recovery_keys";
import { ClipboardGuard } from "./clipboard_guard";
import { passwordsStrings } from "./passwords_strings";
import {
  AUTO_LOCK_MS,
  DEMO_VAULT,
  emptyVaultForm,
  HIDDEN_SECRET,
  newVaultEntry,
  passphraseAccepted,
  recoveryKeyAccepted,
  type VaultEntry,
  type VaultForm,
} from "./vault_model";

export interface PasswordsPlaceProps {
  lang: string;
}

type VaultError = "passphrase" | "recovery" | null;

export function PasswordsPlace({ lang }: PasswordsPlaceProps) {
  const s = passwordsStrings(lang);
  const [locked, setLocked] = useState(true);
  const [passphrase, setPassphrase] = useState("");
  const [error, setError] = useState<VaultError>(null);
  const [sheetOpen, setSheetOpen] = useState(false);
  const [recovery, setRecovery] = useState("");
  const [revealed, setRevealed] = useState<ReadonlySet<string>>(new Set());
  const [copiedId, setCopiedId] = useState<string | null>(null);
  const [formOpen, setFormOpen] = useState(false);
  const [entries, setEntries] = useState<VaultEntry[]>(() => [...DEMO_VAULT]);
  const [selectedId, setSelectedId] = useState<string>("v-1");
  const [form, setForm] = useState<VaultForm>(emptyVaultForm);
  const guard = useRef(new ClipboardGuard()).current;

  const lock = useCallback(() => {
    setLocked(true);
    setRevealed(new Set());
    setFormOpen(false);
    setForm(emptyVaultForm());
    setCopiedId(null);
    void guard.wipe();
  }, [guard]);

  const unlock = () => {
    setError(null);
    setLocked(false);
    setRevealed(new Set());
  };

  // One timer per unlock; activity does not restart it, locking or leaving cancels it.
  useEffect(() => {
    if (locked) return;
    const timer = setTimeout(lock, AUTO_LOCK_MS);
    return () => clearTimeout(timer);
  }, [locked, lock]);

  useEffect(() => () => void guard.wipe(), [guard]);

  const unlockByPassphrase = (event: FormEvent) => {
    event.preventDefault();
    if (!passphraseAccepted(passphrase)) {
      setError("passphrase");
      return;
    }
    setPassphrase("");
    unlock();
  };

  const unlockByRecovery = (event: FormEvent) => {
    event.preventDefault();
    if (!recoveryKeyAccepted(recovery)) {
      setError("recovery");
      return;
    }
    setRecovery("");
    setSheetOpen(false);
    unlock();
  };

  const save = (event: FormEvent) => {
    event.preventDefault();
    const added = newVaultEntry(form, entries);
    if (!added) return;
    setEntries((current) => [added, ...current]);
    setSelectedId(added.id);
    setForm(emptyVaultForm());
    setFormOpen(false);
  };

  const shown = entries.find((entry) => entry.id === selectedId) ?? entries[0] ?? null;
  const set = <K extends keyof VaultForm>(key: K, value: VaultForm[K]) => setForm((current) => ({ ...current, [key]: value }));

  return (
    <PlacePage screen="passwords">
      <ListPane label={s.listPane}>
        <HeaderRow>
          <PageTitle>{s.title}</PageTitle>
          {!locked && (
            <ActionButton quiet={formOpen} onClick={() => setFormOpen((open) => !open)}>
              {formOpen ? s.cancel : s.newPassword}
            </ActionButton>
          )}
        </HeaderRow>
        <BodyText>{locked ? s.lockedLine : s.unlockedLine}</BodyText>
        <div className="pk-stack">
          {entries.map((entry) => (
            <ListRow
              key={entry.id}
              selected={entry.id === shown?.id}
              onSelect={() => {
                setSelectedId(entry.id);
                setFormOpen(false);
              }}
            >
              <RowText title={entry.title} line={entry.username} wide>
                <SmallLabel>{locked ? s.locked : s.unlocked}</SmallLabel>
              </RowText>
            </ListRow>
          ))}
        </div>
      </ListPane>
      <InspectorPane label={s.inspectorPane}>
        {locked ? (
          <form className="pk-card" onSubmit={unlockByPassphrase}>
            <Icon name="passwords" size={22} />
            <SectionTitle>{s.unlockVault}</SectionTitle>
            <BodyText>{s.unlockIntro}</BodyText>
            <FieldLabel text={s.passphrase}>
              <input
                type="password"
                autoComplete="off"
                spellCheck={false}
                placeholder={s.passphrasePlaceholder}
                value={passphrase}
                onChange={(event) => setPassphrase(event.target.value)}
              />
            </FieldLabel>
            {error && !sheetOpen && (
              <p className="pk-due pw-error" role="alert">
                {error === "passphrase" ? s.badPassphrase : s.badRecoveryKey}
              </p>
            )}
            <div className="pk-buttons">
              <ActionButton quiet={sheetOpen} type="submit">
                {s.unlock}
              </ActionButton>
              <SecondaryButton
                onClick={() => {
                  setError(null);
                  setSheetOpen(true);
                }}
              >
                {s.recoveryKey}
              </SecondaryButton>
            </div>
          </form>
        ) : formOpen ? (
          <form className="pk-card" aria-label={s.newPasswordForm} onSubmit={save}>
            <HeaderRow>
              <SectionTitle>{s.newPasswordHeading}</SectionTitle>
              <SecondaryButton onClick={lock}>{s.lockForm}</SecondaryButton>
            </HeaderRow>
            <FieldLabel text={s.entryTitle}>
              <input type="text" required value={form.title} onChange={(event) => set("title", event.target.value)} />
            </FieldLabel>
            <FieldLabel text={s.username}>
              <input type="text" autoComplete="off" value={form.username} onChange={(event) => set("username", event.target.value)} />
            </FieldLabel>
            <FieldLabel text={s.password}>
              <input
                type="password"
                required
                autoComplete="new-password"
                spellCheck={false}
                value={form.secret}
                onChange={(event) => set("secret", event.target.value)}
              />
            </FieldLabel>
            <FieldLabel text={s.webAddress}>
              <input type="text" value={form.webAddress} onChange={(event) => set("webAddress", event.target.value)} />
            </FieldLabel>
            <div className="pk-buttons">
              <SecondaryButton onClick={() => setFormOpen(false)}>{s.cancel}</SecondaryButton>
              <PrimaryButton type="submit">{s.savePassword}</PrimaryButton>
            </div>
          </form>
        ) : (
          shown && (
            <Card>
              <HeaderRow>
                <div className="pk-rowtext">
                  <SectionTitle>{shown.title}</SectionTitle>
                  <SmallLabel>{s.timerActive}</SmallLabel>
                </div>
                <SecondaryButton onClick={lock}>{s.lockCard}</SecondaryButton>
              </HeaderRow>
              <FactList
                termWidth={140}
                rows={[
                  [s.username, shown.username],
                  [s.webAddress, shown.webAddress],
                  [s.password, <span className="pw-secret">{revealed.has(shown.id) ? shown.secret : HIDDEN_SECRET}</span>],
                ]}
              />
              <div className="pk-buttons">
                <SecondaryButton
                  onClick={() =>
                    setRevealed((current) => {
                      const next = new Set(current);
                      if (next.has(shown.id)) next.delete(shown.id);
                      else next.add(shown.id);
                      return next;
                    })
                  }
                >
                  {revealed.has(shown.id) ? s.hide : s.reveal}
                </SecondaryButton>
                <SecondaryButton
                  onClick={() => {
                    setCopiedId(shown.id);
                    void guard.copy(shown.secret);
                  }}
                >
                  {s.copy}
                </SecondaryButton>
              </div>
              {copiedId === shown.id && <Notice role="status">{s.copied}</Notice>}
              <SectionTitle>
                {s.history} ({shown.history.length})
              </SectionTitle>
              {shown.history.length === 0 ? (
                <BodyText>{s.noHistory}</BodyText>
              ) : (
                <ul className="pk-plain">
                  {shown.history.map((item) => (
                    <li key={item.id}>
                      {item.timestamp} - {inLanguage(lang, item.reason)} ({item.device})
                    </li>
                  ))}
                </ul>
              )}
            </Card>
          )
        )}
      </InspectorPane>
      {sheetOpen && (
        <ConfirmOverlay label={s.sheet}>
          <form className="pk-stack" onSubmit={unlockByRecovery}>
            <SectionTitle>{s.sheetHeading}</SectionTitle>
            <BodyText>{s.sheetIntro}</BodyText>
            <FieldLabel text={s.recoveryKey}>
              <input
                type="text"
                autoComplete="off"
                spellCheck={false}
                placeholder={ACTIVE_RECOVERY_KEY}
                value={recovery}
                onChange={(event) => setRecovery(event.target.value)}
              />
            </FieldLabel>
            {error === "recovery" && (
              <p className="pk-due pw-error" role="alert">
                {s.badRecoveryKey}
              </p>
            )}
            <div className="pk-buttons">
              <SecondaryButton
                onClick={() => {
                  setRecovery("");
                  setSheetOpen(false);
                }}
              >
                {s.close}
              </SecondaryButton>
              <PrimaryButton type="submit">{s.sheetUnlock}</PrimaryButton>
            </div>
          </form>
        </ConfirmOverlay>
      )}
    </PlacePage>
  );
}
