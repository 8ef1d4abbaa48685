import { demoNamesFromFrontEnd } from "./front_end_source.mjs";
import { MUTED, hex } from "./page_kit.mjs";

// The audit firm, its partner and the distribution company are the demonstration contacts.
const demo = demoNamesFromFrontEnd();
const initials = (name) =>
  name
    .split(/\s+/)
    .filter((w) => /^[A-Z][a-z]/.test(w) && !["Rekan"].includes(w))
    .slice(0, 2)
    .map((w) => w[0])
    .join("");
const domainOf = (name) =>
  name
    .toLowerCase()
    .replace(/^(pt|kap)\s+/, "")
    .replace(/&\s*rekan/, "")
    .replace(/[^a-z]+/g, "");

// The demonstration office and the parties its papers come from.
export const ARUNIKA = {
  name: "PT Arunika Niaga Sentosa",
  line: "Distributor Bahan Kemasan & Perlengkapan Industri",
  address: "Jl. Soekarno-Hatta No. 218, Bandung 40286",
  contact: "Telp. (022) 7530 4418  ·  finance@arunika-niaga.co.id",
  npwp: "0021 5678 3412 9000",
  colour: hex("#0b4f9c"),
  director: "Budi Santoso",
  controller: "Rina Kartikasari",
};

export const AUDITOR = {
  name: demo.auditFirm,
  monogram: initials(demo.person),
  line: "Registered Public Accountants  ·  Izin Usaha No. 1187/KM.1/2018",
  address: "Menara Kuningan Lt. 12, Jl. H.R. Rasuna Said, Jakarta 12940",
  contact: `Telp. (021) 2994 8810  ·  audit@kap-${domainOf(demo.auditFirm)}.co.id`,
  reference: `KAP-${initials(demo.person)}R`,
  colour: hex("#7a1f2b"),
  partner: `${demo.person}, CPA`,
  partnerLicence: "Izin Akuntan Publik No. AP.1187",
  manager: "Dewi Anggraini, S.E., Ak.",
};

export const DISTRIBUTOR = {
  name: demo.distributor,
  monogram: initials(demo.distributor.replace(/^PT\s+/, "")),
  line: "Distribusi Barang Konsumsi Jawa Barat",
  address: "Jl. Cibaduyut Raya No. 45, Bandung 40236",
  contact: `Telp. (022) 5401 7733  ·  legal@${domainOf(demo.distributor)}.co.id`,
  email: `legal@${domainOf(demo.distributor)}.co.id`,
  npwp: "0317 2284 9051 7000",
  colour: hex("#1f6b3a"),
  signer: "Agus Permana",
  signerRole: "Manajer Keuangan",
};

export const SUPPLIER = {
  name: "PT Sumber Kemasan Prima",
  address: "Kawasan Industri Jababeka II Blok C-11, Cikarang, Bekasi 17530",
  npwp: "0192 4470 3318 4000",
  signer: "Lukas Hartono",
  signerRole: "Direktur",
};

const MARGIN = 56;

// A company letterhead: the name, its line of business and the address under a coloured rule.
export function letterhead(sheet, party, { monogram } = {}) {
  const left = MARGIN;
  const right = sheet.page.getWidth() - MARGIN;
  if (monogram) {
    sheet.rect(left, 40, 34, 34, { fill: party.colour });
    sheet.text(monogram, left, 63, { size: 15, font: "extrabold", color: hex("#ffffff"), align: "center", width: 34 });
  }
  const x = monogram ? left + 44 : left;
  sheet.text(party.name, x, 55, { size: 15, font: "extrabold", color: party.colour });
  sheet.text(party.line ?? "", x, 69, { size: 8.5, font: "semibold", color: MUTED });
  // The address block takes what the name leaves free on the right, in smaller type if it must.
  const taken =
    x +
    Math.max(sheet.widthOf(party.name, { size: 15, font: "extrabold" }), sheet.widthOf(party.line ?? "", { size: 8.5, font: "semibold" })) +
    18;
  const free = right - taken;
  const widest = Math.max(sheet.widthOf(party.address, { size: 8 }), sheet.widthOf(party.contact ?? "", { size: 8 }));
  const size = widest > free ? (8 * free) / widest : 8;
  sheet.text(party.address, taken, 52, { size, color: MUTED, align: "right", width: free });
  sheet.text(party.contact ?? "", taken, 63, { size, color: MUTED, align: "right", width: free });
  sheet.line(left, 82, right, 82, { thickness: 2, color: party.colour });
  sheet.line(left, 85, right, 85, { thickness: 0.5, color: party.colour });
  return 112;
}

export function pageFooter(sheet, text, page, pages) {
  const right = sheet.page.getWidth() - MARGIN;
  sheet.line(MARGIN, 800, right, 800, { thickness: 0.4 });
  sheet.text(text, MARGIN, 811, { size: 7.5, color: MUTED });
  sheet.text(`Halaman ${page} dari ${pages}`, right - 120, 811, { size: 7.5, color: MUTED, align: "right", width: 120 });
}

export { MARGIN };
