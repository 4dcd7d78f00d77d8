// The companion's platform on the real system: the converters' platform and
// the calls that only the companion makes (posix_companion_platform.cpp or
// windows_companion_platform.cpp). The converters are built without it.
#pragma once

#include "companion/companion_platform.hpp"
#include "system/system_platform.hpp"

namespace vantel2lumaro {

class SystemCompanionPlatform final : public companion::CompanionPlatform, public SystemPlatform {
public:
    bool write_block(FileHandle file, Bytes bytes) override;
    bool close(FileHandle file) override;

    std::optional<std::size_t> terminal_width() const override;
    companion::StreamWrite write_standard_output(std::string_view bytes) override;
    companion::StreamWrite write_standard_error(std::string_view bytes) override;
    std::string_view text_line_end() const override;
    const char* error_reason() const override;

    bool is_folder(const FileName& name) override;
    companion::NameProblem problem_with_name(const FileName& name) const override;
    companion::OpenedAs opened_as(FileHandle file) override;
    std::optional<std::vector<std::string>> files_matching(const std::string& argument) override;
    std::string name_key(std::string_view name) const override;
    std::optional<companion::FileFacts> facts_of(const FileName& name) override;
    std::optional<companion::FileFacts> facts_of_open(FileHandle file) override;
    void keep(std::span<const FileHandle> files) override;

    std::optional<companion::FolderHandle> open_folder(const FileName& name) override;
    void close_folder(companion::FolderHandle folder) override;
    bool still_names(companion::FolderHandle folder, const FileName& name) override;
    companion::EntryType entry_in(companion::FolderHandle folder, std::string_view leaf) override;
    std::vector<companion::Temporary> temporaries_in(companion::FolderHandle folder) override;
    std::optional<FileHandle> create_unnamed(companion::FolderHandle folder, std::string_view leaf) override;
    companion::Naming give_name(FileHandle file) override;
    bool remove_named(FileHandle file) override;
    bool sync_folder(companion::FolderHandle folder) override;

    companion::Result<std::string> written_under_own_name(
        const std::function<companion::Done(const std::string& name)>& write) override;
    companion::Result<void*> library_symbol(const std::string& library, const std::string& symbol) override;

    unsigned parallel_writes() const override;
    void hold_interrupts() override;
    void take_interrupt(int milliseconds) override;
    void release_interrupts() override;
};

// What a write to a standard stream came to, in the companion's terms.
inline companion::StreamWrite stream_write_of(StreamState state) {
    switch (state) {
        case StreamState::written:
            return companion::StreamWrite::written;
        case StreamState::reader_gone:
            return companion::StreamWrite::reader_gone;
        case StreamState::closed:
            return companion::StreamWrite::closed;
        case StreamState::failed:
            break;
    }
    return companion::StreamWrite::failed;
}

// The companion's streams take the converters' writer: the bytes as they are,
// except on a Windows console, which gets the text as characters.
inline companion::StreamWrite SystemCompanionPlatform::write_standard_output(std::string_view bytes) {
    return stream_write_of(write_to_standard_stream(standard_output_stream, bytes.data(), bytes.size(), last_error_));
}

inline companion::StreamWrite SystemCompanionPlatform::write_standard_error(std::string_view bytes) {
    return stream_write_of(write_to_standard_stream(standard_error_stream, bytes.data(), bytes.size(), last_error_));
}

}  // namespace vantel2lumaro
