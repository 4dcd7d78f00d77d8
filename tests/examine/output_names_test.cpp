// The outputs' names, and what a download's name must be: the batch's and
// the page's name checks, outside the browser.
#include "examine/output_names.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantel2lumaro::examine {
namespace {

// Names that Windows and macOS hold for one name in a folder fold alike, in
// every script the fold knows; names that differ in more than case do not.
TEST(OutputNames, NamesThatDifferInCaseOnlyFoldAlike) {
    const std::vector<std::pair<std::string, std::string>> alike = {
        {"LUMARO.FON", "lumaro.fon"},
        {"\xD0\xAF\xD0\x9D\xD0\x92.fon", "\xD1\x8F\xD0\xBD\xD0\xB2.fon"},                          // ЯНВ, янв
        {"\xD0\x81\xD0\x96.fon", "\xD1\x91\xD0\xB6.fon"},                                          // ЁЖ, ёж
        {"\xCE\xA9\xCE\x9C\xCE\x95\xCE\x93\xCE\x91", "\xCF\x89\xCE\xBC\xCE\xB5\xCE\xB3\xCE\xB1"},  // ΩΜΕΓΑ
        {"\xC3\x84\xC3\x96\xC3\x9C", "\xC3\xA4\xC3\xB6\xC3\xBC"},                                  // ÄÖÜ
        {"\xC5\x81\xC3\x93"
         "D\xC5\xB9",
         "\xC5\x82\xC3\xB3"
         "d\xC5\xBA"},             // ŁÓDŹ
        {"\xC5\xB8", "\xC3\xBF"},  // Ÿ, ÿ
    };
    for (const auto& [upper, lower] : alike) {
        SCOPED_TRACE(upper);
        EXPECT_EQ(folded_name(upper), folded_name(lower));
        EXPECT_EQ(folded_name(upper), lower);
    }
    const std::vector<std::pair<std::string, std::string>> apart = {
        {"stra\xC3\x9F"
         "e",
         "strasse"},  // ß is no ss
        {"a\xC3\x97"
         "b",
         "a\xC3\xB7"
         "b"},                     // × and ÷ are no letters
        {"\xD0\x98", "\xD0\x99"},  // И, Й
    };
    for (const auto& [a, b] : apart) {
        SCOPED_TRACE(a);
        EXPECT_NE(folded_name(a), folded_name(b));
    }
}

// A name that a download would change or a file system refuse, said as
// such: the bidirectional and zero-width characters too, which show as
// nothing and can make "evil.exe" look like "exe.live".
TEST(OutputNames, WhatADownloadWouldChange) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain.fon", ""},
        {"\xD0\xB8\xD0\xBC\xD1\x8F.fon", ""},
        {"evil\xE2\x80\xAE"
         "nof.exe",
         "a download's name cannot hold an invisible format character (U+202E)"},
        {"a\xE2\x81\xA6"
         "b.fon",
         "a download's name cannot hold an invisible format character (U+2066)"},
        {"a\xE2\x80\x8B"
         "b.fon",
         "a download's name cannot hold an invisible format character (U+200B)"},
        {"a\x1b"
         "b.fon",
         "a download's name cannot hold a control character (U+001B)"},
        {"a:b.fon", "a download's name cannot hold :"},
        {"con", "Windows keeps that name for a device"},
        {" x.fon", "a download's name cannot begin with a space"},
    };
    for (const auto& [name, why] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(why_a_download_changes(name).value_or(""), why);
    }
}

// The folder given with its separator at the end, or without: one name.
TEST(OutputNames, AFolderWithItsSeparatorAtTheEnd) {
    for (const std::string folder : {"books", "books/"}) {
        SCOPED_TRACE(folder);
        const std::optional<OutputNames> names = output_names("in.dir", folder, '/', NameEncoding::utf8);
        ASSERT_TRUE(names);
        EXPECT_EQ(names->phone_book, "books/in.fon");
        EXPECT_EQ(names->prefix_file, "books/in.pre");
        EXPECT_EQ(names->folder, "books/");
    }
    const std::optional<OutputNames> windows = output_names("in.dir", "c:\\books\\", '\\', NameEncoding::wtf8);
    ASSERT_TRUE(windows);
    EXPECT_EQ(windows->phone_book, "c:\\books\\in.fon");
}

}  // namespace
}  // namespace vantel2lumaro::examine
