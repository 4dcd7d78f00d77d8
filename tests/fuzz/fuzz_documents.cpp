// Any bytes as a file of some kind, as `show` and `export --as` read it:
// nothing crashes, what `show` writes holds nothing that could act on a
// terminal (no C0 control but its line ends, no DEL, no C1 or bidirectional
// control, only valid UTF-8), the CSV no raw control byte, and the JSON is
// valid JSON whatever the bytes. The first byte chooses the kind, the code
// page and the output, so that one input is one reading and one output: a
// reading of every kind with every output made each input take some
// millions of instructions, and the fuzzer ran a few dozen a second.
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "fuzz_check.hpp"
#include "examine/export.hpp"
#include "examine/records.hpp"
#include "examine/show.hpp"
#include "support/terminal_safety.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantel2lumaro::examine;
    const vantel2lumaro::Bytes file(data, size);
    unsigned choice = size > 0 ? data[0] : 0;
    const auto take = [&](unsigned count) {
        const unsigned taken = choice % count;
        choice /= count;
        return taken;
    };
    const KindInfo& kind = file_kinds[take(file_kinds.size())];
    constexpr Encoding encodings[] = {Encoding::cp437, Encoding::cp850, Encoding::raw};
    const Encoding encoding = encodings[take(3)];
    const unsigned output = take(6);
    // Most inputs are far shorter than a file of their kind: the entries past
    // their end are empty, and listing all 200 of them is mostly the same
    // work again.
    const bool all_entries = size % 8 == 0;
    const Document document = read_document(file, kind.kind, encoding, all_entries);
    switch (output) {
        case 0:
        case 1: {
            const ShowView view = output == 0 ? ShowView::table : ShowView::records;
            const std::string shown = show_document("fuzz", document, {all_entries, size % 3 == 0, 60, view});
            FUZZ_CHECK(vantel2lumaro::test::raw_for_a_terminal(shown).empty());
            break;
        }
        case 2:
        case 3: {
            CsvOptions options;
            options.raw = output == 3;
            const std::string csv = export_csv(document, all_entries, options);
            for (std::size_t i = 0; i < csv.size() && !options.raw; ++i) {
                const auto c = static_cast<unsigned char>(csv[i]);
                FUZZ_CHECK(c >= 0x20 || c == '\n' || (c == '\r' && i + 1 < csv.size() && csv[i + 1] == '\n'));
            }
            break;
        }
        case 4:
            FUZZ_CHECK(nlohmann::json::accept(export_json("fuzz", document, all_entries)));
            break;
        default: {
            const std::string lines = export_jsonl(document, all_entries);
            std::size_t start = 0;
            for (std::size_t end = lines.find('\n'); end != std::string::npos; end = lines.find('\n', start)) {
                FUZZ_CHECK(nlohmann::json::accept(lines.substr(start, end - start)));
                start = end + 1;
            }
            break;
        }
    }
    return 0;
}
