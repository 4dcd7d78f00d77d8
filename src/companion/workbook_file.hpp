// An .xlsx file's container and XML: a workbook of examine/workbook.hpp
// written with libxlsxwriter, and read back with minizip and expat. A build
// without these libraries (the Windows programs) says so in every call.
#pragma once

#include <string>
#include <string_view>

#include "companion/companion_platform.hpp"
#include "examine/workbook.hpp"

namespace vantel2lumaro::companion {

// Whether this build reads and writes .xlsx files.
bool has_workbooks();
// What a build without them says where one is asked for.
inline constexpr std::string_view no_workbooks =
    "this build of vantel2lumaro has no .xlsx support; export as CSV (--spreadsheet) instead";

// The file's bytes: every cell a text with the text format (@), the first
// row frozen, each column as wide as its widest value; the same workbook
// gives the same bytes.
Result<std::string> workbook_bytes(CompanionPlatform& platform, const examine::Workbook& workbook);

// The sheets of an .xlsx file as their cells' types say (shared strings,
// inline strings, numbers, dates by their number format, booleans, errors,
// formulas); the rows past those an import keeps only counted. Why not,
// where it is no workbook or one larger than any export.
Result<examine::Workbook> read_workbook(std::string_view bytes);

}  // namespace vantel2lumaro::companion
