// Any bytes as an .xlsx file to import: nothing crashes, what is no workbook
// is one refusal, and a workbook's sheet imports as any export does (errors
// bounded, nothing made with one, a whole book without). The first byte
// chooses the bytes as a whole file, or as the XML of the first sheet in an
// otherwise whole workbook (so that the fuzzer reaches the cells without
// having to find a zip's checksums), and the layout.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "companion/workbook_file.hpp"
#include "examine/export_reading.hpp"
#include "examine/import.hpp"
#include "fuzz_check.hpp"
#include "fuzz_import_check.hpp"
#include "support/zip_maker.hpp"

namespace {

// A workbook of one sheet whose XML is `sheet`, stored (not deflated).
std::string workbook_around(std::string_view sheet) {
    static const std::vector<std::pair<std::string, std::string>> parts = {
        {"_rels/.rels",
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
        {"xl/workbook.xml",
         R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="entries" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>)"},
        {"xl/sharedStrings.xml",
         R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>name</t></si><si><t>number</t></si></sst>)"},
    };
#if VANTEL2LUMARO_HAS_XLSX
    std::vector<std::pair<std::string, std::string>> all = parts;
    all.emplace_back("xl/worksheets/sheet1.xml", std::string(sheet));
    return vantel2lumaro::test::zip_of(all, vantel2lumaro::test::ZipMethod::stored);
#else
    return std::string(sheet);  // no workbook is read in this build
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantel2lumaro;
    using namespace vantel2lumaro::examine;
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string file = (data[0] & 1) != 0 ? workbook_around(rest) : std::string(rest);
    const Result<Workbook> workbook = companion::read_workbook(file);
    if (!workbook) {
        FUZZ_CHECK(!workbook.why().empty() && workbook.why().find('\n') == std::string::npos);
        return 0;
    }
    for (const Sheet& sheet : workbook->sheets) FUZZ_CHECK(sheet.rows.size() <= rows_kept_per_input + 1);
    ImportSource source{"in.xlsx", "", ExportFormat::xlsx, {}, std::nullopt};
    source.workbook = &*workbook;
    const ImportSettings settings =
        fuzz::settings_with_empty_prefix((data[0] & 2) != 0 ? PhoneBookLayout::a : PhoneBookLayout::b);
    fuzz::check_import_holds(import_exports({source}, settings), settings);
    return 0;
}
