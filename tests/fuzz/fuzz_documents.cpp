// Any bytes as a file of some kind, as `show` and `export --as` read it:
// nothing crashes, the table holds no control character but its line ends,
// and the JSON export is valid JSON whatever the bytes. The first byte
// chooses the kind, the code page and whether every entry is listed, so that
// one input is one reading: reading each input as all five kinds, every
// entry listed, made a run a few thousand records and two JSON passes long,
// some ten inputs a second under the sanitizers.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "inspect/export.hpp"
#include "inspect/records.hpp"
#include "inspect/show.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantel2lumaro::inspect;
    const vantel2lumaro::Bytes file(data, size);
    const unsigned choice = size > 0 ? data[0] : 0;
    const KindInfo& kind = file_kinds[choice % file_kinds.size()];
    constexpr Encoding encodings[] = {Encoding::cp437, Encoding::cp850, Encoding::raw};
    const Encoding encoding = encodings[(choice / file_kinds.size()) % 3];
    const bool all_entries = (choice / (file_kinds.size() * 3)) % 2 == 1;
    const Document document = read_document(file, kind.kind, encoding);
    const std::string shown = show_document("fuzz", document, {all_entries, size % 2 == 0, 60, ShowView::automatic});
    for (const char c : shown) FUZZ_CHECK(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F));
    const std::string json = export_json("fuzz", document, all_entries);
    FUZZ_CHECK(nlohmann::json::accept(json));
    const std::string csv = export_csv(document, all_entries);
    for (std::size_t i = 0; i < csv.size(); ++i) {
        const auto c = static_cast<unsigned char>(csv[i]);
        FUZZ_CHECK(c >= 0x20 || c == '\n' || (c == '\r' && i + 1 < csv.size() && csv[i + 1] == '\n'));
    }
    (void)export_jsonl(document, all_entries);
    return 0;
}
