#include "companion/file_io.hpp"

#include <fmt/format.h>

#include <array>
#include <optional>

#include "inspect/file_kinds.hpp"

namespace vantel2lumaro::companion {

namespace {

// No file of ours comes near this; a larger one (a device that never ends)
// is refused instead of read without end.
constexpr std::size_t largest_file = 1 << 20;

constexpr std::string_view device_name = "is a device name on this system, no file";

// ": REASON" for a message, from the platform's last failure, or "" where
// the system gave none.
std::string with_reason(const CompanionPlatform& platform) {
    const std::string reason = platform.error_reason();
    return reason.empty() ? std::string() : ": " + reason;
}

// Creates `name` new and writes `bytes` to it, flushed to the storage.
// `created` tells whether the file exists, still this run's: the caller
// keeps or removes it.
Done write_created(CompanionPlatform& platform, const std::string& name, Bytes bytes, bool& created) {
    created = false;
    if (platform.names_a_device(name)) return Failure{std::string(device_name)};
    const std::optional<FileHandle> handle = platform.create_new(name);
    created = handle.has_value();
    if (!handle) {
        // Not there a moment ago: another run has just made it.
        if (platform.exists(name)) return Failure{"exists already (another run?)"};
        return Failure{"cannot be created" + with_reason(platform)};
    }
    std::optional<std::string> failure;
    if (!platform.write_block(*handle, bytes) || !platform.sync(*handle)) {
        failure = "writing failed" + with_reason(platform);
    }
    if (!platform.close(*handle) && !failure) failure = "writing failed" + with_reason(platform);
    if (failure) return Failure{*failure};
    return {};
}

// Writes `bytes` to a new file without a name yet (create_unnamed), flushed
// to the storage, left open in `handle` for give_name.
Done write_unnamed(CompanionPlatform& platform, const std::string& name, Bytes bytes,
                   std::optional<FileHandle>& handle) {
    if (platform.names_a_device(name)) return Failure{std::string(device_name)};
    handle = platform.create_unnamed(name);
    if (!handle) return Failure{"cannot be created" + with_reason(platform)};
    if (!platform.write_block(*handle, bytes) || !platform.sync(*handle)) {
        return Failure{"writing failed" + with_reason(platform)};
    }
    return {};
}

}  // namespace

Result<LoadedFile> load_file(CompanionPlatform& platform, const std::string& name) {
    const bool is_standard_input = name == "-";
    if (!is_standard_input && platform.names_a_device(name)) return Failure{std::string(device_name)};
    const std::optional<FileHandle> handle =
        is_standard_input ? std::optional<FileHandle>(standard_input_handle) : platform.open_read(name);
    if (!handle) return Failure{"cannot be read" + with_reason(platform)};
    const auto fail = [&](const std::string& why) {
        if (!is_standard_input) platform.close(*handle);
        return Failure{why};
    };
    // Read straight into the file's bytes: one read for any file of a known
    // kind (the buffer has room for one byte more than the largest), more
    // only for a larger one.
    LoadedFile file{name, {}};
    file.bytes.resize(inspect::largest_kind_size + 1);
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
    return file;
}

Done write_new_file(CompanionPlatform& platform, const std::string& name, Bytes bytes) {
    if (platform.exists(name) && !platform.names_a_device(name)) return Failure{"exists already; it is left as it is"};
    bool created = false;
    if (const Done written = write_created(platform, name, bytes, created); !written) {
        if (created) platform.remove_created(name);
        return Failure{written.why() + (created ? "; the file is removed" : "")};
    }
    platform.keep_created(name);
    return {};
}

Done outputs_are_free(CompanionPlatform& platform, const inspect::OutputNames& names) {
    for (const std::string* output : {&names.phone_book, &names.prefix_file}) {
        if (platform.names_a_device(*output)) return Failure{fmt::format("{} {}", *output, device_name)};
    }
    const bool book_exists = platform.exists(names.phone_book);
    const bool prefix_exists = platform.exists(names.prefix_file);
    if (prefix_exists && !book_exists) {
        return Failure{
            fmt::format("{} exists without its phone book {} (a run stopped between the two?); it is left as it is",
                        names.prefix_file, names.phone_book)};
    }
    if (book_exists && prefix_exists) {
        return Failure{fmt::format("{} and {} exist already", names.phone_book, names.prefix_file)};
    }
    if (book_exists) return Failure{fmt::format("{} exists already", names.phone_book)};
    return {};
}

Done write_output_pair(CompanionPlatform& platform, const inspect::OutputNames& names, Bytes phone_book,
                       Bytes prefix_file) {
    if (const Done free = outputs_are_free(platform, names); !free) return free;
    // The prefix file stays this run's until the phone book has its name
    // too: a failure or an interrupt takes both; a kill in between leaves
    // the prefix file alone, which the next run reports.
    struct Output {
        const std::string& name;
        Bytes bytes;
        std::optional<FileHandle> handle;
        bool named = false;
    };
    std::array<Output, 2> outputs = {
        {{names.prefix_file, prefix_file, std::nullopt}, {names.phone_book, phone_book, std::nullopt}}};
    std::optional<std::string> failure;
    const Output* failed = nullptr;
    for (Output& output : outputs) {
        if (failure) break;
        if (const Done written = write_unnamed(platform, output.name, output.bytes, output.handle); !written) {
            failure = written.why();
            failed = &output;
        }
    }
    for (Output& output : outputs) {
        if (failure) break;
        output.named = platform.give_name(*output.handle);
        if (!output.named) {
            failure = platform.exists(output.name) ? std::string("exists already (another run?)")
                                                   : "cannot be named" + with_reason(platform);
            failed = &output;
        }
    }
    for (Output& output : outputs) {
        if (output.handle && !platform.close(*output.handle) && !failure && output.named) {
            failure = "writing failed" + with_reason(platform);
            failed = &output;
        }
    }
    if (failure) {
        for (const Output& output : outputs) {
            if (output.named) platform.remove_created(output.name);
        }
        return Failure{fmt::format("{}: {}; neither {} nor {} is left", failed->name, *failure, names.phone_book,
                                   names.prefix_file)};
    }
    platform.keep_created(names.phone_book);
    platform.keep_created(names.prefix_file);
    return {};
}

}  // namespace vantel2lumaro::companion
