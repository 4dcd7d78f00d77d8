// The manual page states every message, menu line and exit status exactly as
// the programs print them: it is checked against the texts the code uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "run/menu.hpp"
#include "run/messages.hpp"
#include "run/run.hpp"
#include "run/variant.hpp"

namespace vantel2lumaro {
namespace {

// The page's lines as a reader sees them: font changes dropped, roff's
// escaped minus and backslash as plain characters.
std::vector<std::string> page_lines() {
    std::ifstream in(VANTEL2LUMARO_MAN_PAGE);
    EXPECT_TRUE(in.good()) << "cannot read " << VANTEL2LUMARO_MAN_PAGE;
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        line = std::regex_replace(line, std::regex(R"(\\f[BIRP])"), "");
        line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
        // The backslash comes last because the text it makes must not be read again: "\e-" ends as
        // "\-", whereas an earlier replacement would let the minus rule shorten it to "-".
        line = std::regex_replace(line, std::regex(R"(\\e)"), "\\");
        lines.push_back(line);
    }
    return lines;
}

// Turns a printf format into a regular expression. A "%s" or "%lu" becomes one run of non-blank
// characters, so the page may show its own placeholder there, and regex punctuation is escaped to
// stand for itself: "no %s?" becomes "no \S+\?".
std::string as_pattern(std::string_view text) {
    std::string pattern;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "%s") == 0) {
            pattern += R"(\S+)";
            // The loop's own increment passes the other character of the conversion.
            ++i;
        } else if (text.compare(i, 3, "%lu") == 0) {
            pattern += R"(\S+)";
            i += 2;
        } else if (std::string_view(".^$|()[]{}*+?\\").find(text[i]) != std::string_view::npos) {
            pattern += '\\';
            pattern += text[i];
        } else {
            pattern += text[i];
        }
    }
    return pattern;
}

// The pattern must match a whole line of the page, so extra words or leading blanks on that line
// count as a miss.
bool page_has_line(const std::vector<std::string>& lines, std::string_view text) {
    const std::regex pattern(as_pattern(text));
    for (const std::string& line : lines) {
        if (std::regex_match(line, pattern)) return true;
    }
    return false;
}

// Every line of every message the converters print.
std::vector<std::string> every_message_line() {
    std::vector<std::string> message_lines;
    for (const std::string_view message : message::all) {
        std::istringstream message_text{std::string(message)};
        for (std::string line; std::getline(message_text, line);) {
            if (!line.empty()) message_lines.push_back(line);
        }
    }
    return message_lines;
}

TEST(ManPage, StatesEveryMessageAsPrinted) {
    const std::vector<std::string> lines = page_lines();
    for (const std::string& line : every_message_line()) {
        EXPECT_TRUE(page_has_line(lines, line)) << "the page lacks the line \"" << line << '"';
    }
}

// A block marked as a converter's message may run past 80 columns when man
// sets it (the page's lint allows it), so it must hold nothing else.
TEST(ManPage, BlocksMarkedAsMessagesHoldOnlyMessages) {
    const std::vector<std::string> lines = page_lines();
    const std::vector<std::string> message_lines = every_message_line();
    std::size_t marked = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i] != ".\\\" verbatim: a converter's message") continue;
        ++marked;
        std::size_t line = i + 1;
        while (line < lines.size() && lines[line] != ".EX") ++line;
        for (++line; line < lines.size() && lines[line] != ".EE"; ++line) {
            const bool is_message =
                std::any_of(message_lines.begin(), message_lines.end(),
                            [&](const std::string& message) { return page_has_line({lines[line]}, message); });
            EXPECT_TRUE(is_message) << "marked as a message, but none: \"" << lines[line] << '"';
        }
    }
    EXPECT_GE(marked, 1u);
}

// The SYNOPSIS gives each of the four programs, and each as its usage line
// gives it: two names, each optional, the second only with the first.
TEST(ManPage, SynopsisGivesEachConverterAsItsUsage) {
    const std::vector<std::string> lines = page_lines();
    ASSERT_EQ(std::string(message::usage), "Usage: %s [<VANTELdir>] [<LUMAROdir>]\n");
    std::vector<std::string> synopsis;
    bool in_section = false;
    for (const std::string& line : lines) {
        if (line.rfind(".SH", 0) == 0) in_section = line == ".SH SYNOPSIS";
        if (in_section && line.rfind(".B ", 0) == 0) synopsis.push_back(line.substr(3));
        if (in_section && line.rfind(".RI ", 0) == 0) {
            EXPECT_EQ(line, R"(.RI [ vanteldir " [" lumarodir ]])");
        }
    }
    std::vector<std::string> programs;
    for (const NamedVariant& named : converter_variants) programs.emplace_back(named.program);
    EXPECT_EQ(synopsis, programs);
}

TEST(ManPage, ShowsTheMenuAsPrinted) {
    const std::vector<std::string> lines = page_lines();
    for (const MenuLine& menu_line : menu_lines) {
        std::string shown;
        for_each_piece(menu_line, [&](std::string_view piece) { shown += piece; });
        EXPECT_TRUE(page_has_line(lines, shown)) << "the page lacks \"" << shown << '"';
    }
    EXPECT_TRUE(page_has_line(lines, menu_prompt));
}

// Comparing sets catches both a status the page omits and one that it lists but the code lacks.
TEST(ManPage, ListsExactlyTheExitStatuses) {
    const std::vector<std::string> lines = page_lines();
    std::set<int> listed;
    bool in_section = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Each heading decides the flag anew, so the next section's heading ends the search.
        if (lines[i].rfind(".SH", 0) == 0) in_section = lines[i] == ".SH EXIT STATUS";
        if (in_section && lines[i] == ".TP" && i + 1 < lines.size() && lines[i + 1].rfind(".B ", 0) == 0) {
            // For ".B 2" the number starts at index 3; a tag without a leading number makes stoi
            // throw, which fails the test.
            listed.insert(std::stoi(lines[i + 1].substr(3)));
        }
    }
    std::set<int> statuses;
    for (const ExitStatus status : exit_statuses) statuses.insert(static_cast<int>(status));
    EXPECT_EQ(listed, statuses);
}

}  // namespace
}  // namespace vantel2lumaro
