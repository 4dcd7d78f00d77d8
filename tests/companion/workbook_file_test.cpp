// An .xlsx file's container and XML: what export writes reads back cell for
// cell, and the forms other spreadsheets write (shared strings with runs,
// inline strings, cells without references, styled empty cells, dates by
// their number format) read as their types say; a file that is no
// workbook, or larger than any export, is refused in one line.
#include "companion/workbook_file.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "examine/export_reading.hpp"
#include "examine/records.hpp"
#include "formats/directory.hpp"
#include "run/directory_conversion.hpp"
#include "run/menu.hpp"
#include "support/directory_builder.hpp"
#include "support/fake_platform.hpp"
#include "support/zip_maker.hpp"

namespace vantel2lumaro::companion {
namespace {

using examine::Sheet;
using examine::SheetCell;
using examine::Workbook;
using Type = SheetCell::Type;

#if VANTEL2LUMARO_HAS_XLSX

using test::zip_of;

const std::string package_rels =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";
const std::string book_rels =
    R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="/xl/sharedStrings.xml"/><Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>)";
// With the main namespace under a prefix, as some writers give it.
const std::string book_xml =
    R"(<?xml version="1.0" encoding="UTF-8"?><x:workbook xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><x:sheets><x:sheet name="My list" sheetId="1" r:id="rId1"/></x:sheets></x:workbook>)";
// A rich text of two runs and a phonetic reading, which is no part of it.
const std::string strings_xml =
    R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="3" uniqueCount="3"><si><t>name</t></si><si><t>number</t></si><si><r><t>Harbour </t></r><r><rPr><b/></rPr><t xml:space="preserve">Lights</t></r><rPh sb="0" eb="1"><t>HARBA</t></rPh></si></sst>)";
// Style 1 is a date (built-in 14), style 2 a date by its own code, style 3
// a number with a date-like word in quotes, which is no date.
const std::string styles_xml =
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="2"><numFmt numFmtId="164" formatCode="yyyy\-mm\-dd"/><numFmt numFmtId="165" formatCode="0&quot; days&quot;"/></numFmts><cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/></cellXfs></styleSheet>)";

std::string sheet_xml(const std::string& rows) {
    return R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)" + rows +
           "</sheetData></worksheet>";
}

std::string workbook_file(const std::string& rows) {
    return zip_of({{"[Content_Types].xml", "<Types/>"},
                   {"_rels/.rels", package_rels},
                   {"xl/workbook.xml", book_xml},
                   {"xl/_rels/workbook.xml.rels", book_rels},
                   {"xl/sharedStrings.xml", strings_xml},
                   {"xl/styles.xml", styles_xml},
                   {"xl/worksheets/sheet1.xml", sheet_xml(rows)}});
}

std::vector<std::vector<SheetCell>> cells_of(const Sheet& sheet) {
    std::vector<std::vector<SheetCell>> rows;
    for (const examine::SheetRow& row : sheet.rows) {
        if (rows.size() <= row.index) rows.resize(row.index + 1);
        rows[row.index] = row.cells;
    }
    return rows;
}

TEST(WorkbookFile, WhatExportWritesReadsBackCellForCell) {
    test::FakePlatform platform;
    std::mt19937 random(5);
    for (std::uint32_t seed = 0; seed < 4; ++seed) {
        for (const EntryVersion version : {EntryVersion::v2_0, EntryVersion::v1_1b}) {
            const test::ByteVector directory = test::varied_directory(version, seed);
            const examine::FileKind kind =
                version == EntryVersion::v2_0 ? examine::FileKind::dir20 : examine::FileKind::dir11;
            std::vector<std::pair<examine::FileKind, std::vector<Byte>>> files = {{kind, directory}};
            for (const PhoneBookLayout layout : {PhoneBookLayout::a, PhoneBookLayout::b}) {
                const ConvertedDirectory converted =
                    convert_directory(directory, variant_for(version, layout).variant, 'X');
                files.emplace_back(layout == PhoneBookLayout::a ? examine::FileKind::book_a : examine::FileKind::book_b,
                                   converted.phone_book);
                files.emplace_back(examine::FileKind::prefix, converted.prefix_file);
            }
            for (const auto& [file_kind, bytes] : files) {
                for (const examine::Encoding encoding :
                     {examine::Encoding::cp437, examine::Encoding::cp850, examine::Encoding::raw}) {
                    const bool all = random() % 2 == 0;
                    SCOPED_TRACE(::testing::Message() << "seed " << seed << " kind " << static_cast<int>(file_kind)
                                                      << " encoding " << static_cast<int>(encoding) << " all " << all);
                    const Workbook written =
                        examine::export_workbook(examine::read_document(bytes, file_kind, encoding), all);
                    const Result<std::string> file = workbook_bytes(platform, written);
                    ASSERT_TRUE(file) << file.why();
                    const Result<Workbook> read = read_workbook(*file);
                    ASSERT_TRUE(read) << read.why();
                    ASSERT_EQ(read->sheets.size(), written.sheets.size());
                    for (std::size_t s = 0; s < written.sheets.size(); ++s) {
                        EXPECT_EQ(read->sheets[s].name, written.sheets[s].name);
                        // An empty text is an empty cell once written.
                        std::vector<std::vector<SheetCell>> expected = cells_of(written.sheets[s]);
                        for (std::vector<SheetCell>& row : expected) {
                            for (SheetCell& cell : row) {
                                if (cell.value.empty()) cell.type = Type::empty;
                            }
                            while (!row.empty() && row.back().type == Type::empty) row.pop_back();
                        }
                        EXPECT_TRUE(cells_of(read->sheets[s]) == expected);
                    }
                }
            }
        }
    }
}

TEST(WorkbookFile, TheSameWorkbookGivesTheSameBytes) {
    test::FakePlatform platform;
    const Workbook workbook =
        examine::export_workbook(examine::read_document(test::varied_directory(EntryVersion::v2_0, 1),
                                                        examine::FileKind::dir20, examine::Encoding::cp437),
                                 false);
    const Result<std::string> first = workbook_bytes(platform, workbook);
    const Result<std::string> second = workbook_bytes(platform, workbook);
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(*first == *second);
}

TEST(WorkbookFile, TheFormsOtherSpreadsheetsWriteReadAsTheirTypesSay) {
    const std::string rows =
        // Row 1 by shared strings; a styled empty cell far to the right.
        R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="XFD1" s="1"/></row>)"
        // Row 3 (row 2 left out): cells without references, a rich text, an
        // inline string, a formula's text.
        R"(<row r="3"><c t="s"><v>2</v></c><c t="inlineStr"><is><t>555-0142</t></is></c><c t="str"><f>A3</f><v>x</v></c></row>)"
        // Typed values, and what a style makes a date.
        R"(<row><c r="A4"><v>1234567890</v></c><c r="B4" t="b"><v>1</v></c><c r="C4" t="e"><v>#N/A</v></c>)"
        R"(<c r="D4" s="1"><v>46023</v></c><c r="E4" s="2"><v>46024.5</v></c><c r="F4" s="3"><v>7</v></c><c r="G4" t="d"><v>2027-01-02</v></c></row>)"
        // Rows of styled empty cells, as a sheet formatted to its end has.
        R"(<row r="5"><c r="A5" s="1"/><c r="B5" s="1"/></row><row r="1048576"><c r="A1048576" s="2"/></row>)";
    const Result<Workbook> read = read_workbook(workbook_file(rows));
    ASSERT_TRUE(read) << read.why();
    ASSERT_EQ(read->sheets.size(), 1u);
    EXPECT_EQ(read->sheets[0].name, "My list");
    const std::vector<std::vector<SheetCell>> expected = {
        {{Type::text, "name"}, {Type::text, "number"}},
        {},
        {{Type::text, "Harbour Lights"}, {Type::text, "555-0142"}, {Type::formula, "A3"}},
        {{Type::number, "1234567890"},
         {Type::boolean, "1"},
         {Type::error, "#N/A"},
         {Type::date, "46023"},
         {Type::date, "46024.5"},
         {Type::number, "7"},
         {Type::date, "2027-01-02"}},
    };
    EXPECT_TRUE(cells_of(read->sheets[0]) == expected);
}

TEST(WorkbookFile, WhatIsNoExportsWorkbookIsRefusedInOneLine) {
    const std::string zeros(33u << 20, ' ');
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain text, no zip", "is no .xlsx workbook (no zip archive)"},
        {zip_of({{"hello.txt", "hi"}}), "is no .xlsx workbook: xl/workbook.xml is not in it"},
        {workbook_file("<row><c><v>1</c></row>"),
         "is no .xlsx workbook: xl/worksheets/sheet1.xml: line 1: mismatched tag"},
        {workbook_file(R"(<row><c r="AMK1" t="inlineStr"><is><t>far</t></is></c></row>)"),
         "sheet My list: cell AMK1: a column further right than any export has"},
        {workbook_file(R"(<row r="4"><c t="s"><v>0</v></c></row><row r="2"><c t="s"><v>1</v></c></row>)"),
         "sheet My list: row 2: comes after a row below it"},
        {zip_of({{"_rels/.rels", package_rels},
                 {"xl/workbook.xml", book_xml},
                 {"xl/_rels/workbook.xml.rels", book_rels},
                 {"xl/worksheets/sheet1.xml", zeros}}),
         "is no .xlsx workbook: xl/worksheets/sheet1.xml: 34603008 bytes, more than any export's workbook holds"},
    };
    for (const auto& [file, why] : cases) {
        SCOPED_TRACE(why);
        const Result<Workbook> read = read_workbook(file);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.why(), why);
    }
}

TEST(WorkbookFile, RowsPastThoseAnImportKeepsAreOnlyCounted) {
    std::string rows;
    for (std::size_t r = 1; r <= 1000; ++r) {
        rows += "<row r=\"" + std::to_string(r) + "\"><c t=\"inlineStr\"><is><t>x</t></is></c></row>";
    }
    const Result<Workbook> read = read_workbook(workbook_file(rows));
    ASSERT_TRUE(read) << read.why();
    EXPECT_EQ(read->sheets[0].rows.size(), examine::rows_kept_per_input + 1);
    EXPECT_EQ(read->sheets[0].rows_not_kept, 1000 - examine::rows_kept_per_input - 1);
}

TEST(WorkbookFile, AFailureToWriteIsTold) {
    test::FakePlatform platform;
    platform.fail_own_name = true;
    const Result<std::string> file = workbook_bytes(platform, Workbook{});
    ASSERT_FALSE(file);
}

#else

TEST(WorkbookFile, ABuildWithoutTheLibrariesSaysSo) {
    test::FakePlatform platform;
    EXPECT_FALSE(has_workbooks());
    EXPECT_EQ(workbook_bytes(platform, Workbook{}).why(), no_workbooks);
    EXPECT_EQ(read_workbook("PK").why(), no_workbooks);
}

#endif

}  // namespace
}  // namespace vantel2lumaro::companion
