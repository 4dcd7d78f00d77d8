/*
 * Splits the 250-byte directory header into ten texts, writes such texts back, and turns them into
 * CR LF lines.
 */
#include "formats/directory.hpp"

#include <algorithm>

namespace vantel2lumaro {

HeaderStrings decode_header(std::span<const Byte, header_size> header) {
    HeaderStrings strings;
    for (std::size_t slot = 0; slot < header_slot_count; ++slot) {
        strings[slot] = slot_text(header, slot * header_slot_width, header_slot_width);
    }
    return strings;
}

namespace {

void put_slot(MutableBytes bytes, std::size_t offset, std::size_t width, Text text) {
    // A shorter text leaves the rest of its slot as the buffer had it; a full one has no NUL after
    // it.
    std::copy_n(text.begin(), std::min(text.size(), width), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace

void encode_header(std::span<Byte, header_size> header, const std::array<Text, header_slot_count>& strings) {
    for (std::size_t slot = 0; slot < header_slot_count; ++slot) {
        put_slot(header, slot * header_slot_width, header_slot_width, strings[slot]);
    }
}

PrefixLines prefix_lines(const HeaderStrings& strings) {
    PrefixLines lines;
    for (std::size_t slot = 0; slot < header_slot_count; ++slot) {
        PrefixLine& line = lines[slot];
        // The cut to 25 bytes keeps CR and LF at indexes 25 and 26 of the 27-byte storage; an
        // empty text gives a 2-byte line.
        const Text text = strings[slot].first(std::min(strings[slot].size(), header_slot_width));
        std::copy(text.begin(), text.end(), line.storage.begin());
        line.storage[text.size()] = '\r';
        line.storage[text.size() + 1] = '\n';
        line.size = text.size() + 2;
    }
    return lines;
}

}  // namespace vantel2lumaro
