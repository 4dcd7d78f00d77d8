// An in-memory platform for driving a whole run: files in a map, console
// input from a string, console output into a string, and any one I/O call
// made to fail on demand.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "run/platform.hpp"
#include "support/directory_builder.hpp"

namespace vantel2lumaro::test {

enum class CallKind {
    console_write,
    console_read,
    exists,
    create,
    open,
    same_file,
    read,
    write,
    close,
    remove,
};

struct Call {
    CallKind kind;
    std::string name;  // the file's name, the text of a console write, or empty

    bool operator==(const Call&) const = default;
};

class FakePlatform final : public Platform {
public:
    struct Node {
        ByteVector bytes;
        bool is_directory = false;

        bool operator==(const Node&) const = default;
    };

    std::map<std::string, Node> files;
    std::string console_input;
    std::string console_output;
    std::vector<Call> calls;
    // The index in `calls` of the one call that fails.
    std::optional<std::size_t> fail_at;

    void add_file(const std::string& name, ByteVector bytes) { files[name] = Node{std::move(bytes), false}; }
    void add_directory(const std::string& name) { files[name] = Node{{}, true}; }
    bool has_open_files() const { return !handles_.empty(); }

    void write(std::string_view message) override;
    void flush() override {}
    std::optional<Byte> read_char() override;

    bool exists(const std::string& name) override;
    std::optional<FileHandle> create_new(const std::string& name) override;
    std::optional<FileHandle> open_read(const std::string& name) override;
    bool may_be_same_file(FileHandle a, FileHandle b) override;
    std::optional<std::size_t> read_block(FileHandle file, MutableBytes buffer) override;
    bool write_block(FileHandle file, Bytes bytes) override;
    bool close(FileHandle file) override;
    bool remove(const std::string& name) override;

    char path_separator() const override { return '/'; }

private:
    struct Handle {
        std::string name;
        std::size_t position = 0;
    };

    // Records the call and tells whether it is the one to fail.
    bool record(CallKind kind, const std::string& name = {});

    std::map<FileHandle, Handle> handles_;
    FileHandle next_handle_ = 3;
    std::size_t input_position_ = 0;
};

}  // namespace vantel2lumaro::test
