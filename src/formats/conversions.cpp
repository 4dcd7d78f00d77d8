#include "formats/conversions.hpp"

#include <array>

namespace vantel2lumaro {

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

// The usual date, three runs of digits between two slashes ("06/15/91"):
// read without the white-space and sign steps of the general reading, which
// gives the same numbers for it. Anything else is left to that reading.
bool read_plain_date(Text date, DateNumbers& numbers) {
    const Byte* at = date.data();
    const Byte* const end = at + date.size();
    std::array<std::uint16_t, 3> values{};
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (k > 0 && (at == end || *at++ != '/')) return false;
        if (at == end || !is_digit(*at)) return false;
        std::uint16_t magnitude = 0;
        do {
            magnitude = static_cast<std::uint16_t>(magnitude * 10u + (*at++ - '0'));
        } while (at != end && is_digit(*at));
        values[k] = magnitude;
    }
    numbers = {3, static_cast<std::int16_t>(values[0]), static_cast<std::int16_t>(values[1]),
               static_cast<std::int16_t>(values[2])};
    return true;
}

}  // namespace

DateNumbers read_date_numbers(Text date) {
    DateNumbers numbers;
    if (read_two_digit_date(date, numbers) || read_plain_date(date, numbers)) {
        return numbers;
    }
    numbers = DateNumbers{};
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

}  // namespace vantel2lumaro
