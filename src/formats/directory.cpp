#include "formats/directory.hpp"

#include <algorithm>

namespace vantel2lumaro {

Text slot_text(Bytes bytes, std::size_t offset, std::size_t width) {
    const Bytes slot = bytes.subspan(offset, width);
    // A slot without a NUL is read as its full width, never past its end.
    const auto nul = std::find(slot.begin(), slot.end(), Byte{0});
    return slot.first(static_cast<std::size_t>(nul - slot.begin()));
}

HeaderStrings decode_header(std::span<const Byte, header_size> header) {
    HeaderStrings strings;
    for (std::size_t slot = 0; slot < header_slot_count; ++slot) {
        strings[slot] = slot_text(header, slot * header_slot_width, header_slot_width);
    }
    return strings;
}

namespace {
Text text_of(Bytes entry, directory_entry::Slot slot) {
    return slot_text(entry, slot.offset, slot.width);
}
}  // namespace

SourceEntry decode_entry(Bytes entry, EntryVersion version) {
    namespace at = directory_entry;
    SourceEntry source;
    source.version = version;
    source.name = text_of(entry, at::name);
    source.number = text_of(entry, at::number);
    source.baud = read_le16(entry, at::baud);
    source.parity = entry[at::parity];
    source.data_bits = entry[at::data_bits];
    source.stop_bits = entry[at::stop_bits];
    source.duplex = entry[at::duplex];
    source.short_text_1 = text_of(entry, at::short_text_1);
    source.date = text_of(entry, at::date);
    source.carried_word = read_le16(entry, at::carried_word);
    source.protocol = entry[at::protocol];
    source.class_code = entry[at::class_code];
    if (version == EntryVersion::v2_0) {
        source.long_text = text_of(entry, at::long_text);
        source.short_text_2 = text_of(entry, at::short_text_2);
        source.selector = entry[at::selector];
    }
    return source;
}

PrefixLines prefix_lines(const HeaderStrings& strings) {
    PrefixLines lines;
    for (std::size_t slot = 0; slot < header_slot_count; ++slot) {
        PrefixLine& line = lines[slot];
        const Text text = strings[slot].first(std::min(strings[slot].size(), header_slot_width));
        std::copy(text.begin(), text.end(), line.storage.begin());
        line.storage[text.size()] = '\r';
        line.storage[text.size() + 1] = '\n';
        line.size = text.size() + 2;
    }
    return lines;
}

}  // namespace vantel2lumaro
