#include "run/file_names.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace vantel2lumaro {

void PrintTo(const FileNameParts& parts, std::ostream* out) {
    *out << '{' << parts.drive << '|' << parts.directory << '|' << parts.base_name << '|' << parts.extension << '}';
}

namespace {

TEST(SplitFileName, ComponentsOfTypicalNames) {
    const std::string long_directory = "projects/" + std::string(100, 'd') + "/";
    struct Case {
        std::string name;
        FileNameParts parts;
    };
    const std::vector<Case> cases = {
        {"vantel.dir", {"", "", "vantel", ".dir"}},
        {"a:\\pc\\mydir", {"a:", "\\pc\\", "mydir", ""}},
        {"mydir.", {"", "", "mydir", "."}},
        {"mydir.x", {"", "", "mydir", ".x"}},
        {"mydir.txt", {"", "", "mydir", ".txt"}},
        {"longdirectory", {"", "", "longdire", ""}},
        {"verylongname.fon", {"", "", "verylong", ".fon"}},
        {"c:\\q\\new.fon", {"c:", "\\q\\", "new", ".fon"}},
        {"c:\\q\\new", {"c:", "\\q\\", "new", ""}},
        {"C:\\TOOLS\\CONV20A.EXE", {"C:", "\\TOOLS\\", "CONV20A", ".EXE"}},
        {"/usr/local/bin/conv20a", {"", "/usr/local/bin/", "conv20a", ""}},
        {"mixed/dir\\name.fon", {"", "mixed/dir\\", "name", ".fon"}},
        // The directory is never cut, however long.
        {long_directory + "book.fon", {"", long_directory, "book", ".fon"}},
        // "." and ".." are directories.
        {".", {"", ".", "", ""}},
        {"..", {"", "..", "", ""}},
        {"out/..", {"", "out/..", "", ""}},
        {"c:..", {"c:", "..", "", ""}},
        {"./x", {"", "./", "x", ""}},
        // Spaces are part of the name wherever they stand, at the start too:
        // a directory typed with a leading space stays that directory.
        {"   book.fon", {"", "", "   book", ".fon"}},
        {"  ", {"", "", "  ", ""}},
        {"", {"", "", "", ""}},
        {" my book.fon", {"", "", " my book", ".fon"}},
        {" dir/x.fon", {"", " dir/", "x", ".fon"}},
        {" /x.fon", {"", " /", "x", ".fon"}},
        {"\tbook", {"", "", "\tbook", ""}},
        // A colon closes a drive only as the second character.
        {"c:x", {"c:", "", "x", ""}},
        {"  c:x", {"", "", "  c:x", ""}},
        {"ab:c.d", {"", "", "ab:c", ".d"}},
        {"dir/c:x", {"", "dir/", "c:x", ""}},
        // Only the last dot starts the extension, which keeps 4 characters.
        {"a.b.c", {"", "", "a.b", ".c"}},
        {"archive.tar.gz", {"", "", "archive.", ".gz"}},
        {"name.longext", {"", "", "name", ".lon"}},
        {".profile", {"", "", "", ".pro"}},
        {"dotted.dir/name", {"", "dotted.dir/", "name", ""}},
        {"trailing/", {"", "trailing/", "", ""}},
        {"*.?", {"", "", "*", ".?"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(split_file_name(c.name), c.parts) << '"' << c.name << '"';
    }
}

// The 8- and 4-character cuts count characters: one valid UTF-8 sequence is
// one character, any other byte one of its own; in WTF-8 a lone surrogate
// (as a Windows name may hold) is one character too.
TEST(SplitFileName, CutsCountCharactersNotBytes) {
    const std::string e_acute = "\xC3\xA9";        // é, 2 bytes
    const std::string euro = "\xE2\x82\xAC";       // €, 3 bytes
    const std::string smile = "\xF0\x9F\x98\x80";  // U+1F600, 4 bytes
    const std::string surrogate = "\xED\xA0\x80";  // a lone U+D800
    const auto times = [](std::string_view text, int n) {
        std::string result;
        for (int i = 0; i < n; ++i) result.append(text);
        return result;
    };
    const auto join = [](std::initializer_list<std::string_view> parts) {
        std::string result;
        for (const std::string_view part : parts) result.append(part);
        return result;
    };
    struct Case {
        std::string name;
        NameEncoding encoding;
        std::string base_name;
        std::string extension;
    };
    const std::vector<Case> cases = {
        {join({"a", times(e_acute, 4), ".fon"}), NameEncoding::utf8, join({"a", times(e_acute, 4)}), ".fon"},
        {times(e_acute, 9), NameEncoding::utf8, times(e_acute, 8), ""},
        {join({times(euro, 10), ".", times(euro, 5)}), NameEncoding::utf8, times(euro, 8), join({".", times(euro, 3)})},
        {join({times(smile, 9), ".x"}), NameEncoding::utf8, times(smile, 8), ".x"},
        // Stray bytes: a lone continuation byte, a lead without its
        // continuation, an overlong form, each counts as one character.
        {std::string(9, '\x80'), NameEncoding::utf8, std::string(8, '\x80'), ""},
        {"\xC3"
         "abcdefghi",
         NameEncoding::utf8,
         "\xC3"
         "abcdefg",
         ""},
        {"\xC0\xAF"
         "abcdefg",
         NameEncoding::utf8,
         "\xC0\xAF"
         "abcdef",
         ""},
        // A sequence cut by the end of the name is stray bytes, not a character.
        {"abcdefg\xE2\x82", NameEncoding::utf8, "abcdefg\xE2", ""},
        // UTF-8 has no surrogates; WTF-8 carries them as one character each.
        {times(surrogate, 3), NameEncoding::utf8, "\xED\xA0\x80\xED\xA0\x80\xED\xA0", ""},
        {times(surrogate, 9), NameEncoding::wtf8, times(surrogate, 8), ""},
        {join({"ab", surrogate, "cdefgh.t", surrogate, "xy"}), NameEncoding::wtf8, join({"ab", surrogate, "cdefg"}),
         join({".t", surrogate, "x"})},
    };
    for (const Case& c : cases) {
        const FileNameParts parts = split_file_name(c.name, c.encoding);
        EXPECT_EQ(parts.base_name, c.base_name) << '"' << c.name << '"';
        EXPECT_EQ(parts.extension, c.extension) << '"' << c.name << '"';
    }
}

TEST(MergeFileName, JoinsDriveDirectoryBaseAndExtension) {
    EXPECT_EQ(merge_file_name("c:", "\\q\\", "new", ".pre", '/'), "c:\\q\\new.pre");
    EXPECT_EQ(merge_file_name("c:", "", "new", ".fon", '/'), "c:new.fon");
    EXPECT_EQ(merge_file_name("", "dir/", "x", ".dir", '/'), "dir/x.dir");
    EXPECT_EQ(merge_file_name("", "", "", ".dir", '/'), ".dir");
    // Only a directory that does not end in a separator gets one, the
    // platform's own.
    EXPECT_EQ(merge_file_name("", "..", "", ".fon", '/'), "../.fon");
    EXPECT_EQ(merge_file_name("", "..", "", ".fon", '\\'), "..\\.fon");
    EXPECT_EQ(merge_file_name("", "a\\", "b", ".c", '/'), "a\\b.c");
}

TEST(FileNames, WindowsDeviceNames) {
    for (const std::string_view name : {"NUL",       "nul",       "nul.csv",       "Con",          "aux.dir",
                                        "prn",       "COM1",      "com9.txt",      "lpt3",         "C:\\books\\NUL.fon",
                                        "books/aux", "x:con",     "nul .txt",      "nul:",         "con:",
                                        "NUL:.txt",  "CONIN$",    "conout$.csv",   "Clock$",       "com0",
                                        "LPT0.dir",  "COM\u00B9", "lpt\u00B2.txt", "com\u00B3 .x", "nul.tar.gz",
                                        "aux   "}) {
        EXPECT_TRUE(is_windows_device_name(name)) << name;
    }
    for (const std::string_view name :
         {"null", "nul1", "com10", "lpt", "console.dir", "books/nulled.csv", "nul/book.fon", "", "a.nul", "conin",
          "COM\u2074", "com\u00B9\u00B9", "com", "x:", "conin$x"}) {
        EXPECT_FALSE(is_windows_device_name(name)) << name;
    }
}

TEST(FileNames, StreamColons) {
    for (const std::string_view name : {"s3:x", "notes.csv:alt", "C:dir\\a:b", "ab:", "\\\\?\\C:\\x:y", "1:x",
                                        "::", "\\\\?\\UNC\\server\\share:x", "C::"}) {
        EXPECT_TRUE(has_stream_colon(name)) << name;
    }
    for (const std::string_view name :
         {"C:", "c:\\books\\a.fon", "z:x.dir", "\\\\?\\C:\\x", "\\\\.\\D:", "plain.dir", ""}) {
        EXPECT_FALSE(has_stream_colon(name)) << name;
    }
}

bool same_ascii_case(char32_t a, char32_t b) {
    const auto lower = [](char32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    return lower(a) == lower(b);
}

TEST(FileNames, Wildcards) {
    struct Case {
        std::string_view pattern;
        std::string_view name;
        bool matches;
    };
    const Case cases[] = {
        {"*.dir", "vantel.dir", true},
        {"*.dir", "VANTEL.DIR", true},
        {"*.dir", "vantel.dir.bak", false},
        {"*.dir", ".dir", true},
        {"v?ntel.dir", "vantel.dir", true},
        {"v?ntel.dir", "vntel.dir", false},
        {"?", "\u00E9", true},  // one character of two bytes
        {"caf?.dir", "caf\u00E9.dir", true},
        {"*\u65E5*", "a\u65E5\u672C.dir", true},
        {"*", "", true},
        {"", "", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"**x", "abx", true},
        {"*a", "aaa", true},
        {"*.d?r", "x.dor", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wildcard_matches(c.pattern, c.name, same_ascii_case), c.matches) << c.pattern << " " << c.name;
    }
    EXPECT_TRUE(has_wildcards("*.dir"));
    EXPECT_TRUE(has_wildcards("a?"));
    EXPECT_FALSE(has_wildcards("plain.dir"));
}

}  // namespace
}  // namespace vantel2lumaro
