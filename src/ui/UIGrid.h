#pragma once
// UIGrid: lays the children of its game object out in cells, row by row or
// column by column, around its pivot. Inactive children are skipped and take
// no cell (unless told otherwise).

#include "ui/UIWidget.h"

namespace ui {

class UIGrid : public platform::Component {
public:
    enum class Arrangement { Horizontal, Vertical };

    Arrangement arrangement = Arrangement::Horizontal;
    float cellWidth = 200.f;
    float cellHeight = 200.f;
    // Cells per row (Horizontal) or column (Vertical); 0 = one line.
    int maxPerLine = 0;
    bool hideInactive = true;
    Pivot pivot = Pivot::TopLeft;
    // Lay out again at the next frame.
    bool repositionNow = false;

    // Lays the children out now, in child order.
    void Reposition();

protected:
    void Start() override { Reposition(); }
    void Update() override;
};

}  // namespace ui
