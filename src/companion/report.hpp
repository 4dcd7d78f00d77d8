// Where the companion's commands put their results: standard output
// gathered and sent in pieces, errors gathered and sent last, and the exit
// status that both make. Only the entry turns the report into the status.
#pragma once

#include <string>
#include <string_view>

#include "run/platform.hpp"

namespace vantel2lumaro::companion {

inline constexpr int exit_success = 0;
inline constexpr int exit_difference = 1;  // `check` found the files differ
inline constexpr int exit_failure = 2;     // bad usage, or a file that cannot be read, recognised or written

// The text with its line ends ("\n") as `line_end`.
std::string with_line_ends(std::string_view text, std::string_view line_end);

class Report {
public:
    // What standard output is to a command: its product (a table, an
    // export), whose loss is the command's failure, or a log beside the
    // files it writes (convert), whose loss changes nothing of them.
    enum class Output { product, log };

    explicit Report(Console& console) : console_(console) {}

    void set_output(Output output) { output_ = output; }
    // What is printed from now on is data whose line ends are its format's
    // own (an export, JSON), not text, whose lines end as the system ends
    // them.
    void set_data() { data_ = true; }

    // Text for standard output.
    void print(std::string_view text);
    // An error, shown as "vantel2lumaro: MESSAGE"; the status becomes a
    // failure.
    void fail(std::string_view message);
    // Something the user should know that is no failure, shown as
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
    Console& console_;
    Output output_ = Output::product;
    bool data_ = false;
    std::string out_;
    std::string err_;
    int status_ = exit_success;
    StreamWrite out_state_ = StreamWrite::written;
    std::string out_reason_;
};

}  // namespace vantel2lumaro::companion
