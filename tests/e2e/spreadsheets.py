"""The edit loop through a real spreadsheet: exports opened and saved by
LibreOffice Calc (headless, its .xlsx and CSV filters, en-US and de-DE) and
edited by openpyxl, then imported by the built program and compared byte for
byte with what the converters write, every file left in the folder counted.

Run by CTest as: python3 spreadsheets.py PROGRAMS_DIR SAMPLES_DIR
It exits with 77 (skipped) where Calc or openpyxl is not installed.
"""

import csv
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

PROGRAMS = sys.argv[1] if len(sys.argv) > 1 else "."
SAMPLES = sys.argv[2] if len(sys.argv) > 2 else "samples"
SOFFICE = shutil.which("soffice") or shutil.which("libreoffice")

try:
    import openpyxl
except ImportError:
    openpyxl = None

# LibreOffice's CSV filter options: delimiter, quote, character set, first
# line, column formats (2 is Text), language.
UTF8, WINDOWS_1252, UTF16 = 76, 1, 65535
EN_US, DE_DE = 1033, 1031


def program(name):
    return os.path.join(PROGRAMS, name)


def run(args, cwd, stdin=b""):
    done = subprocess.run(args, cwd=cwd, input=stdin, capture_output=True, timeout=120)
    return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")


def files_in(folder):
    found = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                found[name] = f.read()
    return found


class Calc:
    """One headless Calc with a profile of its own, run once per conversion."""

    def __init__(self, folder):
        self.profile = "file://" + os.path.join(folder, "calc-profile")

    def convert(self, source, target_filter, out_folder, in_filter=None):
        args = [SOFFICE, "--headless", "--norestore", "-env:UserInstallation=" + self.profile]
        if in_filter:
            args.append("--infilter=" + in_filter)
        args += ["--convert-to", target_filter, "--outdir", out_folder, source]
        done = subprocess.run(args, capture_output=True, timeout=180)
        base = os.path.splitext(os.path.basename(source))[0]
        extension = target_filter.split(":")[0]
        saved = os.path.join(out_folder, base + "." + extension)
        if not os.path.exists(saved):
            raise AssertionError("Calc saved nothing: " + done.stderr.decode("utf-8", "replace"))
        return saved


def csv_filter(delimiter=44, charset=UTF8, columns=0, language=EN_US):
    """A CSV filter's options; `columns` fields all read as Text where given."""
    formats = "/".join(f"{c}/2" for c in range(1, columns + 1))
    return f"Text - txt - csv (StarCalc):{delimiter},34,{charset},1,{formats},{language}"


def all_of_a_book(source):
    """A book's export lists all its entries: its empty ones do not tell
    which converter's filling they are, which import would otherwise choose."""
    return ["--all"] if source.endswith(".fon") else []


def csv_columns(path):
    with open(path, "rb") as f:
        first = f.read().decode("utf-8-sig").splitlines()[0]
    return len(next(csv.reader([first])))


class EditLoop(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="vantel2lumaro-spreadsheets-")
        cls.calc = Calc(cls.root)
        cls.references = {}
        # The converters' outputs: the bytes every import is to give.
        for kind, directory, converter, layout in [
            ("dir20", "vantel.dir", "conv20a", "a"),
            ("dir11", "vantel11.dir", "conv11b", "b"),
        ]:
            folder = os.path.join(cls.root, "reference-" + kind)
            os.mkdir(folder)
            shutil.copy(os.path.join(SAMPLES, directory), os.path.join(folder, "in.dir"))
            status, _, err = run([program(converter), "in.dir", "ref"], folder, b"x\n")
            assert status == 0, err
            cls.references[kind] = (folder, layout)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root)

    def folder(self):
        return tempfile.mkdtemp(dir=self.root)

    def reference(self, kind):
        folder, layout = self.references[kind]
        files = files_in(folder)
        return folder, layout, files["ref.fon"], files["ref.pre"]

    def export(self, folder, source, name, *options):
        status, _, err = run([program("vantel2lumaro"), "export", *options, "-o", name, source], folder)
        self.assertEqual((status, err), (0, ""))
        return os.path.join(folder, name)

    def imported(self, folder, inputs, layout, *options):
        before = set(os.listdir(folder))
        args = [program("vantel2lumaro"), "import", "--layout", layout, "--protocol", "x", *options, "-o", "new"]
        status, out, err = run(args + inputs, folder)
        made = {name: files_in(folder)[name] for name in set(os.listdir(folder)) - before if name != "calc-profile"}
        return status, out, err, made

    def assert_same_book(self, folder, inputs, layout, fon, pre, *options):
        status, out, err, made = self.imported(folder, inputs, layout, *options)
        self.assertEqual((status, err), (0, ""), out)
        self.assertEqual(sorted(made), ["new.fon", "new.pre"])
        self.assertTrue(made["new.fon"] == fon, "the phone book differs from the conversion")
        self.assertTrue(made["new.pre"] == pre, "the prefix file differs from the conversion")
        for name in made:
            os.remove(os.path.join(folder, name))

    def wanted_book(self, folder, ref_folder, layout, edit, *export_options):
        """The reference book with `edit` made to its JSON export's entries,
        as import makes it: its bytes, and the pair as wanted-new.fon and
        wanted-new.pre in `folder`."""
        exported = self.export(folder, os.path.join(ref_folder, "ref.fon"), "book.json", "--format", "json",
                               *export_options)
        with open(exported, encoding="utf-8") as f:
            document = json.load(f)
        edit(document["entries"])
        with open(exported, "w", encoding="utf-8") as f:
            json.dump(document, f)
        status, _, err, made = self.imported(folder, ["book.json"], layout, "--prefix",
                                             os.path.join(ref_folder, "ref.pre"))
        self.assertEqual((status, err), (0, ""))
        for name in made:
            os.rename(os.path.join(folder, name), os.path.join(folder, "wanted-" + name))
        return made["new.fon"]

    # ---- .xlsx ----

    def test_every_kinds_workbook_saved_by_calc_imports_to_the_conversion(self):
        for kind in ["dir20", "dir11"]:
            ref_folder, layout, fon, pre = self.reference(kind)
            for source, extra in [("in.dir", []), ("ref.fon", ["--prefix", os.path.join(ref_folder, "ref.pre")])]:
                with self.subTest(kind=kind, source=source):
                    folder = self.folder()
                    workbook = self.export(folder, os.path.join(ref_folder, source), "export.xlsx",
                                           *all_of_a_book(source))
                    saved = self.calc.convert(workbook, "xlsx", os.path.join(folder, "calc"))
                    self.assert_same_book(folder, [saved], layout, fon, pre, *extra)
                    # Its first sheet saved as CSV, the text cells as they are.
                    as_csv = self.calc.convert(
                        workbook, "csv:" + csv_filter(), os.path.join(folder, "calc-csv"))
                    self.assert_same_book(folder, [as_csv], layout, fon, pre,
                                          "--prefix", os.path.join(ref_folder, "ref.pre"))

    def test_a_cell_edited_by_openpyxl_is_exactly_that_edit(self):
        ref_folder, layout, _, _ = self.reference("dir20")
        folder = self.folder()
        workbook = self.export(folder, os.path.join(ref_folder, "in.dir"), "export.xlsx")
        book = openpyxl.load_workbook(workbook)
        sheet = book["entries"]
        keys = [cell.value for cell in sheet[1]]
        sheet.cell(row=3, column=keys.index("name") + 1).value = "Cellar, renamed"
        book.save(workbook)
        status, out, err, made = self.imported(folder, ["export.xlsx"], layout)
        self.assertEqual((status, err, sorted(made)), (0, "", ["new.fon", "new.pre"]), out)
        status, out, err = run([program("vantel2lumaro"), "check", "--json", "--protocol", "x",
                                os.path.join(ref_folder, "in.dir"), "new.fon", "new.pre"], folder)
        self.assertEqual(status, 1, err)
        report = json.loads(out)
        self.assertEqual([(d["entry"], d["field"], d["found"]) for d in report["differences"]],
                         [(2, "name", "Cellar, renamed")])

    def test_a_number_typed_into_a_text_column_is_an_error_naming_the_cell(self):
        ref_folder, layout, _, _ = self.reference("dir20")
        folder = self.folder()
        workbook = self.export(folder, os.path.join(ref_folder, "in.dir"), "export.xlsx")
        book = openpyxl.load_workbook(workbook)
        sheet = book["entries"]
        keys = [cell.value for cell in sheet[1]]
        number = sheet.cell(row=2, column=keys.index("number") + 1)
        number.value = 1234567890
        number.number_format = "General"
        book.save(workbook)
        status, _, err, made = self.imported(folder, ["export.xlsx"], layout)
        self.assertEqual((status, made), (2, {}))
        self.assertIn(f"export.xlsx: row 2: number: cell {number.coordinate} holds the number 1234567890, not a "
                      "text: format the column as Text and type it again", err)

    # ---- CSV ----

    def changed_entries(self, folder, book, reference):
        """The entries whose bytes differ between two books of one layout."""
        size = len(reference) // 200
        return {i + 1 for i in range(200) if book[i * size:(i + 1) * size] != reference[i * size:(i + 1) * size]}

    def test_a_csv_calc_typed_by_itself_imports_the_same_or_every_change_is_listed(self):
        for kind in ["dir20", "dir11"]:
            ref_folder, layout, fon, pre = self.reference(kind)
            for source in ["in.dir", "ref.fon"]:
                for language in [EN_US, DE_DE]:
                    with self.subTest(kind=kind, source=source, language=language):
                        folder = self.folder()
                        exported = self.export(folder, os.path.join(ref_folder, source), "export.csv",
                                               *all_of_a_book(source))
                        saved = self.calc.convert(exported, "csv:" + csv_filter(), os.path.join(folder, "calc"),
                                                  in_filter=csv_filter(language=language))
                        status, out, err, made = self.imported(
                            folder, [saved], layout, "--json", "--prefix", os.path.join(ref_folder, "ref.pre"),
                            "--against", os.path.join(ref_folder, source))
                        report = json.loads(out)
                        outcome = ("refused" if status != 0 else "the same book" if made["new.fon"] == fon else
                                   f"{report['against']['difference_count']} changes listed")
                        print(f"\n  Calc's own types, {kind} {source} language {language}: {outcome}", file=sys.stderr)
                        if status != 0:
                            # Refused: every error names its row and field, nothing written.
                            self.assertEqual(made, {})
                            self.assertTrue(all(e["place"] for e in report["errors"]), report["errors"])
                            continue
                        self.assertEqual(sorted(made), ["new.fon", "new.pre"])
                        listed = {d["entry"] for d in report["against"]["differences"]}
                        self.assertEqual(listed, self.changed_entries(folder, made["new.fon"], fon))
                        if made["new.fon"] == fon:
                            self.assertEqual(report["against"]["difference_count"], 0)

    def test_values_calc_takes_for_numbers_and_dates_are_every_one_listed(self):
        # The values that a spreadsheet's own types change, as numbers of a book.
        ref_folder, layout, _, pre = self.reference("dir20")
        prefix = os.path.join(ref_folder, "ref.pre")
        numbers = ["01234567890", "+4420794609580", "02134", "1234567890123456", "1/2", "50%", "10:30", "555-0142"]
        for language in [EN_US, DE_DE]:
            with self.subTest(language=language):
                folder = self.folder()

                def with_numbers(entries):
                    for entry, number in zip(entries, numbers):
                        entry["number"] = number

                wanted = self.wanted_book(folder, ref_folder, layout, with_numbers, "--all")
                plain = self.export(folder, "wanted-new.fon", "plain.csv", "--all")
                saved = self.calc.convert(plain, "csv:" + csv_filter(), os.path.join(folder, "calc"),
                                          in_filter=csv_filter(language=language))
                status, out, err, made = self.imported(folder, [saved], layout, "--json", "--prefix", prefix,
                                                       "--against", "wanted-new.fon")
                report = json.loads(out)
                self.assertEqual((status, sorted(made)), (0, ["new.fon", "new.pre"]), report["errors"])
                changed = self.changed_entries(folder, made["new.fon"], wanted)
                listed = {d["entry"] for d in report["against"]["differences"]}
                print(f"\n  Calc's own types on numbers, language {language}: {len(changed)} of {len(numbers)} "
                      f"changed, {len(listed)} listed", file=sys.stderr)
                self.assertEqual(listed, changed)
                self.assertTrue(changed, "Calc changed none of them: the test shows nothing")

    def test_the_spreadsheet_guard_survives_calc(self):
        # A book whose names begin as formulas do, or with the guard itself.
        ref_folder, layout, fon, pre = self.reference("dir20")
        folder = self.folder()

        def with_names(entries):
            for entry, name in zip(entries, ["'-5", "=1+1", "'plain", "@home", "+44 20 7946 0958"]):
                entry["name"] = name

        wanted = self.wanted_book(folder, ref_folder, layout, with_names)
        guarded = self.export(folder, "wanted-new.fon", "guarded.csv", "--spreadsheet")
        saved = self.calc.convert(guarded, "csv:" + csv_filter(), os.path.join(folder, "calc"),
                                  in_filter=csv_filter(columns=csv_columns(guarded)))
        self.assert_same_book(folder, [saved], layout, wanted, pre, "--spreadsheet", "--prefix",
                              os.path.join(ref_folder, "ref.pre"))
        # Without --spreadsheet the guards stay, and one note names the option.
        status, _, err, made = self.imported(folder, [saved], layout, "--prefix", os.path.join(ref_folder, "ref.pre"))
        self.assertEqual((status, sorted(made)), (0, ["new.fon", "new.pre"]))
        self.assertEqual(err.count("give --spreadsheet"), 1, err)

    def test_windows_code_page_and_unicode_text_as_calc_saves_them(self):
        ref_folder, layout, fon, pre = self.reference("dir20")
        folder = self.folder()
        prefix = os.path.join(ref_folder, "ref.pre")
        wanted = self.wanted_book(folder, ref_folder, layout, lambda entries: entries[0].update(name="Café Zürich"))
        plain = self.export(folder, "wanted-new.fon", "plain.csv")
        columns = csv_columns(plain)
        text = csv_filter(columns=columns)
        ansi = self.calc.convert(plain, "csv:" + csv_filter(delimiter=59, charset=WINDOWS_1252),
                                 os.path.join(folder, "ansi"), in_filter=text)
        status, _, err, made = self.imported(folder, [ansi], layout, "--delimiter", ";", "--prefix", prefix)
        self.assertEqual((status, made), (2, {}))
        self.assertEqual(len(err.strip().splitlines()), 2, err)  # the one error, and what was not written
        self.assertIn("give --input-encoding windows-1252", err)
        self.assert_same_book(folder, [ansi], layout, wanted, pre, "--delimiter", ";", "--input-encoding",
                              "windows-1252", "--prefix", prefix)
        unicode_text = self.calc.convert(plain, "csv:" + csv_filter(delimiter=9, charset=UTF16),
                                         os.path.join(folder, "unicode"), in_filter=text)
        with open(unicode_text, "rb") as f:
            self.assertIn(f.read(2), [b"\xff\xfe", b"\xfe\xff"])
        self.assert_same_book(folder, [unicode_text], layout, wanted, pre, "--delimiter", "tab", "--prefix", prefix)

    def test_a_header_fault_is_one_message_and_nothing_is_written(self):
        ref_folder, layout, _, _ = self.reference("dir20")
        prefix = os.path.join(ref_folder, "ref.pre")
        folder = self.folder()
        plain = self.export(folder, os.path.join(ref_folder, "ref.fon"), "plain.csv")
        semicolons = self.calc.convert(plain, "csv:" + csv_filter(delimiter=59), os.path.join(folder, "semi"),
                                       in_filter=csv_filter(columns=csv_columns(plain)))
        status, _, err, made = self.imported(folder, [semicolons], layout, "--prefix", prefix)
        self.assertEqual((status, made), (2, {}))
        self.assertIn("the header row is split by ';', not by ',': give --delimiter ;", err)
        self.assertEqual(len(err.strip().splitlines()), 2, err)
        with open(plain, "rb") as f:
            misspelt = f.read().replace(b"name,", b"nmae,", 1)
        with open(os.path.join(folder, "misspelt.csv"), "wb") as f:
            f.write(misspelt)
        status, _, err, made = self.imported(folder, ["misspelt.csv"], layout, "--prefix", prefix)
        self.assertEqual((status, made), (2, {}))
        self.assertEqual(len(err.strip().splitlines()), 3, err)  # nmae is no field, name is missing, not written
        self.assertIn("misspelt.csv: row 1: nmae: is no field of a book-a export", err)


if __name__ == "__main__":
    if not (SOFFICE and openpyxl):
        print("skipped: needs LibreOffice Calc (Debian: libreoffice-calc-nogui) and python3-openpyxl")
        sys.exit(77)
    outcome = unittest.main(argv=[sys.argv[0]], verbosity=2, exit=False)
    sys.exit(0 if outcome.result.wasSuccessful() else 1)
