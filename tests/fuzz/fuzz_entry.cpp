// Any bytes as a directory entry of either version, filled into both
// phone-book layouts with every program's tables and every default letter.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "formats/phone_book.hpp"
#include "fuzz_check.hpp"
#include "run/menu.hpp"
#include "run/variant.hpp"
#include "support/layout_invariants.hpp"

namespace {

using namespace vantel2lumaro;

void check_variant(const ConverterVariant& variant, const std::array<Byte, max_entry_size>& source_bytes,
                   std::size_t index) {
    const SourceEntry source = decode_entry(source_bytes, variant.source_version);
    for (const MenuLine& line : menu_lines) {
        if (!can_be_default_protocol(variant.menu_list, line.letter)) {
            continue;
        }
        // One byte past the entry's size shows a fill that strays outside it.
        std::array<Byte, 119> entry{};
        const std::size_t size = phone_book_entry_size(variant.phone_book_layout);
        fill_entry(variant, MutableBytes(entry).first(size), source, index, line.letter);
        const std::optional<std::string> broken =
            test::broken_layout_invariant(entry, variant.phone_book_layout, index, line.letter);
        if (broken) std::fprintf(stderr, "%s\n", broken->c_str());
        FUZZ_CHECK(!broken);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::array<Byte, max_entry_size> source{};
    for (std::size_t i = 0; i < size && i < source.size(); ++i) {
        source[i] = data[i];
    }
    const std::size_t index = size > source.size() ? data[source.size()] % 200 : 0;
    for (const NamedVariant& named : converter_variants) {
        check_variant(named.variant, source, index);
    }
    return 0;
}
