#include <gtest/gtest.h>

#include "cli/console.h"

namespace vx::cli {
namespace {

using namespace std::chrono_literals;
constexpr std::uint64_t kMiB = 1048576;

// The status line's share and speed come from the run's numbers, never from its texts.
TEST(Meter, ShareAndSpeedFromTheNumbers) {
    Meter m;
    const Meter::Clock::time_point t0{};
    // No numbers yet: the run's own position.
    EXPECT_EQ(m.read(37, t0).percent, 37);

    m.update({1, 4, 10 * kMiB, 40 * kMiB});
    Meter::Reading r = m.read(0, t0);
    EXPECT_EQ(r.percent, 25);
    EXPECT_EQ(r.speed, "") << "no speed before the bytes have moved for a while";

    m.update({2, 4, 20 * kMiB, 40 * kMiB});
    EXPECT_EQ(m.read(0, t0 + 1s).speed, "");
    m.update({3, 4, 30 * kMiB, 40 * kMiB});
    r = m.read(0, t0 + 4s);
    EXPECT_EQ(r.percent, 75);
    EXPECT_EQ(r.speed, "5.0 MB/s, 0:02 left");  // 20 MiB in 4 s, 10 MiB to go

    // More done than the total counts as all of it.
    m.update({4, 4, 50 * kMiB, 40 * kMiB});
    EXPECT_EQ(m.read(0, t0 + 5s).percent, 100);
}

TEST(Meter, ANewPieceOfWorkStartsItsSpeedAfresh) {
    Meter m;
    const Meter::Clock::time_point t0{};
    m.update({1, 2, 1 * kMiB, 8 * kMiB});
    m.read(0, t0);
    m.update({2, 2, 8 * kMiB, 8 * kMiB});
    EXPECT_NE(m.read(0, t0 + 3s).speed, "");

    // Verifying: other totals, from nothing again.
    m.update({1, 5, 0, 9 * kMiB});
    EXPECT_EQ(m.read(0, t0 + 4s).percent, 0);
    m.update({2, 5, 3 * kMiB, 9 * kMiB});
    EXPECT_EQ(m.read(0, t0 + 5s).speed, "") << "the first bytes of the new piece start the clock";
    m.update({3, 5, 6 * kMiB, 9 * kMiB});
    EXPECT_EQ(m.read(0, t0 + 8s).speed, "1.0 MB/s, 0:03 left");
}

}  // namespace
}  // namespace vx::cli
