#include "companion/file_io.hpp"

#include "companion/code_pages.hpp"
#include "companion/file_kinds.hpp"

namespace vantel2lumaro::companion {

namespace {

// No file of ours comes near this; a larger one (a device that never ends)
// is refused instead of read without end.
constexpr std::size_t largest_file = 1 << 20;

}  // namespace

std::string with_reason(const Platform& platform) {
    const std::string reason = platform.error_reason();
    return reason.empty() ? std::string() : ": " + reason;
}

namespace {

constexpr std::string_view device_name = "is a device name on this system, no file";

}  // namespace

Loaded load_file(Platform& platform, const std::string& name) {
    const bool is_standard_input = name == "-";
    if (!is_standard_input && platform.names_a_device(name)) return {std::nullopt, std::string(device_name)};
    const std::optional<FileHandle> handle =
        is_standard_input ? std::optional<FileHandle>(standard_input_handle) : platform.open_read(name);
    if (!handle) return {std::nullopt, "cannot be read" + with_reason(platform)};
    const auto fail = [&](const std::string& why) {
        if (!is_standard_input) platform.close(*handle);
        return Loaded{std::nullopt, why};
    };
    // Read straight into the file's bytes: one read for any file of a known
    // kind (the buffer has room for one byte more than the largest), more
    // only for a larger one.
    LoadedFile file{name, {}};
    file.bytes.resize(largest_kind_size + 1);
    std::size_t filled = 0;
    for (;;) {
        const std::optional<std::size_t> got = platform.read_block(*handle, MutableBytes(file.bytes).subspan(filled));
        if (!got) return fail("reading failed" + with_reason(platform));
        filled += *got;
        if (filled < file.bytes.size()) break;
        if (file.bytes.size() > largest_file) return fail("larger than any file of these formats");
        file.bytes.resize(file.bytes.size() * 2);
    }
    file.bytes.resize(filled);
    if (!is_standard_input) platform.close(*handle);
    return {std::move(file), ""};
}

std::optional<LoadedFile> load(Platform& platform, const std::string& name, Report& report) {
    Loaded loaded = load_file(platform, name);
    if (!loaded.file) report.fail(name_for_terminal(name) + ": " + loaded.failure);
    return std::move(loaded.file);
}

std::optional<std::string> write_created(Platform& platform, const std::string& name, Bytes bytes, bool& created) {
    created = false;
    if (platform.names_a_device(name)) return std::string(device_name);
    const std::optional<FileHandle> handle = platform.create_new(name);
    created = handle.has_value();
    if (!handle) {
        // Not there a moment ago: another run has just made it.
        if (platform.exists(name)) return std::string("exists already (another run?)");
        return "cannot be created" + with_reason(platform);
    }
    std::optional<std::string> failure;
    if (!platform.write_block(*handle, bytes) || !platform.sync(*handle)) {
        failure = "writing failed" + with_reason(platform);
    }
    if (!platform.close(*handle) && !failure) failure = "writing failed" + with_reason(platform);
    return failure;
}

std::optional<std::string> write_unnamed(Platform& platform, const std::string& name, Bytes bytes,
                                         std::optional<FileHandle>& handle) {
    if (platform.names_a_device(name)) return std::string(device_name);
    handle = platform.create_unnamed(name);
    if (!handle) return "cannot be created" + with_reason(platform);
    if (!platform.write_block(*handle, bytes) || !platform.sync(*handle)) {
        return "writing failed" + with_reason(platform);
    }
    return std::nullopt;
}

bool write_new_file(Platform& platform, const std::string& name, Bytes bytes, Report& report) {
    if (platform.exists(name) && !platform.names_a_device(name)) {
        report.fail(name_for_terminal(name) + ": exists already; it is left as it is");
        return false;
    }
    bool created = false;
    if (const std::optional<std::string> failure = write_created(platform, name, bytes, created)) {
        if (created) platform.remove_created(name);
        report.fail(name_for_terminal(name) + ": " + *failure + (created ? "; the file is removed" : ""));
        return false;
    }
    platform.keep_created(name);
    return true;
}

}  // namespace vantel2lumaro::companion
