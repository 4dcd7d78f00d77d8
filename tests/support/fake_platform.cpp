#include "support/fake_platform.hpp"

#include <algorithm>

namespace vantel2lumaro::test {

bool FakePlatform::record(CallKind kind, const std::string& name) {
    calls.push_back({kind, name});
    return fail_at && *fail_at == calls.size() - 1;
}

void FakePlatform::write(std::string_view message) {
    if (!record(CallKind::console_write, std::string(message))) {
        console_output += message;
    }
}

std::optional<Byte> FakePlatform::read_char() {
    if (record(CallKind::console_read) || input_position_ >= console_input.size()) {
        return std::nullopt;
    }
    return static_cast<Byte>(console_input[input_position_++]);
}

bool FakePlatform::exists(const std::string& name) {
    // An existence test that fails cannot see the file.
    return !record(CallKind::exists, name) && files.count(name) > 0;
}

std::optional<FileHandle> FakePlatform::create_new(const std::string& name) {
    if (record(CallKind::create, name) || files.count(name) > 0) {
        return std::nullopt;
    }
    files[name] = Node{};
    handles_[next_handle_] = Handle{name};
    return next_handle_++;
}

std::optional<FileHandle> FakePlatform::open_read(const std::string& name) {
    const auto file = files.find(name);
    if (record(CallKind::open, name) || file == files.end() || file->second.is_directory) {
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
    ByteVector& content = files.at(handle.name).bytes;
    content.insert(content.end(), bytes.begin(), bytes.end());
    return true;
}

bool FakePlatform::close(FileHandle file) {
    const std::string name = handles_.at(file).name;
    handles_.erase(file);
    return !record(CallKind::close, name);
}

bool FakePlatform::remove(const std::string& name) {
    if (record(CallKind::remove, name)) {
        return false;
    }
    return files.erase(name) > 0;
}

}  // namespace vantel2lumaro::test
