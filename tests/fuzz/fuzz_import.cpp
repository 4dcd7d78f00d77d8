// Any bytes as an export to import: nothing crashes; an import with errors
// makes nothing, one without makes a whole phone book and prefix file; and
// that book, exported with every entry and imported again, gives the same
// bytes. However many faults it holds, only the first few are listed. The
// first byte chooses the format, the layout, the code page, the
// CSV's header row and --strict.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.hpp"
#include "fuzz_import_check.hpp"
#include "examine/export.hpp"
#include "examine/export_reading.hpp"
#include "examine/import.hpp"
#include "examine/records.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantel2lumaro;
    using namespace vantel2lumaro::examine;
    if (size == 0) return 0;
    unsigned choice = data[0];
    const auto take = [&](unsigned count) {
        const unsigned taken = choice % count;
        choice /= count;
        return taken;
    };
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    constexpr ExportFormat formats[] = {ExportFormat::csv, ExportFormat::json, ExportFormat::jsonl};
    constexpr Encoding encodings[] = {Encoding::cp437, Encoding::cp850, Encoding::raw};
    ImportSource source{"in", text, formats[take(3)], {}, std::nullopt};
    ImportSettings settings = fuzz::settings_with_empty_prefix(take(2) == 0 ? PhoneBookLayout::a : PhoneBookLayout::b);
    settings.encoding = encodings[take(3)];
    source.csv.header_row = take(2) == 0;
    if (!source.csv.header_row) source.kind = FileKind::book_a;
    settings.strict = take(2) == 1;

    const Imported imported = import_exports({source}, settings);
    fuzz::check_import_holds(imported, settings);
    if (!imported.errors.empty()) return 0;

    const FileKind kind = settings.layout == PhoneBookLayout::a ? FileKind::book_a : FileKind::book_b;
    const std::string again = export_json("in", read_document(imported.phone_book, kind, settings.encoding), true);
    ImportSettings same = settings;
    same.strict = false;
    const Imported twice = import_exports({{"in", again, ExportFormat::json, {}, std::nullopt}}, same);
    FUZZ_CHECK(twice.errors.empty());
    FUZZ_CHECK(twice.phone_book == imported.phone_book);
    return 0;
}
