#pragma once
// CUIPortraitCoverMask: the cover of the portrait UI; its object is kept
// alive across scene changes.

#include <memory>

#include "platform/GameObject.h"
#include "ui/UIRoot.h"

class CUIPortraitCoverMask : public platform::Component {
public:
    // The root the cover belongs to, as the scene sets it.
    std::weak_ptr<ui::UIRoot> m_pUIRoot;

protected:
    void Awake() override;
};
