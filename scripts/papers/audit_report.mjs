import { MUTED, PAGE_WIDTH, hex, rupiah } from "./page_kit.mjs";
import { ARUNIKA, AUDITOR, MARGIN, letterhead, pageFooter } from "./parties.mjs";

const WIDTH = PAGE_WIDTH - 2 * MARGIN;
const FOOTER = `${AUDITOR.name}  ·  Laporan No. 00187/2.1187/AU.1/04/1187-2/1/III/2026`;

const assets = [
  ["Kas dan setara kas", 1_284_519_000, 986_204_000],
  ["Piutang usaha — pihak ketiga", 3_412_860_000, 2_975_331_000],
  ["Persediaan", 4_105_772_000, 3_688_410_000],
  ["Uang muka dan biaya dibayar dimuka", 218_440_000, 196_015_000],
  ["Pajak dibayar dimuka", 142_309_000, 87_226_000],
];
const fixedAssets = [
  ["Aset tetap — neto", 2_846_115_000, 2_703_980_000],
  ["Aset lain-lain", 64_500_000, 64_500_000],
];
const shortDebts = [
  ["Utang bank jangka pendek", 1_500_000_000, 1_250_000_000],
  ["Utang usaha — pihak ketiga", 2_918_044_000, 2_540_117_000],
  ["Utang pajak", 311_256_000, 268_903_000],
  ["Beban masih harus dibayar", 187_600_000, 162_300_000],
];
const longDebts = [["Liabilitas imbalan kerja", 402_118_000, 358_740_000]];
const shareCapital = ["Modal saham — ditempatkan dan disetor penuh", 2_500_000_000, 2_500_000_000];

const sum = (rows, i) => rows.reduce((t, r) => t + r[i], 0);

function statementTable(sheet, y, rows) {
  return sheet.table(
    MARGIN,
    y,
    [
      { title: "", width: WIDTH - 220 },
      { title: "2025", width: 110, align: "right" },
      { title: "2024", width: 110, align: "right" },
    ],
    rows.map((r) => {
      if (r.heading) return { cells: [r.heading, "", ""], bold: true, fill: hex("#f1f3f7") };
      const [label, a, b, total] = r;
      return { cells: [label, rupiah(a), rupiah(b)], bold: Boolean(total) };
    }),
    { size: 9.5, headFill: hex("#e8e2e3") },
  );
}

export const auditReport = {
  key: "doc-004",
  title: "Laporan Audit Tahun Lalu",
  subject: "Laporan auditor independen atas laporan keuangan tahun 2025",
  author: AUDITOR.name,
  draw(newSheet) {
    const para = (s, text, y, size = 10) => s.paragraph(text, MARGIN, y, WIDTH, { size, justify: true }) + 9;
    const heading = (s, text, y) => (s.text(text, MARGIN, y, { size: 10.5, font: "bold" }), y + 17);

    let s = newSheet();
    let y = letterhead(s, AUDITOR, { monogram: AUDITOR.monogram });
    s.text("LAPORAN AUDITOR INDEPENDEN", MARGIN, y + 6, { size: 14, font: "extrabold", align: "center", width: WIDTH });
    s.text("No. 00187/2.1187/AU.1/04/1187-2/1/III/2026", MARGIN, y + 22, { size: 9.5, color: MUTED, align: "center", width: WIDTH });
    y += 50;
    ["Pemegang Saham, Dewan Komisaris dan Direksi", ARUNIKA.name].forEach((line, i) =>
      s.text(line, MARGIN, y + i * 14, { size: 10, font: i === 1 ? "bold" : "regular" }),
    );
    y += 40;
    y = heading(s, "Opini", y);
    y = para(
      s,
      'Kami telah mengaudit laporan keuangan PT Arunika Niaga Sentosa ("Perusahaan"), yang terdiri dari laporan posisi keuangan tanggal 31 Desember 2025, serta laporan laba rugi dan penghasilan komprehensif lain, laporan perubahan ekuitas dan laporan arus kas untuk tahun yang berakhir pada tanggal tersebut, dan catatan atas laporan keuangan, termasuk ikhtisar kebijakan akuntansi signifikan.',
      y,
    );
    y =
      para(
        s,
        "Menurut opini kami, laporan keuangan terlampir menyajikan secara wajar, dalam semua hal yang material, posisi keuangan Perusahaan tanggal 31 Desember 2025, serta kinerja keuangan dan arus kasnya untuk tahun yang berakhir pada tanggal tersebut, sesuai dengan Standar Akuntansi Keuangan Entitas Tanpa Akuntabilitas Publik di Indonesia.",
        y,
      ) + 4;
    y = heading(s, "Basis opini", y);
    y =
      para(
        s,
        "Kami melaksanakan audit berdasarkan Standar Audit yang ditetapkan oleh Institut Akuntan Publik Indonesia. Tanggung jawab kami menurut standar tersebut diuraikan lebih lanjut dalam paragraf Tanggung jawab auditor. Kami independen terhadap Perusahaan berdasarkan ketentuan etika yang relevan dalam audit atas laporan keuangan di Indonesia, dan kami telah memenuhi tanggung jawab etika lainnya. Kami yakin bahwa bukti audit yang telah kami peroleh adalah cukup dan tepat untuk menyediakan suatu basis bagi opini kami.",
        y,
      ) + 4;
    y = heading(s, "Tanggung jawab manajemen atas laporan keuangan", y);
    y = para(
      s,
      "Manajemen bertanggung jawab atas penyusunan dan penyajian wajar laporan keuangan tersebut, dan atas pengendalian internal yang dianggap perlu untuk memungkinkan penyusunan laporan keuangan yang bebas dari kesalahan penyajian material, baik yang disebabkan oleh kecurangan maupun kesalahan.",
      y,
    );
    para(
      s,
      "Dalam penyusunan laporan keuangan, manajemen bertanggung jawab untuk menilai kemampuan Perusahaan dalam mempertahankan kelangsungan usahanya, mengungkapkan hal-hal yang berkaitan dengan kelangsungan usaha, dan menggunakan basis akuntansi kelangsungan usaha.",
      y,
    );
    pageFooter(s, FOOTER, 1, 4);

    s = newSheet();
    y = 70;
    s.text("Laporan Auditor Independen — lanjutan", MARGIN, y, { size: 9, font: "semibold", color: MUTED });
    y = heading(s, "Tanggung jawab auditor terhadap audit atas laporan keuangan", y + 30);
    y = para(
      s,
      "Tujuan kami adalah untuk memperoleh keyakinan memadai tentang apakah laporan keuangan secara keseluruhan bebas dari kesalahan penyajian material, dan untuk menerbitkan laporan auditor yang mencakup opini kami. Keyakinan memadai merupakan suatu tingkat keyakinan tinggi, namun bukan merupakan suatu jaminan bahwa audit yang dilaksanakan akan selalu mendeteksi kesalahan penyajian material ketika hal tersebut ada.",
      y,
    );
    y = para(
      s,
      "Sebagai bagian dari suatu audit, kami menerapkan pertimbangan profesional dan mempertahankan skeptisisme profesional selama audit. Kami juga:",
      y,
    );
    for (const item of [
      "mengidentifikasi dan menilai risiko kesalahan penyajian material, mendesain dan melaksanakan prosedur audit yang responsif terhadap risiko tersebut;",
      "memperoleh suatu pemahaman tentang pengendalian internal yang relevan dengan audit untuk mendesain prosedur audit yang tepat sesuai dengan kondisinya;",
      "mengevaluasi ketepatan kebijakan akuntansi yang digunakan serta kewajaran estimasi akuntansi dan pengungkapan terkait yang dibuat oleh manajemen;",
      "menyimpulkan ketepatan penggunaan basis akuntansi kelangsungan usaha oleh manajemen;",
      "mengevaluasi penyajian, struktur dan isi laporan keuangan secara keseluruhan.",
    ]) {
      s.text("•", MARGIN + 14, y, { size: 10 });
      y = s.paragraph(item, MARGIN + 26, y, WIDTH - 26, { size: 10, justify: true }) + 4;
    }
    y =
      para(
        s,
        "Kami mengomunikasikan kepada pihak yang bertanggung jawab atas tata kelola mengenai, antara lain, ruang lingkup dan saat yang direncanakan atas audit, serta temuan audit signifikan, termasuk setiap defisiensi signifikan dalam pengendalian internal yang kami identifikasi selama audit.",
        y + 6,
      ) + 24;
    s.signatureBlock(
      { x: MARGIN, y: y + 14, w: 200, h: 80 },
      {
        captions: ["Jakarta, 24 Maret 2026", AUDITOR.name],
        name: AUDITOR.partner,
        role: AUDITOR.partnerLicence,
        signed: 0,
      },
    );
    pageFooter(s, FOOTER, 2, 4);

    s = newSheet();
    y = letterhead(s, ARUNIKA, { monogram: "AN" });
    s.text("LAPORAN POSISI KEUANGAN", MARGIN, y, { size: 13, font: "extrabold", align: "center", width: WIDTH });
    s.text("31 Desember 2025 dan 2024  ·  dinyatakan dalam Rupiah", MARGIN, y + 15, {
      size: 9.5,
      color: MUTED,
      align: "center",
      width: WIDTH,
    });
    const currentAssets = [sum(assets, 1), sum(assets, 2)];
    const totalAssets = [currentAssets[0] + sum(fixedAssets, 1), currentAssets[1] + sum(fixedAssets, 2)];
    const liabilities = [sum(shortDebts, 1) + sum(longDebts, 1), sum(shortDebts, 2) + sum(longDebts, 2)];
    const retained = [totalAssets[0] - liabilities[0] - shareCapital[1], totalAssets[1] - liabilities[1] - shareCapital[2]];
    y = statementTable(s, y + 30, [
      { heading: "ASET" },
      ...assets,
      ["Jumlah aset lancar", ...currentAssets, true],
      ...fixedAssets,
      ["JUMLAH ASET", ...totalAssets, true],
      { heading: "LIABILITAS DAN EKUITAS" },
      ...shortDebts,
      ...longDebts,
      ["Jumlah liabilitas", ...liabilities, true],
      shareCapital,
      ["Saldo laba", ...retained],
      ["Jumlah ekuitas", shareCapital[1] + retained[0], shareCapital[2] + retained[1], true],
      ["JUMLAH LIABILITAS DAN EKUITAS", ...totalAssets, true],
    ]);
    s.paragraph(
      "Catatan atas laporan keuangan merupakan bagian yang tidak terpisahkan dari laporan keuangan secara keseluruhan.",
      MARGIN,
      y + 20,
      WIDTH,
      { size: 8.5, color: MUTED },
    );
    pageFooter(s, FOOTER, 3, 4);

    s = newSheet();
    y = letterhead(s, ARUNIKA, { monogram: "AN" });
    s.text("LAPORAN LABA RUGI DAN PENGHASILAN KOMPREHENSIF LAIN", MARGIN, y, {
      size: 13,
      font: "extrabold",
      align: "center",
      width: WIDTH,
    });
    s.text("Untuk tahun yang berakhir 31 Desember 2025 dan 2024  ·  dinyatakan dalam Rupiah", MARGIN, y + 15, {
      size: 9.5,
      color: MUTED,
      align: "center",
      width: WIDTH,
    });
    const sales = [28_640_215_000, 25_118_904_000];
    const cost = [-22_341_480_000, -19_702_336_000];
    const gross = [sales[0] + cost[0], sales[1] + cost[1]];
    const selling = [-1_912_604_000, -1_744_210_000];
    const admin = [-2_406_771_000, -2_198_455_000];
    const other = [-118_330_000, -96_104_000];
    const beforeTax = [0, 1].map((i) => gross[i] + selling[i] + admin[i] + other[i]);
    const tax = beforeTax.map((v) => -Math.round((v * 0.22) / 1000) * 1000);
    const profit = [0, 1].map((i) => beforeTax[i] + tax[i]);
    const remeasure = [-14_220_000, 9_860_000];
    y =
      statementTable(s, y + 30, [
        ["Penjualan neto", ...sales],
        ["Beban pokok penjualan", ...cost],
        ["LABA BRUTO", ...gross, true],
        ["Beban penjualan", ...selling],
        ["Beban umum dan administrasi", ...admin],
        ["Beban lain-lain — neto", ...other],
        ["LABA SEBELUM PAJAK PENGHASILAN", ...beforeTax, true],
        ["Beban pajak penghasilan", ...tax],
        ["LABA TAHUN BERJALAN", ...profit, true],
        { heading: "Penghasilan komprehensif lain" },
        ["Pengukuran kembali liabilitas imbalan kerja", ...remeasure],
        ["JUMLAH PENGHASILAN KOMPREHENSIF", profit[0] + remeasure[0], profit[1] + remeasure[1], true],
      ]) + 26;
    s.text("Ikhtisar kebijakan akuntansi penting", MARGIN, y, { size: 10.5, font: "bold" });
    y += 17;
    for (const note of [
      "Persediaan dinyatakan sebesar nilai terendah antara biaya perolehan dan nilai realisasi neto; biaya ditentukan dengan metode rata-rata tertimbang.",
      "Aset tetap disusutkan dengan metode garis lurus sesuai kelompok masa manfaat: kendaraan dan peralatan 4 – 8 tahun, bangunan 20 tahun.",
      "Pendapatan diakui pada saat barang diserahkan kepada pelanggan dan pengendalian atas barang telah beralih.",
    ]) {
      s.text("•", MARGIN + 6, y, { size: 9.5 });
      y = s.paragraph(note, MARGIN + 18, y, WIDTH - 18, { size: 9.5, justify: true }) + 4;
    }
    pageFooter(s, FOOTER, 4, 4);
  },
};
