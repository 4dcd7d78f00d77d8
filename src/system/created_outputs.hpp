// The outputs this process has created, kept where an interrupt can find
// them, and the files that have no name yet: the slots, the one way a free
// slot is found and an output is looked up, and the temporary names. Both
// systems' platforms keep their outputs here and hold only their system
// calls.
#pragma once

#include <array>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <string_view>

#include "system/system_platform.hpp"

namespace vantel2lumaro {

// A slot's name is copied in before its file exists, so nothing is done
// between the creation and the moment the slot counts; a slot counts from
// the moment the file exists until it is deleted or kept.
struct CreatedOutput {
    // The name: in `folder` where the output was made through a folder's
    // handle (POSIX), else the whole name.
    PathText name;
    int folder = no_folder;
    FileIdentity identity;
    FileHandle handle = -1;  // while open; Windows must close it to delete it
    volatile std::sig_atomic_t active = 0;

    static constexpr int no_folder = -1;
};

class CreatedOutputs {
public:
    // A converter's run creates two outputs; the companion's convert writes
    // two for each of the directories it writes at once (parallel_writes).
    static constexpr std::size_t slot_count = 16;

    // The first slot that holds no output, or nothing when every slot does.
    CreatedOutput* free_slot() {
        for (CreatedOutput& output : slots_) {
            if (output.active == 0) return &output;
        }
        return nullptr;
    }
    // The slot of the output created under `name`, or of the one open as
    // `file`; nothing where no output is.
    CreatedOutput* named(const FileName& name) {
        for (CreatedOutput& output : slots_) {
            if (output.active != 0 && name == output.name.view()) return &output;
        }
        return nullptr;
    }
    CreatedOutput* open_as(FileHandle file) {
        for (CreatedOutput& output : slots_) {
            if (output.active != 0 && output.handle == file) return &output;
        }
        return nullptr;
    }
    // Every slot, for the interrupt, which reads them as they are.
    std::array<CreatedOutput, slot_count>& slots() { return slots_; }
    // A converter's run that has succeeded: its outputs leave the slots for
    // good, and an interrupt from then on ends the process as the run ends
    // it, with success. The slots are free again afterwards.
    void keep_all() {
        for (CreatedOutput& output : slots_) output.active = 0;
        run_succeeded = 1;
    }

    volatile std::sig_atomic_t run_succeeded = 0;

private:
    std::array<CreatedOutput, slot_count> slots_;
};

// The one table of this process's outputs. On POSIX systems the signal
// handler reads it, and every change is made with the interrupting signals
// held; on Windows the console's control handler, under the outputs' lock.
extern CreatedOutputs created_outputs;

// A file of create_unnamed until it has its name: the folder and the name it
// is made for, and whether it has a temporary one meanwhile, where the file
// system holds no file without a name.
struct UnnamedOutput {
    // -1 for a free slot; `claimed` while its file is being made.
    static constexpr FileHandle claimed = -2;
    FileHandle handle = -1;
    int folder = CreatedOutput::no_folder;
    PathText final_name;
    bool has_temporary_name = false;
};

class UnnamedOutputs {
public:
    // The file open as `file`; with -1, a free slot. Nothing where none is.
    UnnamedOutput* of(FileHandle file) {
        for (UnnamedOutput& unnamed : slots_) {
            if (unnamed.handle == file) return &unnamed;
        }
        return nullptr;
    }

private:
    std::array<UnnamedOutput, CreatedOutputs::slot_count> slots_;
};

// The temporary names beside a final name, which say whose and what they
// are: "NAME.vantel2lumaro-PID-N.part", N tried from 0 up. False where the
// name would not fit.
inline constexpr std::string_view temporary_mark = ".vantel2lumaro-";
inline constexpr std::string_view temporary_end = ".part";
inline constexpr unsigned temporary_name_attempts = 100;

inline bool temporary_name(std::string_view final_name, unsigned long process, unsigned attempt, PathText& temporary) {
    std::array<char, 48> number{};
    const int length = std::snprintf(number.data(), number.size(), "%lu-%u", process, attempt);
    FileName name;
    name.append(final_name);
    name.append(temporary_mark);
    name.append(std::string_view(number.data(), static_cast<std::size_t>(length)));
    name.append(temporary_end);
    return temporary.assign(name);
}

// The final name that `name` is a temporary name of, of any process; empty
// where it is none.
inline std::string_view final_name_of_temporary(std::string_view name) {
    const std::size_t mark = name.rfind(temporary_mark);
    if (mark == std::string_view::npos || mark == 0 || !name.ends_with(temporary_end) ||
        mark + temporary_mark.size() + temporary_end.size() >= name.size()) {
        return {};
    }
    return name.substr(0, mark);
}

// Whether `name` is one of the temporary names beside `final_name`, of any
// process.
inline bool is_temporary_of(std::string_view name, std::string_view final_name) {
    return name.size() > final_name.size() + temporary_mark.size() + temporary_end.size() &&
           name.starts_with(final_name) && name.substr(final_name.size()).starts_with(temporary_mark) &&
           name.ends_with(temporary_end);
}

}  // namespace vantel2lumaro
