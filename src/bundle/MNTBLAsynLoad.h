#pragma once
// MNTBLAsynLoad: the table preloader of remote mode, the loading half of
// MNTBLAsyn (whose texts the file middle layer reads first). It loads the
// pushed table paths as text assets through the asset package (see
// MNAsynLoader), hands each text to MNTBLAsyn under its path, and lets the
// package unload the text asset again. It also keeps MNTBLAsyn's remote flag
// in step with the package's mode. Static; main thread only.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class MNAsynLoader;

class MNTBLAsynLoad {
public:
    // MNTBLAsyn::ClearAll (texts and records), the list emptied, nCount 0.
    static void ClearAll();
    static void Push(const std::string& path);
    // Pushes every non-empty text of a type's constants.
    static void PushConstField(std::span<const std::string_view> tCostPath);
    static void RunAll();
    static void RunItem(std::int32_t index);
    static bool IsOver();
    // ClearAll, then RunAll: there are no fixed table paths; the game logic
    // pushes its own.
    static void InitTBL_Pre_PushAsyn();

    static MNAsynLoader& Loader();
};
