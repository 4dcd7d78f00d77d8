/*
 * Gathers a command's output and errors in two buffers and writes them through the Console. print
 * fills the first, which send writes and empties; fail and note fill the second, which waits for
 * finish. finish comes last: it sends what remains, turns a failed write into an error or a note,
 * writes the errors and returns the status.
 */
#include "companion/report.hpp"

#include <algorithm>

namespace vantel2lumaro::companion {

std::string with_line_ends(std::string_view text, std::string_view line_end) {
    if (line_end == "\n") return std::string(text);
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

void Report::print(std::string_view text) {
    // The mode is looked at on each call, so text printed before set_data keeps its converted line
    // ends.
    out_ += data_ ? std::string(text) : with_line_ends(text, console_.text_line_end());
}

void Report::fail(std::string_view message) {
    err_ += "vantel2lumaro: ";
    err_ += message;
    err_ += '\n';
    raise_status(exit_failure);
}

void Report::note(std::string_view message) {
    err_ += "vantel2lumaro: note: ";
    err_ += message;
    err_ += '\n';
}

void Report::raise_status(int status) {
    // The status only rises: a difference found after a failure does not hide it.
    status_ = std::max(status_, status);
}

void Report::send() {
    // After one write that did not succeed, later output is dropped rather than tried again.
    if (out_.empty() || out_state_ != StreamWrite::written) {
        out_.clear();
        return;
    }
    out_state_ = console_.write_standard_output(out_);
    if (out_state_ == StreamWrite::failed) out_reason_ = console_.error_reason();
    out_.clear();
}

int Report::finish() {
    // Must come first, as its outcome decides whether a problem joins the errors written below.
    send();
    std::string problem;
    if (out_state_ == StreamWrite::closed) problem = "standard output is closed";
    if (out_state_ == StreamWrite::failed) problem = "standard output: writing failed: " + out_reason_;
    if (!problem.empty()) {
        if (output_ == Output::product) {
            fail(problem);
        } else {
            note(problem + "; the log of this run is lost");
        }
    }
    // Nothing is left to tell of an error output that fails too.
    if (!err_.empty()) (void)console_.write_standard_error(with_line_ends(err_, console_.text_line_end()));
    err_.clear();
    return status_;
}

}  // namespace vantel2lumaro::companion
