/*
 * Gathers standard output and errors in two buffers and writes them through the platform. text,
 * error and note escape what they are given, while data is escaped only when output goes to a
 * terminal. send writes and empties the output buffer; finish, called last, sends the rest,
 * reports a failed write, writes the errors and returns the highest status raised.
 */
#include "companion/sink.hpp"

#include <algorithm>

#include "examine/code_pages.hpp"

namespace vantel2lumaro::companion {

namespace {

// Nothing in it can act on a terminal; its line ends and TABs stay.
std::string safe(std::string_view text) {
    return examine::escape_controls(text, {.line_ends = true});
}

std::string with_line_ends(std::string text, std::string_view line_end) {
    if (line_end == "\n") return text;
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out += line_end;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

// Whether output goes to a terminal is settled once, here: a platform that gives a width has one.
Sink::Sink(CompanionPlatform& platform) : platform_(platform), to_terminal_(platform.terminal_width().has_value()) {}

void Sink::text(std::string_view text) {
    // Escaping comes before the line ends are converted, so the system's own line ends never pass
    // through it.
    out_ += with_line_ends(safe(text), platform_.text_line_end());
}

void Sink::data(std::string_view data) {
    out_ += to_terminal_ ? safe(data) : std::string(data);
}

// Only the message is escaped, so the prefix must be a fixed text of this class and never a file
// name. The line end stays "\n" until finish converts the whole buffer.
void Sink::error_line(std::string_view prefix, std::string_view message) {
    err_ += "vantel2lumaro: ";
    err_ += prefix;
    err_ += safe(message);
    err_ += '\n';
}

void Sink::error(std::string_view message) {
    error_line("", message);
    raise_status(exit_failure);
}

// Goes through error, so the status becomes a failure here too.
void Sink::usage_error(std::string_view message, std::string_view help_command) {
    error(std::string(message) + " (see " + std::string(help_command) + ")");
}

void Sink::note(std::string_view message) {
    error_line("note: ", message);
}

void Sink::raise_status(int status) {
    status_ = std::max(status_, status);
}

void Sink::send() {
    // Once a write has not succeeded, the state stays as it is and later output is discarded.
    if (out_.empty() || out_state_ != StreamWrite::written) {
        out_.clear();
        return;
    }
    out_state_ = platform_.write_standard_output(out_);
    if (out_state_ == StreamWrite::failed) out_reason_ = platform_.error_reason();
    out_.clear();
}

int Sink::finish() {
    // Sending first settles the final write state; a lost product then raises the status through
    // error before it is returned.
    send();
    std::string problem;
    if (out_state_ == StreamWrite::closed) problem = "standard output is closed";
    if (out_state_ == StreamWrite::failed) problem = "standard output: writing failed: " + out_reason_;
    if (!problem.empty()) {
        if (output_ == Output::product) {
            error(problem);
        } else {
            note(problem + "; the log of this run is lost");
        }
    }
    // Nothing is left to tell of an error output that fails too.
    if (!err_.empty()) (void)platform_.write_standard_error(with_line_ends(err_, platform_.text_line_end()));
    err_.clear();
    return status_;
}

}  // namespace vantel2lumaro::companion
