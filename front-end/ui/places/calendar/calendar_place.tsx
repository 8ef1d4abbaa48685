// A month grid of events, expiry dates and wanted-back dates, with the agenda beside it. Events
// added here live in the screen only.
import { useEffect, useMemo, useState, type FormEvent } from "react";
import type { AppClock } from "../../../foundation/app_clock";
import { longDate } from "../../../foundation/local_dates";
import type { RecordsRepository } from "../../../foundation/records";
import { createTranslator } from "../../../foundation/translator";
import {
  ActionButton,
  BodyText,
  Card,
  ConfirmOverlay,
  DueLabel,
  FieldLabel,
  HeaderRow,
  InspectorPane,
  LinkButton,
  ListPane,
  PageTitle,
  PlacePage,
  PrimaryButton,
  SecondaryButton,
  SectionTitle,
  SmallLabel,
  usePlaceData,
} from "../place_kit";
import {
  agendaOf,
  demoEvents,
  eventFromDraft,
  loadDeadlines,
  monthGrid,
  shiftMonth,
  todayOf,
  yearMonthOf,
  type AgendaItem,
  type CalendarEvent,
  type RepeatRule,
  type YearMonth,
} from "./calendar_model";
import { calendarStrings } from "./calendar_strings";
import "./calendar_place.css";

export interface CalendarPlaceProps {
  repo?: RecordsRepository;
  clock?: AppClock;
  lang: string;
}

const WEEKDAY_ORDER = [1, 2, 3, 4, 5, 6, 0];
const ITEMS_PER_CELL = 2;

export function CalendarPlace(props: CalendarPlaceProps) {
  const { repo, clock } = usePlaceData(props.repo, props.clock);
  const { lang } = props;
  const s = calendarStrings(lang);
  const t = useMemo(() => createTranslator(lang), [lang]);
  const today = todayOf(clock);

  const [shown, setShown] = useState<YearMonth>(() => yearMonthOf(today));
  const [selected, setSelected] = useState<string | null>(null);
  const [events, setEvents] = useState<CalendarEvent[]>(() => demoEvents(today));
  const [deadlines, setDeadlines] = useState<AgendaItem[]>([]);
  const [dialogOpen, setDialogOpen] = useState(false);
  const [title, setTitle] = useState("");
  const [date, setDate] = useState(today);
  const [time, setTime] = useState("09:30");
  const [repeat, setRepeat] = useState<RepeatRule>("none");

  useEffect(() => {
    let live = true;
    void loadDeadlines(repo, clock, t, s).then((found) => {
      if (live) setDeadlines(found);
    });
    return () => {
      live = false;
    };
  }, [repo, clock, t, s]);

  const agenda = agendaOf(events, deadlines, s);
  const grid = monthGrid(shown);
  const listed = selected === null ? agenda : agenda.filter((item) => item.date === selected);

  const toggleDialog = () => {
    if (dialogOpen) {
      setDialogOpen(false);
      return;
    }
    setDate(selected ?? today);
    setDialogOpen(true);
  };

  const save = (event: FormEvent) => {
    event.preventDefault();
    const added = eventFromDraft({ title, date, time, repeat }, events);
    if (!added) return;
    setEvents((current) => [...current, added]);
    setShown(yearMonthOf(added.date));
    setSelected(added.date);
    setTitle("");
    setDialogOpen(false);
  };

  return (
    <PlacePage screen="calendar">
      <ListPane label={s.gridPane}>
        <HeaderRow>
          <PageTitle>
            {t.t(`date.month.${shown.month - 1}`)} {shown.year}
          </PageTitle>
          <ActionButton quiet={dialogOpen} onClick={toggleDialog}>
            {s.newEvent}
          </ActionButton>
        </HeaderRow>
        <div className="pk-buttons">
          <SecondaryButton aria-label={s.prevSpoken} onClick={() => setShown((current) => shiftMonth(current, -1))}>
            {s.prev}
          </SecondaryButton>
          <SecondaryButton
            onClick={() => {
              setShown(yearMonthOf(today));
              setSelected(null);
            }}
          >
            {t.t("today.title")}
          </SecondaryButton>
          <SecondaryButton aria-label={s.nextSpoken} onClick={() => setShown((current) => shiftMonth(current, 1))}>
            {s.next}
          </SecondaryButton>
        </div>
        <div className="cal-grid" data-testid="month-grid">
          {WEEKDAY_ORDER.map((weekday) => (
            <span key={`wd-${weekday}`} className="cal-weekday">
              {t.t(`date.weekdayShort.${weekday}`)}
            </span>
          ))}
          {Array.from({ length: grid.leading }, (_, index) => (
            <span key={`gap-${index}`} className="cal-gap" data-testid="empty-cell" />
          ))}
          {grid.days.map((day) => {
            const items = agenda.filter((item) => item.date === day).slice(0, ITEMS_PER_CELL);
            const classes = ["cal-day"];
            if (day === today) classes.push("today");
            if (day === selected) classes.push("selected");
            return (
              <button
                key={day}
                type="button"
                className={classes.join(" ")}
                data-date={day}
                aria-pressed={day === selected}
                aria-current={day === today ? "date" : undefined}
                onClick={() => setSelected((current) => (current === day ? null : day))}
              >
                <span className="cal-num">{Number(day.slice(8))}</span>
                {items.map((item) => (
                  <span key={item.id} className={item.kind === "event" ? "cal-item event" : "cal-item deadline"}>
                    {item.title}
                  </span>
                ))}
              </button>
            );
          })}
        </div>
      </ListPane>
      <InspectorPane label={s.agendaPane}>
        <HeaderRow>
          <SectionTitle>{selected === null ? s.agendaAll : s.agendaOn(longDate(t, selected))}</SectionTitle>
          {selected !== null && <LinkButton onClick={() => setSelected(null)}>{s.showAll}</LinkButton>}
        </HeaderRow>
        {listed.length === 0 ? (
          <BodyText>{s.noItems}</BodyText>
        ) : (
          <ul className="pk-plain cal-agenda">
            {listed.map((item) => (
              <li key={item.id}>
                <Card className="cal-card">
                  <span className="cal-cardtitle">{item.title}</span>
                  {item.kind === "event" ? <SmallLabel>{item.badge}</SmallLabel> : <DueLabel>{item.badge}</DueLabel>}
                  <BodyText>
                    {item.detail} ({longDate(t, item.date)})
                  </BodyText>
                </Card>
              </li>
            ))}
          </ul>
        )}
      </InspectorPane>
      {dialogOpen && (
        <ConfirmOverlay label={s.addEvent}>
          <form className="pk-stack" onSubmit={save}>
            <HeaderRow>
              <SectionTitle>{s.addEvent}</SectionTitle>
              <SecondaryButton onClick={() => setDialogOpen(false)}>{s.close}</SecondaryButton>
            </HeaderRow>
            <FieldLabel text={s.eventTitle}>
              <input
                type="text"
                required
                placeholder={s.eventTitlePlaceholder}
                value={title}
                onChange={(event) => setTitle(event.target.value)}
              />
            </FieldLabel>
            <FieldLabel text={s.date}>
              <input type="date" required value={date} onChange={(event) => setDate(event.target.value)} />
            </FieldLabel>
            <FieldLabel text={s.time}>
              <input type="time" value={time} onChange={(event) => setTime(event.target.value)} />
            </FieldLabel>
            <FieldLabel text={s.repeatRule}>
              <select value={repeat} onChange={(event) => setRepeat(event.target.value as RepeatRule)}>
                <option value="none">{s.repeatNone}</option>
                <option value="weekly">{s.weekly}</option>
                <option value="monthly">{s.monthly}</option>
                <option value="yearly">{s.yearly}</option>
              </select>
            </FieldLabel>
            <div className="pk-buttons">
              <SecondaryButton onClick={() => setDialogOpen(false)}>{s.cancel}</SecondaryButton>
              <PrimaryButton type="submit">{s.saveEvent}</PrimaryButton>
            </div>
          </form>
        </ConfirmOverlay>
      )}
    </PlacePage>
  );
}
