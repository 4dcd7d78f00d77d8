// The prefix file read back. Only the companion and the page read one; the
// converters only write it (directory.cpp).
#include <algorithm>

#include "formats/directory.hpp"

namespace vantel2lumaro {

namespace {

bool is_line_end(Bytes file, std::size_t at) {
    return at + 1 < file.size() && file[at] == '\r' && file[at + 1] == '\n';
}

// Splits `file` into ten header strings with their CR LF, the earlier lines
// as short as a whole split allows; false where no split exists. A
// position is tried once per line: `dead` marks the places from which the
// remaining lines cannot end at the end of the file.
class TenLines {
public:
    explicit TenLines(Bytes file) : file_(file) {}

    bool split(std::vector<PrefixFileLine>& lines) { return from(0, 0, lines); }

private:
    static constexpr std::size_t longest = header_slot_width + 2;
    static constexpr std::size_t most_bytes = header_slot_count * longest;

    bool from(std::size_t line, std::size_t at, std::vector<PrefixFileLine>& lines) {
        if (line == header_slot_count) return at == file_.size();
        if (dead_[line][at]) return false;
        for (std::size_t length = 0; length <= header_slot_width && at + length + 2 <= file_.size(); ++length) {
            if (length > 0 && file_[at + length - 1] == 0) break;
            if (!is_line_end(file_, at + length)) continue;
            lines.push_back({file_.subspan(at, length), true});
            if (from(line + 1, at + length + 2, lines)) return true;
            lines.pop_back();
        }
        dead_[line][at] = true;
        return false;
    }

    Bytes file_;
    std::array<std::array<bool, most_bytes + 1>, header_slot_count> dead_{};
};

std::vector<PrefixFileLine> lines_up_to_each_line_end(Bytes file) {
    std::vector<PrefixFileLine> lines;
    std::size_t start = 0;
    while (start < file.size()) {
        std::size_t end = start;
        while (end < file.size() && !is_line_end(file, end)) ++end;
        const bool ended = end < file.size();
        lines.push_back({file.subspan(start, end - start), ended});
        start = ended ? end + 2 : end;
    }
    return lines;
}

}  // namespace

PrefixFileReading read_prefix_file(Bytes file) {
    PrefixFileReading reading;
    if (file.size() <= header_slot_count * (header_slot_width + 2)) {
        reading.is_prefix_file = TenLines(file).split(reading.lines);
    }
    if (!reading.is_prefix_file) {
        reading.lines = lines_up_to_each_line_end(file);
    }
    return reading;
}

}  // namespace vantel2lumaro
