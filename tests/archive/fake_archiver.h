#pragma once
// The tests' stand-in for 7-Zip (fixtures/fake_archiver.c, next to the test programs) and the
// environment variables that steer it.
#include <string>

#include "platform/process.h"
#include "scoped_variable.h"

namespace vx::test {

inline std::string fake_archiver() { return process::companion_program("fake_archiver"); }

// What the fake archiver does when started next: "echo", "flood", "silent", "folder", "broken",
// "hang" or "grow" (see the fixture).
struct FakeMode : ScopedVariable {
    explicit FakeMode(const std::string& mode) : ScopedVariable("VX_FAKE_ARCHIVER", mode) {}
};

}  // namespace vx::test
