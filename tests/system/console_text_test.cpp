// The console text that both systems' converters write.
#include "system/console_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/characters.hpp"

namespace vantel2lumaro {
namespace {

// A long message leaves in pieces, each ending where a character ends (a
// Windows console is given characters, never half of one), and together
// they are the message with CR LF line ends.
std::vector<std::string> console_pieces;

TEST(ConsoleOutput, PiecesEndWhereCharactersEnd) {
    for (std::size_t lead = 0; lead < 4; ++lead) {
        console_pieces.clear();
        ConsoleOutput output([](const char* data, std::size_t size) { console_pieces.emplace_back(data, size); });
        // Characters of two, three and four bytes across every place of the
        // buffer's end, and a line end.
        std::string message(lead, 'a');
        for (int i = 0; i < 3000; ++i)
            message += i % 3 == 0 ? "\xc3\xa9" : i % 3 == 1 ? "\xe6\x97\xa5" : "\xf0\x9f\x93\x9e";
        message += "\n";
        output.write(message);
        output.flush();
        std::string joined;
        for (const std::string& piece : console_pieces) {
            EXPECT_EQ(whole_characters_length(piece), piece.size());
            joined += piece;
        }
        EXPECT_GT(console_pieces.size(), 1u);
        EXPECT_EQ(joined, message.substr(0, message.size() - 1) + "\r\n");
    }
}

}  // namespace
}  // namespace vantel2lumaro
