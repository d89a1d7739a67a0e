/*
 * Both channels report SDK readiness from inside Init, with no host answer to wait for, and take
 * updates from the plain asset bundle folder without a channel subfolder.
 */
#include "channel/ChannelImp_GF_HybridPre.h"

#include "foundation/AppPath.h"

bool ChannelImp_GF_HybridPre::Init() {
    RaiseInitSdkComplete();
    return true;
}

std::string ChannelImp_GF_HybridPre::GetUpdateDir() { return AppPath::AssetbundleDir(); }

bool ChannelImp_GM_HybridPre::Init() {
    RaiseInitSdkComplete();
    return true;
}

std::string ChannelImp_GM_HybridPre::GetUpdateDir() { return AppPath::AssetbundleDir(); }
