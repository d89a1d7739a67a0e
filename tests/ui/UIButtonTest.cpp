/*
 * Checks what a press on a button does: which handlers run and in what order, when the press is
 * refused, and what happens when a handler changes the list during the press. It also checks where
 * the caption comes from once its label is gone.
 */
#include <string>
#include <vector>

#include "UiTest.h"
#include "platform/Object.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"

namespace ui::test {
namespace {

using UIButtonTest = UiTest;

TEST_F(UIButtonTest, ClickRunsTheListInOrderAndHonoursRemoval) {
    auto* button = Make("Btn")->AddComponent<UIButton>();
    std::vector<std::string> calls;
    button->OnClick().Add([&] { calls.push_back("first"); });
    // Add returns a handle, kept here because Remove needs it to find the handler again.
    const auto second = button->OnClick().Add([&] { calls.push_back("second"); });
    button->OnClick().Add([&] { calls.push_back("third"); });

    EXPECT_TRUE(button->Click());
    button->OnClick().Remove(second);
    EXPECT_TRUE(button->Click());
    // The first press gives three entries and the second two, with the remaining handlers still in
    // the order they were added.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "third", "first", "third"}));
}

TEST_F(UIButtonTest, DisabledOrHiddenButtonIgnoresClick) {
    platform::GameObject* panel = Make("Panel");
    auto* button = Make("Btn", panel)->AddComponent<UIButton>();
    int clicks = 0;
    button->OnClick().Add([&] { ++clicks; });

    button->SetIsEnabled(false);
    EXPECT_FALSE(button->Click());
    button->SetIsEnabled(true);
    // The button itself stays enabled and active; hiding its parent is enough to refuse the press.
    panel->SetActive(false);
    EXPECT_FALSE(button->Click());
    panel->SetActive(true);
    EXPECT_TRUE(button->Click());
    // Refused presses are dropped, not saved up for the moment the button can be pressed again.
    EXPECT_EQ(clicks, 1);
}

TEST_F(UIButtonTest, HandlerMayClickAgainWithoutRecursingForever) {
    // A handler that re-shows a dialog adds to the list while it runs; the
    // press in progress calls only the handlers it started with.
    auto* button = Make("Btn")->AddComponent<UIButton>();
    int added = 0;
    // The first press adds one inner handler but does not run it. The second starts with that one
    // in the list, so the count becomes 1, although the outer handler adds another during the same
    // press.
    button->OnClick().Add([&] { button->OnClick().Add([&] { ++added; }); });
    button->Click();
    EXPECT_EQ(added, 0);
    button->Click();
    EXPECT_EQ(added, 1);
}

TEST_F(UIButtonTest, CaptionComesFromTheLabelOrElseTheObjectName) {
    platform::GameObject* object = Make("BtnOK");
    auto* button = object->AddComponent<UIButton>();
    EXPECT_EQ(button->Caption(), "BtnOK");

    platform::GameObject* captionObject = Make("Label", object);
    auto* label = captionObject->AddComponent<UILabel>();
    label->SetText("OK");
    button->SetCaptionLabel(label);
    EXPECT_EQ(button->Caption(), "OK");

    platform::Object::Destroy(captionObject);
    // Destroy only marks the object; this call removes it. The button must then report a null
    // label instead of keeping a dangling pointer, and fall back to the object's name.
    platform::Object::DestroyMarked();
    EXPECT_EQ(button->captionLabel(), nullptr);
    EXPECT_EQ(button->Caption(), "BtnOK");
}

}  // namespace
}  // namespace ui::test
