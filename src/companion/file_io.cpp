#include "companion/file_io.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "examine/file_kinds.hpp"

namespace vantel2lumaro::companion {

namespace {

// No file of ours comes near this; a larger one (a device that never ends)
// is refused instead of read without end.
constexpr std::size_t largest_file = 1 << 20;

}  // namespace

std::optional<std::string> refusal_of(const CompanionPlatform& platform, const std::string& name) {
    switch (platform.problem_with_name(name)) {
        case NameProblem::device:
            return "is a device name on this system, no file";
        case NameProblem::stream:
            return "has a colon past the drive, which names a stream inside a file on this system, no file";
        case NameProblem::none:
            break;
    }
    return std::nullopt;
}

namespace {

// Why an opened input is not read as a file; or nothing.
std::optional<std::string> refusal_of(OpenedAs opened) {
    switch (opened) {
        case OpenedAs::console:
            return "is the console, no file";
        case OpenedAs::character_device:
            return "is a device, no file";
        case OpenedAs::pipe:
            return "is a pipe, no file";
        case OpenedAs::other:
            return "is no file on a disk";
        case OpenedAs::file:
            break;
    }
    return std::nullopt;
}

// ": REASON" for a message, from the platform's last failure, or "" where
// the system gave none.
std::string with_reason(const CompanionPlatform& platform) {
    const std::string reason = platform.error_reason();
    return reason.empty() ? std::string() : ": " + reason;
}

// Creates `name` new and writes `bytes` to it, flushed to the storage, and
// keeps it. Where that fails, `created` tells whether the file exists, still
// this run's, for the caller to remove.
Done write_created(CompanionPlatform& platform, const std::string& name, Bytes bytes, bool& created) {
    created = false;
    const std::optional<FileHandle> handle = platform.create_new(name);
    created = handle.has_value();
    if (!handle) {
        // Not there a moment ago: another run has just made it.
        if (platform.exists(name)) return Failure{"exists already (another run?)"};
        return Failure{"cannot be created" + with_reason(platform)};
    }
    if (!platform.write_block(*handle, bytes) || !platform.sync(*handle)) {
        const std::string failure = "writing failed" + with_reason(platform);
        (void)platform.close(*handle);
        return Failure{failure};
    }
    // The bytes are on the storage already: a close can lose nothing of them.
    const FileHandle written[] = {*handle};
    platform.keep(written);
    (void)platform.close(*handle);
    return {};
}

// Writes `bytes` to a new file without a name yet (create_unnamed), flushed
// to the storage, left open in `handle` for give_name.
Done write_unnamed(CompanionPlatform& platform, FolderHandle folder, const std::string& leaf, Bytes bytes,
                   std::optional<FileHandle>& handle) {
    handle = platform.create_unnamed(folder, leaf);
    if (!handle) return Failure{"cannot be created" + with_reason(platform)};
    if (!platform.write_block(*handle, bytes) || !platform.sync(*handle)) {
        return Failure{"writing failed" + with_reason(platform)};
    }
    return {};
}

// A name with what stands under it where that is no file: "books/a.fon (a
// symbolic link)".
std::string name_and_kind(const std::string& name, EntryType type) {
    switch (type) {
        case EntryType::folder:
            return name + " (a folder)";
        case EntryType::link:
            return name + " (a symbolic link)";
        case EntryType::other:
            return name + " (no file: a FIFO, a device or a socket)";
        case EntryType::nothing:
        case EntryType::file:
            break;
    }
    return name;
}

}  // namespace

Result<FileFacts> facts_for_reading(CompanionPlatform& platform, const std::string& name) {
    if (const std::optional<std::string> refused = refusal_of(platform, name)) return Failure{*refused};
    const std::optional<FileFacts> facts = platform.facts_of(name);
    if (!facts) return Failure{"cannot be read" + with_reason(platform)};
    if (facts->type == EntryType::folder) return Failure{"cannot be read: Is a directory"};
    return *facts;
}

Result<LoadedFile> load_file(CompanionPlatform& platform, const std::string& name, const FileFacts* planned) {
    const bool is_standard_input = name == "-";
    if (const std::optional<std::string> refused = is_standard_input ? std::nullopt : refusal_of(platform, name)) {
        return Failure{*refused};
    }
    const std::optional<FileHandle> handle =
        is_standard_input ? std::optional<FileHandle>(standard_input_handle) : platform.open_read(name);
    if (!handle) return Failure{"cannot be read" + with_reason(platform)};
    const auto fail = [&](const std::string& why) {
        if (!is_standard_input) platform.close(*handle);
        return Failure{why};
    };
    // Whatever the name's spelling, what it opened decides: a device or a
    // pipe could wait for ever or read as a file it is not.
    if (const std::optional<std::string> refused =
            is_standard_input ? std::nullopt : refusal_of(platform.opened_as(*handle))) {
        return fail(*refused);
    }
    constexpr std::string_view replaced =
        "is no longer the file the batch was planned with (it was replaced or changed meanwhile); it is not "
        "converted";
    if (planned != nullptr) {
        const std::optional<FileFacts> now = platform.facts_of_open(*handle);
        if (!now || *now != *planned) return fail(std::string(replaced));
    }
    // Read straight into the file's bytes: one read for any file of a known
    // kind (the buffer has room for one byte more than the largest), more
    // only for a larger one.
    LoadedFile file{name, {}};
    file.bytes.resize(examine::largest_kind_size + 1);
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
    if (planned != nullptr && filled != planned->size) return fail(std::string(replaced));
    if (!is_standard_input) platform.close(*handle);
    return file;
}

Done write_new_file(CompanionPlatform& platform, const std::string& name, Bytes bytes) {
    if (const std::optional<std::string> refused = refusal_of(platform, name)) return Failure{*refused};
    if (platform.exists(name)) return Failure{"exists already; it is left as it is"};
    bool created = false;
    if (const Done written = write_created(platform, name, bytes, created); !written) {
        if (created) platform.remove_created(name);
        return Failure{written.why() + (created ? "; the file is removed" : "")};
    }
    return {};
}

Folders::~Folders() {
    for (const auto& [name, open] : open_) platform_.close_folder(open.handle);
}

Result<FolderHandle> Folders::open(const std::string& name) {
    if (const auto found = open_.find(name); found != open_.end()) return found->second.handle;
    if (const std::optional<std::string> refused = refusal_of(platform_, name)) {
        return Failure{fmt::format("{}: {}", name, *refused)};
    }
    const std::optional<FolderHandle> handle = platform_.open_folder(name);
    if (!handle) return Failure{name + ": the folder cannot be opened" + with_reason(platform_)};
    open_.emplace(name, Open{*handle, std::nullopt});
    return *handle;
}

std::vector<std::string> Folders::leftovers_beside(FolderHandle folder, const examine::OutputNames& names) {
    const auto open =
        std::find_if(open_.begin(), open_.end(), [&](const auto& entry) { return entry.second.handle == folder; });
    if (open == open_.end()) return {};
    auto& temporaries = open->second.temporaries;
    if (!temporaries) {
        temporaries.emplace();
        for (companion::Temporary& temporary : platform_.temporaries_in(folder)) {
            (*temporaries)[temporary.leaf].push_back(std::move(temporary.name));
        }
    }
    const std::string prefix = names.phone_book.substr(0, names.phone_book.size() - names.phone_book_leaf.size());
    std::vector<std::string> found;
    for (const std::string* leaf : {&names.phone_book_leaf, &names.prefix_file_leaf}) {
        const auto of_leaf = temporaries->find(*leaf);
        if (of_leaf == temporaries->end()) continue;
        for (const std::string& name : of_leaf->second) found.push_back(prefix + name);
    }
    return found;
}

Done outputs_are_free(CompanionPlatform& platform, FolderHandle folder, const examine::OutputNames& names) {
    for (const std::string* output : {&names.phone_book, &names.prefix_file}) {
        if (const std::optional<std::string> refused = refusal_of(platform, *output)) {
            return Failure{fmt::format("{} {}", *output, *refused)};
        }
    }
    const EntryType book = platform.entry_in(folder, names.phone_book_leaf);
    const EntryType prefix = platform.entry_in(folder, names.prefix_file_leaf);
    if (book == EntryType::nothing && prefix == EntryType::file) {
        return Failure{
            fmt::format("{} exists without its phone book {}: another run is writing them, or one stopped "
                        "between the two; it is left as it is",
                        names.prefix_file, names.phone_book)};
    }
    std::vector<std::string> there;
    if (book != EntryType::nothing) there.push_back(name_and_kind(names.phone_book, book));
    if (prefix != EntryType::nothing) there.push_back(name_and_kind(names.prefix_file, prefix));
    if (there.size() == 2) return Failure{fmt::format("{} and {} exist already", there[0], there[1])};
    if (there.size() == 1) return Failure{fmt::format("{} exists already; it is left as it is", there[0])};
    return {};
}

Done write_output_pair(CompanionPlatform& platform, FolderHandle folder, const examine::OutputNames& names,
                       Bytes phone_book, Bytes prefix_file) {
    if (const Done free = outputs_are_free(platform, folder, names); !free) return free;
    // The prefix file stays this run's until the phone book has its name
    // too: a failure or an interrupt takes both; a kill in between leaves
    // the prefix file alone, which the next run reports.
    struct Output {
        const std::string& name;
        const std::string& leaf;
        Bytes bytes;
        std::optional<FileHandle> handle;
        bool named = false;
    };
    std::array<Output, 2> outputs = {{{names.prefix_file, names.prefix_file_leaf, prefix_file, std::nullopt},
                                      {names.phone_book, names.phone_book_leaf, phone_book, std::nullopt}}};
    std::string failure;
    bool lost_race = false;
    for (Output& output : outputs) {
        if (const Done written = write_unnamed(platform, folder, output.leaf, output.bytes, output.handle); !written) {
            failure = output.name + ": " + written.why();
            break;
        }
    }
    for (Output& output : outputs) {
        if (!failure.empty()) break;
        switch (platform.give_name(*output.handle)) {
            case Naming::named:
                output.named = true;
                break;
            case Naming::exists:
                lost_race = true;
                failure = output.name + ": another run wrote it meanwhile";
                break;
            case Naming::failed:
                failure = output.name + ": cannot be named" + with_reason(platform);
                break;
        }
    }
    if (failure.empty() && !platform.sync_folder(folder)) {
        failure = names.folder + ": flushing the folder failed" + with_reason(platform);
    }
    if (failure.empty()) {
        // Both at once: an interrupt between the two would take the phone
        // book and leave the prefix file alone.
        const std::array<FileHandle, 2> pair = {*outputs[0].handle, *outputs[1].handle};
        platform.keep(pair);
    } else {
        for (Output& output : outputs) {
            if (output.named) platform.remove_named(*output.handle);
        }
    }
    // The bytes and the names are on the storage already: a close can lose
    // nothing of them.
    for (Output& output : outputs) {
        if (output.handle) (void)platform.close(*output.handle);
    }
    if (lost_race) return Failure{failure + "; this run left neither of its own files"};
    if (!failure.empty()) {
        return Failure{fmt::format("{}; neither {} nor {} is left", failure, names.phone_book, names.prefix_file)};
    }
    return {};
}

}  // namespace vantel2lumaro::companion
