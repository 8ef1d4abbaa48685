"""Writes python-docx.docx: a letter with headings, bold and italic runs, a table, bullet and
numbered lists, a header and a footer with a page-number field, Indonesian text with diacritics,
tabs, manual line breaks and an embedded picture. Run by make_corpus.sh."""
import struct
import sys
import zlib

from docx import Document
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import Inches


def tiny_png() -> bytes:
    width, height = 8, 8
    rows = b"".join(b"\x00" + bytes([200, 40, 40]) * width for _ in range(height))

    def chunk(kind: bytes, data: bytes) -> bytes:
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def page_field(paragraph) -> None:
    run = paragraph.add_run()
    for kind, text in (("begin", None), (None, " PAGE "), ("separate", None)):
        if kind:
            element = OxmlElement("w:fldChar")
            element.set(qn("w:fldCharType"), kind)
        else:
            element = OxmlElement("w:instrText")
            element.set(qn("xml:space"), "preserve")
            element.text = text
        run._r.append(element)
    paragraph.add_run("1")
    end = OxmlElement("w:fldChar")
    end.set(qn("w:fldCharType"), "end")
    paragraph.add_run()._r.append(end)


def main(out: str, picture: str) -> None:
    with open(picture, "wb") as f:
        f.write(tiny_png())
    doc = Document()
    section = doc.sections[0]
    section.header.paragraphs[0].text = "Kantor Notaris Wijayakusuma, Jalan Braga 12, Bandung"
    footer = section.footer.paragraphs[0]
    footer.add_run("Halaman ")
    page_field(footer)

    doc.add_heading("Berita Acara Serah Terima Gudang", level=1)
    p = doc.add_paragraph("Pada hari ini kami, ")
    p.add_run("Pihak Pertama").bold = True
    p.add_run(" dan ")
    p.add_run("Pihak Kedua").italic = True
    p.add_run(", menyerahkan kunci gudang kepada penyewa yang berhak.")
    doc.add_heading("Rincian barang", level=2)
    table = doc.add_table(rows=1, cols=3)
    for cell, text in zip(table.rows[0].cells, ("Barang", "Jumlah", "Keterangan")):
        cell.text = text
    for row in (("Lemari arsip", "4", "baik"), ("Meja rapat", "2", "perlu dipernis"), ("Kursi lipat", "12", "lengkap")):
        cells = table.add_row().cells
        for cell, text in zip(cells, row):
            cell.text = text
    doc.add_heading("Catatan", level=3)
    for text in ("Kunci cadangan disimpan di brankas", "Segel meteran listrik utuh"):
        doc.add_paragraph(text, style="List Bullet")
    for text in ("Periksa atap sebelum musim hujan", "Laporkan kerusakan dalam tiga hari"):
        doc.add_paragraph(text, style="List Number")
    doc.add_paragraph("Nama saksi:\tRené Sumardjo\tdan\tAndré Wiryawan")
    breaks = doc.add_paragraph("Alamat penyerahan:")
    breaks.add_run().add_break()
    breaks.add_run("Kafé Déjà Vu, lantai dua")
    breaks.add_run().add_break()
    breaks.add_run("Jalan Asia Afrika, Bandung – Jawa Barat")
    doc.add_paragraph("Tanda terima berikut dilampirkan:")
    doc.add_picture(picture, width=Inches(0.5))
    doc.add_paragraph("Demikian berita acara ini dibuat dengan sebenarnya untuk dipergunakan seperlunya.")
    doc.save(out)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
