// Splitting and rebuilding DOS-style file names: drive, directory, base name
// and extension. Both the slash and the backslash separate components. The
// cuts of the base name and the extension count characters, not bytes, so a
// cut never ends inside a character.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace vantel2lumaro {

inline constexpr std::size_t max_base_name = 8;  // characters
inline constexpr std::size_t max_extension = 4;  // characters, the dot included

// How the bytes of a name make characters. In UTF-8, a character is one valid
// UTF-8 sequence and any other byte counts as a character of its own. WTF-8
// (a UTF-16 name carried as bytes, as on Windows) also takes a lone surrogate
// as one character, as UTF-16 holds it.
enum class NameEncoding { utf8, wtf8 };

// The number of bytes that the first `count` characters of `text` take.
std::size_t bytes_of_characters(std::string_view text, std::size_t count, NameEncoding encoding);

// The parts are views into the name that was split.
struct FileNameParts {
    std::string_view drive;      // "c:" or empty
    std::string_view directory;  // ends in a separator, or in "." or ".."
    std::string_view base_name;  // at most 8 characters
    std::string_view extension;  // at most 4 characters, dot included

    bool operator==(const FileNameParts&) const = default;
};

// Every byte of the name counts, leading spaces included.
FileNameParts split_file_name(std::string_view name, NameEncoding encoding = NameEncoding::utf8);

// A file name held as the pieces it is made of, in order: views into the
// command line and into constant texts. Building one copies and allocates
// nothing, so a converter needs no memory of its own for its names, however
// long they are. Whoever makes one keeps what its pieces view alive.
class FileName {
public:
    static constexpr std::size_t max_pieces = 6;

    FileName() = default;
    // The whole name as one piece, viewed as a string_view views it.
    template <typename Text>
    requires std::is_convertible_v<const Text&, std::string_view> FileName(
        const Text& name) {  // NOLINT(google-explicit-constructor): a text is a name
        append(std::string_view(name));
    }
    // A name would outlive the string it views.
    FileName(std::string&&) = delete;

    // merge_file_name makes at most max_pieces of them.
    void append(std::string_view piece) {
        if (!piece.empty() && count_ < max_pieces) pieces_[count_++] = piece;
    }
    std::span<const std::string_view> pieces() const { return std::span(pieces_).first(count_); }
    std::size_t size() const {
        std::size_t total = 0;
        for (const std::string_view piece : pieces()) total += piece.size();
        return total;
    }
    // The name as one text, for callers that keep names as strings.
    std::string str() const {
        std::string name;
        for (const std::string_view piece : pieces()) name += piece;
        return name;
    }

    // Equal when both spell the same text, however it is cut into pieces.
    friend bool operator==(const FileName& a, const FileName& b) {
        if (a.size() != b.size()) return false;
        const std::span<const std::string_view> left = a.pieces();
        const std::span<const std::string_view> right = b.pieces();
        std::size_t l = 0, r = 0, l_at = 0, r_at = 0;  // pieces are never empty
        while (l < left.size() && r < right.size()) {
            const std::size_t n = std::min(left[l].size() - l_at, right[r].size() - r_at);
            if (std::string_view(left[l].data() + l_at, n) != std::string_view(right[r].data() + r_at, n)) return false;
            l_at += n;
            r_at += n;
            if (l_at == left[l].size()) ++l, l_at = 0;
            if (r_at == right[r].size()) ++r, r_at = 0;
        }
        return true;
    }

private:
    std::array<std::string_view, max_pieces> pieces_{};
    std::size_t count_ = 0;
};

// Windows' own rules for names, which its programs keep on every file
// system there.
//
// Whether a name's last part is one that Windows keeps for a device in every
// folder: CON, PRN, AUX, NUL, CLOCK$, CONIN$ and CONOUT$, and COM or LPT with
// one digit 0 to 9 or a superscript 1, 2 or 3, in any case, and followed by
// an extension, spaces or a colon or not ("nul.csv", "nul .txt" and "con:"
// open a device, not a file).
bool is_windows_device_name(std::string_view name);

// Whether a name holds a colon anywhere but right after a drive letter
// ("C:", also after the "\\?\" or "\\.\" prefix): there Windows takes
// the rest for a stream inside a file ("notes:x" writes into the file
// "notes"), never for a file of its own.
bool has_stream_colon(std::string_view name);

// Whether a name holds the wildcards `*` (any characters) or `?` (any one
// character), which no Windows file name can hold.
bool has_wildcards(std::string_view name);

// Whether `name` matches `pattern` character by character (UTF-8, or WTF-8
// from Windows), with `*` and `?`; `same` tells whether two characters are
// the same, as the file system compares them.
bool wildcard_matches(std::string_view pattern, std::string_view name, bool (*same)(char32_t, char32_t));

// `separator` is added after a directory that does not end in one; it is the
// platform's own ('/' on POSIX systems, '\\' on Windows).
FileName merge_file_name(std::string_view drive, std::string_view directory, std::string_view base_name,
                         std::string_view extension, char separator);

}  // namespace vantel2lumaro
