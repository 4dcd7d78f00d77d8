// Which kind a file is, from its size and content.
#include "examine/file_kinds.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/directory_conversion.hpp"
#include "support/directory_builder.hpp"

namespace vantel2lumaro::examine {
namespace {

using test::ByteVector;

TEST(Recognise, ByExactSizeOrAsAPrefixFile) {
    const auto lines = [](const std::string& text) { return test::to_bytes(text); };
    struct Case {
        std::string title;
        ByteVector file;
        std::optional<FileKind> kind;
    };
    // The directories and books are told by their size, whether filled with 0 or 0xAA, and one
    // byte less matches nothing. The prefix cases turn on content: ten strings of at most 25
    // characters, each followed by CR LF, and nothing after the last.
    const std::vector<Case> cases = {
        {"2.0 directory", ByteVector(23050, 0), FileKind::dir20},
        {"1.1b directory", ByteVector(15050, 0xAA), FileKind::dir11},
        {"layout A book", ByteVector(23800, 0), FileKind::book_a},
        {"layout B book", ByteVector(23600, 0), FileKind::book_b},
        {"one byte short of a directory", ByteVector(23049, 0), std::nullopt},
        {"empty", {}, std::nullopt},
        {"ten empty lines", lines("\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"), FileKind::prefix},
        {"ten lines of text", lines("ATDT\r\nATDP\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n25 characters in this lin\r\n"),
         FileKind::prefix},
        {"nine lines", lines("\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"), std::nullopt},
        {"LF line ends", lines("\n\n\n\n\n\n\n\n\n\n"), std::nullopt},
        {"text after the last line", lines("\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nx"), std::nullopt},
        {"a line longer than a slot", lines("26 characters in this line\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n"),
         std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(recognise(c.file), c.kind) << c.title;
    }
}

// Every prefix file a converter can write is one: header strings may hold
// any byte but NUL, a bare CR or LF, CR LF itself, and fill their slot.
TEST(Recognise, EveryPrefixFileAConverterWrites) {
    std::vector<std::array<std::string, 10>> headers(2);
    // A header string takes 25 bytes, so the 255 values need 11 strings: byte 1 goes to slot 0,
    // byte 250 to slot 9, and byte 251 to slot 10, which is string 0 of the second header.
    for (int byte = 1; byte < 256; ++byte) {
        const int slot = (byte - 1) / 25;
        headers[static_cast<std::size_t>(slot / 10)][static_cast<std::size_t>(slot % 10)] += static_cast<char>(byte);
    }
    // With CR LF inside the strings, cutting at each CR LF would find more than ten lines.
    headers.push_back(
        {"a\r\nb", "\r\n", "\r\n\r\n\r\n", "\n", "\r", "x\r", "\ny", "", "\r\r\n\n", std::string(25, '\r')});
    // The first string fills its 25 characters and ends in CR LF itself, just before the CR LF
    // that the file adds.
    headers.push_back({std::string(24, '\r') + "\n", "", "", "", "", "", "", "", "", std::string(25, 'x')});
    for (const std::array<std::string, 10>& header : headers) {
        ByteVector directory = test::make_header(header);
        // The entries stay zero, as the prefix file is made from the header strings.
        directory.resize(23050, 0);
        const ConvertedDirectory converted = convert_directory(directory, conv20a_variant, 'X');
        EXPECT_EQ(recognise(converted.prefix_file), FileKind::prefix) << test::to_string(converted.prefix_file);
        EXPECT_EQ(read_prefix_file(converted.prefix_file).lines.size(), 10u);
    }
}

TEST(Recognise, KindsByTheNamesOfTheAsOption) {
    for (const KindInfo& info : file_kinds) EXPECT_EQ(kind_named(info.name), info.kind);
    // Two names begin with dir, but a part of a name selects no kind.
    EXPECT_EQ(kind_named("dir"), std::nullopt);
}

}  // namespace
}  // namespace vantel2lumaro::examine
