/*
 * Test helpers that turn UTF-8 into UTF-16 and store UTF-16 units in a shared-memory block, low
 * byte first, then read them back. make_block creates a block under a fresh name and fills it.
 * units_of reads all kBlockUnits units, and text_of cuts them at the first zero unit.
 */
#include "block_support.h"

#include <gtest/gtest.h>

#include "handoff/format.h"
#include "handoff/utf16.h"

namespace vx::test {

std::u16string u16(const std::string& utf8) {
    auto w = handoff::to_utf16(utf8);
    EXPECT_TRUE(w.has_value()) << utf8;
    // A failed conversion fails the test but still returns an empty string, so the caller goes on.
    return w.value_or(std::u16string());
}

void fill(SharedMemory& block, const std::u16string& units) {
    ASSERT_TRUE(block.is_open());
    // Units past kBlockUnits are dropped, and bytes past the text keep what they held. For
    // example, unit 0x65E5 goes in as 0xE5, then 0x65.
    for (std::size_t i = 0; i < units.size() && i < handoff::kBlockUnits; ++i) {
        block.data()[2 * i] = static_cast<std::uint8_t>(units[i] & 0xFF);
        block.data()[2 * i + 1] = static_cast<std::uint8_t>(units[i] >> 8);
    }
}

SharedMemory make_block(const std::u16string& units) {
    SharedMemory block;
    EXPECT_EQ(block.create(fresh_shared_memory_name()), SharedMemory::Made::made);
    if (block.is_open()) fill(block, units);
    return block;
}

std::u16string units_of(const SharedMemory& block) {
    std::u16string units;
    for (std::size_t i = 0; i < handoff::kBlockUnits; ++i) {
        units.push_back(
            static_cast<char16_t>(block.data()[2 * i] | (block.data()[2 * i + 1] << 8)));
    }
    return units;
}

std::u16string text_of(const SharedMemory& block) {
    std::u16string all = units_of(block);
    // With no zero unit, find gives npos and substr keeps the whole block.
    return all.substr(0, all.find(u'\0'));
}

}  // namespace vx::test
