import { INK, MUTED, PAGE_WIDTH, hex, rupiah, signFieldBox } from "./page_kit.mjs";
import { invoiceTotal } from "./finance.mjs";
import { ARUNIKA, AUDITOR, DISTRIBUTOR, MARGIN, letterhead, pageFooter } from "./parties.mjs";

const WIDTH = PAGE_WIDTH - 2 * MARGIN;

function numbered(sheet, y, heading, paragraphs, { size = 10 } = {}) {
  sheet.text(heading, MARGIN, y, { size: size + 0.5, font: "bold" });
  y += size * 1.7;
  for (const p of paragraphs) {
    y = sheet.paragraph(p, MARGIN + 14, y, WIDTH - 14, { size, justify: true }) + size * 0.45;
  }
  return y + size * 0.5;
}

function bullets(sheet, y, items, { size = 10, indent = 14 } = {}) {
  for (const item of items) {
    sheet.text("•", MARGIN + indent, y, { size });
    y = sheet.paragraph(item, MARGIN + indent + 11, y, WIDTH - indent - 11, { size, justify: true }) + size * 0.25;
  }
  return y;
}

export const engagementLetter = {
  key: "doc-006",
  title: "Surat Perikatan Audit 2026",
  subject: "Perikatan audit atas laporan keuangan tahun buku 2026",
  author: AUDITOR.name,
  draw(newSheet) {
    const pages = 2;
    const footer = `${AUDITOR.name}  ·  Surat Perikatan No. 214/${AUDITOR.reference}/XI/2026`;
    let s = newSheet();
    let y = letterhead(s, AUDITOR, { monogram: AUDITOR.monogram });
    s.text("Nomor", MARGIN, y, { size: 10 });
    s.text(`: 214/${AUDITOR.reference}/XI/2026`, MARGIN + 60, y, { size: 10 });
    s.text("Jakarta, 27 November 2026", MARGIN, y, { size: 10, align: "right", width: WIDTH });
    s.text("Lampiran", MARGIN, y + 14, { size: 10 });
    s.text(": 1 (satu) berkas jadwal kerja", MARGIN + 60, y + 14, { size: 10 });
    s.text("Perihal", MARGIN, y + 28, { size: 10 });
    s.text(": Surat Perikatan Audit atas Laporan Keuangan 2026", MARGIN + 60, y + 28, { size: 10, font: "bold" });
    y += 58;
    for (const [i, line] of ["Kepada Yth.", "Direksi PT Arunika Niaga Sentosa", ARUNIKA.address].entries()) {
      s.text(line, MARGIN, y + i * 14, { size: 10, font: i === 1 ? "bold" : "regular" });
    }
    y += 58;
    s.text("Dengan hormat,", MARGIN, y, { size: 10 });
    y += 20;
    y =
      s.paragraph(
        'Menindaklanjuti permintaan Bapak/Ibu, dengan ini kami menegaskan penerimaan perikatan dan pemahaman kami atas perikatan audit atas laporan keuangan PT Arunika Niaga Sentosa ("Perusahaan") untuk tahun yang berakhir pada tanggal 31 Desember 2026. Surat ini menjelaskan tujuan, lingkup, tanggung jawab para pihak dan ketentuan lain dari perikatan tersebut.',
        MARGIN,
        y,
        WIDTH,
        { size: 10, justify: true },
      ) + 12;
    y = numbered(s, y, "1. Tujuan dan Lingkup Audit", [
      "Audit kami bertujuan untuk memperoleh keyakinan memadai tentang apakah laporan keuangan secara keseluruhan bebas dari kesalahan penyajian material, baik yang disebabkan oleh kecurangan maupun kesalahan, dan untuk menerbitkan laporan auditor yang berisi opini kami.",
      "Audit akan dilaksanakan berdasarkan Standar Audit yang ditetapkan oleh Institut Akuntan Publik Indonesia. Laporan keuangan yang diaudit terdiri atas laporan posisi keuangan, laporan laba rugi dan penghasilan komprehensif lain, laporan perubahan ekuitas, laporan arus kas, serta catatan atas laporan keuangan.",
    ]);
    y = numbered(s, y, "2. Tanggung Jawab Auditor", [
      "Kami akan menggunakan pertimbangan profesional dan mempertahankan skeptisisme profesional selama audit, mengidentifikasi dan menilai risiko kesalahan penyajian material, serta memperoleh bukti audit yang cukup dan tepat sebagai basis opini kami.",
      "Karena keterbatasan bawaan suatu audit, terdapat risiko yang tidak dapat dihindari bahwa beberapa kesalahan penyajian material mungkin tidak terdeteksi, walaupun audit telah direncanakan dan dilaksanakan dengan tepat.",
    ]);
    y = numbered(s, y, "3. Tanggung Jawab Manajemen", [
      "Manajemen bertanggung jawab atas penyusunan dan penyajian wajar laporan keuangan sesuai dengan Standar Akuntansi Keuangan Entitas Tanpa Akuntabilitas Publik, atas pengendalian internal yang diperlukan, dan atas penyediaan akses tanpa batas kepada seluruh catatan, dokumen dan personel yang kami perlukan.",
    ]);
    pageFooter(s, footer, 1, pages);

    s = newSheet();
    y = 70;
    s.text("Surat Perikatan Audit 2026 — lanjutan", MARGIN, y, { size: 9, font: "semibold", color: MUTED });
    y += 30;
    s.text("4. Jadwal Pekerjaan", MARGIN, y, { size: 10.5, font: "bold" });
    y += 10;
    y =
      s.table(
        MARGIN + 14,
        y,
        [
          { title: "Tahap", width: 190 },
          { title: "Waktu pelaksanaan", width: 150 },
          { title: "Keluaran", width: WIDTH - 14 - 340 },
        ],
        [
          ["Perencanaan dan pemahaman entitas", "7 – 18 Desember 2026", "Memo perencanaan"],
          ["Audit interim", "11 – 22 Januari 2027", "Surat manajemen interim"],
          ["Observasi stock opname", "31 Desember 2026", "Berita acara observasi"],
          ["Audit akhir tahun", "8 – 26 Februari 2027", "Draf laporan keuangan"],
          ["Penerbitan laporan auditor", "paling lambat 31 Maret 2027", "Laporan auditor independen"],
        ],
        { size: 9.5 },
      ) + 22;
    s.text("5. Imbalan Jasa", MARGIN, y, { size: 10.5, font: "bold" });
    y += 17;
    y =
      s.paragraph(
        `Imbalan jasa audit ditetapkan sebesar Rp ${rupiah(185000000)} (seratus delapan puluh lima juta rupiah), belum termasuk PPN dan biaya perjalanan di luar kota Jakarta dan Bandung. Imbalan dibayar dalam tiga termin: 30% pada penandatanganan surat ini, 40% pada akhir audit interim dan 30% pada penerbitan laporan auditor.`,
        MARGIN + 14,
        y,
        WIDTH - 14,
        { size: 10, justify: true },
      ) + 14;
    s.text("6. Lain-lain", MARGIN, y, { size: 10.5, font: "bold" });
    y += 17;
    y =
      s.paragraph(
        "Perikatan ini tunduk pada Kode Etik Profesi Akuntan Publik. Setiap perubahan atas lingkup perikatan akan dituangkan dalam addendum tertulis yang disetujui kedua belah pihak. Apabila Bapak/Ibu menyetujui ketentuan di atas, mohon menandatangani surat ini pada tempat yang tersedia dan mengembalikan satu salinannya kepada kami.",
        MARGIN + 14,
        y,
        WIDTH - 14,
        { size: 10, justify: true },
      ) + 14;
    const field = signFieldBox();
    // The partner has already signed; the client signs in the box on the right.
    s.signatureBlock(
      { x: MARGIN, y: field.y, w: 200, h: field.h },
      {
        captions: ["Hormat kami,", AUDITOR.name],
        name: AUDITOR.partner,
        role: `Rekan  ·  ${AUDITOR.partnerLicence}`,
        signed: 0,
      },
    );
    s.signatureBlock(field, {
      captions: ["Disetujui dan diterima oleh,", ARUNIKA.name],
      name: ARUNIKA.director,
      role: "Direktur Utama",
    });
    s.text("Tanggal: ____________________", field.x, field.y + field.h + 14, { size: 8.5, color: MUTED });
    pageFooter(s, footer, 2, pages);
  },
};

export const dataRequestList = {
  key: "doc-011",
  title: "Daftar Permintaan Data Audit",
  subject: "Permintaan data audit kepatuhan pemasok 2026",
  author: DISTRIBUTOR.name,
  draw(newSheet) {
    const s = newSheet();
    let y = letterhead(s, DISTRIBUTOR, { monogram: DISTRIBUTOR.monogram });
    s.text("DAFTAR PERMINTAAN DATA AUDIT", MARGIN, y + 4, { size: 14, font: "extrabold", align: "center", width: WIDTH });
    s.text("Audit Kepatuhan Pemasok Tahun 2026  ·  No. 088/MDP-AUD/XI/2026", MARGIN, y + 20, {
      size: 9.5,
      color: MUTED,
      align: "center",
      width: WIDTH,
    });
    y += 44;
    const meta = [
      ["Pemasok", ARUNIKA.name],
      ["Periode diperiksa", "1 Januari – 31 Oktober 2026"],
      ["Tanggal permintaan", "27 November 2026"],
      ["Batas penyerahan", "4 Desember 2026"],
    ];
    meta.forEach(([k, v], i) => {
      s.text(k, MARGIN, y + i * 14, { size: 9.5, color: MUTED });
      s.text(`: ${v}`, MARGIN + 110, y + i * 14, { size: 9.5, font: i === 0 ? "bold" : "regular" });
    });
    y += 66;
    const items = [
      ["Akta pendirian dan perubahan terakhir beserta SK Kemenkumham", "Legal", "Salinan", true],
      ["NIB, NPWP dan Surat Pengukuhan PKP", "Legal", "Salinan", true],
      ["Daftar harga jual yang berlaku periode 2026", "Penjualan", "PDF", true],
      [`Rekap faktur penjualan kepada ${DISTRIBUTOR.name}`, "Keuangan", "Excel", false],
      ["Salinan Faktur Pajak Keluaran Januari – Oktober 2026", "Pajak", "PDF", false],
      ["Bukti potong PPh 23 yang diterbitkan oleh pembeli", "Pajak", "PDF", false],
      ["Rekonsiliasi saldo piutang per 31 Oktober 2026", "Keuangan", "Excel", false],
      ["Surat jalan dan tanda terima barang (sampel 25 transaksi)", "Gudang", "Salinan", false],
      ["Sertifikat mutu dan hasil uji bahan kemasan pangan", "QC", "PDF", true],
      ["Prosedur penanganan retur dan klaim barang rusak", "Operasional", "PDF", false],
      ["Polis asuransi pengiriman yang masih berlaku", "Umum", "Salinan", false],
      ["Kontak penanggung jawab pesanan dan penagihan", "Keuangan", "Surel", true],
    ];
    y =
      s.table(
        MARGIN,
        y,
        [
          { title: "No.", width: 28, align: "center" },
          { title: "Dokumen yang diminta", width: 262 },
          { title: "Bagian", width: 70 },
          { title: "Bentuk", width: 58 },
          { title: "Sudah diterima", width: WIDTH - 418, align: "center" },
        ],
        items.map(([doc, part, form, done], i) => [String(i + 1), doc, part, form, done ? "Ya" : "—"]),
        { size: 9, zebra: hex("#f4f6f9") },
      ) + 16;
    y = s.paragraph(
      `Mohon data dikirim melalui surel ke ${DISTRIBUTOR.email} atau diserahkan langsung kepada tim audit kami. Dengan menandatangani daftar ini, pemasok menyatakan telah menerima permintaan di atas dan akan menyerahkan data paling lambat pada tanggal yang ditentukan.`,
      MARGIN,
      y,
      WIDTH,
      { size: 9.5, justify: true },
    );
    const field = signFieldBox();
    s.signatureBlock(
      { x: MARGIN, y: field.y, w: 190, h: field.h },
      {
        captions: ["Bandung, 27 November 2026", "Diminta oleh,"],
        name: DISTRIBUTOR.signer,
        role: `${DISTRIBUTOR.signerRole}, ${DISTRIBUTOR.name}`,
        signed: 1,
      },
    );
    s.signatureBlock(field, {
      captions: ["Diterima dan disetujui oleh pemasok,", ARUNIKA.name],
      name: ARUNIKA.controller,
      role: "Finance Controller",
    });
    pageFooter(s, `${DISTRIBUTOR.name}  ·  Audit Kepatuhan Pemasok 2026`, 1, 1);
  },
};

// Drawn clean, then scanned: the paper carries only the scan.
export const receivableConfirmation = {
  key: "doc-002",
  title: "Konfirmasi Piutang",
  subject: "Konfirmasi saldo per 31 Oktober 2026 (hasil pindaian)",
  author: DISTRIBUTOR.name,
  scan: { seed: 2002, dpi: 120, skewDegrees: 0.42, shiftX: 5, shiftY: -3 },
  draw(newSheet) {
    // Open invoices of September and October, at their price including PPN.
    const openInvoices = [
      ["INV/ANS/2026/09/118", "18 Sep 2026", "18 Okt 2026", 41_560_000],
      ["INV/ANS/2026/10/042", "9 Okt 2026", "8 Nov 2026", 53_420_000],
      ["INV/ANS/2026/10/087", "23 Okt 2026", "22 Nov 2026", 94_840_000],
    ];
    const openBalance = openInvoices.reduce((t, inv) => t + invoiceTotal(inv[3]), 0);
    const s = newSheet();
    let y = letterhead(s, DISTRIBUTOR, { monogram: DISTRIBUTOR.monogram });
    s.text("No. 412/MDP-FIN/XI/2026", MARGIN, y, { size: 10 });
    s.text("Bandung, 25 November 2026", MARGIN, y, { size: 10, align: "right", width: WIDTH });
    y += 28;
    ["Kepada Yth.", "Bagian Keuangan", ARUNIKA.name, ARUNIKA.address].forEach((line, i) =>
      s.text(line, MARGIN, y + i * 14, { size: 10, font: i === 2 ? "bold" : "regular" }),
    );
    y += 70;
    s.text("Perihal: Konfirmasi Saldo Utang/Piutang per 31 Oktober 2026", MARGIN, y, { size: 10.5, font: "bold" });
    y += 22;
    s.text("Dengan hormat,", MARGIN, y, { size: 10 });
    y += 18;
    y =
      s.paragraph(
        `Sehubungan dengan pemeriksaan laporan keuangan kami oleh auditor independen, mohon Bapak/Ibu mengonfirmasi saldo transaksi antara perusahaan kami dan ${ARUNIKA.name} per tanggal 31 Oktober 2026. Menurut catatan kami, saldo utang ${DISTRIBUTOR.name} kepada ${ARUNIKA.name} adalah sebagai berikut:`,
        MARGIN,
        y,
        WIDTH,
        { size: 10, justify: true },
      ) + 8;
    y =
      s.table(
        MARGIN,
        y,
        [
          { title: "No. Faktur", width: 110 },
          { title: "Tanggal", width: 90 },
          { title: "Jatuh tempo", width: 90 },
          { title: "Jumlah (Rp)", width: WIDTH - 290, align: "right" },
        ],
        [
          ...openInvoices.map(([number, date, due, price]) => [number, date, due, rupiah(invoiceTotal(price))]),
          { cells: ["Jumlah saldo", "", "", rupiah(openBalance)], bold: true },
        ],
        { size: 9.5 },
      ) + 16;
    y =
      s.paragraph(
        "Mohon saldo tersebut dibandingkan dengan catatan Bapak/Ibu, dan bagian di bawah ini diisi, ditandatangani serta dikirim kembali kepada kami paling lambat tanggal 4 Desember 2026. Surat ini bukan permintaan pembayaran.",
        MARGIN,
        y,
        WIDTH,
        { size: 10, justify: true },
      ) + 6;
    s.text("Hormat kami,", MARGIN, y + 6, { size: 10 });
    s.signatureStroke(MARGIN + 6, y + 34, 1);
    s.text(`${DISTRIBUTOR.signer}, ${DISTRIBUTOR.signerRole}`, MARGIN, y + 46, { size: 10, font: "bold" });
    y += 62;
    s.line(MARGIN, y, MARGIN + WIDTH, y, { thickness: 0.8, color: INK, dash: [4, 3] });
    s.text("BALASAN KONFIRMASI", MARGIN, y + 18, { size: 10.5, font: "extrabold" });
    y =
      s.paragraph(
        `Saldo utang ${DISTRIBUTOR.name} kepada kami per 31 Oktober 2026 sebesar Rp ${rupiah(openBalance)}:`,
        MARGIN,
        y + 36,
        235,
        { size: 9.5 },
      ) + 6;
    s.checkbox(MARGIN, y, false);
    s.text("Sesuai dengan catatan kami", MARGIN + 14, y, { size: 9.5 });
    s.checkbox(MARGIN, y + 17, false);
    s.text("Tidak sesuai; menurut catatan kami", MARGIN + 14, y + 17, { size: 9.5 });
    s.text("Rp ________________________", MARGIN + 14, y + 31, { size: 9.5 });
    s.text("Keterangan: ______________________", MARGIN, y + 51, { size: 9.5 });
    s.signatureBlock(signFieldBox(), {
      captions: [ARUNIKA.name],
      name: "Nama & jabatan: ______________________",
      role: "Tanda tangan dan cap perusahaan",
    });
  },
};

export const stockCountPlan = {
  key: "doc-024",
  title: "Rencana Stock Opname",
  subject: "Rencana stock opname akhir tahun 2026 (hasil pindaian)",
  author: ARUNIKA.name,
  scan: { seed: 2024, dpi: 120, skewDegrees: -0.33, shiftX: -4, shiftY: 4 },
  draw(newSheet) {
    const footer = `${ARUNIKA.name}  ·  Memo internal 031/ANS-GDG/XI/2026`;
    let s = newSheet();
    let y = letterhead(s, ARUNIKA, { monogram: "AN" });
    s.text("MEMO INTERNAL", MARGIN, y, { size: 13, font: "extrabold" });
    y += 22;
    [
      ["Nomor", "031/ANS-GDG/XI/2026"],
      ["Kepada", "Kepala Gudang, Tim Keuangan, Tim Penjualan"],
      ["Dari", `${ARUNIKA.controller}, Finance Controller`],
      ["Tanggal", "20 November 2026"],
      ["Perihal", "Rencana Stock Opname Akhir Tahun 2026"],
    ].forEach(([k, v], i) => {
      s.text(k, MARGIN, y + i * 14, { size: 10, color: MUTED });
      s.text(`: ${v}`, MARGIN + 70, y + i * 14, { size: 10, font: i === 4 ? "bold" : "regular" });
    });
    y += 78;
    s.line(MARGIN, y - 8, MARGIN + WIDTH, y - 8, { thickness: 0.6 });
    y =
      s.paragraph(
        `Untuk menutup buku tahun 2026, perhitungan fisik persediaan akan dilaksanakan pada hari Kamis, 31 Desember 2026, dan diobservasi oleh ${AUDITOR.name}. Selama perhitungan berlangsung tidak ada penerimaan maupun pengiriman barang; pesanan yang jatuh pada tanggal tersebut dijadwalkan ulang oleh tim penjualan.`,
        MARGIN,
        y + 8,
        WIDTH,
        { size: 10, justify: true },
      ) + 12;
    s.text("1. Jadwal dan pembagian area", MARGIN, y, { size: 10.5, font: "bold" });
    y += 10;
    y =
      s.table(
        MARGIN,
        y,
        [
          { title: "Area", width: 150 },
          { title: "Jam", width: 80 },
          { title: "Tim hitung", width: 140 },
          { title: "Jumlah SKU", width: 60, align: "right" },
          { title: "Pengawas", width: WIDTH - 430 },
        ],
        [
          ["Gudang A — karton & box", "07.30 – 11.00", "Tim 1 (Yusuf, Sari)", "146", "Kepala Gudang"],
          ["Gudang A — rak palet", "07.30 – 11.00", "Tim 2 (Dimas, Rahmat)", "88", "Kepala Gudang"],
          ["Gudang B — plastik & film", "08.00 – 12.00", "Tim 3 (Wulan, Eko)", "212", "Staf Akuntansi"],
          ["Gudang B — lakban & label", "08.00 – 12.00", "Tim 4 (Fajar, Nia)", "175", "Staf Akuntansi"],
          ["Area karantina & retur", "13.00 – 14.30", "Tim 1 dan Tim 3", "41", "QC"],
          ["Barang di konsinyasi pelanggan", "konfirmasi tertulis", "Tim Penjualan", "23", "Finance Controller"],
        ],
        { size: 9.5 },
      ) + 18;
    s.text("2. Persiapan sebelum hari perhitungan", MARGIN, y, { size: 10.5, font: "bold" });
    y += 17;
    y = bullets(s, y, [
      "Semua penerimaan barang sampai 30 Desember 2026 pukul 16.00 sudah diinput ke sistem; dokumen yang datang sesudahnya disimpan terpisah.",
      "Kartu hitung bernomor urut disiapkan oleh bagian akuntansi dan dibagikan pada briefing pukul 07.00.",
      "Barang rusak, barang milik pihak lain dan barang yang sudah dijual belum dikirim diberi label merah, kuning dan hijau.",
      "Rak diberi kode lokasi sesuai denah gudang terbaru; lorong dibersihkan agar setiap palet dapat dihitung.",
    ]);
    pageFooter(s, footer, 1, 2);

    s = newSheet();
    y = 70;
    s.text("Rencana Stock Opname Akhir Tahun 2026 — lanjutan", MARGIN, y, { size: 9, font: "semibold", color: MUTED });
    y += 30;
    s.text("3. Tata cara perhitungan", MARGIN, y, { size: 10.5, font: "bold" });
    y += 17;
    y =
      bullets(s, y, [
        "Setiap lokasi dihitung oleh dua orang: satu menghitung dan menyebutkan jumlah, satu mencatat di kartu hitung.",
        "Kartu yang sudah diisi ditempel pada palet atau rak; lokasi yang selesai ditandai dengan stiker bulat biru.",
        "Tim pengawas menghitung ulang sampel 10% lokasi; selisih di atas 2% dihitung ulang seluruhnya bersama auditor.",
        "Kartu hitung yang rusak atau batal tidak dibuang, melainkan dicoret dan dikembalikan ke bagian akuntansi.",
        "Hasil hitung diinput pada hari yang sama dan laporan selisih disampaikan kepada Finance Controller pada 2 Januari 2027.",
      ]) + 12;
    s.text("4. Perlengkapan", MARGIN, y, { size: 10.5, font: "bold" });
    y += 10;
    y =
      s.table(
        MARGIN,
        y,
        [
          { title: "Perlengkapan", width: 200 },
          { title: "Jumlah", width: 70, align: "right" },
          { title: "Penanggung jawab", width: WIDTH - 270 },
        ],
        [
          ["Kartu hitung bernomor (seri 0001–0800)", "800", "Staf Akuntansi"],
          ["Papan klip dan pulpen", "12", "General Affair"],
          ["Timbangan digital 150 kg", "2", "Kepala Gudang"],
          ["Pemindai kode batang", "4", "IT Support"],
          ["Stiker lokasi selesai (biru)", "600", "General Affair"],
        ],
        { size: 9.5 },
      ) + 40;
    const blockWidth = (WIDTH - 40) / 3;
    [
      ["Disiapkan oleh,", "Kepala Gudang", "Hadi Prasetyo"],
      ["Diperiksa oleh,", "Finance Controller", ARUNIKA.controller],
      ["Disetujui oleh,", "Direktur Utama", ARUNIKA.director],
    ].forEach(([caption, role, name], i) => {
      s.signatureBlock({ x: MARGIN + i * (blockWidth + 20), y: y + 20, w: blockWidth, h: 90 }, { captions: [caption], name, role });
    });
    pageFooter(s, footer, 2, 2);
  },
};
