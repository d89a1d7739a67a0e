/*
 * Turns a UI event's name into its enum value and passes the event to one replaceable handler.
 * ReceiveUICameraNotify looks the name up in a fixed table and drops unknown names. The single
 * instance is made on first use and holds the handler, so after Destroy the next Inst starts with
 * none and the handler must be set again.
 */
#include "splash/CLogicIXXUICamera.h"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace {

// A new event needs an entry here as well as in the enum, or its name is dropped; the array size
// must grow with it.
constexpr std::array<std::pair<std::string_view, EM_MessageName>, 15> kNames{{
    {"Invalid", EM_MessageName::Invalid},
    {"OnHover", EM_MessageName::OnHover},
    {"OnPress", EM_MessageName::OnPress},
    {"OnSelect", EM_MessageName::OnSelect},
    {"OnClick", EM_MessageName::OnClick},
    {"OnDoubleClick", EM_MessageName::OnDoubleClick},
    {"OnDragStart", EM_MessageName::OnDragStart},
    {"OnDrag", EM_MessageName::OnDrag},
    {"OnDragOver", EM_MessageName::OnDragOver},
    {"OnDragOut", EM_MessageName::OnDragOut},
    {"OnDragEnd", EM_MessageName::OnDragEnd},
    {"OnTooltip", EM_MessageName::OnTooltip},
    {"OnScroll", EM_MessageName::OnScroll},
    {"OnKey", EM_MessageName::OnKey},
    {"Max", EM_MessageName::Max},
}};

std::optional<EM_MessageName> MessageNamed(std::string_view name) {
    for (const auto& [text, value] : kNames) {
        if (text == name) return value;
    }
    return std::nullopt;
}

}  // namespace

std::unique_ptr<CLogicIXXUICamera> CLogicIXXUICamera::s_inst;

CLogicIXXUICamera& CLogicIXXUICamera::Inst() {
    if (!s_inst) s_inst.reset(new CLogicIXXUICamera());
    return *s_inst;
}

void CLogicIXXUICamera::Destroy() { s_inst.reset(); }

void CLogicIXXUICamera::ReceiveUICameraNotify(platform::GameObject* go, const std::string& funcName,
                                               const std::any& obj) const {
    const std::optional<EM_MessageName> name = MessageNamed(funcName);
    // Calling an empty std::function would throw, so without a handler the event ends here.
    if (!name || !m_dgOnNotify) return;
    const DGOnNotify handler = m_dgOnNotify;  // it may replace itself
    handler(go, *name, obj);
}
