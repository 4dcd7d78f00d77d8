// Any bytes as a phone-book entry of either layout, read back: the reading
// never leaves the entry, every text stays inside its field, and the record
// made of it shows safely on a terminal.
#include <array>
#include <cstddef>
#include <cstdint>

#include "examine/records.hpp"
#include "formats/phone_book.hpp"
#include "fuzz_check.hpp"

namespace {

using namespace vantel2lumaro;

bool inside(const Bytes entry, const StoredText& text) {
    return text.characters.empty() || (text.characters.data() >= entry.data() &&
                                       text.characters.data() + text.characters.size() <= entry.data() + entry.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::array<Byte, layout_a::entry_size> bytes{};
    for (std::size_t i = 0; i < size && i < bytes.size(); ++i) bytes[i] = data[i];
    for (const PhoneBookLayout layout : {PhoneBookLayout::a, PhoneBookLayout::b}) {
        const Bytes entry = Bytes(bytes).first(phone_book_entry_size(layout));
        const BookEntry book = read_book_entry(entry, layout);
        for (const StoredText* text :
             {&book.name, &book.number, &book.long_text, &book.short_text_1, &book.short_text_2}) {
            FUZZ_CHECK(inside(entry, *text));
            FUZZ_CHECK(text->characters.size() <= text->length);
        }
        const examine::Record record = examine::record_of_book_entry(0, book, examine::Encoding::cp437);
        for (const examine::Field& field : record.fields) {
            for (const char c : examine::escaped_text(record.text(field.key))) {
                FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
            }
        }
    }
    return 0;
}
