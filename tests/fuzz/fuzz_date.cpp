// Date texts of up to 9 bytes: the reader must agree with C's sscanf on how
// many numbers it reads and on each value.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "formats/conversions.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantel2lumaro;
    // A slot's text ends at its first NUL and holds at most 9 bytes.
    std::string text;
    for (std::size_t i = 0; i < size && i < 9 && data[i] != 0; ++i) {
        text += static_cast<char>(data[i]);
    }
    short month = 0;
    short day = 0;
    short year = 0;
    const int scanned = std::sscanf(text.c_str(), "%hd/%hd/%hd", &month, &day, &year);
    const DateNumbers numbers = read_date_numbers(Text(reinterpret_cast<const Byte*>(text.data()), text.size()));
    FUZZ_CHECK(numbers.count == (scanned < 0 ? 0 : scanned));
    FUZZ_CHECK(numbers.count < 1 || numbers.month == month);
    FUZZ_CHECK(numbers.count < 2 || numbers.day == day);
    FUZZ_CHECK(numbers.count < 3 || numbers.year == year);
    const std::uint16_t day_number = day_number_of(Text(reinterpret_cast<const Byte*>(text.data()), text.size()));
    FUZZ_CHECK(numbers.count == 3 || day_number == 0);
    return 0;
}
