// The one shape of everything here that can fail: a value, or why not, in
// words that a message can carry as they are (Result, and Done for a step
// that gives no value). Two reports are no failures and keep shapes of their
// own: an import's many errors, gathered by export_reading's Errors so that
// every one is told, and a check's outcome (same, different or undecidable),
// CheckResult.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <utility>

namespace vantel2lumaro::examine {

// Why something failed; converts to any Result.
struct Failure {
    std::string why;
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : value_(std::move(value)) {}  // NOLINT(google-explicit-constructor): a value is a result
    Result(Failure failure) : why_(std::move(failure.why)) {}  // NOLINT(google-explicit-constructor)

    explicit operator bool() const { return value_.has_value(); }
    T& operator*() {
        assert(value_);
        return *value_;
    }
    const T& operator*() const {
        assert(value_);
        return *value_;
    }
    T* operator->() { return &**this; }
    const T* operator->() const { return &**this; }
    // Why not; "" where it worked.
    const std::string& why() const { return why_; }

private:
    std::optional<T> value_;
    std::string why_;
};

// Done, or why not.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : why_(std::move(failure.why)), failed_(true) {}  // NOLINT(google-explicit-constructor)

    explicit operator bool() const { return !failed_; }
    const std::string& why() const { return why_; }

private:
    std::string why_;
    bool failed_ = false;
};

using Done = Result<void>;

}  // namespace vantel2lumaro::examine
