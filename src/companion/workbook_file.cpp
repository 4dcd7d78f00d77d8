#include "companion/workbook_file.hpp"

#if VANTEL2LUMARO_HAS_XLSX
#include <expat.h>
#include <unzip.h>
#include <xlsxwriter.h>
#endif

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "examine/export_reading.hpp"

namespace vantel2lumaro::companion {

#if !VANTEL2LUMARO_HAS_XLSX

bool has_workbooks() {
    return false;
}

Result<std::string> workbook_bytes(CompanionPlatform&, const examine::Workbook&) {
    return Failure{std::string(no_workbooks)};
}

Result<examine::Workbook> read_workbook(std::string_view) {
    return Failure{std::string(no_workbooks)};
}

#else

using examine::Sheet;
using examine::SheetCell;
using examine::SheetRow;
using examine::Workbook;

namespace {

// ---- Writing ----------------------------------------------------------------

// The workbook's creation time, the same for every export (1980-01-01, the
// first time a zip entry can hold), so that a file gives the same bytes.
constexpr time_t fixed_creation_time = 315532800;

// Columns as wide as their widest value, in characters, within reason.
constexpr double narrowest_column = 8;
constexpr double widest_column = 60;

std::size_t characters_in(std::string_view utf8) {
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// libxlsxwriter's calls, taken from the library when a workbook is first
// written: it brings libcrypto, whose loading would cost every run of the
// program ten times its whole start-up, whatever the command.
struct Writer {
    decltype(&workbook_new_opt) new_workbook = nullptr;
    decltype(&workbook_set_properties) set_properties = nullptr;
    decltype(&workbook_add_format) add_format = nullptr;
    decltype(&format_set_num_format) set_num_format = nullptr;
    decltype(&workbook_add_worksheet) add_worksheet = nullptr;
    decltype(&worksheet_write_string) write_string = nullptr;
    decltype(&worksheet_set_column) set_column = nullptr;
    decltype(&worksheet_freeze_panes) freeze_panes = nullptr;
    decltype(&workbook_close) close = nullptr;
    decltype(&lxw_strerror) error_text = nullptr;
};

Result<Writer> writer_of(CompanionPlatform& platform) {
    Writer writer;
    std::string missing;
    const auto take = [&](auto& call, const char* name) {
        const Result<void*> address = platform.library_symbol(VANTEL2LUMARO_XLSXWRITER_LIBRARY, name);
        if (!address) {
            if (missing.empty()) missing = address.why();
            return;
        }
        call = reinterpret_cast<std::remove_reference_t<decltype(call)> >(*address);
    };
    take(writer.new_workbook, "workbook_new_opt");
    take(writer.set_properties, "workbook_set_properties");
    take(writer.add_format, "workbook_add_format");
    take(writer.set_num_format, "format_set_num_format");
    take(writer.add_worksheet, "workbook_add_worksheet");
    take(writer.write_string, "worksheet_write_string");
    take(writer.set_column, "worksheet_set_column");
    take(writer.freeze_panes, "worksheet_freeze_panes");
    take(writer.close, "workbook_close");
    take(writer.error_text, "lxw_strerror");
    if (!missing.empty()) return Failure{"libxlsxwriter cannot be loaded: " + missing};
    return writer;
}

Done write_sheet(const Writer& lxw, lxw_workbook* book, lxw_format* text, const Sheet& sheet) {
    lxw_worksheet* worksheet = lxw.add_worksheet(book, sheet.name.c_str());
    if (worksheet == nullptr) return Failure{"sheet " + sheet.name + ": not made"};
    std::vector<std::size_t> widths;
    for (const SheetRow& row : sheet.rows) {
        if (widths.size() < row.cells.size()) widths.resize(row.cells.size(), 0);
        for (std::size_t c = 0; c < row.cells.size(); ++c) {
            const lxw_error written = lxw.write_string(worksheet, static_cast<lxw_row_t>(row.index),
                                                       static_cast<lxw_col_t>(c), row.cells[c].value.c_str(), text);
            if (written != LXW_NO_ERROR) return Failure{lxw.error_text(written)};
            widths[c] = std::max(widths[c], characters_in(row.cells[c].value));
        }
    }
    // Every column of values, and those beside them, keep what is typed
    // there as text too.
    for (std::size_t c = 0; c < widths.size(); ++c) {
        const double width = std::clamp(static_cast<double>(widths[c]) + 2, narrowest_column, widest_column);
        lxw.set_column(worksheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), width, text);
    }
    lxw.set_column(worksheet, static_cast<lxw_col_t>(widths.size()), LXW_COL_MAX - 1, LXW_DEF_COL_WIDTH, text);
    lxw.freeze_panes(worksheet, 1, 0);
    return {};
}

Done write_workbook(const Writer& lxw, const std::string& name, const Workbook& workbook) {
    lxw_workbook_options options{};
    lxw_workbook* book = lxw.new_workbook(name.c_str(), &options);
    if (book == nullptr) return Failure{"libxlsxwriter made no workbook"};
    lxw_doc_properties properties{};
    properties.created = fixed_creation_time;
    lxw.set_properties(book, &properties);
    lxw_format* text = lxw.add_format(book);
    lxw.set_num_format(text, "@");
    Done sheets_written;
    for (const Sheet& sheet : workbook.sheets) {
        sheets_written = write_sheet(lxw, book, text, sheet);
        if (!sheets_written) break;
    }
    const lxw_error closed = lxw.close(book);  // writes the file, and frees the workbook in any case
    if (!sheets_written) return sheets_written;
    if (closed != LXW_NO_ERROR) return Failure{lxw.error_text(closed)};
    return {};
}

// ---- Reading: the container -------------------------------------------------

// No part of an export's workbook comes near this; a larger one (a zip
// bomb, a workbook of something else) is not read.
constexpr std::uint64_t largest_part = 32u << 20;
// The columns a cell may stand in: an export has about 30.
constexpr std::size_t widest_row = 1024;

// The file's bytes as minizip's stream: read from memory, never from a name.
struct MemoryStream {
    std::string_view bytes;
    std::size_t at = 0;
};

zlib_filefunc64_def memory_functions(MemoryStream& stream) {
    zlib_filefunc64_def functions{};
    functions.opaque = &stream;
    functions.zopen64_file = [](voidpf opaque, const void*, int) -> voidpf { return opaque; };
    functions.zread_file = [](voidpf, voidpf opened, void* into, uLong size) -> uLong {
        auto& self = *static_cast<MemoryStream*>(opened);
        const std::size_t taken = std::min<std::size_t>(size, self.bytes.size() - self.at);
        std::copy_n(self.bytes.data() + self.at, taken, static_cast<char*>(into));
        self.at += taken;
        return static_cast<uLong>(taken);
    };
    functions.zwrite_file = [](voidpf, voidpf, const void*, uLong) -> uLong { return 0; };
    functions.ztell64_file = [](voidpf, voidpf opened) -> ZPOS64_T { return static_cast<MemoryStream*>(opened)->at; };
    functions.zseek64_file = [](voidpf, voidpf opened, ZPOS64_T offset, int origin) -> long {
        auto& self = *static_cast<MemoryStream*>(opened);
        const std::uint64_t base = origin == ZLIB_FILEFUNC_SEEK_SET   ? 0
                                   : origin == ZLIB_FILEFUNC_SEEK_CUR ? self.at
                                                                      : self.bytes.size();
        if (offset > self.bytes.size() - std::min<std::uint64_t>(base, self.bytes.size())) return -1;
        self.at = static_cast<std::size_t>(base + offset);
        return 0;
    };
    functions.zclose_file = [](voidpf, voidpf) -> int { return 0; };
    functions.zerror_file = [](voidpf, voidpf) -> int { return 0; };
    return functions;
}

class Container {
public:
    explicit Container(std::string_view bytes) : stream_{bytes, 0} {
        zlib_filefunc64_def functions = memory_functions(stream_);
        archive_ = unzOpen2_64("workbook", &functions);
    }
    ~Container() {
        if (archive_ != nullptr) unzClose(archive_);
    }
    Container(const Container&) = delete;
    Container& operator=(const Container&) = delete;

    bool is_open() const { return archive_ != nullptr; }

    bool holds(const std::string& name) const { return unzLocateFile(archive_, name.c_str(), 1) == UNZ_OK; }

    Result<std::string> part(const std::string& name) const {
        if (unzLocateFile(archive_, name.c_str(), 1) != UNZ_OK) return Failure{name + ": not in the file"};
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(archive_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            return Failure{name + ": its entry in the zip cannot be read"};
        }
        if (info.uncompressed_size > largest_part) {
            return Failure{
                fmt::format("{}: {} bytes, more than any export's workbook holds", name, info.uncompressed_size)};
        }
        if (unzOpenCurrentFile(archive_) != UNZ_OK) return Failure{name + ": cannot be unpacked"};
        std::string bytes;
        char block[65536];
        for (;;) {
            const int got = unzReadCurrentFile(archive_, block, sizeof block);
            if (got < 0) {
                unzCloseCurrentFile(archive_);
                return Failure{name + ": damaged (it does not unpack)"};
            }
            if (got == 0) break;
            bytes.append(block, static_cast<std::size_t>(got));
            if (bytes.size() > largest_part) {
                unzCloseCurrentFile(archive_);
                return Failure{name + ": larger than any export's workbook holds"};
            }
        }
        // The check of its CRC: a part whose bytes differ from those zipped.
        if (unzCloseCurrentFile(archive_) != UNZ_OK) return Failure{name + ": damaged (its checksum differs)"};
        return bytes;
    }

private:
    MemoryStream stream_;
    unzFile archive_ = nullptr;
};

// ---- Reading: the XML -------------------------------------------------------

using Attributes = std::map<std::string, std::string>;

// What a part's elements say, by their local names (the namespaces of the
// forms that write them differ, their names do not).
struct XmlHandler {
    std::function<void(const std::string& name, const Attributes& attributes)> start = {};
    std::function<void(const std::string& name)> end = {};
    std::function<void(std::string_view text)> text = {};
};

std::string local_name(const char* name) {
    const std::string_view full(name);
    const std::size_t separator = full.rfind('\x01');
    return std::string(separator == std::string_view::npos ? full : full.substr(separator + 1));
}

Done parse_xml(const std::string& part_name, std::string_view xml, XmlHandler& handler) {
    const std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreateNS(nullptr, '\x01'),
                                                                              &XML_ParserFree);
    if (!parser) return Failure{"no XML parser"};
    XML_SetUserData(parser.get(), &handler);
    XML_SetElementHandler(
        parser.get(),
        [](void* data, const XML_Char* name, const XML_Char** attributes) {
            auto& self = *static_cast<XmlHandler*>(data);
            if (!self.start) return;
            Attributes list;
            for (const XML_Char** at = attributes; *at != nullptr; at += 2) list[local_name(at[0])] = at[1];
            self.start(local_name(name), list);
        },
        [](void* data, const XML_Char* name) {
            auto& self = *static_cast<XmlHandler*>(data);
            if (self.end) self.end(local_name(name));
        });
    XML_SetCharacterDataHandler(parser.get(), [](void* data, const XML_Char* text, int length) {
        auto& self = *static_cast<XmlHandler*>(data);
        if (self.text) self.text(std::string_view(text, static_cast<std::size_t>(length)));
    });
    if (XML_Parse(parser.get(), xml.data(), static_cast<int>(xml.size()), XML_TRUE) == XML_STATUS_ERROR) {
        return Failure{fmt::format("{}: line {}: {}", part_name, XML_GetCurrentLineNumber(parser.get()),
                                   XML_ErrorString(XML_GetErrorCode(parser.get())))};
    }
    return {};
}

// The folder of a part ("xl/" of "xl/workbook.xml"), and a relationship's
// target taken from it ("worksheets/sheet1.xml", "/xl/styles.xml").
std::string folder_of(const std::string& part) {
    const std::size_t slash = part.rfind('/');
    return slash == std::string::npos ? "" : part.substr(0, slash + 1);
}

std::string target_from(const std::string& folder, const std::string& target) {
    if (target.starts_with('/')) return target.substr(1);
    std::string path = folder + target;
    // "../" as some writers give it.
    for (std::size_t up; (up = path.find("/../")) != std::string::npos;) {
        const std::size_t start = path.rfind('/', up == 0 ? 0 : up - 1);
        path.erase(start == std::string::npos ? 0 : start + 1, up + 4 - (start == std::string::npos ? 0 : start + 1));
    }
    return path;
}

struct Relationship {
    std::string type;  // its last word: "officeDocument", "worksheet", "sharedStrings", "styles"
    std::string target;
};

Result<std::map<std::string, Relationship> > relationships_of(const Container& zip, const std::string& part) {
    const std::string rels = folder_of(part) + "_rels/" + part.substr(folder_of(part).size()) + ".rels";
    std::map<std::string, Relationship> found;
    if (!zip.holds(rels)) return found;
    const Result<std::string> xml = zip.part(rels);
    if (!xml) return Failure{xml.why()};
    XmlHandler handler;
    handler.start = [&](const std::string& name, const Attributes& attributes) {
        if (name != "Relationship") return;
        const auto id = attributes.find("Id");
        const auto type = attributes.find("Type");
        const auto target = attributes.find("Target");
        if (id == attributes.end() || target == attributes.end()) return;
        std::string last = type == attributes.end() ? "" : type->second.substr(type->second.rfind('/') + 1);
        found[id->second] = Relationship{std::move(last), target_from(folder_of(part), target->second)};
    };
    if (const Done parsed = parse_xml(rels, *xml, handler); !parsed) return Failure{parsed.why()};
    return found;
}

// The shared strings, each the text of its <t> elements (a rich text's
// runs joined), a phonetic reading (<rPh>) left out.
Result<std::vector<std::string> > shared_strings(const Container& zip, const std::string& part) {
    std::vector<std::string> strings;
    if (part.empty() || !zip.holds(part)) return strings;
    const Result<std::string> xml = zip.part(part);
    if (!xml) return Failure{xml.why()};
    bool in_text = false;
    int in_phonetic = 0;
    XmlHandler handler;
    handler.start = [&](const std::string& name, const Attributes&) {
        if (name == "si") strings.emplace_back();
        if (name == "rPh") ++in_phonetic;
        if (name == "t") in_text = in_phonetic == 0 && !strings.empty();
    };
    handler.end = [&](const std::string& name) {
        if (name == "rPh") --in_phonetic;
        if (name == "t") in_text = false;
    };
    handler.text = [&](std::string_view text) {
        if (in_text) strings.back() += text;
    };
    if (const Done parsed = parse_xml(part, *xml, handler); !parsed) return Failure{parsed.why()};
    return strings;
}

// Whether a number format shows a date or a time: one of the built-in
// ones, or a code with a day, month, year, hour or second in it outside its
// quoted texts and its [colour] and [$-locale] parts.
bool is_date_format(int id, std::string_view code) {
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58)) {
        return true;
    }
    bool quoted = false;
    bool bracket = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '\\' || c == '_' || c == '*') {
            ++i;  // the next character is shown, or fills
            continue;
        }
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '[') bracket = true;
        if (c == ']') bracket = false;
        if (bracket) {
            if (c == 'h' || c == 'H' || c == 'm' || c == 'M' || c == 's' || c == 'S') {
                // [h]:mm, an elapsed time, is a time too
                if (i > 0 && code[i - 1] == '[') return true;
            }
            continue;
        }
        if (std::string_view("dDmMyYhHsS").find(c) != std::string_view::npos) return true;
    }
    return false;
}

// For each cell style (the s of a cell), whether its number format is a
// date's.
Result<std::vector<bool> > date_styles(const Container& zip, const std::string& part) {
    std::vector<bool> dates;
    if (part.empty() || !zip.holds(part)) return dates;
    const Result<std::string> xml = zip.part(part);
    if (!xml) return Failure{xml.why()};
    std::map<int, std::string> codes;
    std::vector<int> format_ids;
    bool in_cell_styles = false;
    XmlHandler handler;
    const auto number = [](const Attributes& attributes, const char* key) {
        const auto found = attributes.find(key);
        if (found == attributes.end()) return 0;
        try {
            return std::stoi(found->second);
        } catch (...) {
            return 0;
        }
    };
    handler.start = [&](const std::string& name, const Attributes& attributes) {
        if (name == "numFmt") {
            const auto code = attributes.find("formatCode");
            codes[number(attributes, "numFmtId")] = code == attributes.end() ? "" : code->second;
        }
        if (name == "cellXfs") in_cell_styles = true;
        if (name == "xf" && in_cell_styles) format_ids.push_back(number(attributes, "numFmtId"));
    };
    handler.end = [&](const std::string& name) {
        if (name == "cellXfs") in_cell_styles = false;
    };
    if (const Done parsed = parse_xml(part, *xml, handler); !parsed) return Failure{parsed.why()};
    for (const int id : format_ids) {
        const auto code = codes.find(id);
        dates.push_back(is_date_format(id, code == codes.end() ? "" : code->second));
    }
    return dates;
}

// "C12" as its column (from 0); nothing where it names none.
std::optional<std::size_t> column_of(std::string_view reference) {
    std::size_t column = 0;
    std::size_t letters = 0;
    for (; letters < reference.size() && reference[letters] >= 'A' && reference[letters] <= 'Z'; ++letters) {
        column = column * 26 + static_cast<std::size_t>(reference[letters] - 'A' + 1);
        if (column > 16384) return std::nullopt;
    }
    if (letters == 0) return std::nullopt;
    return column - 1;
}

std::optional<std::size_t> positive_number(const std::string& text) {
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const std::size_t n = std::stoul(text);
    return n == 0 ? std::nullopt : std::optional<std::size_t>(n);
}

// One worksheet's cells. Only cells that hold a value are kept: a writer
// may give a styled empty cell for every column of a row.
class SheetReader {
public:
    SheetReader(Sheet& sheet, const std::vector<std::string>& strings, const std::vector<bool>& dates)
        : sheet_(sheet), strings_(strings), dates_(dates) {}

    Done read(const std::string& part, std::string_view xml) {
        XmlHandler handler;
        handler.start = [this](const std::string& name, const Attributes& attributes) { start(name, attributes); };
        handler.end = [this](const std::string& name) { end(name); };
        handler.text = [this](std::string_view text) {
            if (collecting_ != nullptr) *collecting_ += text;
        };
        return parse_xml(part, xml, handler);
    }
    // What the cells say against the sheet being an export's, where they do.
    const std::string& fault() const { return fault_; }

private:
    void start(const std::string& name, const Attributes& attributes) {
        if (name == "row") {
            const auto r = attributes.find("r");
            const std::optional<std::size_t> number = r == attributes.end() ? std::nullopt : positive_number(r->second);
            row_ = number ? *number - 1 : next_row_;
            next_row_ = row_ + 1;
            next_column_ = 0;
            in_row_ = true;
        } else if (name == "c" && in_row_) {
            const auto r = attributes.find("r");
            const std::optional<std::size_t> column = r == attributes.end() ? std::nullopt : column_of(r->second);
            column_ = column ? *column : next_column_;
            next_column_ = column_ + 1;
            const auto t = attributes.find("t");
            type_ = t == attributes.end() ? "n" : t->second;
            const auto s = attributes.find("s");
            style_ = s == attributes.end() ? 0 : positive_number(s->second).value_or(0);
            value_.clear();
            formula_.clear();
            inline_text_.clear();
            has_formula_ = false;
        } else if (name == "v") {
            collecting_ = &value_;
        } else if (name == "f") {
            has_formula_ = true;
            collecting_ = &formula_;
        } else if (name == "rPh") {
            ++in_phonetic_;
        } else if (name == "t" && in_phonetic_ == 0) {
            collecting_ = &inline_text_;
        }
    }

    void end(const std::string& name) {
        if (name == "v" || name == "f" || name == "t") collecting_ = nullptr;
        if (name == "rPh") --in_phonetic_;
        if (name == "row") in_row_ = false;
        if (name == "c" && in_row_) keep(cell());
    }

    SheetCell cell() const {
        using Type = SheetCell::Type;
        if (has_formula_) return {Type::formula, formula_};
        if (type_ == "s") {
            const std::optional<std::size_t> index =
                value_ == "0" ? std::optional<std::size_t>(0) : positive_number(value_);
            if (!index || *index >= strings_.size()) return {Type::error, "(a shared string that is not there)"};
            return {Type::text, strings_[*index]};
        }
        if (type_ == "inlineStr" || type_ == "str") return {Type::text, inline_text_.empty() ? value_ : inline_text_};
        if (value_.empty()) return {};
        if (type_ == "b") return {Type::boolean, value_};
        if (type_ == "e") return {Type::error, value_};
        if (type_ == "d") return {Type::date, value_};
        if (style_ < dates_.size() && dates_[style_]) return {Type::date, value_};
        return {Type::number, value_};
    }

    void keep(SheetCell cell) {
        if (cell.type == SheetCell::Type::empty || (cell.type == SheetCell::Type::text && cell.value.empty())) return;
        if (column_ >= widest_row) {
            if (fault_.empty()) {
                fault_ = fmt::format("cell {}: a column further right than any export has",
                                     examine::cell_name(row_, column_));
            }
            return;
        }
        if (sheet_.rows.empty() || sheet_.rows.back().index != row_) {
            if (!sheet_.rows.empty() && sheet_.rows.back().index > row_) {
                if (fault_.empty()) fault_ = fmt::format("row {}: comes after a row below it", row_ + 1);
                return;
            }
            // The first row names the fields; no book holds more entries
            // than those after it that are kept.
            if (sheet_.rows.size() > examine::rows_kept_per_input) {
                if (counted_row_ != row_) ++sheet_.rows_not_kept;
                counted_row_ = row_;
                return;
            }
            sheet_.rows.push_back(SheetRow{row_, {}});
        }
        std::vector<SheetCell>& cells = sheet_.rows.back().cells;
        if (cells.size() <= column_) cells.resize(column_ + 1);
        cells[column_] = std::move(cell);
    }

    Sheet& sheet_;
    const std::vector<std::string>& strings_;
    const std::vector<bool>& dates_;
    std::size_t row_ = 0, next_row_ = 0, column_ = 0, next_column_ = 0, style_ = 0;
    std::optional<std::size_t> counted_row_;
    bool in_row_ = false, has_formula_ = false;
    int in_phonetic_ = 0;
    std::string type_, value_, formula_, inline_text_;
    std::string* collecting_ = nullptr;
    std::string fault_;
};

}  // namespace

bool has_workbooks() {
    return true;
}

Result<std::string> workbook_bytes(CompanionPlatform& platform, const Workbook& workbook) {
    const Result<Writer> writer = writer_of(platform);
    if (!writer) return Failure{writer.why()};
    return platform.written_under_own_name(
        [&](const std::string& name) { return write_workbook(*writer, name, workbook); });
}

Result<Workbook> read_workbook(std::string_view bytes) {
    const Container zip(bytes);
    if (!zip.is_open()) return Failure{"is no .xlsx workbook (no zip archive)"};
    const auto no_workbook = [](const std::string& why) { return Failure{"is no .xlsx workbook: " + why}; };
    // The workbook's part, as the package's relationships name it.
    std::string book_part = "xl/workbook.xml";
    const Result<std::map<std::string, Relationship> > package = relationships_of(zip, "");
    if (!package) return no_workbook(package.why());
    for (const auto& [id, relationship] : *package) {
        if (relationship.type == "officeDocument") book_part = relationship.target;
    }
    if (!zip.holds(book_part)) return no_workbook(book_part + " is not in it");
    const Result<std::map<std::string, Relationship> > parts = relationships_of(zip, book_part);
    if (!parts) return no_workbook(parts.why());
    std::string strings_part, styles_part;
    for (const auto& [id, relationship] : *parts) {
        if (relationship.type == "sharedStrings") strings_part = relationship.target;
        if (relationship.type == "styles") styles_part = relationship.target;
    }
    const Result<std::vector<std::string> > strings = shared_strings(zip, strings_part);
    if (!strings) return no_workbook(strings.why());
    const Result<std::vector<bool> > dates = date_styles(zip, styles_part);
    if (!dates) return no_workbook(dates.why());

    // The sheets in the workbook's order, each by its relationship.
    std::vector<std::pair<std::string, std::string> > sheets;  // name, part
    const Result<std::string> book_xml = zip.part(book_part);
    if (!book_xml) return no_workbook(book_xml.why());
    XmlHandler handler;
    handler.start = [&](const std::string& name, const Attributes& attributes) {
        if (name != "sheet") return;
        const auto sheet_name = attributes.find("name");
        const auto id = attributes.find("id");
        if (sheet_name == attributes.end() || id == attributes.end()) return;
        const auto part = parts->find(id->second);
        if (part != parts->end() && part->second.type == "worksheet") {
            sheets.emplace_back(sheet_name->second, part->second.target);
        }
    };
    if (const Done parsed = parse_xml(book_part, *book_xml, handler); !parsed) return no_workbook(parsed.why());
    Workbook workbook;
    for (const auto& [name, part] : sheets) {
        const Result<std::string> xml = zip.part(part);
        if (!xml) return no_workbook(xml.why());
        Sheet& sheet = workbook.sheets.emplace_back(Sheet{name, {}, 0});
        SheetReader reader(sheet, *strings, *dates);
        if (const Done read = reader.read(part, *xml); !read) return no_workbook(read.why());
        if (!reader.fault().empty()) return Failure{"sheet " + name + ": " + reader.fault()};
    }
    return workbook;
}

#endif

}  // namespace vantel2lumaro::companion
