#include "support/fake_platform.hpp"

#include <algorithm>

namespace vantel2lumaro::test {

bool FakePlatform::record(CallKind kind, const std::string& name) {
    calls.push_back({kind, name});
    if (kill_at && *kill_at == calls.size() - 1) throw Killed{};
    if (interrupt_at && *interrupt_at == calls.size() - 1) {
        for (const auto& [created, identity] : created_) {
            if (still_ours(created)) files.erase(created);
        }
        throw Interrupted{};
    }
    const bool fails = fail_at && *fail_at == calls.size() - 1;
    if (fails) reason_ = injected_reason;
    return fails;
}

bool FakePlatform::still_ours(const std::string& name) const {
    const auto created = created_.find(name);
    const auto now = identities_.find(name);
    return created != created_.end() && now != identities_.end() && now->second == created->second &&
           files.count(name) > 0;
}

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

std::optional<FileHandle> FakePlatform::create_unnamed(const FileName& file_name) {
    const std::string name = file_name.str();
    if (record(CallKind::create_unnamed, name)) return std::nullopt;
    handles_[next_handle_] = Handle{name, 0, true, {}};
    return next_handle_++;
}

bool FakePlatform::give_name(FileHandle file) {
    Handle& handle = handles_.at(file);
    if (record(CallKind::give_name, handle.name)) return false;
    if (files.count(handle.name) > 0) {
        reason_ = "File exists";
        return false;
    }
    files[handle.name] = Node{std::move(handle.pending), false};
    identities_[handle.name] = next_identity_;
    created_[handle.name] = next_identity_++;
    handle.unnamed = false;
    handle.pending.clear();
    return true;
}

bool FakePlatform::is_folder(const FileName& file_name) {
    const auto file = files.find(file_name.str());
    return file != files.end() && file->second.is_directory;
}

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
    files[name] = Node{};
    identities_[name] = next_identity_;
    created_[name] = next_identity_++;
    handles_[next_handle_] = Handle{name};
    return next_handle_++;
}

std::optional<FileHandle> FakePlatform::open_read(const FileName& file_name) {
    const std::string name = file_name.str();
    const auto file = files.find(name);
    if (record(CallKind::open, name)) return std::nullopt;
    if (file == files.end() || file->second.is_directory) {
        reason_ = file == files.end() ? "No such file or directory" : "Is a directory";
        return std::nullopt;
    }
    handles_[next_handle_] = Handle{name};
    return next_handle_++;
}

bool FakePlatform::may_be_same_file(FileHandle a, FileHandle b) {
    const std::string& name = handles_.at(a).name;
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
    const ByteVector& bytes = files.at(handle.name).bytes;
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
    if (handle.unnamed) {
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
    const std::string name = handles_.at(file).name;
    handles_.erase(file);
    return !record(CallKind::close, name);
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
    created_.erase(name);
    return true;
}

}  // namespace vantel2lumaro::test
