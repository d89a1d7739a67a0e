// [APISplit] the forwarders: the application id, and native memory as the
// runtime's interop offers it.

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "hotload/APISplit.h"
#include "platform/Application.h"

namespace {

// Two four-byte members without padding, which is why SizeOf must give 8.
struct Pair {
    std::int32_t a;
    float b;
};

TEST(APISplitTest, ApplicationIdentifierIsTheApplicationId) {
    // The identifier is process-wide, so the old one is put back at the end for other tests.
    const std::string saved = platform::Application::Identifier();
    platform::Application::SetIdentifier("com.preflight.hotload");
    EXPECT_EQ(APISplit::Application::identifier(), "com.preflight.hotload");
    platform::Application::SetIdentifier(saved);
}

TEST(APISplitTest, BytesAndStructuresGoThroughNativeMemoryAndBack) {
    using Marshal = APISplit::Marshal;
    EXPECT_EQ(Marshal::SizeOf<Pair>(), 8);
    EXPECT_EQ(Marshal::SizeOf(Pair{}), 8);
    // The argument's type is spelled out to pick the 32-bit form; the negative size further down
    // is passed as intptr_t.
    void* memory = Marshal::AllocHGlobal(std::int32_t{16});
    const std::vector<std::uint8_t> source = {1, 2, 3, 4, 5, 6};
    // Takes four bytes from index 2 on, that is 3, 4, 5, 6. The copy back starts at index 1, so
    // the first and last elements must keep their zeros.
    Marshal::Copy(source, 2, memory, 4);
    std::vector<std::uint8_t> back(6, 0);
    Marshal::Copy(memory, back, 1, 4);
    EXPECT_EQ(back, (std::vector<std::uint8_t>{0, 3, 4, 5, 6, 0}));

    Marshal::StructureToPtr(Pair{7, 2.5f}, memory, false);
    const Pair read = Marshal::PtrToStructure<Pair>(memory);
    EXPECT_EQ(read.a, 7);
    EXPECT_EQ(read.b, 2.5f);
    Marshal::FreeHGlobal(memory);

    struct Case {
        const char* name;
        // The source has 6 elements, so start 4 with length 3 would end at 7. The target's 8 bytes
        // would hold that, which leaves the source range as the reason for the error.
        int start, length;
    } outside[] = {{"negative start", -1, 1}, {"past the end", 4, 3}, {"negative length", 0, -1}};
    std::uint8_t target[8] = {};
    for (const Case& c : outside) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(Marshal::Copy(source, c.start, target, c.length), std::out_of_range);
    }
    EXPECT_THROW(Marshal::AllocHGlobal(std::intptr_t{-1}), std::invalid_argument);
}

TEST(APISplitTest, TextsGoThroughNativeMemoryAsAnsiAndUtf16) {
    using Marshal = APISplit::Marshal;
    EXPECT_EQ(Marshal::PtrToStringAnsi("plain"), "plain");
    // A null pointer gives no value, as distinct from an empty text.
    EXPECT_EQ(Marshal::PtrToStringAnsi(nullptr), std::nullopt);
    // The three UTF-8 bytes turn into one UTF-16 unit. Building a u16string from the pointer
    // relies on a terminating zero after it.
    char16_t* text = Marshal::StringToHGlobalUni("a\xE4\xB8\xAD");  // "a" and U+4E2D
    EXPECT_EQ(std::u16string(text), u"a\u4E2D");
    // The text was allocated for the caller, who has to free it the same way as other native
    // memory.
    Marshal::FreeHGlobal(text);
}

}  // namespace
