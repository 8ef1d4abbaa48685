import { INK, MUTED, PAGE_WIDTH, hex, rupiah, signFieldBox } from "./page_kit.mjs";
import { ARUNIKA, DISTRIBUTOR, MARGIN, SUPPLIER, letterhead, pageFooter } from "./parties.mjs";

const WIDTH = PAGE_WIDTH - 2 * MARGIN;

// Since 2025 most deliveries carry 12 % PPN on the "other value" base of 11/12 of the price.
const otherBase = (price) => Math.round((price * 11) / 12);
const vatOn = (base) => Math.round(base * 0.12);
export const invoiceTotal = (price) => price + vatOn(otherBase(price));

// October's sales book; the output invoice of the demonstration is the 23 October line.
const salesOctober = [
  ["01/10", "INV/ANS/2026/10/001", "04002600074810011", "CV Cahaya Pangan Lestari", 18_420_000],
  ["02/10", "INV/ANS/2026/10/006", "04002600074810012", "PT Sentosa Boga Utama", 42_960_000],
  ["05/10", "INV/ANS/2026/10/013", "04002600074810013", "PT Karya Plastindo Jaya", 27_315_000],
  ["07/10", "INV/ANS/2026/10/021", "04002600074810014", "Toko Sumber Rejeki", 6_880_000],
  ["09/10", "INV/ANS/2026/10/042", "04002600074810015", DISTRIBUTOR.name, 53_420_000],
  ["12/10", "INV/ANS/2026/10/047", "04002600074810016", "PT Priangan Agro Mandiri", 31_740_000],
  ["14/10", "INV/ANS/2026/10/055", "04002600074810017", "CV Multi Kemas Abadi", 15_205_000],
  ["15/10", "INV/ANS/2026/10/058", "04002600074810018", "PT Nusantara Snack Industri", 64_380_000],
  ["16/10", "INV/ANS/2026/10/063", "04002600074810019", "PT Sentosa Boga Utama", 38_112_000],
  ["19/10", "INV/ANS/2026/10/070", "04002600074810020", "CV Cahaya Pangan Lestari", 12_950_000],
  ["20/10", "INV/ANS/2026/10/074", "04002600074810021", "PT Karya Plastindo Jaya", 22_604_000],
  ["21/10", "INV/ANS/2026/10/079", "04002600074810022", "PT Priangan Agro Mandiri", 19_875_000],
  ["23/10", "INV/ANS/2026/10/087", "04002600074810023", DISTRIBUTOR.name, 94_840_000],
  ["26/10", "INV/ANS/2026/10/091", "04002600074810024", "PT Nusantara Snack Industri", 47_266_000],
  ["27/10", "INV/ANS/2026/10/096", "04002600074810025", "Toko Sumber Rejeki", 4_930_000],
  ["28/10", "INV/ANS/2026/10/102", "04002600074810026", "CV Multi Kemas Abadi", 26_410_000],
  ["29/10", "INV/ANS/2026/10/108", "04002600074810027", "PT Sentosa Boga Utama", 35_728_000],
  ["30/10", "INV/ANS/2026/10/113", "04002600074810028", DISTRIBUTOR.name, 28_190_000],
];

const inputVatOctober = 38_214_000;
const inputInvoices = 14;

function taxInvoice(sheet, { seller, buyer, number, reference, date, city, items, signer }) {
  const s = sheet;
  let y = 58;
  s.text("Faktur Pajak", MARGIN, y, { size: 18, font: "extrabold", align: "center", width: WIDTH });
  y += 26;
  s.rect(MARGIN, y, WIDTH, 22, { stroke: INK, thickness: 0.8 });
  s.text("Kode dan Nomor Seri Faktur Pajak :", MARGIN + 8, y + 14.5, { size: 10 });
  s.text(number, MARGIN + 190, y + 14.5, { size: 10.5, font: "bold", spacing: 0.6 });
  s.text(`Referensi: ${reference}`, MARGIN, y + 14.5, { size: 8.5, color: MUTED, align: "right", width: WIDTH - 8 });
  y += 22;
  const party = (heading, p, top) => {
    s.rect(MARGIN, top, WIDTH, 62, { stroke: INK, thickness: 0.8 });
    s.text(heading, MARGIN + 8, top + 14, { size: 9.5, font: "bold" });
    [
      ["Nama", p.name],
      ["Alamat", p.address],
      ["NPWP", p.npwp],
    ].forEach(([k, v], i) => {
      s.text(k, MARGIN + 8, top + 29 + i * 12, { size: 9.5 });
      s.text(`: ${v}`, MARGIN + 60, top + 29 + i * 12, { size: 9.5, font: i === 0 ? "semibold" : "regular" });
    });
    return top + 62;
  };
  y = party("Pengusaha Kena Pajak", seller, y);
  y = party("Pembeli Barang Kena Pajak / Penerima Jasa Kena Pajak", buyer, y);
  const total = items.reduce((t, [, qty, price]) => t + qty * price, 0);
  const base = otherBase(total);
  const vat = vatOn(base);
  y = s.table(
    MARGIN,
    y,
    [
      { title: "No.", width: 28, align: "center" },
      { title: "Kode", width: 54 },
      { title: "Nama Barang Kena Pajak / Jasa Kena Pajak", width: WIDTH - 82 - 130 },
      { title: "Harga Jual / Penggantian / Uang Muka / Termin (Rp)", width: 130, align: "right" },
    ],
    items.map(([name, qty, price, code, unit], i) => [
      String(i + 1),
      code,
      `${name}\nRp ${rupiah(price)} × ${rupiah(qty)} ${unit}`,
      rupiah(qty * price),
    ]),
    { size: 9, rowHeight: 30, headFill: hex("#eef0f3") },
  );
  const totals = [
    ["Harga Jual / Penggantian / Uang Muka / Termin", total],
    ["Dikurangi Potongan Harga", 0],
    ["Dikurangi Uang Muka yang telah diterima", 0],
    ["Dasar Pengenaan Pajak", total],
    ["DPP Nilai Lain (11/12 × Harga Jual)", base],
    ["Jumlah PPN (Pajak Pertambahan Nilai) 12%", vat],
    ["Jumlah PPnBM (Pajak Penjualan atas Barang Mewah)", 0],
  ];
  totals.forEach(([label, value], i) => {
    const top = y + i * 17;
    s.rect(MARGIN, top, WIDTH, 17, { stroke: INK, thickness: 0.5 });
    s.line(MARGIN + WIDTH - 130, top, MARGIN + WIDTH - 130, top + 17, { thickness: 0.5, color: INK });
    s.text(label, MARGIN + 8, top + 12, { size: 9, font: i === 5 ? "bold" : "regular" });
    s.text(rupiah(value), MARGIN + WIDTH - 126, top + 12, { size: 9, font: i === 5 ? "bold" : "regular", align: "right", width: 118 });
  });
  y += totals.length * 17 + 18;
  s.paragraph(
    "Sesuai dengan ketentuan yang berlaku, Direktorat Jenderal Pajak mengatur bahwa Faktur Pajak ini telah ditandatangani secara elektronik sehingga tidak diperlukan tanda tangan basah pada Faktur Pajak ini. Salinan cetak ditandatangani sebagai tanda terima oleh pembeli.",
    MARGIN,
    y,
    240,
    { size: 7.5, color: MUTED },
  );
  const field = signFieldBox();
  s.signatureBlock(field, { captions: [`${city}, ${date}`, "Diterima oleh pembeli,"], name: signer.name, role: signer.role });
  s.text(`Dibuat oleh ${seller.name}  ·  ${seller.npwp}`, MARGIN, 811, { size: 7.5, color: MUTED });
  return { total, base, vat };
}

export const outputInvoice = {
  key: "doc-009",
  title: "Faktur Pajak Keluaran Okt 2026",
  subject: "Faktur Pajak Keluaran 04002600074810023, 23 Oktober 2026",
  author: ARUNIKA.name,
  draw(newSheet) {
    taxInvoice(newSheet(), {
      seller: ARUNIKA,
      buyer: DISTRIBUTOR,
      number: "04002600074810023",
      reference: "INV/ANS/2026/10/087",
      date: "23 Oktober 2026",
      city: "Bandung",
      items: [
        ["Karton box double wall 40 × 30 × 30 cm", 4_000, 8_750, "KBX-4030", "pcs"],
        ["Stretch film 50 cm × 300 m", 240, 112_500, "SFM-5030", "roll"],
        ["Lakban OPP coklat 48 mm × 100 m", 1_200, 14_500, "LKB-4810", "roll"],
        ["Label thermal 100 × 150 mm (500 lembar)", 300, 46_000, "LBT-1015", "roll"],
        ["Jasa pengiriman ke gudang Cibaduyut", 1, 1_640_000, "JSA-KRM", "kali"],
      ],
      signer: { name: DISTRIBUTOR.signer, role: `${DISTRIBUTOR.signerRole}, ${DISTRIBUTOR.name}` },
    });
  },
};

export const inputInvoice = {
  key: "doc-012",
  title: "Faktur Pajak Masukan",
  subject: "Faktur Pajak Masukan dari PT Sumber Kemasan Prima, 15 Oktober 2026",
  author: SUPPLIER.name,
  draw(newSheet) {
    taxInvoice(newSheet(), {
      seller: SUPPLIER,
      buyer: ARUNIKA,
      number: "04002600391205518",
      reference: "SKP/INV/2026/10/0377",
      date: "15 Oktober 2026",
      city: "Bekasi",
      items: [
        ["Lembaran karton BC-flute 125/125/150 gsm", 6_500, 5_950, "BCF-125", "lembar"],
        ["Roll stretch film bahan baku LLDPE 17 mikron", 180, 96_000, "LLD-17", "roll"],
        ["Tinta flexo water based biru", 40, 285_000, "TFX-BL", "kg"],
      ],
      signer: { name: ARUNIKA.controller, role: `Finance Controller, ${ARUNIKA.name}` },
    });
  },
};

export const salesBook = {
  key: "doc-022",
  title: "Buku Penjualan Oktober",
  subject: "Buku penjualan dan PPN keluaran Oktober 2026",
  author: ARUNIKA.name,
  draw(newSheet) {
    const s = newSheet();
    let y = letterhead(s, ARUNIKA, { monogram: "AN" });
    s.text("BUKU PENJUALAN", MARGIN, y, { size: 13, font: "extrabold" });
    s.text("Masa Oktober 2026  ·  dalam Rupiah", MARGIN, y + 15, { size: 9.5, color: MUTED });
    s.text("Dicetak 2 November 2026", MARGIN, y, { size: 9, color: MUTED, align: "right", width: WIDTH });
    y += 30;
    const rows = salesOctober.map(([day, invoice, tax, customer, price]) => {
      const base = otherBase(price);
      return [day, invoice.replace("INV/ANS/2026/", ""), tax.slice(-6), customer, rupiah(price), rupiah(base), rupiah(vatOn(base))];
    });
    const totals = salesOctober.reduce(
      (t, r) => {
        const base = otherBase(r[4]);
        return [t[0] + r[4], t[1] + base, t[2] + vatOn(base)];
      },
      [0, 0, 0],
    );
    y =
      s.table(
        MARGIN,
        y,
        [
          { title: "Tgl", width: 30 },
          { title: "No. Faktur", width: 50 },
          { title: "Seri FP", width: 42 },
          { title: "Pelanggan", width: 150 },
          { title: "Harga Jual", width: 76, align: "right" },
          { title: "DPP Nilai Lain", width: 70, align: "right" },
          { title: "PPN 12%", width: WIDTH - 418, align: "right" },
        ],
        [...rows, { cells: ["", "", "", "Jumlah Oktober 2026", ...totals.map((v) => rupiah(v))], bold: true, fill: hex("#e9edf4") }],
        { size: 8.5, rowHeight: 17, zebra: hex("#f5f7fa") },
      ) + 20;
    s.paragraph(
      `Jumlah ${salesOctober.length} faktur. Seluruh faktur pajak keluaran telah diunggah dan disetujui di Coretax DJP. PPN keluaran masa ini dilaporkan pada SPT Masa PPN Oktober 2026.`,
      MARGIN,
      y,
      300,
      { size: 9 },
    );
    s.signatureBlock(
      { x: MARGIN + WIDTH - 180, y: y + 14, w: 180, h: 80 },
      { captions: ["Disusun oleh,"], name: "Maya Lestari", role: "Staf Akuntansi Penjualan" },
    );
    pageFooter(s, `${ARUNIKA.name}  ·  Buku Penjualan Oktober 2026`, 1, 1);
  },
};

export const vatReturn = {
  key: "doc-030",
  title: "SPT Masa PPN Oktober 2026",
  subject: "Surat Pemberitahuan Masa PPN, masa pajak Oktober 2026",
  author: ARUNIKA.name,
  draw(newSheet) {
    const s = newSheet();
    const output = salesOctober.reduce(
      (t, r) => {
        const base = otherBase(r[4]);
        return { price: t.price + r[4], base: t.base + base, vat: t.vat + vatOn(base) };
      },
      { price: 0, base: 0, vat: 0 },
    );
    let y = 44;
    s.rect(MARGIN, y, WIDTH, 52, { fill: hex("#e8eef7"), stroke: INK, thickness: 0.8 });
    s.text("KEMENTERIAN KEUANGAN RI", MARGIN + 10, y + 16, { size: 8, font: "semibold", color: MUTED });
    s.text("DIREKTORAT JENDERAL PAJAK", MARGIN + 10, y + 27, { size: 8, font: "semibold", color: MUTED });
    s.text("SPT MASA PPN", MARGIN + 10, y + 43, { size: 12, font: "extrabold" });
    s.text("SURAT PEMBERITAHUAN MASA", MARGIN, y + 20, { size: 11, font: "bold", align: "center", width: WIDTH });
    s.text("PAJAK PERTAMBAHAN NILAI", MARGIN, y + 34, { size: 11, font: "bold", align: "center", width: WIDTH });
    s.text("Formulir 1111", MARGIN, y + 20, { size: 9, font: "semibold", align: "right", width: WIDTH - 10 });
    s.text("Masa Pajak 10 / 2026", MARGIN, y + 34, { size: 9, align: "right", width: WIDTH - 10 });
    s.text("Pembetulan ke: 0 (normal)", MARGIN, y + 46, { size: 8, color: MUTED, align: "right", width: WIDTH - 10 });
    y += 68;
    s.text("IDENTITAS PENGUSAHA KENA PAJAK", MARGIN, y, { size: 9.5, font: "bold" });
    y += 6;
    [
      ["Nama PKP", ARUNIKA.name],
      ["NPWP", ARUNIKA.npwp],
      ["Alamat", ARUNIKA.address],
      ["KLU", "46900 — Perdagangan besar berbagai macam barang"],
    ].forEach(([k, v], i) => {
      s.rect(MARGIN, y + i * 16, WIDTH, 16, { stroke: RULE_LIGHT, thickness: 0.5 });
      s.text(k, MARGIN + 6, y + i * 16 + 11.5, { size: 9, color: MUTED });
      s.text(v, MARGIN + 90, y + i * 16 + 11.5, { size: 9.5, font: i < 2 ? "semibold" : "regular" });
    });
    y += 4 * 16 + 20;
    s.text("I. PENYERAHAN BARANG DAN JASA", MARGIN, y, { size: 9.5, font: "bold" });
    y += 6;
    const exportSales = 0;
    const vatFree = 3_260_000;
    const rows = [
      ["A.", "Terutang PPN — ekspor", rupiah(exportSales), "0"],
      ["B.", "Penyerahan yang PPN-nya harus dipungut sendiri (DPP Nilai Lain)", rupiah(output.base), rupiah(output.vat)],
      ["C.", "Penyerahan yang PPN-nya dipungut oleh pemungut PPN", "0", "0"],
      ["D.", "Penyerahan yang mendapat fasilitas PPN dibebaskan", rupiah(vatFree), "0"],
      {
        cells: [
          "",
          "Jumlah seluruh penyerahan (Harga Jual " + rupiah(output.price) + ")",
          rupiah(output.base + vatFree),
          rupiah(output.vat),
        ],
        bold: true,
      },
    ];
    y =
      s.table(
        MARGIN,
        y,
        [
          { title: "", width: 26, align: "center" },
          { title: "Uraian", width: WIDTH - 26 - 200 },
          { title: "DPP (Rp)", width: 100, align: "right" },
          { title: "PPN (Rp)", width: 100, align: "right" },
        ],
        rows,
        { size: 9, rowHeight: 18 },
      ) + 16;
    s.text("II. PERHITUNGAN PPN KURANG BAYAR / LEBIH BAYAR", MARGIN, y, { size: 9.5, font: "bold" });
    y += 6;
    const due = output.vat - inputVatOctober;
    y =
      s.table(
        MARGIN,
        y,
        [
          { title: "", width: 26, align: "center" },
          { title: "Uraian", width: WIDTH - 26 - 130 },
          { title: "Jumlah (Rp)", width: 130, align: "right" },
        ],
        [
          ["A.", "Pajak keluaran yang harus dipungut sendiri", rupiah(output.vat)],
          ["B.", `Pajak masukan yang dapat diperhitungkan (${inputInvoices} faktur pajak masukan)`, rupiah(inputVatOctober)],
          ["C.", "PPN kurang bayar (II.A − II.B)", rupiah(due)],
          ["D.", "PPN yang disetor dimuka dalam masa pajak yang sama", "0"],
          { cells: ["E.", "PPN kurang bayar yang harus disetor", rupiah(due)], bold: true, fill: hex("#eef2f8") },
        ],
        { size: 9, rowHeight: 18 },
      ) + 12;
    s.text("Telah disetor pada 27 November 2026  ·  NTPN 7B4C 91E2 05AD 3F68  ·  Kode billing 426110100017452", MARGIN, y, {
      size: 8.5,
      color: MUTED,
    });
    y += 22;
    s.text("PERNYATAAN", MARGIN, y, { size: 9.5, font: "bold" });
    s.paragraph(
      "Dengan menyadari sepenuhnya akan segala akibatnya termasuk sanksi-sanksi sesuai dengan ketentuan perundang-undangan yang berlaku, saya menyatakan bahwa apa yang telah saya beritahukan di atas beserta lampiran-lampirannya adalah benar, lengkap dan jelas.",
      MARGIN,
      y + 15,
      WIDTH,
      { size: 9, justify: true },
    );
    const field = signFieldBox();
    s.text("Pengusaha Kena Pajak", MARGIN, field.y + 4, { size: 9, font: "semibold" });
    s.checkbox(MARGIN, field.y + 22, true);
    s.text("PKP", MARGIN + 13, field.y + 22, { size: 9 });
    s.checkbox(MARGIN + 50, field.y + 22, false);
    s.text("Kuasa", MARGIN + 63, field.y + 22, { size: 9 });
    s.text("Lampiran: Daftar Pajak Keluaran (Lampiran A) dan", MARGIN, field.y + 42, { size: 8.5, color: MUTED });
    s.text("Daftar Pajak Masukan (Lampiran B)", MARGIN, field.y + 53, { size: 8.5, color: MUTED });
    s.signatureBlock(field, {
      captions: ["Bandung, 28 November 2026"],
      name: ARUNIKA.director,
      role: "Direktur Utama  ·  Penandatangan SPT",
    });
    pageFooter(s, "Bukti penerimaan elektronik: BPE-10-2026-0021567834129000", 1, 1);
  },
};

const RULE_LIGHT = hex("#b8bec9");

export const trialBalance = {
  key: "doc-017",
  title: "Neraca Saldo 30 Sep",
  subject: "Neraca saldo per 30 September 2026",
  author: ARUNIKA.name,
  draw(newSheet) {
    const s = newSheet();
    let y = letterhead(s, ARUNIKA, { monogram: "AN" });
    s.text("NERACA SALDO", MARGIN, y, { size: 13, font: "extrabold" });
    s.text("Per 30 September 2026  ·  belum diaudit  ·  dalam Rupiah", MARGIN, y + 15, { size: 9.5, color: MUTED });
    y += 30;
    const accounts = [
      ["1-1100", "Kas kecil", 12_500_000, 0],
      ["1-1200", "Bank BCA — giro operasional", 1_086_442_310, 0],
      ["1-1210", "Bank Mandiri — rekening payroll", 214_805_640, 0],
      ["1-1300", "Piutang usaha", 3_906_318_200, 0],
      ["1-1310", "Cadangan kerugian piutang", 0, 84_250_000],
      ["1-1400", "Persediaan barang dagang", 4_388_916_450, 0],
      ["1-1500", "Uang muka pembelian", 146_200_000, 0],
      ["1-1600", "PPN masukan", 41_870_115, 0],
      ["1-1610", "PPh 22 dan 23 dibayar dimuka", 96_415_000, 0],
      ["1-2100", "Aset tetap — harga perolehan", 4_912_650_000, 0],
      ["1-2190", "Akumulasi penyusutan aset tetap", 0, 2_274_130_500],
      ["2-1100", "Utang usaha", 0, 3_127_582_900],
      ["2-1200", "Utang bank jangka pendek", 0, 1_500_000_000],
      ["2-1300", "PPN keluaran", 0, 58_641_870],
      ["2-1400", "Utang PPh 21, 23 dan 25", 0, 37_118_400],
      ["2-1500", "Beban masih harus dibayar", 0, 176_900_000],
      ["2-2100", "Liabilitas imbalan kerja", 0, 402_118_000],
      ["3-1000", "Modal saham", 0, 2_500_000_000],
      ["4-1000", "Penjualan", 0, 23_418_660_300],
      ["4-1100", "Retur dan potongan penjualan", 212_480_000, 0],
      ["5-1000", "Harga pokok penjualan", 18_137_904_210, 0],
      ["6-1000", "Beban gaji dan tunjangan", 1_684_250_000, 0],
      ["6-2000", "Beban sewa gudang", 324_000_000, 0],
      ["6-3000", "Beban pengiriman", 611_730_450, 0],
      ["6-4000", "Beban penyusutan", 268_480_000, 0],
      ["6-5000", "Beban listrik, air dan internet", 96_314_880, 0],
      ["6-9000", "Beban umum lain-lain", 143_812_615, 0],
      ["7-1000", "Beban bunga bank", 83_410_000, 0],
    ];
    const debit = accounts.reduce((t, a) => t + a[2], 0);
    const credit = accounts.reduce((t, a) => t + a[3], 0);
    // Retained earnings close the trial balance, as they do in the ledger.
    const retained = debit - credit;
    accounts.splice(18, 0, ["3-2000", "Saldo laba", retained < 0 ? -retained : 0, retained > 0 ? retained : 0]);
    const total = Math.max(debit, credit);
    y =
      s.table(
        MARGIN,
        y,
        [
          { title: "Kode", width: 52 },
          { title: "Nama akun", width: WIDTH - 52 - 220 },
          { title: "Debit", width: 110, align: "right" },
          { title: "Kredit", width: 110, align: "right" },
        ],
        [
          ...accounts.map(([code, name, d, c]) => [code, name, d ? rupiah(d) : "", c ? rupiah(c) : ""]),
          { cells: ["", "Jumlah", rupiah(total), rupiah(total)], bold: true, fill: hex("#e9edf4") },
        ],
        { size: 8.5, rowHeight: 16.5, zebra: hex("#f5f7fa") },
      ) + 18;
    s.text("Disusun oleh Bagian Akuntansi, 6 Oktober 2026. Saldo laba termasuk laba tahun 2025 setelah pembagian dividen.", MARGIN, y, {
      size: 8.5,
      color: MUTED,
    });
    pageFooter(s, `${ARUNIKA.name}  ·  Neraca Saldo 30 September 2026`, 1, 1);
  },
};

export const depreciationSchedule = {
  key: "doc-013",
  title: "Daftar Penyusutan 2026",
  subject: "Daftar penyusutan aset tetap tahun 2026",
  author: ARUNIKA.name,
  draw(newSheet) {
    const s = newSheet();
    let y = letterhead(s, ARUNIKA, { monogram: "AN" });
    s.text("DAFTAR PENYUSUTAN ASET TETAP", MARGIN, y, { size: 13, font: "extrabold" });
    s.text("Tahun 2026  ·  metode garis lurus  ·  dalam Rupiah", MARGIN, y + 15, { size: 9.5, color: MUTED });
    y += 30;
    // [name, group, acquired (year, month), cost, useful life in years]
    const assets = [
      ["Bangunan gudang Cibaduyut", "Bangunan", [2019, 7], 1_850_000_000, 20],
      ["Rak palet baja 4 tingkat (60 unit)", "Kel. 2", [2021, 3], 312_000_000, 8],
      ["Forklift diesel 3 ton", "Kel. 2", [2022, 9], 428_500_000, 8],
      ["Hand pallet 2,5 ton (8 unit)", "Kel. 1", [2023, 1], 46_400_000, 4],
      ["Truk engkel box Mitsubishi Canter", "Kel. 2", [2021, 11], 436_000_000, 8],
      ["Mobil niaga Daihatsu Gran Max", "Kel. 2", [2024, 2], 218_750_000, 8],
      ["Mesin strapping otomatis", "Kel. 2", [2023, 6], 96_300_000, 8],
      ["Genset 60 kVA", "Kel. 2", [2020, 4], 184_000_000, 8],
      ["Komputer dan laptop kantor (14 unit)", "Kel. 1", [2024, 8], 154_000_000, 4],
      ["Server dan perangkat jaringan", "Kel. 1", [2025, 5], 87_600_000, 4],
      ["Mebel kantor dan lemari arsip", "Kel. 1", [2022, 1], 63_200_000, 4],
      ["CCTV dan sistem akses gudang", "Kel. 1", [2026, 3], 42_900_000, 4],
    ];
    const monthsUntil = (year, month, endYear) => Math.max(0, (endYear - year) * 12 + (12 - month + 1));
    const rows = [];
    const sums = [0, 0, 0, 0];
    assets.forEach(([name, group, [year, month], cost, life], i) => {
      const monthly = cost / (life * 12);
      const before = Math.min(cost, Math.round(monthly * Math.max(0, monthsUntil(year, month, 2025))));
      const months2026 = Math.min(12, monthsUntil(year, month, 2026));
      const current = Math.min(cost - before, Math.round(monthly * months2026));
      const book = cost - before - current;
      [cost, before, current, book].forEach((v, k) => (sums[k] += v));
      rows.push([
        String(i + 1),
        name,
        group,
        `${String(month).padStart(2, "0")}/${year}`,
        rupiah(cost),
        `${(100 / life).toFixed(1).replace(".", ",")}%`,
        rupiah(before),
        rupiah(current),
        rupiah(book),
      ]);
    });
    y =
      s.table(
        MARGIN,
        y,
        [
          { title: "No", width: 18, align: "center" },
          { title: "Nama aset", width: 112 },
          { title: "Kelompok", width: 44 },
          { title: "Perolehan", width: 40 },
          { title: "Harga perolehan", width: 62, align: "right" },
          { title: "Tarif", width: 28, align: "right" },
          { title: "Akum. s.d. 2025", width: 62, align: "right" },
          { title: "Penyusutan 2026", width: 58, align: "right" },
          { title: "Nilai buku 31/12/2026", width: WIDTH - 424, align: "right" },
        ],
        [
          ...rows,
          {
            cells: ["", "Jumlah", "", "", rupiah(sums[0]), "", rupiah(sums[1]), rupiah(sums[2]), rupiah(sums[3])],
            bold: true,
            fill: hex("#e9edf4"),
          },
        ],
        { size: 8, headSize: 7.5, rowHeight: 22, zebra: hex("#f5f7fa") },
      ) + 18;
    y =
      s.paragraph(
        "Penyusutan dihitung per bulan sejak bulan perolehan sesuai kelompok harta dalam ketentuan PPh Pasal 11 (kelompok 1: 4 tahun, kelompok 2: 8 tahun, bangunan permanen: 20 tahun). Penyusutan bulan November dan Desember 2026 merupakan taksiran dan akan disesuaikan bila ada penambahan atau pelepasan aset.",
        MARGIN,
        y,
        WIDTH,
        { size: 9, justify: true },
      ) + 24;
    s.signatureBlock(
      { x: MARGIN, y: y + 16, w: 170, h: 76 },
      { captions: ["Disiapkan oleh,"], name: "Maya Lestari", role: "Staf Akuntansi" },
    );
    s.signatureBlock(
      { x: MARGIN + WIDTH - 170, y: y + 16, w: 170, h: 76 },
      { captions: ["Diperiksa oleh,"], name: ARUNIKA.controller, role: "Finance Controller" },
    );
    pageFooter(s, `${ARUNIKA.name}  ·  Daftar Penyusutan Aset Tetap 2026`, 1, 1);
  },
};
