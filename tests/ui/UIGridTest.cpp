/*
 * Checks how a grid places its children: active ones are put into cells in order, hidden ones are
 * passed over, and the pivot decides which point of the whole block lies at the grid's origin.
 * Positions are read after an explicit Reposition, which follows the setting of fields, children
 * and active flags.
 */
#include <string>
#include <vector>

#include "UiTest.h"
#include "platform/Object.h"
#include "ui/UIGrid.h"

namespace ui::test {
namespace {

using UIGridTest = UiTest;

struct GridCase {
    const char* name;
    UIGrid::Arrangement arrangement;
    Pivot pivot;
    int maxPerLine;
    // One flag per child, so its length also sets how many children are made.
    std::vector<bool> active;
    std::vector<platform::Vector3> expected;  // the active children, in order
};

TEST_F(UIGridTest, RepositionPlacesActiveChildrenAroundThePivot) {
    using A = UIGrid::Arrangement;
    // Cells are 200 x 50. Two centred columns span 200 between their centres, so they shift by
    // half, to -100 and 100; BottomRight shifts by the full 200, to -200 and 0. With two per line,
    // the third child starts a new row at y = -50. A limit of 0 keeps the children in a single
    // line.
    const GridCase cases[] = {
        {"one button centred", A::Horizontal, Pivot::Center, 0, {true, false}, {{0, 0, 1}}},
        {"two buttons centred", A::Horizontal, Pivot::Center, 0, {true, true}, {{-100, 0, 1}, {100, 0, 1}}},
        {"hidden middle takes no cell", A::Horizontal, Pivot::TopLeft, 0, {true, false, true},
         {{0, 0, 1}, {200, 0, 1}}},
        {"rows of two", A::Horizontal, Pivot::TopLeft, 2, {true, true, true}, {{0, 0, 1}, {200, 0, 1}, {0, -50, 1}}},
        {"column centred", A::Vertical, Pivot::Center, 0, {true, true, true}, {{0, 50, 1}, {0, 0, 1}, {0, -50, 1}}},
        {"bottom-right", A::Horizontal, Pivot::BottomRight, 0, {true, true}, {{-200, 0, 1}, {0, 0, 1}}},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.name);
        platform::GameObject* gridObject = Make("Grid");
        auto* grid = gridObject->AddComponent<UIGrid>();
        grid->arrangement = c.arrangement;
        grid->pivot = c.pivot;
        grid->maxPerLine = c.maxPerLine;
        grid->cellWidth = 200.f;
        grid->cellHeight = 50.f;
        std::vector<platform::Transform*> shown;
        for (std::size_t i = 0; i < c.active.size(); ++i) {
            platform::GameObject* child = Make("Cell" + std::to_string(i), gridObject);
            // A position far from any expected cell, so a child that is not moved fails the check.
            // The z of 1 has to survive, as the grid sets just x and y.
            child->GetTransform()->SetLocalPosition({999.f, 999.f, 1.f});
            child->SetActive(c.active[i]);
            if (c.active[i]) shown.push_back(child->GetTransform());
        }
        grid->Reposition();
        // Guards the indexing of the expected list below against a case whose flags and positions
        // do not match in number.
        ASSERT_EQ(shown.size(), c.expected.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(shown[i]->LocalPosition(), c.expected[i]);
        }
        platform::Object::Destroy(gridObject);
    }
}

TEST_F(UIGridTest, ShowingAnotherChildThenRepositioningMakesRoomForIt) {
    platform::GameObject* gridObject = Make("Grid");
    auto* grid = gridObject->AddComponent<UIGrid>();
    grid->pivot = Pivot::Center;
    platform::GameObject* ok = Make("OK", gridObject);
    platform::GameObject* cancel = Make("Cancel", gridObject);
    cancel->SetActive(false);
    grid->Reposition();
    // The hidden child must not count towards the centring: if it did, OK would already be at
    // -100. The grid keeps its default cell size here, and the step of 200 in the checks below
    // relies on it.
    EXPECT_EQ(ok->GetTransform()->LocalPosition(), (platform::Vector3{0, 0, 0}));

    cancel->SetActive(true);
    // Asked for again after the change, and both children are then placed anew: the one that was
    // already visible has to give way.
    grid->Reposition();
    EXPECT_EQ(ok->GetTransform()->LocalPosition(), (platform::Vector3{-100, 0, 0}));
    EXPECT_EQ(cancel->GetTransform()->LocalPosition(), (platform::Vector3{100, 0, 0}));
}

}  // namespace
}  // namespace ui::test
