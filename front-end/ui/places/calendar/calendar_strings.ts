// The Calendar place's texts in English and Indonesian.
import { inLanguage } from "../../../foundation/language_pick";

const en = {
  gridPane: "Monthly calendar grid",
  prev: "Prev",
  prevSpoken: "Previous month",
  next: "Next",
  nextSpoken: "Next month",
  newEvent: "New event",
  agendaPane: "Agenda inspector",
  agendaAll: "Agenda & upcoming deadlines",
  agendaOn: (date: string) => `Agenda: ${date}`,
  showAll: "Show all upcoming",
  noItems: "No agenda items on this date.",
  scheduledEvent: "Scheduled event",
  expiresSoon: (title: string) => `${title} expires soon`,
  wantedBack: "Wanted back",
  wantedBackDue: "Wanted back due date",
  addEvent: "Add new event",
  close: "Close",
  eventTitle: "Event title",
  eventTitlePlaceholder: "Example: Quarterly tax review",
  date: "Date",
  time: "Time",
  repeatRule: "Repeat rule",
  repeatNone: "Does not repeat",
  weekly: "Weekly",
  monthly: "Monthly",
  yearly: "Yearly",
  cancel: "Cancel",
  saveEvent: "Save event",
};

export type CalendarStrings = typeof en;

const id: CalendarStrings = {
  gridPane: "Kisi kalender bulanan",
  prev: "Sebelumnya",
  prevSpoken: "Bulan sebelumnya",
  next: "Berikutnya",
  nextSpoken: "Bulan berikutnya",
  newEvent: "Acara baru",
  agendaPane: "Inspektur agenda",
  agendaAll: "Agenda & batas waktu mendatang",
  agendaOn: (date) => `Agenda: ${date}`,
  showAll: "Tampilkan semua",
  noItems: "Tidak ada agenda pada tanggal ini.",
  scheduledEvent: "Acara terjadwal",
  expiresSoon: (title) => `${title} segera berakhir`,
  wantedBack: "Diminta kembali",
  wantedBackDue: "Batas waktu pengembalian tanda tangan",
  addEvent: "Tambah acara baru",
  close: "Tutup",
  eventTitle: "Judul acara",
  eventTitlePlaceholder: "Contoh: Audit pajak kuartal",
  date: "Tanggal",
  time: "Waktu",
  repeatRule: "Pengulangan",
  repeatNone: "Tidak berulang",
  weekly: "Mingguan",
  monthly: "Bulanan",
  yearly: "Tahunan",
  cancel: "Batal",
  saveEvent: "Simpan acara",
};

export function calendarStrings(lang: string): CalendarStrings {
  return inLanguage(lang, { en, id });
}
