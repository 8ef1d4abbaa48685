// The shared texts of the interface, by dotted key, in English and Indonesian.
// Screens with more texts keep their own tables; these are the ones several screens share.

export const LANGUAGES = ["en", "id"] as const;

export type LanguageCode = (typeof LANGUAGES)[number];

export type StringTable = Readonly<Record<string, string>>;

export function isSupportedLanguage(code: unknown): code is LanguageCode {
  return typeof code === "string" && code !== "" && (LANGUAGES as readonly string[]).includes(code);
}

function indexed(prefix: string, names: readonly string[]): Record<string, string> {
  const entries: Record<string, string> = {};
  names.forEach((name, index) => {
    entries[`${prefix}.${index}`] = name;
  });
  return entries;
}

// The folder type's display name is its text in every language.
const folderTypeTexts: Record<string, string> = {
  "folderType.Folder": "Folder",
  "folderType.Expanding File": "Expanding File",
  "folderType.Display Book": "Display Book",
  "folderType.LAF": "LAF",
  "folderType.Ring Binder": "Ring Binder",
  "folderType.Suspension File": "Suspension File",
};

const englishWeekdays = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"];
const englishMonths = [
  "January", "February", "March", "April", "May", "June",
  "July", "August", "September", "October", "November", "December",
];

export const en: StringTable = Object.freeze({
  "app.name": "Zeltor",
  "mark.spoken": "ZLT-01 mark",
  "menu.spoken": "Zeltor menu: Contacts, Passwords, Locations, Draft, Trash, Settings, Help & Feedback",
  "menu.draft": "Draft",
  "menu.contacts": "Contacts",
  "menu.passwords": "Passwords",
  "menu.locations": "Locations",
  "menu.trash": "Trash",
  "menu.settings": "Settings",
  "menu.help": "Help & Feedback",
  "lang.en": "English",
  "lang.id": "Bahasa Indonesia",
  "sync.phone": "Sync with PC, last synced {time}",
  "sync.desktop": "Sync with phone, last synced {time}",
  "search.placeholder": "Search file or folder",
  "today.title": "Today",
  "today.empty": "Nothing to sign today",
  "today.wantedBackToday": "Wanted back today",
  "today.senderPhone": "{name}, {channel}",
  "today.fromLine": "From {org}, received by {channel} at {time}.",
  "today.signatures.one": "One signature, on page {page}.",
  "today.signatures.other": "{n} signatures, on page {page}.",
  "today.moreToSign.one": "{n} more to sign",
  "today.moreToSign.other": "{n} more to sign",
  "today.expiresSoon.one": "{n} document expires soon",
  "today.expiresSoon.other": "{n} documents expire soon",
  "today.openWithoutSigning": "Open without signing",
  "today.seeAll": "See all",
  "queue.byChannel": "{org}, by {channel}",
  "expiry.expiresSoon": "{title} expires soon",
  "expiry.inDays.one": "in {n} day",
  "expiry.inDays.other": "in {n} days",
  "channel.whatsapp": "WhatsApp",
  "channel.email": "email",
  "action.sign": "Sign",
  "action.open": "Open",
  "action.share": "Share",
  "action.upload": "Upload",
  "action.newFolder": "New folder",
  "page.signHere": "Sign here",
  "page.of": "Page {page} of {pages}",
  "files.spoken": "Files",
  "files.allFiles": "All Files",
  "files.favourites": "Favourites",
  "files.showFolderTree": "Show Folder Tree",
  "files.view": "View",
  "files.gridView": "Grid view",
  "files.listView": "List view",
  "place.none": "No place for the paper yet",
  "place.phoneFile": "Paper in {place}",
  "place.phoneFolder": "{type} in {place}",
  "place.tileFolder": "{type}, {place}",
  "preview.spoken": "Selected paper",
  "preview.close": "Close preview",
  "preview.paperOriginal": "Paper original",
  "preview.folder": "Folder",
  "preview.pages": "Pages",
  "nav.spoken": "Main",
  "nav.home": "Home",
  "nav.shared": "Shared",
  "nav.favorite": "Favourites",
  "nav.calendar": "Calendar",
  "camera.open": "Open the camera",
  ...folderTypeTexts,
  ...indexed("date.weekday", englishWeekdays),
  ...indexed("date.weekdayShort", englishWeekdays.map((name) => name.slice(0, 3))),
  ...indexed("date.month", englishMonths),
  ...indexed("date.monthShort", englishMonths.map((name) => name.slice(0, 3))),
  "date.long": "{weekday}, {day} {month}",
  "date.short": "{weekday} {day} {month}",
});

export const id: StringTable = Object.freeze({
  "app.name": "Zeltor",
  "mark.spoken": "Tanda ZLT-01",
  "menu.spoken": "Menu Zeltor: Kontak, Kata Sandi, Lokasi, Draft, Sampah, Pengaturan, Bantuan",
  "menu.draft": "Draft",
  "menu.contacts": "Kontak",
  "menu.passwords": "Kata Sandi",
  "menu.locations": "Lokasi",
  "menu.trash": "Sampah",
  "menu.settings": "Pengaturan",
  "menu.help": "Bantuan",
  "lang.en": "English",
  "lang.id": "Bahasa Indonesia",
  "sync.phone": "Sinkron dengan PC, terakhir {time}",
  "sync.desktop": "Sinkron dengan ponsel, terakhir {time}",
  "search.placeholder": "Cari file atau folder",
  "today.title": "Hari ini",
  "today.empty": "Tidak ada dokumen menunggu tanda tangan",
  "today.wantedBackToday": "Diminta kembali hari ini",
  "today.senderPhone": "{name}, {channel}",
  "today.fromLine": "Dari {org}, diterima lewat {channel} pukul {time}.",
  "today.signatures.one": "Satu tanda tangan, di halaman {page}.",
  "today.signatures.other": "{n} tanda tangan, di halaman {page}.",
  "today.moreToSign.one": "{n} lagi untuk ditandatangani",
  "today.moreToSign.other": "{n} lagi untuk ditandatangani",
  "today.expiresSoon.one": "{n} dokumen segera berakhir",
  "today.expiresSoon.other": "{n} dokumen segera berakhir",
  "today.openWithoutSigning": "Buka tanpa tanda tangan",
  "today.seeAll": "Lihat semua",
  "queue.byChannel": "{org}, lewat {channel}",
  "expiry.expiresSoon": "{title} segera berakhir",
  "expiry.inDays.one": "{n} hari lagi",
  "expiry.inDays.other": "{n} hari lagi",
  "channel.whatsapp": "WhatsApp",
  "channel.email": "email",
  "action.sign": "Tanda tangan",
  "action.open": "Buka",
  "action.share": "Bagikan",
  "action.upload": "Unggah",
  "action.newFolder": "Folder baru",
  "page.signHere": "Tanda tangan di sini",
  "page.of": "Halaman {page} dari {pages}",
  "files.spoken": "File",
  "files.allFiles": "Semua File",
  "files.favourites": "Favorit",
  "files.showFolderTree": "Tampilkan Pohon Folder",
  "files.view": "Tampilan",
  "files.gridView": "Tampilan kisi",
  "files.listView": "Tampilan daftar",
  "place.none": "Belum ada tempat untuk kertasnya",
  "place.phoneFile": "Kertas di {place}",
  "place.phoneFolder": "{type} di {place}",
  "place.tileFolder": "{type}, {place}",
  "preview.spoken": "Kertas yang dipilih",
  "preview.close": "Tutup pratinjau",
  "preview.paperOriginal": "Kertas asli",
  "preview.folder": "Folder",
  "preview.pages": "Halaman",
  "nav.spoken": "Utama",
  "nav.home": "Beranda",
  "nav.shared": "Dibagikan",
  "nav.favorite": "Favorit",
  "nav.calendar": "Kalender",
  "camera.open": "Buka kamera",
  ...folderTypeTexts,
  ...indexed("date.weekday", ["Minggu", "Senin", "Selasa", "Rabu", "Kamis", "Jumat", "Sabtu"]),
  ...indexed("date.weekdayShort", ["Min", "Sen", "Sel", "Rab", "Kam", "Jum", "Sab"]),
  ...indexed("date.month", [
    "Januari", "Februari", "Maret", "April", "Mei", "Juni",
    "Juli", "Agustus", "September", "Oktober", "November", "Desember",
  ]),
  ...indexed("date.monthShort", [
    "Jan", "Feb", "Mar", "Apr", "Mei", "Jun", "Jul", "Agu", "Sep", "Okt", "Nov", "Des",
  ]),
  "date.long": "{weekday}, {day} {month}",
  "date.short": "{weekday} {day} {month}",
});

export const BASE_STRINGS: Readonly<Record<LanguageCode, StringTable>> = Object.freeze({ en, id });
