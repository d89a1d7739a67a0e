#include "splash/FontList.h"

#include <exception>

#include "foundation/TCK.h"
#include "splash/FontConfigManager.h"
#include "startup/CConfigSplit.h"

void FontList::Awake() {
    FontConfigManager::Init(this, "Static/Config/UIFontMap");
    TCK::LOG("尝试在最前的地方 来读取Config");
    try {
        CConfigSplit::Inst().LoadConfig_Common();
    } catch (const std::exception&) {
        TCK::LOG("尝试在最前的地方 来读取Config  失败");
    }
    Object::DontDestroyOnLoad(this);
}
