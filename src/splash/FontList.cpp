/*
 * Builds the font map before reading the common configuration, whose language choice then reloads
 * the replacements.
 */
#include "splash/FontList.h"

#include "splash/FontConfigManager.h"
#include "channel/CConfigSplit.h"

void FontList::Awake() {
    FontConfigManager::Init(this, "Static/Config/UIFontMap");
    CConfigSplit::Inst().TryLoadConfig_Common();
    Object::DontDestroyOnLoad(this);
}
