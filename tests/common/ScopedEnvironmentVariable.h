#pragma once
// Sets or clears one environment variable for a test and puts its earlier
// value back afterwards.  Windows has no setenv/unsetenv; its C runtime's
// _putenv_s keeps getenv in step, and an empty value clears the variable
// there, so "cleared" is what both platforms can promise for "".

#include <cstdlib>
#include <optional>
#include <string>

class ScopedEnvironmentVariable {
public:
    // value null or empty: the variable is cleared.
    ScopedEnvironmentVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name))
            old_ = old;
        Set(value);
    }
    ~ScopedEnvironmentVariable() { Set(old_ ? old_->c_str() : nullptr); }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    void Set(const char* value) {
#ifdef _WIN32
        ::_putenv_s(name_.c_str(), value != nullptr ? value : "");
#else
        if (value != nullptr && *value != '\0')
            ::setenv(name_.c_str(), value, 1);
        else
            ::unsetenv(name_.c_str());
#endif
    }

    std::string name_;
    std::optional<std::string> old_;
};
