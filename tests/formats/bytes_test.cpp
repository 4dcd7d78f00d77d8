#include "formats/bytes.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace vantel2lumaro {
namespace {

TEST(LittleEndian, NumbersAreStoredLowByteFirst) {
    std::array<Byte, 8> buffer{};
    write_le32(buffer, 1, 115200);
    write_le16(buffer, 5, 0x827A);
    EXPECT_EQ(buffer, (std::array<Byte, 8>{0x00, 0x00, 0xC2, 0x01, 0x00, 0x7A, 0x82, 0x00}));
    EXPECT_EQ(read_le16(buffer, 5), 0x827A);
    EXPECT_EQ(read_le16(buffer, 2), 0x01C2);

    // A field of any size, its bytes past the size untouched.
    std::array<Byte, 8> fields{};
    fields.fill(0xEE);
    write_le(fields, 0, 1, 0x1234);
    write_le(fields, 1, 2, 0xABCD);
    write_le(fields, 3, 4, 0x01020304);
    EXPECT_EQ(fields, (std::array<Byte, 8>{0x34, 0xCD, 0xAB, 0x04, 0x03, 0x02, 0x01, 0xEE}));
}

TEST(LittleEndian, SixtyFourBitsReadLowByteFirst) {
    const std::array<Byte, 9> buffer{0xFF, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    EXPECT_EQ(read_le64(buffer, 1), 0x0807060504030201u);
}

// The word-at-a-time helpers against a byte-by-byte reading, for every size a
// text can have and more, with a zero byte in every place or none at all, and
// with bytes that a careless word test takes for zero (0x01 after a zero, 0x80).
TEST(WordHelpers, AgreeWithAByteByByteReading) {
    for (std::size_t size = 0; size <= 40; ++size) {
        for (std::size_t zero_at = 0; zero_at <= size; ++zero_at) {
            for (const Byte filler : {Byte{'a'}, Byte{0x01}, Byte{0x80}, Byte{0xFF}}) {
                SCOPED_TRACE(testing::Message()
                             << "size " << size << ", zero at " << zero_at << ", filler " << int{filler});
                // Guard bytes around the range: nothing outside it may be read
                // as part of it or written.
                std::vector<Byte> bytes(size + 16, 0);
                std::fill(bytes.begin() + 8, bytes.begin() + 8 + static_cast<std::ptrdiff_t>(size), filler);
                if (zero_at < size) bytes[8 + zero_at] = 0;
                const Byte* const range = bytes.data() + 8;

                EXPECT_EQ(find_zero_byte(range, size), zero_at);

                const bool expected_all_zero = std::all_of(range, range + size, [](Byte b) { return b == 0; });
                EXPECT_EQ(all_zero(Bytes(range, size)), expected_all_zero);

                std::vector<Byte> copy(size + 16, 0xEE);
                copy_short(copy.data() + 8, range, size);
                std::vector<Byte> expected_copy(size + 16, 0xEE);
                std::copy(range, range + size, expected_copy.begin() + 8);
                EXPECT_EQ(copy, expected_copy);
            }
        }
    }
}

TEST(WordHelpers, AllZeroFindsOneByteSetAnywhere) {
    for (const std::size_t size : {1u, 7u, 8u, 9u, 74u, 114u}) {
        for (std::size_t at = 0; at < size; ++at) {
            std::vector<Byte> bytes(size, 0);
            bytes[at] = 0x40;
            EXPECT_FALSE(all_zero(bytes)) << "size " << size << ", set at " << at;
        }
        EXPECT_TRUE(all_zero(std::vector<Byte>(size, 0)));
    }
}

}  // namespace
}  // namespace vantel2lumaro
