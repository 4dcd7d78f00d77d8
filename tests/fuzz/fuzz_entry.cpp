// Any bytes as a directory entry of either version, filled into both
// phone-book layouts with every program's tables and every default letter.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "formats/phone_book.hpp"
#include "fuzz_check.hpp"
#include "run/menu.hpp"
#include "run/variant.hpp"

namespace {

using namespace vantel2lumaro;

struct TextRoom {
    std::size_t offset;
    std::size_t room;
};
constexpr std::array<TextRoom, 5> texts_a = {{{0, 27}, {28, 19}, {48, 14}, {71, 8}, {80, 8}}};
constexpr std::array<TextRoom, 4> texts_b = {{{0, 27}, {30, 19}, {57, 12}, {87, 14}}};
constexpr std::array<std::array<std::size_t, 2>, 3> zeros_a = {{{93, 94}, {97, 99}, {101, 118}}};
constexpr std::array<std::array<std::size_t, 2>, 7> zeros_b = {
    {{28, 29}, {50, 51}, {72, 74}, {76, 78}, {81, 84}, {102, 110}, {115, 117}}};

bool one_of(Byte b, std::string_view letters) {
    return letters.find(static_cast<char>(b)) != std::string_view::npos;
}

template <std::size_t N>
void check_texts(const std::array<Byte, 119>& entry, const std::array<TextRoom, N>& texts) {
    for (const TextRoom& t : texts) {
        FUZZ_CHECK(entry[t.offset] <= t.room);
        for (std::size_t i = t.offset + 1 + entry[t.offset]; i <= t.offset + t.room; ++i) {
            FUZZ_CHECK(entry[i] == 0);
        }
    }
}

template <std::size_t N>
void check_zeros(const std::array<Byte, 119>& entry, const std::array<std::array<std::size_t, 2>, N>& zeros) {
    for (const auto& [first, last] : zeros) {
        for (std::size_t i = first; i <= last; ++i) {
            FUZZ_CHECK(entry[i] == 0);
        }
    }
}

void check_variant(const ConverterVariant& variant, const std::array<Byte, max_entry_size>& source_bytes,
                   std::size_t index) {
    const SourceEntry source = decode_entry(source_bytes, variant.source_layout);
    for (const MenuLine& line : menu_lines) {
        if (line.letter == 0 || line.letter == 'Q' || !menu_accepts(variant.menu_list, line.letter)) {
            continue;
        }
        // One byte past the entry's size shows a fill that strays outside it.
        std::array<Byte, 119> entry{};
        const std::size_t size = phone_book_entry_size(variant.phone_book_layout);
        fill_entry(variant, MutableBytes(entry).first(size), source, index, line.letter);
        const std::string protocols = std::string("OXYAKGZ") + line.letter;
        if (variant.phone_book_layout == PhoneBookLayout::a) {
            check_texts(entry, texts_a);
            check_zeros(entry, zeros_a);
            FUZZ_CHECK(one_of(entry[69], "NOEMS"));
            FUZZ_CHECK(one_of(entry[96], "FH"));
            FUZZ_CHECK(one_of(entry[95], protocols));
            FUZZ_CHECK(entry[100] <= 3);
        } else {
            FUZZ_CHECK(entry[118] == 0);
            check_texts(entry, texts_b);
            check_zeros(entry, zeros_b);
            FUZZ_CHECK(one_of(entry[56], "NOEMS"));
            FUZZ_CHECK(one_of(entry[86], "FH"));
            FUZZ_CHECK(one_of(entry[85], protocols));
            FUZZ_CHECK(entry[75] == index + 1);
            FUZZ_CHECK(entry[53] == 0 && entry[55] == 0);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::array<Byte, max_entry_size> source{};
    for (std::size_t i = 0; i < size && i < source.size(); ++i) {
        source[i] = data[i];
    }
    const std::size_t index = size > source.size() ? data[source.size()] % 200 : 0;
    for (const ConverterVariant* variant : {&conv20a_variant, &conv11a_variant, &conv20b_variant, &conv11b_variant}) {
        check_variant(*variant, source, index);
    }
    return 0;
}
