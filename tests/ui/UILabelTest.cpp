/*
 * Checks that UILabel's text event fires once for each real change, in the order the texts were
 * set.
 */
#include <string>
#include <vector>

#include "UiTest.h"
#include "ui/UILabel.h"

namespace ui::test {
namespace {

using UILabelTest = UiTest;

TEST_F(UILabelTest, EveryChangedTextIsRaisedInOrder) {
    auto* label = Make("Title")->AddComponent<UILabel>();
    std::vector<std::string> seen;
    const auto handle = UILabel::TextChanged().Add([&](const UILabel& changed) {
        EXPECT_EQ(&changed, label);
        seen.push_back(changed.Text());
    });
    for (const char* text : {"Checking", "Checking", "Up to date", "Entering"}) label->SetText(text);
    // The event is static rather than per label, and this handler captures locals by reference, so
    // it has to go before the test returns.
    UILabel::TextChanged().Remove(handle);
    label->SetText("after");
    EXPECT_EQ(seen, (std::vector<std::string>{"Checking", "Up to date", "Entering"}));  // the same text is no change
    EXPECT_EQ(label->Text(), "after");
}

}  // namespace
}  // namespace ui::test
