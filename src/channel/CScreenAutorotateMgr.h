#pragma once
// CScreenAutorotateMgr: the screen orientation setting. The game runs in
// landscape only: any initialisation settles on Landscape.

#include <memory>

enum class EM_ScreenOrientation : int { Invalid = -1, Landscape = 0, Portrait = 1, Max = 2 };

class CScreenAutorotateMgr {
public:
    static CScreenAutorotateMgr& Inst();
    // Forgets the instance (the next Inst starts uninitialised again).
    static void Destroy();

    // True once the orientation is Landscape or Portrait.
    bool IsInitializeOrientation() const;
    // Sets Landscape whatever is passed.
    void InitializeOrientation(EM_ScreenOrientation emOrientation);
    // Always Landscape.
    EM_ScreenOrientation GetOrientation() const { return EM_ScreenOrientation::Landscape; }

private:
    CScreenAutorotateMgr() = default;

    static std::unique_ptr<CScreenAutorotateMgr> s_inst;
    EM_ScreenOrientation m_emOrientation = EM_ScreenOrientation::Invalid;
};
