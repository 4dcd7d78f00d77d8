#include "companion/file_io.hpp"

#include "companion/code_pages.hpp"
#include "companion/file_kinds.hpp"

namespace vantel2lumaro::companion {

namespace {

// No file of ours comes near this; a larger one (a device that never ends)
// is refused instead of read without end.
constexpr std::size_t largest_file = 1 << 20;

}  // namespace

std::optional<LoadedFile> load(FileSystem& files, const std::string& name, Report& report) {
    const bool is_standard_input = name == "-";
    const std::optional<FileHandle> handle =
        is_standard_input ? std::optional<FileHandle>(standard_input_handle) : files.open_read(name);
    if (!handle) {
        report.fail(name_for_terminal(name) + ": cannot be read");
        return std::nullopt;
    }
    const auto fail = [&](std::string_view why) {
        report.fail(name_for_terminal(name) + std::string(why));
        if (!is_standard_input) files.close(*handle);
        return std::nullopt;
    };
    // Read straight into the file's bytes: one read for any file of a known
    // kind (the buffer has room for one byte more than the largest), more
    // only for a larger one.
    LoadedFile file{name, {}};
    file.bytes.resize(largest_kind_size + 1);
    std::size_t filled = 0;
    for (;;) {
        const std::optional<std::size_t> got = files.read_block(*handle, MutableBytes(file.bytes).subspan(filled));
        if (!got) return fail(": a read failed");
        filled += *got;
        if (filled < file.bytes.size()) break;
        if (file.bytes.size() > largest_file) return fail(": larger than any file of these formats");
        file.bytes.resize(file.bytes.size() * 2);
    }
    file.bytes.resize(filled);
    if (!is_standard_input) files.close(*handle);
    return file;
}

bool write_created(FileSystem& files, const std::string& name, Bytes bytes, bool& created) {
    const std::optional<FileHandle> handle = files.create_new(name);
    created = handle.has_value();
    if (!handle) return false;
    const bool written = files.write_block(*handle, bytes) && files.sync(*handle);
    return files.close(*handle) && written;
}

bool write_new_file(FileSystem& files, const std::string& name, Bytes bytes, Report& report) {
    if (files.exists(name)) {
        report.fail(name_for_terminal(name) + ": exists already; it is left as it is");
        return false;
    }
    bool created = false;
    if (!write_created(files, name, bytes, created)) {
        if (created) files.remove_created(name);
        report.fail(name_for_terminal(name) +
                    (created ? ": writing failed; the file is removed" : ": cannot be created"));
        return false;
    }
    files.keep_created(name);
    return true;
}

}  // namespace vantel2lumaro::companion
