#include "support/fake_platform.hpp"

#include <algorithm>
#if !defined(_WIN32)
#include <dlfcn.h>
#endif
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace vantel2lumaro::test {

// Returns true when the call is to fail. Indexes count from 0: with fail_at at 2 the third call
// fails, its reason already set. The action runs before the other checks and may change files or
// folders, so a name looked up before this call can be out of date after it.
bool FakePlatform::record(CallKind kind, const std::string& name) {
    calls.push_back({kind, name});
    if (act_at && *act_at == calls.size() - 1 && act) act(*this);
    // A kill leaves the files as they stand; the interruption below first deletes what the run
    // created.
    if (kill_at && *kill_at == calls.size() - 1) throw Killed{};
    if (interrupt_at && *interrupt_at == calls.size() - 1) {
        // The loop erases from files, not from the map it walks, so its iterators stay valid.
        for (const auto& [created, identity] : created_) {
            if (still_ours(created)) files.erase(created);
        }
        throw Interrupted{};
    }
    const bool fails = fail_at && *fail_at == calls.size() - 1;
    if (fails) reason_ = injected_reason;
    return fails;
}

// A name can be replaced or vanish while created_ still lists it. Created with identity 5 and now
// carrying 8, it holds a different file; the last test covers a name erased from files alone.
bool FakePlatform::still_ours(const std::string& name) const {
    const auto created = created_.find(name);
    const auto now = identities_.find(name);
    return created != created_.end() && now != identities_.end() && now->second == created->second &&
           files.count(name) > 0;
}

companion::Result<std::string> FakePlatform::written_under_own_name(
    const std::function<companion::Done(const std::string& name)>& write) {
    if (fail_own_name) return companion::Failure{injected_reason};
    static std::atomic<unsigned> made{0};
    const std::filesystem::path name =
        std::filesystem::temp_directory_path() /
        ("vantel2lumaro-fake-" + std::to_string(std::random_device{}()) + "-" + std::to_string(made++));
    const companion::Done written = write(name.string());
    std::ifstream in(name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::filesystem::remove(name);
    if (!written) return companion::Failure{written.why()};
    return bytes;
}

companion::Result<void*> FakePlatform::library_symbol(const std::string& library, const std::string& symbol) {
#if defined(_WIN32)
    (void)symbol;
    return companion::Failure{library + ": no library on Windows"};
#else
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return companion::Failure{::dlerror()};
    void* address = ::dlsym(handle, symbol.c_str());
    if (address == nullptr) return companion::Failure{library + " has no " + symbol};
    return address;
#endif
}

// Gives a fresh identity even to a name already in use: the new content counts as a different
// file, so still_ours turns false for it.
void FakePlatform::add_file(const std::string& name, ByteVector bytes) {
    files[name] = Node{std::move(bytes), false};
    identities_[name] = next_identity_++;
}

void FakePlatform::add_directory(const std::string& name) {
    files[name] = Node{{}, true};
    identities_[name] = next_identity_++;
}

void FakePlatform::write(std::string_view message) {
    if (!record(CallKind::console_write, std::string(message))) {
        console_output += message;
    }
}

StreamWrite FakePlatform::write_standard_output(std::string_view bytes) {
    if (record(CallKind::standard_output, std::string(bytes))) return StreamWrite::failed;
    if (standard_output_state != StreamWrite::written) {
        reason_ = standard_output_state == StreamWrite::failed ? "No space left on device" : "";
        return standard_output_state;
    }
    standard_output += bytes;
    return StreamWrite::written;
}

StreamWrite FakePlatform::write_standard_error(std::string_view bytes) {
    if (record(CallKind::standard_error, std::string(bytes))) return StreamWrite::failed;
    standard_error += bytes;
    return StreamWrite::written;
}

bool FakePlatform::is_folder(const FileName& file_name) {
    const auto file = files.find(file_name.str());
    return file != files.end() && file->second.is_directory;
}

// The hook runs before the call is recorded. A failed read and the end of input both give nullopt,
// and neither uses up a byte.
std::optional<Byte> FakePlatform::read_char() {
    if (while_waiting) while_waiting(*this);
    if (record(CallKind::console_read) || input_position_ >= console_input.size()) {
        return std::nullopt;
    }
    return static_cast<Byte>(console_input[input_position_++]);
}

bool FakePlatform::exists(const FileName& file_name) {
    const std::string name = file_name.str();
    // An existence test that fails cannot see the file.
    return !record(CallKind::exists, name) && files.count(name) > 0;
}

std::optional<FileHandle> FakePlatform::create_new(const FileName& file_name) {
    const std::string name = file_name.str();
    if (record(CallKind::create, name)) return std::nullopt;
    if (files.count(name) > 0) {
        reason_ = "File exists";
        return std::nullopt;
    }
    // identities_ and created_ receive the same number, which marks the file as the run's own
    // until it is replaced or kept.
    files[name] = Node{};
    identities_[name] = next_identity_;
    created_[name] = next_identity_++;
    handles_[next_handle_] = Handle{name};
    return next_handle_++;
}

std::optional<FileHandle> FakePlatform::open_read(const FileName& file_name) {
    const std::string name = file_name.str();
    // The call is recorded before the file is looked up: an action at this
    // call may move what the name holds.
    if (record(CallKind::open, name)) return std::nullopt;
    const auto file = files.find(name);
    if (file == files.end() || file->second.is_directory) {
        reason_ = file == files.end() ? "No such file or directory" : "Is a directory";
        return std::nullopt;
    }
    Handle handle{name};
    handle.identity = identities_.at(name);
    handle.size = file->second.bytes.size();
    handle.contents = file->second.bytes;
    handles_[next_handle_] = std::move(handle);
    return next_handle_++;
}

companion::OpenedAs FakePlatform::opened_as(FileHandle file) {
    const auto handle = handles_.find(file);
    if (handle == handles_.end()) return companion::OpenedAs::file;
    const auto device = opened_as_by_name.find(handle->second.name);
    return device == opened_as_by_name.end() ? companion::OpenedAs::file : device->second;
}

// As Windows expands them: the files (no folders) of the argument's folder
// whose names match its last part, ignoring ASCII case, in order.
std::optional<std::vector<std::string>> FakePlatform::files_matching(const std::string& argument) {
    // No value means that the argument is not expanded, while an empty list means that its pattern
    // matched nothing.
    if (!windows_names || !has_wildcards(argument)) return std::nullopt;
    const std::size_t slash = argument.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "" : argument.substr(0, slash + 1);
    const std::string pattern = argument.substr(folder.size());
    const auto same = [](char32_t a, char32_t b) {
        const auto lower = [](char32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
        return lower(a) == lower(b);
    };
    std::vector<std::string> names;
    for (const auto& [name, node] : files) {
        if (node.is_directory || !name.starts_with(folder)) continue;
        const std::string leaf = name.substr(folder.size());
        if (leaf.find('/') == std::string::npos && wildcard_matches(pattern, leaf, same)) names.push_back(name);
    }
    return names;
}

bool FakePlatform::may_be_same_file(FileHandle a, FileHandle b) {
    const std::string& name = handles_.at(a).name;
    // A comparison that fails answers true, the cautious reading of "may be".
    return record(CallKind::same_file, name) || name == handles_.at(b).name;
}

std::optional<std::size_t> FakePlatform::read_block(FileHandle file, MutableBytes buffer) {
    if (file == companion::standard_input_handle) {
        if (record(CallKind::read, "-")) return std::nullopt;
        const std::size_t count = std::min(console_input.size() - input_position_, buffer.size());
        std::copy_n(console_input.begin() + static_cast<std::ptrdiff_t>(input_position_), count, buffer.begin());
        input_position_ += count;
        return count;
    }
    Handle& handle = handles_.at(file);
    if (record(CallKind::read, handle.name)) {
        return std::nullopt;
    }
    const ByteVector& bytes = handle.contents;
    const std::size_t available = bytes.size() - std::min(handle.position, bytes.size());
    const std::size_t count = std::min(available, buffer.size());
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(handle.position), count, buffer.begin());
    handle.position += count;
    return count;
}

bool FakePlatform::write_block(FileHandle file, Bytes bytes) {
    Handle& handle = handles_.at(file);
    if (record(CallKind::write, handle.name)) {
        return false;
    }
    // Such a file has no entry in files yet, so its bytes gather in the handle until give_name
    // moves them there.
    if (handle.unnamed && !handle.temporary) {
        handle.pending.insert(handle.pending.end(), bytes.begin(), bytes.end());
        return true;
    }
    ByteVector& content = files.at(handle.name).bytes;
    content.insert(content.end(), bytes.begin(), bytes.end());
    return true;
}

bool FakePlatform::sync(FileHandle file) {
    return !record(CallKind::sync, handles_.at(file).name);
}

bool FakePlatform::close(FileHandle file) {
    // Copied because the handle is released at once: it is gone even when the close is then
    // reported as failed.
    const Handle handle = handles_.at(file);
    handles_.erase(file);
    // A file that never got its name goes: one without a name by itself, a
    // temporary name as the system's close deletes it.
    if (handle.unnamed && handle.temporary && still_ours(handle.name)) {
        files.erase(handle.name);
        identities_.erase(handle.name);
        created_.erase(handle.name);
    }
    return !record(CallKind::close, handle.name);
}

// Once forgotten in created_, the files are out of reach of an interruption and of both remove
// calls. The handles must still be open, since at throws for an unknown one.
void FakePlatform::keep(std::span<const FileHandle> finished) {
    for (const FileHandle file : finished) created_.erase(handles_.at(file).name);
}

namespace {

// A folder's name as a key of `files`: no separator at its end, and "" for
// the current folder.
std::string folder_key(std::string name) {
    while (!name.empty() && name.back() == '/') name.pop_back();
    return name == "." ? std::string() : name;
}

// create_unnamed builds names with these two and leftover_temporaries finds them again, as in
// "book.vantel2lumaro-7-0.part".
constexpr std::string_view temporary_mark = ".vantel2lumaro-";
constexpr std::string_view temporary_end = ".part";

}  // namespace

// Renames a folder and what lies below it in files, identities_ and created_ and in the open file
// handles. Map keys cannot be changed in place, so the maps are rebuilt. Folder handles need no
// change, as the identities they hold travel with the names.
void FakePlatform::move_folder(const std::string& from, const std::string& to) {
    const auto moved = [&](const std::string& name) -> std::optional<std::string> {
        if (name == from) return to;
        // The slash keeps siblings out: moving "out" takes "out/a" along but not "out2".
        if (name.rfind(from + "/", 0) == 0) return to + name.substr(from.size());
        return std::nullopt;
    };
    for (auto* map : {&identities_, &created_}) {
        std::map<std::string, std::uint64_t> renamed;
        for (const auto& [name, identity] : *map) renamed[moved(name).value_or(name)] = identity;
        *map = std::move(renamed);
    }
    std::map<std::string, Node> renamed;
    for (auto& [name, node] : files) renamed[moved(name).value_or(name)] = std::move(node);
    files = std::move(renamed);
    for (auto& [handle, open] : handles_) open.name = moved(open.name).value_or(open.name);
}

// Identity 0 stands for the current folder, whose name is empty. For a folder no longer there, the
// placeholder keeps a path built from it from pointing into the current folder.
std::string FakePlatform::folder_name(std::uint64_t identity) const {
    if (identity == 0) return "";
    for (const auto& [name, id] : identities_) {
        const auto file = files.find(name);
        if (id == identity && file != files.end() && file->second.is_directory) return name;
    }
    return "(a folder that is gone)";
}

std::string FakePlatform::in_folder(std::uint64_t identity, std::string_view leaf) const {
    const std::string folder = folder_name(identity);
    return folder.empty() ? std::string(leaf) : folder + "/" + std::string(leaf);
}

// Stores the folder's identity, not its name. Folder and file handles are numbered from the same
// counter, so the two do not share a number.
std::optional<companion::FolderHandle> FakePlatform::open_folder(const FileName& folder_name_given) {
    const std::string name = folder_key(folder_name_given.str());
    if (record(CallKind::open_folder, name)) return std::nullopt;
    std::uint64_t identity = 0;
    if (!name.empty()) {
        const auto file = files.find(name);
        if (file == files.end() || !file->second.is_directory) {
            reason_ = file == files.end() ? "No such file or directory" : "Not a directory";
            return std::nullopt;
        }
        identity = identities_.at(name);
    }
    folders_[next_handle_] = identity;
    return next_handle_++;
}

// False once the folder has moved away or another has taken its name, since the new one carries
// its own identity.
bool FakePlatform::still_names(companion::FolderHandle folder, const FileName& name) {
    const std::string key = folder_key(name.str());
    const std::uint64_t identity = folders_.at(folder);
    if (key.empty()) return identity == 0;
    const auto named = identities_.find(key);
    return named != identities_.end() && named->second == identity && files.count(key) > 0;
}

// The folder methods name the file for the record first; what acts at the
// call may move the folder, so the name is looked up again after it.
companion::EntryType FakePlatform::entry_in(companion::FolderHandle folder, std::string_view leaf) {
    // A test that fails sees nothing there.
    if (record(CallKind::entry_in, in_folder(folders_.at(folder), leaf))) return companion::EntryType::nothing;
    const std::string name = in_folder(folders_.at(folder), leaf);
    const auto file = files.find(name);
    if (file == files.end()) return companion::EntryType::nothing;
    return file->second.is_directory ? companion::EntryType::folder : companion::EntryType::file;
}

std::vector<companion::Temporary> FakePlatform::temporaries_in(companion::FolderHandle folder) {
    const std::string start = in_folder(folders_.at(folder), "");
    std::vector<companion::Temporary> found;
    for (const auto& [name, node] : files) {
        if (name.rfind(start, 0) != 0 || !name.ends_with(temporary_end)) continue;
        const std::string leaf = name.substr(start.size());
        const std::size_t mark = leaf.rfind(temporary_mark);
        if (mark == std::string::npos || mark == 0 || leaf.find('/') != std::string::npos) continue;
        found.push_back({leaf, leaf.substr(0, mark)});
    }
    return found;
}

std::optional<companion::FileFacts> FakePlatform::facts_of(const FileName& file_name) {
    const std::string name = file_name.str();
    if (record(CallKind::facts, name)) return std::nullopt;
    const auto file = files.find(name);
    if (file == files.end()) {
        reason_ = "No such file or directory";
        return std::nullopt;
    }
    return companion::FileFacts{0, identities_.at(name), file->second.bytes.size(),
                                file->second.is_directory ? companion::EntryType::folder : companion::EntryType::file};
}

std::optional<companion::FileFacts> FakePlatform::facts_of_open(FileHandle file) {
    if (file == companion::standard_input_handle) return std::nullopt;
    const Handle& handle = handles_.at(file);
    if (record(CallKind::facts, handle.name)) return std::nullopt;
    return companion::FileFacts{0, handle.identity, handle.size, companion::EntryType::file};
}

std::optional<FileHandle> FakePlatform::create_unnamed(companion::FolderHandle folder, std::string_view leaf) {
    const std::uint64_t identity = folders_.at(folder);
    if (record(CallKind::create_unnamed, in_folder(identity, leaf))) return std::nullopt;
    const std::string name = in_folder(identity, leaf);
    Handle handle{name, 0, true, identity, std::string(leaf), false, {}};
    // With unnamed_files set, nothing shows up in files until give_name; otherwise the content
    // sits under a visible temporary name from the start.
    if (!unnamed_files) {
        // A temporary name beside it, a free one of this process's.
        for (unsigned attempt = 0;; ++attempt) {
            const std::string temporary =
                name + std::string(temporary_mark) + "7-" + std::to_string(attempt) + std::string(temporary_end);
            if (files.count(temporary) > 0) continue;
            files[temporary] = Node{};
            identities_[temporary] = next_identity_;
            created_[temporary] = next_identity_++;
            handle.name = temporary;
            handle.temporary = true;
            break;
        }
    }
    handles_[next_handle_] = handle;
    return next_handle_++;
}

// On failure or a taken name the handle stays unnamed, so closing it discards the content. The
// target is tested before anything moves, so an existing file is not overwritten.
companion::Naming FakePlatform::give_name(FileHandle file) {
    if (record(CallKind::give_name, in_folder(handles_.at(file).folder, handles_.at(file).leaf))) {
        return companion::Naming::failed;
    }
    Handle& handle = handles_.at(file);
    const std::string name = in_folder(handle.folder, handle.leaf);
    if (files.count(name) > 0) {
        reason_ = "File exists";
        return companion::Naming::exists;
    }
    if (handle.temporary) {
        // A link and the removal of the temporary name, or a rename that
        // never replaces: the same file under its final name either way.
        files[name] = std::move(files.at(handle.name));
        // The identity moves along, so still_ours can hold under the final name; the temporary's
        // entries go only after they have been read.
        identities_[name] = identities_.at(handle.name);
        created_[name] = identities_.at(handle.name);
        files.erase(handle.name);
        identities_.erase(handle.name);
        created_.erase(handle.name);
    } else {
        files[name] = Node{std::move(handle.pending), false};
        identities_[name] = next_identity_;
        created_[name] = next_identity_++;
    }
    handle.name = name;
    // From here on, writes go to the named file and close leaves it in place.
    handle.unnamed = false;
    handle.temporary = false;
    handle.pending.clear();
    return companion::Naming::named;
}

// The name is read again after the call is recorded, as the action may have moved the folder. A
// file that is no longer the run's own stays in place, yet the call still succeeds.
bool FakePlatform::remove_named(FileHandle file) {
    if (record(CallKind::remove_named, handles_.at(file).name)) return false;
    const std::string name = handles_.at(file).name;
    if (still_ours(name)) {
        files.erase(name);
        identities_.erase(name);
    }
    created_.erase(name);
    return true;
}

bool FakePlatform::sync_folder(companion::FolderHandle folder) {
    return !record(CallKind::sync_folder, folder_name(folders_.at(folder)));
}

bool FakePlatform::remove_created(const FileName& file_name) {
    const std::string name = file_name.str();
    if (record(CallKind::remove, name)) {
        return false;
    }
    if (still_ours(name)) {
        files.erase(name);
        identities_.erase(name);
    }
    // Dropped in either case, so a later interruption does not consider this name again.
    created_.erase(name);
    return true;
}

void FakePlatform::keep_created() {
    record(CallKind::keep);
    created_.clear();
}

}  // namespace vantel2lumaro::test
