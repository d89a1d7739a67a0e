/*
 * Places the children of the grid's object in rows or columns, either at once through Reposition
 * or at the next Update after a request.
 */
#include "ui/UIGrid.h"

#include <algorithm>
#include <vector>

namespace ui {

void UIGrid::Update() {
    if (!repositionNow) return;
    // Cleared first, so a request made during the layout would hold for the next frame.
    repositionNow = false;
    Reposition();
}

void UIGrid::Reposition() {
    const platform::GameObject* self = GetGameObject();
    if (!self) return;
    std::vector<platform::Transform*> cells;
    for (int i = 0; i < self->ChildCount(); ++i) {
        platform::GameObject* child = self->GetChild(i);
        if (child && (!hideInactive || child->ActiveSelf())) cells.push_back(child->GetTransform());
    }
    if (cells.empty()) return;

    const int count = static_cast<int>(cells.size());
    // Capped at the count, so a short single line is aligned by the cells it has.
    const int perLine = maxPerLine > 0 ? std::min(maxPerLine, count) : count;
    // Rounds up: 7 cells at 3 per line give 3 lines.
    const int lines = (count + perLine - 1) / perLine;
    const bool horizontal = arrangement == Arrangement::Horizontal;
    const int columns = horizontal ? perLine : lines;
    const int rows = horizontal ? lines : perLine;

    // Cells run right and down from the first; the pivot then shifts the
    // whole block so that it sits on the grid's own position.
    const platform::Vector2 pivotAt = UIWidget::PivotOffset(pivot);
    // Distance between the first and last cell positions. Three columns of 200 span 400; a pivot
    // offset of 0.5 shifts them by -200, to -200, 0 and 200.
    const float spanX = static_cast<float>(columns - 1) * cellWidth;
    const float spanY = static_cast<float>(rows - 1) * cellHeight;
    const float shiftX = -pivotAt.x * spanX;
    const float shiftY = (1.f - pivotAt.y) * spanY;

    for (int i = 0; i < count; ++i) {
        const int along = i % perLine;
        const int across = i / perLine;
        const int column = horizontal ? along : across;
        const int row = horizontal ? across : along;
        const platform::Vector3 old = cells[i]->LocalPosition();
        cells[i]->SetLocalPosition({static_cast<float>(column) * cellWidth + shiftX,
                                    -static_cast<float>(row) * cellHeight + shiftY, old.z});
    }
}

}  // namespace ui
