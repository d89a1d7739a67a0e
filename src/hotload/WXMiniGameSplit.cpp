/*
 * Calls the hot start's callback at once, and holds a routine that pushes four kinds of preload in
 * turn and ends in the same kept callback.
 */
#include "hotload/WXMiniGameSplit.h"

#include <stdexcept>
#include <utility>

#include "bundle/MNAvatarAsyn.h"
#include "bundle/MNShaderAsyn.h"
#include "bundle/MNTBLAsynLoad.h"
#include "bundle/MNUIAsyn.h"
#include "bundle/ShaderHelper.h"

void WXMiniGameSplit::RegisterCoroutine(RoutineStarter starter) {
    if (!starter) throw std::invalid_argument("coroutineStartHander is null");
    m_coroutineStartHander = std::move(starter);
}

void WXMiniGameSplit::WXMiniGameInit(std::function<void()> loadSuc) {
    m_LoadSuc = std::move(loadSuc);
    // Calling an empty std::function throws, so a missing callback is skipped.
    if (m_LoadSuc) m_LoadSuc();
}

platform::Routine WXMiniGameSplit::CoPreLoadShader() {
    // Each kind is pushed only once the one before reports IsOver; a kind already over costs no
    // frame.
    MNShaderAsyn::InitShader_Pre_PushAsyn(ShaderHelper::GetVShaderPath());
    while (!MNShaderAsyn::IsOver()) co_yield platform::WaitForNextFrame{};
    MNTBLAsynLoad::InitTBL_Pre_PushAsyn();
    while (!MNTBLAsynLoad::IsOver()) co_yield platform::WaitForNextFrame{};
    MNUIAsyn::InitUI_Pre_PushAsyn();
    while (!MNUIAsyn::IsOver()) co_yield platform::WaitForNextFrame{};
    MNAvatarAsyn::InitAvatar_Pre_PushAsyn();
    while (!MNAvatarAsyn::IsOver()) co_yield platform::WaitForNextFrame{};
    if (m_LoadSuc) m_LoadSuc();
}
