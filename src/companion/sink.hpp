// The companion's one output sink: every byte the program writes to standard
// output or standard error passes here, and only here is it decided how it
// reaches a terminal. Text (tables, messages, help, errors) is escaped
// wherever it goes, since the reader of a pipe may be a terminal too; data
// (an export, JSON) goes out as it is into a file or a pipe and is escaped
// line by line only on a terminal. Commands hand it what they made, raw
// names and all, and never escape anything themselves. The exit status comes
// from here too.
#pragma once

#include <string>
#include <string_view>

#include "companion/companion_platform.hpp"

namespace vantel2lumaro::companion {

inline constexpr int exit_success = 0;
inline constexpr int exit_difference = 1;  // `check` found the files differ
inline constexpr int exit_failure = 2;     // bad usage, or a file that cannot be read, recognised or written

class Sink {
public:
    // What standard output is to a command: its product (a table, an
    // export), whose loss is the command's failure, or a log beside the
    // files it writes (convert), whose loss changes nothing of them.
    enum class Output { product, log };

    explicit Sink(CompanionPlatform& platform);

    void set_output(Output output) { output_ = output; }

    // Text for standard output, its lines ended as the system ends them.
    void text(std::string_view text);
    // Data for standard output, its line ends its format's own.
    void data(std::string_view data);
    // An error: "vantel2lumaro: MESSAGE"; the status becomes a failure.
    void error(std::string_view message);
    // A command line the program cannot take: the error, and the help to
    // read ("vantel2lumaro show --help").
    void usage_error(std::string_view message, std::string_view help_command);
    // Something the user should know that is no failure:
    // "vantel2lumaro: note: MESSAGE".
    void note(std::string_view message);
    // The status becomes at least `status`.
    void raise_status(int status);

    // Writes what is gathered for standard output now, so that a long batch
    // holds no more than one file's lines. Once a reader has closed the
    // pipe, nothing more is written: the program ends quietly, with the
    // status its work gives, whatever the size of its output.
    void send();
    // Writes everything still gathered and gives the exit status. A product
    // that could not all be written, or a standard output that was closed at
    // start, is a failure: what was asked for did not arrive.
    int finish();

private:
    void error_line(std::string_view prefix, std::string_view message);

    CompanionPlatform& platform_;
    const bool to_terminal_;
    Output output_ = Output::product;
    std::string out_;
    std::string err_;
    int status_ = exit_success;
    StreamWrite out_state_ = StreamWrite::written;
    std::string out_reason_;
};

}  // namespace vantel2lumaro::companion
