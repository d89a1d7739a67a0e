#pragma once
// The file operations of a resource update: one line of a step's update list
// and the merged operation that remembers which step set it last.

#include <cstdint>
#include <string>
#include <unordered_map>

// An update list may give any mode number; one outside these is kept as
// written (the fixed type makes every int a value of the enumeration).
enum EUpdateMode : int { eMode_Addtion = 0, eMode_Modify = 1, eMode_Delete = 2, eMode_End = 3 };

struct UpdateUnit {
    std::string m_szPath;
    std::int32_t m_iFileLength = 0;
    EUpdateMode m_eUpdateMode = eMode_Addtion;
};

struct MergeUnit : UpdateUnit {
    std::string m_szVersion;
};

// Keyed by XTAppPath::StringHash of the relative path.
using MergeMap = std::unordered_map<std::int32_t, MergeUnit>;
