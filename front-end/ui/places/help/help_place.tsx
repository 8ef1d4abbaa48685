// Offline guides and a feedback form that hands a prepared e-mail to the system's mail program.
import { useState, type FormEvent } from "react";
import {
  BodyText,
  Card,
  FieldLabel,
  InspectorPane,
  ListPane,
  ListRow,
  Notice,
  PageTitle,
  PlacePage,
  PrimaryButton,
  SectionTitle,
} from "../place_kit";
import { feedbackMailto, openMailto } from "./feedback_mail";
import { GUIDES, helpStrings } from "./help_strings";
import "./help_place.css";

export interface HelpPlaceProps {
  lang: string;
  onMailto?(address: string): void;
}

export function HelpPlace({ lang, onMailto }: HelpPlaceProps) {
  const s = helpStrings(lang);
  const [guideId, setGuideId] = useState(GUIDES[0].id);
  const [subject, setSubject] = useState("");
  const [message, setMessage] = useState("");
  const [refused, setRefused] = useState(false);
  const [mailto, setMailto] = useState<string | null>(null);
  const guide = GUIDES.find((candidate) => candidate.id === guideId) ?? GUIDES[0];

  const submit = (event: FormEvent) => {
    event.preventDefault();
    const outcome = feedbackMailto(subject, message);
    if (outcome.kind === "refused") {
      setRefused(true);
      return;
    }
    setRefused(false);
    setMailto(outcome.address);
    if (onMailto) onMailto(outcome.address);
    else openMailto(outcome.address);
  };

  return (
    <PlacePage screen="help">
      <ListPane label={s.guidePane}>
        <PageTitle>{s.title}</PageTitle>
        <BodyText>{s.intro}</BodyText>
        <div className="pk-stack">
          {GUIDES.map((entry) => (
            <ListRow key={entry.id} selected={entry.id === guide.id} onSelect={() => setGuideId(entry.id)}>
              <span className="pk-rowtitle">{s.guideTitle(entry)}</span>
            </ListRow>
          ))}
        </div>
        <Card>
          <SectionTitle>{s.guideTitle(guide)}</SectionTitle>
          <BodyText>{s.guideBody(guide)}</BodyText>
        </Card>
      </ListPane>
      <InspectorPane label={s.feedbackPane}>
        <form className="pk-card" onSubmit={submit} noValidate>
          <SectionTitle>{s.sendFeedback}</SectionTitle>
          <BodyText>{s.feedbackIntro}</BodyText>
          <FieldLabel text={s.subject}>
            <input type="text" placeholder={s.subjectPlaceholder} value={subject} onChange={(event) => setSubject(event.target.value)} />
          </FieldLabel>
          <FieldLabel text={s.message}>
            <textarea
              className="hp-message"
              rows={5}
              placeholder={s.messagePlaceholder}
              value={message}
              onChange={(event) => setMessage(event.target.value)}
            />
          </FieldLabel>
          {refused && <Notice role="alert">{s.missingFields}</Notice>}
          {mailto && (
            <div className="pk-notice hp-handoff" role="status" data-mailto-href={mailto}>
              {s.handedOff(mailto)}
            </div>
          )}
          <div className="pk-buttons">
            <PrimaryButton type="submit">{s.openMail}</PrimaryButton>
          </div>
        </form>
      </InspectorPane>
    </PlacePage>
  );
}
