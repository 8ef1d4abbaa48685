import { describe, expect, it } from "vitest";
import { DIALOG_STRINGS, dialogStrings } from "./dialog_strings";

describe("the dialog texts", () => {
  it("hold the same keys in both languages, each filled in", () => {
    const { en, id } = DIALOG_STRINGS;
    expect(Object.keys(id).sort()).toEqual(Object.keys(en).sort());
    for (const table of [en, id]) {
      for (const [key, value] of Object.entries(table)) {
        if (typeof value === "string") expect(value, key).not.toBe("");
      }
    }
    expect(Object.keys(id.cornerLabels)).toEqual(Object.keys(en.cornerLabels));
  });

  it("take Indonesian for id and English for any other language", () => {
    expect(dialogStrings("id").cancel).toBe("Batal");
    expect(dialogStrings("en").cancel).toBe("Cancel");
    expect(dialogStrings("fr").closeDialog).toBe("Close dialog");
  });

  it("fill their values", () => {
    const counts = { documents: 24, contacts: 8, events: 6, locations: 5, passwords: 9 };
    expect(dialogStrings("en").countsLine(counts)).toBe("24 documents, 8 contacts, 6 events, 5 locations, 9 passwords");
    expect(dialogStrings("id").countsLine(counts)).toBe("24 dokumen, 8 kontak, 6 agenda, 5 lokasi, 9 kata sandi");
    expect(dialogStrings("en").nearDuplicateBody("Lease", "Legal")).toBe('Similar to "Lease" in Legal. Choose how to file this scan:');
    expect(dialogStrings("en").nearDuplicateBody("Lease", null)).toBe('Similar to "Lease". Choose how to file this scan:');
    expect(dialogStrings("id").nearDuplicateBody("Lease", "Legal")).toBe(
      'Mirip dengan "Lease" di Legal. Pilih cara menyimpan pindaian ini:',
    );
    expect(dialogStrings("en").removeTagSpoken("{tag}")).toBe("Remove tag {tag}");
    expect(dialogStrings("id").restoreSuccessMsg("win-1")).toBe("Cadangan berhasil dipulihkan. ID perangkat PC baru ditetapkan: win-1");
  });
});
