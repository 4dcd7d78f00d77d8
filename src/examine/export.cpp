#include "examine/export.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <string_view>
#include <variant>
#include <vector>

#include "formats/characters.hpp"

namespace vantel2lumaro::examine {

namespace {

using Json = nlohmann::ordered_json;

// JSON written as it is made, byte for byte what nlohmann's dump writes for
// the same values (an indent of 2, or none): no tree of values is built for
// a whole file. Texts are valid UTF-8 by construction; a text that is not (a
// file name from the command line) is written by nlohmann itself, with
// U+FFFD for what does not decode, as everywhere else.
class JsonWriter {
public:
    JsonWriter(std::string& out, bool pretty) : out_(out), pretty_(pretty) {}

    void begin_object() { open('{'); }
    void end_object() { close('}'); }
    void begin_array() { open('['); }
    void end_array() { close(']'); }

    // The flag tells the next separate() that a value follows its key, so that it gets no comma or
    // line of its own. A key left without a value would swallow the comma of the member after it.
    void key(std::string_view name) {
        separate();
        string(name);
        out_ += pretty_ ? ": " : ":";
        after_key_ = true;
    }

    void value(const Value& value) {
        separate();
        if (const auto* number = std::get_if<long long>(&value)) {
            out_ += std::to_string(*number);
        } else if (const auto* text = std::get_if<std::string>(&value)) {
            string(*text);
        } else {
            out_ += "null";
        }
    }

private:
    // Before a member or an element: the comma after the one before it, and
    // on a line of its own where the JSON is indented.
    void separate() {
        if (after_key_) {
            after_key_ = false;
            return;
        }
        if (counts_.empty()) return;
        // The first member is counted too, though it gets no comma: close() needs the count to
        // tell an empty bracket from a filled one.
        if (counts_.back()++ > 0) out_ += ',';
        if (pretty_) indent(counts_.size());
    }

    void indent(std::size_t depth) {
        out_ += '\n';
        out_.append(depth * 2, ' ');
    }

    void open(char bracket) {
        separate();
        out_ += bracket;
        counts_.push_back(0);
    }

    // An empty object or array closes on its own line's bracket: "{}", "[]".
    void close(char bracket) {
        // Needs an open bracket. Its count is popped before the indent, so that the bracket lines
        // up with the line that opened it: an array directly in the root closes with one count
        // left, two spaces in.
        const std::size_t count = counts_.back();
        counts_.pop_back();
        if (pretty_ && count > 0) indent(counts_.size());
        out_ += bracket;
    }

    void string(std::string_view text) {
        // The place before the opening quote, so that the fallback below can drop all that was
        // written for this text.
        const std::size_t start = out_.size();
        out_ += '"';
        for (std::size_t at = 0; at < text.size();) {
            // A run of what stands for itself goes in at once.
            std::size_t run = at;
            while (run < text.size() && stands_for_itself(static_cast<unsigned char>(text[run]))) ++run;
            out_.append(text.data() + at, run - at);
            at = run;
            if (at == text.size()) break;
            const unsigned char c = static_cast<unsigned char>(text[at]);
            if (c >= 0x80) {
                const Utf8Character character = decode_utf8(text, at);
                if (!character.valid) {
                    out_.resize(start);
                    // dump() writes the whole text with quotes of its own, hence the return before
                    // the closing quote.
                    out_ += Json(std::string(text)).dump(-1, ' ', false, Json::error_handler_t::replace);
                    return;
                }
                out_.append(text.data() + at, character.size);
                at += character.size;
                continue;
            }
            append_escape(c);
            ++at;
        }
        out_ += '"';
    }

    static constexpr bool stands_for_itself(unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; }

    void append_escape(unsigned char c) {
        switch (c) {
            case '"':
                out_ += "\\\"";
                return;
            case '\\':
                out_ += "\\\\";
                return;
            case '\b':
                out_ += "\\b";
                return;
            case '\f':
                out_ += "\\f";
                return;
            case '\n':
                out_ += "\\n";
                return;
            case '\r':
                out_ += "\\r";
                return;
            case '\t':
                out_ += "\\t";
                return;
            default:
                static constexpr char hex[] = "0123456789abcdef";
                out_ += "\\u00";
                out_ += hex[(c >> 4) & 0xF];
                out_ += hex[c & 0xF];
        }
    }

    std::string& out_;
    const bool pretty_;
    std::vector<std::size_t> counts_;
    bool after_key_ = false;
};

void write_record(JsonWriter& json, const Record& record) {
    json.begin_object();
    for (const Field& field : record.fields) {
        json.key(field.key);
        json.value(field.value);
    }
    json.end_object();
}

void write_header(JsonWriter& json, const std::vector<std::string>& header) {
    json.key("header");
    json.begin_array();
    for (const std::string& line : header) json.value(line);
    json.end_array();
}

// A text for CSV, as RFC 4180 quotes it, appended to `out`.
void append_csv_field(std::string& out, std::string_view text, const CsvOptions& options) {
    const bool guarded = options.guard_formulas && needs_formula_guard(text);
    const bool quoted = std::any_of(text.begin(), text.end(), [&](char c) {
        return c == options.delimiter || c == '"' || c == '\r' || c == '\n' || c == '\0';
    });
    if (quoted) out += '"';
    if (guarded) out += '\'';
    if (!quoted) {
        out += text;
        return;
    }
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

}  // namespace

// Quotes but does not escape: control characters in the text pass through as they are.
std::string csv_field(const std::string& text, const CsvOptions& options) {
    std::string out;
    append_csv_field(out, text, options);
    return out;
}

std::string export_csv(const Document& document, bool all_entries, const CsvOptions& options) {
    std::string out = options.byte_order_mark ? "\xEF\xBB\xBF" : "";
    if (options.header_row) {
        for (std::size_t i = 0; i < document.keys.size(); ++i) {
            if (i > 0) out += options.delimiter;
            append_csv_field(out, document.keys[i], options);
        }
        out += "\r\n";
    }
    // Each text escaped into one buffer, used again for the next.
    std::string escaped;
    const bool escape = !options.raw && document.encoding != Encoding::raw;
    for_each_listed(document, all_entries, [&](const Record& record) {
        for (std::size_t i = 0; i < record.fields.size(); ++i) {
            if (i > 0) out += options.delimiter;
            const Value& value = record.fields[i].value;
            // A value that is neither number nor text leaves its cell empty but keeps its
            // delimiter, so the columns stay in line. Numbers go in bare: a negative one gets no '
            // even with guard_formulas.
            if (const auto* number = std::get_if<long long>(&value)) {
                out += std::to_string(*number);
            } else if (const auto* text = std::get_if<std::string>(&value)) {
                if (!escape) {
                    append_csv_field(out, *text, options);
                    continue;
                }
                escaped.clear();
                // With backslashes doubled, a file's own \x41 becomes \\x41 and is not taken for
                // an escape when read back.
                append_escaped(escaped, *text, {.backslash = true});
                append_csv_field(out, escaped, options);
            }
        }
        out += "\r\n";
    });
    return out;
}

std::size_t unused_entries_with_data(const Document& document) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < document.entries.size(); ++i) {
        if (!document.used[i] && document.holds_data[i]) ++count;
    }
    return count;
}

std::string export_json(const std::string& file_name, const Document& document, bool all_entries) {
    const KindInfo& info = info_of(document.kind);
    std::string out;
    JsonWriter json(out, true);
    json.begin_object();
    json.key("file");
    json.value(file_name);
    json.key("kind");
    json.value(std::string(info.name));
    json.key("description");
    json.value(std::string(info.description));
    json.key("size");
    json.value(static_cast<long long>(document.file_size));
    if (!document.header.empty()) write_header(json, document.header);
    // parse_json_document accepts only a document with "entries", so one written with "lines" is
    // not read back.
    json.key(document.kind == FileKind::prefix ? "lines" : "entries");
    json.begin_array();
    for_each_listed(document, all_entries, [&](const Record& record) { write_record(json, record); });
    json.end_array();
    json.end_object();
    return out + "\n";
}

std::string export_jsonl(const Document& document, bool all_entries) {
    std::string out;
    JsonWriter json(out, false);
    // A directory's first line says which kind it is, beside its header
    // strings: its entries' keys may not tell it, and it may have none.
    if (!document.header.empty()) {
        json.begin_object();
        json.key("kind");
        json.value(std::string(info_of(document.kind).name));
        write_header(json, document.header);
        json.end_object();
        out += '\n';
    }
    for_each_listed(document, all_entries, [&](const Record& record) {
        JsonWriter line(out, false);
        write_record(line, record);
        out += '\n';
    });
    return out;
}

}  // namespace vantel2lumaro::examine
