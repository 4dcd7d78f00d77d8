// SystemPlatform's names on Windows: UTF-16 file names carried through the run as WTF-8.
#include "system/wide_names.hpp"

#include "formats/utf8.hpp"

namespace vantel2lumaro {

namespace {

bool is_high_surrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool is_low_surrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

void append_utf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // The 20 bits left are split ten and ten: U+1F600 leaves 0xF600, which gives 0xD83D and
        // 0xDE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 | (c >> 10));
        out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    }
}

}  // namespace

std::string wtf8_from_utf16(std::u16string_view name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char32_t c = name[i];
        // A high surrogate with no low one after it, or at the end of the name, goes on alone as
        // its own value.
        if (is_high_surrogate(c) && i + 1 < name.size() && is_low_surrogate(name[i + 1])) {
            // For 0xD83D 0xDE00: 0x10000 + 0xF400 + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(name[i + 1]) - 0xDC00);
            ++i;
        }
        append_utf8(out, c);
    }
    return out;
}

std::u16string utf16_from_wtf8(std::string_view name) {
    std::u16string out;
    std::size_t i = 0;
    while (i < name.size()) {
        const auto lead = static_cast<unsigned char>(name[i]);
        std::size_t length = 0;
        char32_t c = 0;
        if (lead < 0x80) {
            length = 1;
            c = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            c = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            c = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            c = lead & 0x07;
        } else {
            // A continuation byte without a lead, 0xC0, 0xC1 or anything above 0xF4: each such
            // byte gives its own U+FFFD.
            out += u'\uFFFD';
            ++i;
            continue;
        }
        std::size_t got = 1;
        // Stops before the first byte that continues nothing. E2 82 AC builds up 0x2, 0x82,
        // 0x20AC.
        while (got < length && i + got < name.size() && (static_cast<unsigned char>(name[i + got]) & 0xC0) == 0x80) {
            c = (c << 6) | (static_cast<unsigned char>(name[i + got]) & 0x3F);
            ++got;
        }
        if (got < length) {
            // Cut short at the end of the name: dropped; elsewhere: U+FFFD.
            if (i + got < name.size()) out += u'\uFFFD';
            // Only the bytes taken are skipped, so in E2 82 41 the 41 is still read as "A".
            i += got;
            continue;
        }
        // Surrogate values are not refused here: ED A0 BD comes back as the single unit 0xD83D.
        append_utf16(out, c);
        i += length;
    }
    return out;
}

}  // namespace vantel2lumaro
