#include "companion/report.hpp"

#include <algorithm>

namespace vantel2lumaro::companion {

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
    status_ = std::max(status_, status);
}

void Report::send() {
    if (out_.empty()) return;
    if (!console_.write_standard_output(out_)) out_failed_ = true;
    out_.clear();
}

int Report::finish() {
    send();
    if (out_failed_) fail("standard output: writing failed");
    // Nothing is left to tell of an error output that fails too.
    if (!err_.empty()) (void)console_.write_standard_error(err_);
    err_.clear();
    return status_;
}

}  // namespace vantel2lumaro::companion
