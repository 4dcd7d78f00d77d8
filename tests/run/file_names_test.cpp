#include "run/file_names.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantel2lumaro {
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
        // Leading spaces are skipped; other blanks are kept.
        {"   book.fon", {"", "", "book", ".fon"}},
        {"  ", {"", "", "", ""}},
        {"", {"", "", "", ""}},
        {" my book.fon", {"", "", "my book", ".fon"}},
        {"\tbook", {"", "", "\tbook", ""}},
        // A colon closes a drive only as the second character.
        {"c:x", {"c:", "", "x", ""}},
        {"  c:x", {"c:", "", "x", ""}},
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

}  // namespace
}  // namespace vantel2lumaro
