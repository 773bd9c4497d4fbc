#pragma once
// An environment variable set (or removed) for the life of the object, then put back as it was.
#include <optional>
#include <string>

#include "platform/fs.h"
#include "platform/process.h"

namespace vx::test {

class ScopedVariable {
public:
    ScopedVariable(std::string name, const std::optional<std::string>& value)
        : name_(std::move(name)), old_(fs::environment_variable(name_)) {
        process::set_environment_variable(name_, value);
    }
    ~ScopedVariable() { process::set_environment_variable(name_, old_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace vx::test
