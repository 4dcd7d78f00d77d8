// `export`: every field of a file's entries as CSV (RFC 4180, with a header
// row), as one JSON document, or as JSON lines, one entry per line. The keys
// are the field names of the records, the same in all three.
#pragma once

#include <string>

#include "companion/records.hpp"

namespace vantel2lumaro::companion {

std::string export_csv(const Document& document, bool all_entries);
std::string export_json(const std::string& file_name, const Document& document, bool all_entries);
std::string export_jsonl(const Document& document, bool all_entries);

// One CSV field: quoted when it holds a comma, a quote or a line break, with
// each quote doubled.
std::string csv_field(const std::string& text);

}  // namespace vantel2lumaro::companion
