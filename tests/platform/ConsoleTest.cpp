/*
 * Checks that console logging reaches a subscriber with its text and type until the subscription
 * is removed, and that an exception carries the stack frames of the function that created it. Echo
 * is a global switch, so the logging test turns it back on before its first assertion can end the
 * test early.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Console.h"

// Outside the anonymous namespace so that the symbol is exported.
[[gnu::noinline]] platform::Exception RaiseHere() { return platform::Exception("boom"); }

namespace {

TEST(Console, LogMessageEventCarriesTextAndType) {
    platform::Console::SetEcho(false);
    std::vector<std::pair<std::string, platform::LogType>> seen;
    auto handle = platform::Console::LogMessageReceived().Add(
        [&](const std::string& text, const std::string&, platform::LogType type) { seen.emplace_back(text, type); });
    platform::Console::Log("a");
    platform::Console::LogWarning("b");
    platform::Console::LogError("c");
    platform::Console::LogMessageReceived().Remove(handle);
    platform::Console::LogError("after removal");
    platform::Console::SetEcho(true);
    // Three entries, not four: the error logged after Remove must not reach the handler.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], std::make_pair(std::string("a"), platform::LogType::Log));
    EXPECT_EQ(seen[1], std::make_pair(std::string("b"), platform::LogType::Warning));
    EXPECT_EQ(seen[2], std::make_pair(std::string("c"), platform::LogType::Error));
}

TEST(Console, ExceptionRemembersWhereItWasRaised) {
    const auto e = RaiseHere();
    ASSERT_FALSE(e.Frames().empty());
    // The function may sit at any depth, so the whole list of frames is searched.
    const bool raisedHere = std::any_of(e.Frames().begin(), e.Frames().end(),
                                        [](const platform::StackFrame& f) { return f.method == "RaiseHere"; });
    EXPECT_TRUE(raisedHere);
    EXPECT_EQ(platform::ExceptionTypeName(e), "platform::Exception");
}

}  // namespace
