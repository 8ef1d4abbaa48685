// The Locations place's texts in English and Indonesian.
import { inLanguage } from "../../../foundation/language_pick";

const en = {
  title: "Locations",
  listPane: "Three-level physical location tree",
  tree: "Physical locations tree",
  inspectorPane: "Location inspector and shelf photo",
  addLocation: "Add location",
  cancel: "Cancel",
  intro: "Three-level physical tree: Building or Cabinet, Shelf, then Ordner or Box.",
  levels: { 1: "Level 1: Building or Cabinet", 2: "Level 2: Shelf", 3: "Level 3: Ordner or Box" } as Record<number, string>,
  papers: "papers",
  originalsStored: "paper originals stored",
  editLevel: "Edit level",
  photoPreview: "Shelf photo preview",
  shelfDiagram: "Shelf diagram",
  localPhoto: "Local shelf photo",
  form: "Location form",
  addHeading: "Add location level",
  editHeading: "Edit location",
  level: "Level",
  parent: "Parent location",
  name: "Location name",
  caption: "Shelf photo caption",
  save: "Save location",
};

export type LocationsStrings = typeof en;

const id: LocationsStrings = {
  title: "Lokasi",
  listPane: "Pohon lokasi fisik 3 tingkat",
  tree: "Daftar pohon lokasi",
  inspectorPane: "Detail lokasi & pratinjau foto rak",
  addLocation: "Tambah lokasi",
  cancel: "Batal",
  intro: "Susunan fisik 3 tingkat: Gedung atau Lemari, Rak, lalu Ordner atau Kotak.",
  levels: { 1: "Tingkat 1: Gedung atau Lemari", 2: "Tingkat 2: Rak", 3: "Tingkat 3: Ordner atau Kotak" },
  papers: "kertas",
  originalsStored: "kertas asli tersimpan",
  editLevel: "Ubah tingkat",
  photoPreview: "Pratinjau foto rak",
  shelfDiagram: "Foto rak",
  localPhoto: "Foto rak lokal",
  form: "Formulir lokasi",
  addHeading: "Tambah tingkat lokasi",
  editHeading: "Ubah lokasi",
  level: "Tingkat lokasi",
  parent: "Induk lokasi",
  name: "Nama lokasi",
  caption: "Keterangan foto rak",
  save: "Simpan lokasi",
};

export function locationsStrings(lang: string): LocationsStrings {
  return inLanguage(lang, { en, id });
}
