#pragma once
// PictureRenderer: draws the visible UI of every loaded scene (the
// survivors' included) into a Frame at the screen's size: textures and
// sprites, labels in a real font, progress bars and buttons, each panel
// clipping its children, in draw order. It keeps the list of what it drew,
// so a screen that did not change costs a walk over the widgets and no
// drawing. Labels are drawn with the process's one font library, the one
// their link lookup lays them out with.

#include <memory>

#include "ui/Frame.h"

namespace ui {

class PictureRenderer {
public:
    PictureRenderer();
    ~PictureRenderer();
    PictureRenderer(const PictureRenderer&) = delete;
    PictureRenderer& operator=(const PictureRenderer&) = delete;

    // Takes the list of what is visible now; when it differs from the one
    // last drawn (or the frame's size is not the screen's), draws it into
    // `frame` and answers true. Otherwise leaves `frame` alone and answers false.
    bool Update(Frame& frame);
    // Draws the visible UI into `frame`, whether or not it changed.
    void Render(Frame& frame);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

}  // namespace ui
