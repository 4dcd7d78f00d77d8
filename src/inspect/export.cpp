/*
 * Turns a decoded document into CSV, indented JSON or JSON Lines text, returned as one string. The
 * exports pick their entries through the same filter, so a given all_entries lists the same ones
 * in each format. CSV cells pass through csv_field, while the JSON forms build ordered objects and
 * share one dump that cannot fail on undecodable bytes.
 */
#include "inspect/export.hpp"

#include <nlohmann/json.hpp>

namespace vantel2lumaro::inspect {

namespace {

using Json = nlohmann::ordered_json;

// Texts are valid UTF-8 by construction; a file name from the command line
// may not be, and is shown with U+FFFD for what does not decode.
std::string dump(const Json& json, int indent) {
    // With the default handler, dump would throw on invalid UTF-8. An indent of -1 puts everything
    // on one line, which JSON Lines relies on.
    return json.dump(indent, ' ', false, Json::error_handler_t::replace);
}

Json json_of(const Value& value) {
    if (const auto* number = std::get_if<long long>(&value)) return *number;
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    // A value holding neither a number nor a text becomes JSON null, so its key still appears.
    return nullptr;
}

Json json_of(const Record& record) {
    Json object = Json::object();
    for (const Field& field : record.fields) object[std::string(field.key)] = json_of(field.value);
    return object;
}

template <typename Each>
void for_each_listed(const Document& document, bool all_entries, Each each) {
    // used runs parallel to entries and must be at least as long.
    for (std::size_t i = 0; i < document.entries.size(); ++i) {
        if (all_entries || document.used[i]) each(document.entries[i]);
    }
}

}  // namespace

std::string csv_field(const std::string& text, const CsvOptions& options) {
    std::string cell = text;
    // The guard comes before quoting, so its apostrophe lands inside the quotes: with ';' as
    // delimiter, =1;2 becomes "'=1;2".
    if (options.guard_formulas && !cell.empty() &&
        std::string_view("=+-@\t\r").find(cell[0]) != std::string_view::npos) {
        cell.insert(0, 1, '\'');
    }
    // The closing zero ends the list for find_first_of, which takes it as a C string.
    const char specials[] = {options.delimiter, '"', '\r', '\n', '\0'};
    if (cell.find_first_of(specials) == std::string::npos) return cell;
    std::string quoted = "\"";
    for (const char c : cell) {
        // A quote inside a quoted cell is doubled: a"b becomes "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string export_csv(const Document& document, bool all_entries, const CsvOptions& options) {
    std::string out = options.byte_order_mark ? "\xEF\xBB\xBF" : "";
    if (options.header_row) {
        for (std::size_t i = 0; i < document.keys.size(); ++i) {
            if (i > 0) out += options.delimiter;
            out += csv_field(std::string(document.keys[i]), options);
        }
        out += "\r\n";
    }
    for_each_listed(document, all_entries, [&](const Record& record) {
        // Columns follow the record's own field order, so they match the header row only while
        // records keep the order of document.keys.
        for (std::size_t i = 0; i < record.fields.size(); ++i) {
            if (i > 0) out += options.delimiter;
            const std::string value = record.text(record.fields[i].key);
            out += csv_field(options.raw ? value : escaped_text(value, document.encoding), options);
        }
        out += "\r\n";
    });
    return out;
}

std::size_t unused_entries_with_data(const Document& document) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < document.entries.size(); ++i) {
        // Counts what a listing without all_entries leaves out although it holds data.
        if (!document.used[i] && document.holds_data[i]) ++count;
    }
    return count;
}

std::string export_json(const std::string& file_name, const Document& document, bool all_entries) {
    const KindInfo& info = info_of(document.kind);
    Json json = Json::object();
    json["file"] = file_name;
    json["kind"] = std::string(info.name);
    json["description"] = std::string(info.description);
    json["size"] = document.file_size;
    if (!document.header.empty()) json["header"] = document.header;
    Json entries = Json::array();
    for_each_listed(document, all_entries, [&](const Record& record) { entries.push_back(json_of(record)); });
    json[document.kind == FileKind::prefix ? "lines" : "entries"] = std::move(entries);
    return dump(json, 2) + "\n";
}

std::string export_jsonl(const Document& document, bool all_entries) {
    std::string out;
    // The header gets a line of its own before the entries, and none when empty.
    if (!document.header.empty()) out += dump(Json{{"header", document.header}}, -1) + "\n";
    for_each_listed(document, all_entries, [&](const Record& record) { out += dump(json_of(record), -1) + "\n"; });
    return out;
}

}  // namespace vantel2lumaro::inspect
