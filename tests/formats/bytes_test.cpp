#include "formats/bytes.hpp"

#include <gtest/gtest.h>

#include <array>

namespace vantel2lumaro {
namespace {

TEST(LittleEndian, NumbersAreStoredLowByteFirst) {
    std::array<Byte, 8> buffer{};
    write_le32(buffer, 1, 115200);
    write_le16(buffer, 5, 0x827A);
    EXPECT_EQ(buffer, (std::array<Byte, 8>{0x00, 0x00, 0xC2, 0x01, 0x00, 0x7A, 0x82, 0x00}));
    EXPECT_EQ(read_le16(buffer, 5), 0x827A);
    EXPECT_EQ(read_le16(buffer, 2), 0x01C2);
}

}  // namespace
}  // namespace vantel2lumaro
