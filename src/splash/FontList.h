#pragma once
// FontList: the start-up scene's list of fonts that font-map configs may
// name. At creation it builds the font map and reads the common
// configuration as early as possible, then survives scene changes.

#include <memory>
#include <vector>

#include "platform/Font.h"
#include "platform/GameObject.h"

class FontList : public platform::Component {
public:
    std::vector<std::shared_ptr<platform::Font>> fonts;

protected:
    void Awake() override;
};
