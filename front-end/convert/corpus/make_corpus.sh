#!/usr/bin/env bash
# Makes the corpus of Word files saved by other software, with the text a reference extractor
# finds in each. A one-time developer step: the tests read the committed files and never need
# these tools. Needs Debian's python3-docx, pandoc and libreoffice-writer-nogui.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$here"

/usr/bin/python3 make_python_docx.py python-docx.docx "$work/picture.png"
cp "$work/picture.png" "$work/pandoc-picture.png"
(cd "$work" && cp "$here/pandoc.md" . && cp pandoc-picture.png picture.png && pandoc pandoc.md -o "$here/pandoc.docx")

# LibreOffice saves the other two files again, as its own .docx and as Word 97.
profile="$work/profile"
for source in python-docx pandoc; do
  soffice -env:UserInstallation="file://$profile" --headless --convert-to 'docx:MS Word 2007 XML' --outdir "$work/lo-docx" "$source.docx" >/dev/null
  soffice -env:UserInstallation="file://$profile" --headless --convert-to 'doc:MS Word 97' --outdir "$work/lo-doc" "$source.docx" >/dev/null
  cp "$work/lo-docx/$source.docx" "libreoffice-from-$source.docx"
  cp "$work/lo-doc/$source.doc" "libreoffice-from-$source.doc"
done

# The reference texts: pandoc's plain text for .docx, LibreOffice's text export for .doc.
for file in *.docx; do
  pandoc -t plain --wrap=none "$file" -o "${file%.docx}.docx.reference.txt"
done
for file in *.doc; do
  soffice -env:UserInstallation="file://$profile" --headless --convert-to 'txt:Text (encoded):UTF8' --outdir "$work/txt" "$file" >/dev/null
  cp "$work/txt/${file%.doc}.txt" "${file%.doc}.doc.reference.txt"
done
ls -l "$here"
