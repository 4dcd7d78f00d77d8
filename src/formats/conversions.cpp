#include "formats/conversions.hpp"

#include <algorithm>

namespace vantel2lumaro {

LengthPrefixedText text_transfer(Text text, std::size_t cap) {
    // Slot texts are at most 25 bytes, so the length always fits its byte;
    // the clamp to 255 only keeps a longer view from wrapping it.
    const std::size_t length = std::min({text.size(), cap, std::size_t{255}});
    return {static_cast<std::uint8_t>(length), text.first(length)};
}

std::uint32_t baud_rate(std::uint16_t baud, EntryVersion version) {
    if (version == EntryVersion::v1_1b) {
        return baud;
    }
    return baud < rate_table.size() ? rate_table[baud] : 0;
}

char parity_letter(std::uint8_t parity) {
    constexpr std::array<char, 5> letters = {'N', 'O', 'E', 'M', 'S'};
    return parity < letters.size() ? letters[parity] : 'N';
}

char duplex_letter(std::uint8_t duplex) {
    return duplex == 1 ? 'H' : 'F';
}

char protocol_letter(std::uint8_t protocol, ProtocolTable table, char default_letter) {
    const auto row = std::find_if(table.begin(), table.end(),
                                  [protocol](const ProtocolRow& r) { return r.code == protocol; });
    return row != table.end() ? row->letter : default_letter;
}

std::uint8_t class_of_code(std::uint8_t class_code, ClassTable table) {
    const auto band = std::find_if(table.begin(), table.end(), [class_code](const ClassBand& b) {
        return b.first_code <= class_code && class_code <= b.last_code;
    });
    return band != table.end() ? band->entry_class : 1;
}

Byte character_of_selector(EntryVersion version, std::uint8_t selector) {
    if (version == EntryVersion::v1_1b || selector == 0) {
        return 'C';
    }
    return static_cast<Byte>('0' + selector);
}

namespace {

bool is_c_space(Byte c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool is_digit(Byte c) {
    return c >= '0' && c <= '9';
}

// One "%d": white space, an optional sign, at least one decimal digit. The
// value wraps like the low 16 bits of the number. Returns false when no digit
// follows, leaving `pos` wherever the scan stopped.
bool read_number(Text text, std::size_t& pos, std::int16_t& value) {
    while (pos < text.size() && is_c_space(text[pos])) {
        ++pos;
    }
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    if (pos >= text.size() || !is_digit(text[pos])) {
        return false;
    }
    std::uint16_t magnitude = 0;
    while (pos < text.size() && is_digit(text[pos])) {
        magnitude = static_cast<std::uint16_t>(magnitude * 10u + (text[pos] - '0'));
        ++pos;
    }
    if (negative) {
        magnitude = static_cast<std::uint16_t>(0u - magnitude);
    }
    value = static_cast<std::int16_t>(magnitude);
    return true;
}

}  // namespace

DateNumbers read_date_numbers(Text date) {
    DateNumbers numbers;
    std::int16_t* const targets[] = {&numbers.month, &numbers.day, &numbers.year};
    std::size_t pos = 0;
    for (std::int16_t* target : targets) {
        if (numbers.count > 0) {
            if (pos >= date.size() || date[pos] != '/') {
                break;
            }
            ++pos;
        }
        if (!read_number(date, pos, *target)) {
            break;
        }
        ++numbers.count;
    }
    return numbers;
}

std::uint16_t day_number_of(Text date) {
    const DateNumbers numbers = read_date_numbers(date);
    if (numbers.count < 3) {
        return 0;
    }
    const int year = numbers.year;
    const int month = numbers.month;
    const int base = year * 365;
    const int leap_days = (year - 1) / 4;
    int months = 0;
    for (int m = 1; m < month && m <= 12; ++m) {
        months += month_lengths[static_cast<std::size_t>(m - 1)];
    }
    int n = base + leap_days + months + numbers.day - 1;
    if (year % 4 == 0 && month > 2) {
        n += 1;
    }
    // Every step above is taken modulo 65536; doing it once at the end gives
    // the same low 16 bits.
    return static_cast<std::uint16_t>(static_cast<unsigned>(n) & 0xFFFFu);
}

}  // namespace vantel2lumaro
