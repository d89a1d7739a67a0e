#pragma once
// CLogicIXXUICamera: forwards the UI camera's input events, which arrive by
// event name, to the handler the game logic sets.

#include <any>
#include <functional>
#include <memory>
#include <string>

namespace platform {
class GameObject;
}

// The UI input events by name; the names are the event names exactly.
enum class EM_MessageName : int {
    Invalid = -1,
    OnHover = 0,
    OnPress = 1,
    OnSelect = 2,
    OnClick = 3,
    OnDoubleClick = 4,
    OnDragStart = 5,
    OnDrag = 6,
    OnDragOver = 7,
    OnDragOut = 8,
    OnDragEnd = 9,
    OnTooltip = 10,
    OnScroll = 11,
    OnKey = 12,
    Max = 13,
};

class CLogicIXXUICamera {
public:
    // The object the event is about, the event, and its argument handed on unchanged.
    using DGOnNotify = std::function<void(platform::GameObject* go, EM_MessageName name, const std::any& obj)>;

    DGOnNotify m_dgOnNotify;

    static CLogicIXXUICamera& Inst();
    // Forgets the instance (and its handler).
    static void Destroy();

    // Calls the handler with the member of EM_MessageName named `funcName`
    // (exact letters and case); other names, or no handler, do nothing.
    void ReceiveUICameraNotify(platform::GameObject* go, const std::string& funcName, const std::any& obj) const;

private:
    CLogicIXXUICamera() = default;

    static std::unique_ptr<CLogicIXXUICamera> s_inst;
};
