// Any bytes as a file of every kind, as `show` and `export --as` read it:
// nothing crashes, the table holds no control character but its line ends,
// and the JSON export is valid JSON whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "companion/export.hpp"
#include "companion/records.hpp"
#include "companion/show.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantel2lumaro::companion;
    const vantel2lumaro::Bytes file(data, size);
    const Encoding encoding = size > 0 && data[0] % 3 == 1   ? Encoding::cp850
                              : size > 0 && data[0] % 3 == 2 ? Encoding::raw
                                                             : Encoding::cp437;
    for (const KindInfo& kind : file_kinds) {
        const Document document = read_document(file, kind.kind, encoding);
        const std::string shown = show_document("fuzz", document, {true, size % 2 == 0, 60});
        for (const char c : shown) FUZZ_CHECK(c == '\n' || (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F));
        const std::string json = export_json("fuzz", document, true);
        FUZZ_CHECK(nlohmann::json::accept(json));
        (void)export_csv(document, false);
        (void)export_jsonl(document, false);
    }
    return 0;
}
