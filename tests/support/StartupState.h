#pragma once
// The one reset of the tests: forgets every singleton, seam, flag and hook of
// the start-up layer and the application facts a start-up touches, so that a
// fixture starts, and leaves, the layer as a fresh process would have it.
// Fixtures call it when they begin and when they end; they set what their
// tests need afterwards.

#include "bundle/ABCreateObject.h"
#include "bundle/ABLoadMgr.h"
#include "bundle/ABLoadResource.h"
#include "bundle/ABLoadTask.h"
#include "bundle/ABTools.h"
#include "bundle/ShaderHelper.h"
#include "channel/BaseChannel_HybridPre.h"
#include "channel/CConfigSplit.h"
#include "channel/CScreenAutorotateMgr.h"
#include "channel/ChannelImp_ZEV_HybridPre.h"
#include "channel/ChannelSeams.h"
#include "foundation/PoolMgr.h"
#include "foundation/StartupSeams.h"
#include "foundation/TCFC.h"
#include "foundation/TCFE.h"
#include "foundation/TCK.h"
#include "korrin/Singleton.h"
#include "platform/AndroidHost.h"
#include "platform/Application.h"
#include "platform/HostMessages.h"
#include "platform/HotRuntime.h"
#include "platform/Screen.h"
#include "splash/CUISplash.h"
#include "splash/Config_HybridPre.h"
#include "splash/FontConfigManager.h"
#include "startup/CAppCore.h"
#include "support/PathCaches.h"
#include "tables/CFileMiddle.h"
#include "tables/CTBLInfoE.h"
#include "tables/CTBLInfo_Base.h"
#include "tables/CTBLInfo_BaseStatic.h"
#include "tables/CTBLLoaderMgr.h"
#include "tables/MNTBLAsyn.h"
#include "update/NativeToolsSplit.h"

namespace testsupport {

inline void ResetStartupState() {
    // Plain singletons: the next Inst makes a fresh one.
    CConfigSplit::Destroy();
    CScreenAutorotateMgr::Destroy();
    Config_HybridPre::Destroy();
    CTBLInfo_BaseStatic::Destroy();
    CTBLInfo_Base::Destroy();
    CTBLInfoE::Destroy();
    CTBLLoaderMgr::Destroy();
    PoolMgr::Destroy();
    Korrin::Common::Singletons::DestroyAll();
    // Scene components: the registered instances are forgotten.
    CUISplash::_Destroy();
    CAppCore::_Destroy();
    ABLoadResource::_Destroy();
    ABLoadMgr::_Destroy();
    ABCreateObject::_Destroy();
    // Static state of the layer.
    ChannelImp_ZUVEZ_HybridPre::ResetSdkState();
    ChannelImp_ZEVNA_HybridPre::ResetSdkState();
    ChannelImp_ZEVXM_HybridPre::ResetSdkState();
    NativeToolsSplit::Reset();
    BaseChannel_HybridPre::m_actOnGetPhotoSuc = nullptr;
    CFileMiddle::Reset();
    MNTBLAsyn::SetRemote(false);
    MNTBLAsyn::ClearAll();
    FontConfigManager::Clear();
    ShaderHelper::Reset();
    ABLoadTask::_Manifest = nullptr;
    ABTools::IsHash = false;
    platform::HotRuntime::ForgetMetadata();
    TCFC::SetAtuditMode(EM_AuditMode::Custom);
    TCFC::Set_EmIssuArea(EMIssuArea::Null);
    TCFE::m_bSoftNotReachable = false;
    TCK::UnRegException();
    ResetPathCaches();
    // Seams back to the layer's own answers.
    StartupSeams::SetAppCore(nullptr);
    StartupSeams::SetCoreSettings(nullptr);
    ChannelSeams::SetChannelConfigDir(nullptr);
    ChannelSeams::SetVersionServiceServers(nullptr);
    ChannelSeams::SetIsTranslatorLoaded(nullptr);
    ChannelSeams::SetLanguageTranslator(nullptr);
    CUISplash::SetCoreChannelSource({});
    // The application facts a start-up changes.
    platform::HostMessages::Clear();
    platform::AndroidHost::Set(nullptr);
    platform::Application::ClearQuitRequest();
    platform::Application::SetStorageProvider(nullptr);
    platform::Screen::SetSleepTimeout(platform::SleepTimeout::SystemSetting);
}

}  // namespace testsupport
