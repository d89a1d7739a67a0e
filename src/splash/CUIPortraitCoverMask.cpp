/*
 * Marks its own object, on waking, to survive scene loads.
 */
#include "splash/CUIPortraitCoverMask.h"

#include "platform/Object.h"

void CUIPortraitCoverMask::Awake() { platform::Object::DontDestroyOnLoad(GetGameObject()); }
