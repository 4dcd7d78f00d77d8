#include "formats/conversions.hpp"

#include <algorithm>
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
    // Most dates take two digits for each number, "06/15/91": its eight bytes
    // are tested at once as one little-endian word. Less '0' or '/', each
    // digit is 0 to 9 and each slash 0; adding 0x76 to a byte's low seven bits
    // sets its top bit exactly when it is 10 or more, and no byte carries
    // into the next.
    if (date.size() >= 8 && (date.size() == 8 || !is_digit(date[8]))) {
        constexpr std::uint64_t pattern = 0x30302F30302F3030u;  // "00/00/00", first byte lowest
        constexpr std::uint64_t slashes = 0x0000FF0000FF0000u;
        constexpr std::uint64_t high_bits = 0x8080808080808080u;
        const std::uint64_t x = read_le64(date, 0) ^ pattern;
        const std::uint64_t over_nine = (((x & ~high_bits) + 0x7676767676767676u) | x) & high_bits;
        if ((over_nine & ~slashes) == 0 && (x & slashes) == 0) {
            const auto number_at = [&](int first) {
                const auto digit = [&](int place) { return static_cast<int>((x >> (8 * place)) & 0xFFu); };
                return static_cast<std::int16_t>(digit(first) * 10 + digit(first + 1));
            };
            numbers = {3, number_at(0), number_at(3), number_at(6)};
            return true;
        }
    }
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
    if (read_plain_date(date, numbers)) {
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

std::uint16_t day_number_of(Text date) {
    // Most entries of a directory are unused, with an empty date.
    if (date.empty()) {
        return 0;
    }
    const DateNumbers numbers = read_date_numbers(date);
    if (numbers.count < 3) {
        return 0;
    }
    const int year = numbers.year;
    const int month = numbers.month;
    const int base = year * 365;
    const int leap_days = (year - 1) / 4;
    // A month before the first counts no days, one past the twelfth a year.
    const int months = days_before_month[static_cast<std::size_t>(std::clamp(month - 1, 0, 12))];
    int n = base + leap_days + months + numbers.day - 1;
    if (year % 4 == 0 && month > 2) {
        n += 1;
    }
    // Every step above is taken modulo 65536; doing it once at the end gives
    // the same low 16 bits.
    return static_cast<std::uint16_t>(static_cast<unsigned>(n) & 0xFFFFu);
}

}  // namespace vantel2lumaro
