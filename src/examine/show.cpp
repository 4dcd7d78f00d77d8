#include "examine/show.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <numeric>

#include "formats/conversions.hpp"
#include "examine/wording.hpp"

namespace vantel2lumaro::examine {

std::size_t display_width(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

namespace {

bool starts_character(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

// The first `columns` columns of the text, the last one an ellipsis when
// anything is cut.
std::string cut_to(const std::string& text, std::size_t columns) {
    if (display_width(text) <= columns) return text;
    std::size_t kept = 0;
    std::size_t at = 0;
    while (at < text.size() && kept + 1 < columns) {
        ++at;
        while (at < text.size() && !starts_character(text[at])) ++at;
        ++kept;
    }
    return text.substr(0, at) + "\u2026";
}

// A line of prose broken at spaces so that it fits `width` where it can (a
// single word longer than that stays whole); each piece ends in a line end.
std::string wrapped(const std::string& line, std::optional<std::size_t> width) {
    if (!width || display_width(line) <= *width) return line + '\n';
    std::string out;
    std::string current;
    std::size_t start = 0;
    while (start <= line.size()) {
        std::size_t end = line.find(' ', start);
        if (end == std::string::npos) end = line.size();
        const std::string word = line.substr(start, end - start);
        if (!current.empty() && display_width(current) + 1 + display_width(word) > *width) {
            out += current + '\n';
            current.clear();
        }
        current += (current.empty() ? "" : " ") + word;
        start = end + 1;
    }
    return out + current + '\n';
}

constexpr std::size_t column_gap = 2;
constexpr std::size_t narrowest_cut_column = 4;

}  // namespace

namespace {

std::vector<std::size_t> column_widths(const std::vector<std::string>& headings,
                                       const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::size_t> widths(headings.size());
    for (std::size_t c = 0; c < headings.size(); ++c) {
        widths[c] = display_width(headings[c]);
        for (const auto& row : rows) widths[c] = std::max(widths[c], display_width(row[c]));
    }
    return widths;
}

std::size_t total_width(const std::vector<std::size_t>& widths) {
    return std::accumulate(widths.begin(), widths.end(), std::size_t{0}) + column_gap * (widths.size() - 1);
}

}  // namespace

std::size_t table_width(const std::vector<std::string>& headings, const std::vector<std::vector<std::string>>& rows) {
    return total_width(column_widths(headings, rows));
}

std::string render_table(const std::vector<std::string>& headings, const std::vector<std::vector<std::string>>& rows,
                         std::optional<std::size_t> width, const std::vector<bool>& may_cut) {
    std::vector<std::size_t> widths = column_widths(headings, rows);
    if (width) {
        const auto cuttable = [&](std::size_t c) { return may_cut.empty() || may_cut[c]; };
        while (total_width(widths) > *width) {
            std::size_t widest = widths.size();
            for (std::size_t c = 0; c < widths.size(); ++c) {
                if (cuttable(c) && (widest == widths.size() || widths[c] > widths[widest])) widest = c;
            }
            if (widest == widths.size() || widths[widest] <= narrowest_cut_column) break;
            --widths[widest];
        }
    }
    std::string out;
    const auto line = [&](const std::vector<std::string>& cells) {
        const std::size_t start = out.size();
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const std::size_t shown = display_width(cells[c]);
            if (shown <= widths[c]) {
                out += cells[c];
            } else {
                out += cut_to(cells[c], widths[c]);
            }
            if (c + 1 < cells.size()) out.append(std::min(shown, widths[c]) < widths[c] ? widths[c] - shown : 0, ' ');
            if (c + 1 < cells.size()) out.append(column_gap, ' ');
        }
        while (out.size() > start && out.back() == ' ') out.pop_back();
        out += '\n';
    };
    line(headings);
    for (const auto& row : rows) line(row);
    return out;
}

namespace {

// How the cells show the texts of one file.
struct CellText {
    Encoding encoding;
    bool dos_glyphs;

    std::string operator()(const std::string& decoded) const { return escaped_text(decoded, encoding, dos_glyphs); }
};

std::string field(const Record& r, std::string_view key, const CellText& shown) {
    return shown(r.text(key));
}

// A value whose code has no meaning of its own shows the code.
std::string or_code(const Record& r, std::string_view key, std::string_view code_key, const CellText& shown) {
    if (std::holds_alternative<std::monostate>(*r.find(key))) return "code " + field(r, code_key, shown);
    return field(r, key, shown);
}

// Data bits, parity and stop bits as one setting ("8N1"); a directory's
// parity code shows as the letter the conversion stores, and one that is no
// known parity as "?" with its code.
std::string line_settings(const Record& r, const CellText& shown) {
    std::string parity;
    bool known = true;
    if (const auto code = r.number("parity_code")) {
        const auto byte = static_cast<std::uint8_t>(*code);
        known = parity_is_known(byte);
        parity = known ? std::string(1, parity_letter(byte)) : "?";
    } else {
        parity = field(r, "parity_letter", shown);
    }
    std::string text = r.text("data_bits") + parity + r.text("stop_bits");
    if (!known) text += " (parity " + r.text("parity_code") + ")";
    return text;
}

struct Column {
    std::string_view heading;
    std::function<std::string(const Record&, const CellText& shown)> cell;
    // Whether a table too wide for the terminal may cut it: texts such as a
    // name, never a number, a code or the phone number.
    bool may_cut = false;
    // The field under which a conversion's change of it is told (preview).
    std::string_view field = {};
};

// A column that shows one field as it is.
Column plain(std::string_view heading, std::string_view key) {
    return {heading, [key](const Record& r, const CellText& shown) { return field(r, key, shown); }, false, key};
}

// The column with the field its changes are told under.
Column told_as(Column column, std::string_view field) {
    column.field = field;
    return column;
}

// A text column, which a narrow terminal may cut.
Column text(std::string_view heading, std::string_view key) {
    return {heading, [key](const Record& r, const CellText& shown) { return field(r, key, shown); }, true, key};
}

Column coded(std::string_view heading, std::string_view key, std::string_view code_key) {
    return {heading,
            [key, code_key](const Record& r, const CellText& shown) { return or_code(r, key, code_key, shown); }, false,
            key};
}

std::string speed_cell(const Record& r, const CellText& shown) {
    return std::holds_alternative<std::monostate>(*r.find("speed")) ? "index " + r.text("baud")
                                                                    : field(r, "speed", shown);
}

// The headings say what a column holds in that kind of file: a directory
// stores a class code and a date as text, a phone book a class of 0 to 3
// and a day number, which is also shown as its calendar date.
const std::vector<Column> directory_columns_2_0 = {
    plain("#", "position"),
    text("name", "name"),
    plain("number", "number"),
    {"speed", speed_cell, false, "speed"},
    {"line", line_settings, false, "parity"},
    coded("duplex", "duplex", "duplex_code"),
    coded("protocol", "protocol", "protocol_code"),
    told_as(plain("class code", "class_code"), "class"),
    text("date text", "date"),
    plain("carried", "carried_word"),
    text("short text 1", "short_text_1"),
    text("long text", "long_text"),
    text("short text 2", "short_text_2"),
    plain("selector", "selector"),
};

const std::vector<Column> book_columns_a = {
    plain("#", "position"),
    text("name", "name"),
    plain("number", "number"),
    plain("speed", "speed"),
    {"line", line_settings, false, "parity"},
    coded("duplex", "duplex", "duplex_letter"),
    coded("protocol", "protocol", "protocol_letter"),
    plain("class", "class"),
    plain("date", "calendar_date"),
    plain("day number", "day_number"),
    plain("carried", "carried_word"),
    text("short text 1", "short_text_1"),
    text("short text 2", "short_text_2"),
    text("long text", "long_text"),
    plain("selector", "selector_character"),
};

std::vector<Column> columns_of(FileKind kind) {
    std::vector<Column> columns = is_directory(kind) ? directory_columns_2_0 : book_columns_a;
    const auto drop = [&](std::string_view heading) {
        std::erase_if(columns, [&](const Column& c) { return c.heading == heading; });
    };
    if (kind == FileKind::dir11) {
        for (const auto heading : {"long text", "short text 2", "selector"}) drop(heading);
    }
    if (kind == FileKind::book_b) {
        for (const auto heading : {"class", "short text 2", "selector"}) drop(heading);
        columns.push_back(plain("entry number", "entry_number"));
    }
    return columns;
}

// One record per block, each field on a line of its own: what a table too
// wide for the terminal becomes, as psql's expanded display does.
std::string render_records(const EntryTable& table) {
    std::size_t label_width = 0;
    for (const std::string& heading : table.headings) label_width = std::max(label_width, display_width(heading));
    std::string out;
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        if (r > 0) out += '\n';
        out += fmt::format("-[ entry {} ]\n", table.rows[r].front());
        for (std::size_t c = 1; c < table.headings.size(); ++c) {
            const std::string& value = table.rows[r][c];
            std::string line =
                fmt::format("{:<{}}  {}", table.headings[c],
                            label_width + table.headings[c].size() - display_width(table.headings[c]), value);
            while (!line.empty() && line.back() == ' ') line.pop_back();
            out += line + '\n';
        }
    }
    return out;
}

}  // namespace

std::string show_document(const std::string& file_name, const Document& document, const ShowOptions& options) {
    const KindInfo& info = info_of(document.kind);
    const std::string& name = file_name;
    std::string out;
    if (document.kind == FileKind::prefix) {
        out += wrapped(
            fmt::format("{}: {}, {}", name, info.description, count_of(document.entries.size(), "line", "lines")),
            options.width);
        out += '\n';
        std::vector<std::vector<std::string>> rows;
        for (const Record& line : document.entries) {
            rows.push_back(
                {line.text("position"), escaped_text(line.text("text"), document.encoding, options.dos_glyphs)});
        }
        return out + render_table({"#", "text"}, rows, options.width);
    }

    const auto used = static_cast<std::size_t>(std::count(document.used.begin(), document.used.end(), true));
    out += wrapped(fmt::format("{}: {}, {} of {} entries used", name, info.description, used, document.entries.size()),
                   options.width);
    if (document.file_size < info.full_size) {
        out += wrapped(fmt::format("{} ends after {} of {} bytes; the missing part is shown as empty.", name,
                                   document.file_size, info.full_size),
                       options.width);
    }
    if (!document.header.empty()) {
        out += "\nHeader strings\n";
        std::vector<std::vector<std::string>> rows;
        for (std::size_t i = 0; i < document.header.size(); ++i) {
            rows.push_back(
                {std::to_string(i + 1), escaped_text(document.header[i], document.encoding, options.dos_glyphs)});
        }
        out += render_table({"#", "text"}, rows, options.width);
    }
    out += "\n";
    const EntryTable table = entry_table(document, options.all_entries, options.dos_glyphs);
    if (table.rows.empty()) return out + "No entry is used (--all lists all 200).\n";
    const bool too_wide = options.width && table_width(table.headings, table.rows) > *options.width;
    if (options.view == ShowView::records || (options.view == ShowView::automatic && too_wide)) {
        return out + render_records(table);
    }
    return out + render_table(table.headings, table.rows, options.width, table.may_cut);
}

EntryTable entry_table(const Document& document, bool all_entries, bool dos_glyphs) {
    const CellText shown{document.encoding, dos_glyphs};
    EntryTable table;
    const std::vector<Column> columns = columns_of(document.kind);
    for (const Column& c : columns) {
        table.headings.emplace_back(c.heading);
        table.may_cut.push_back(c.may_cut);
        table.fields.emplace_back(c.field);
    }
    for (std::size_t i = 0; i < document.entries.size(); ++i) {
        if (!all_entries && !document.used[i]) continue;
        std::vector<std::string> row;
        for (const Column& c : columns) row.push_back(c.cell(document.entries[i], shown));
        table.rows.push_back(std::move(row));
    }
    return table;
}

}  // namespace vantel2lumaro::examine
