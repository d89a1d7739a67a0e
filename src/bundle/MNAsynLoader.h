#pragma once
// MNAsynLoader: the request window the four start-up preloaders share. Paths
// are kept in push order and requested through the asset package from the
// last pushed to the first, at most nWaitCount (16) at a time: every
// completion, with an asset or without, counts its path done and requests
// the next one. IsOver() once every pushed path has completed.
//
// A completion the package answers inside the request (an asset it already
// holds) takes its turn like a later one, so every path is still requested
// exactly once. ClearAll() ends the run: completions of requests made before
// it are dropped. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/Lifetime.h"

namespace platform {
class Asset;
class AssetType;
}  // namespace platform

namespace Korrin::AssetLoad {
class AssetArray;
}

class MNAsynLoader {
public:
    static constexpr std::int32_t kMaxWaitCount = 16;
    // Takes what arrived for a path: the package's asset array, whose first
    // asset is the result. Not called for a path that brought nothing (its
    // console error is written instead), nor for a path pushed twice on its
    // second arrival (an error; the first arrival stays).
    using Arrived = std::function<void(const std::string& path,
                                       const std::shared_ptr<Korrin::AssetLoad::AssetArray>& assets)>;

    // `failure` + path is the console error of a path that brought nothing.
    MNAsynLoader(const platform::AssetType& type, std::string failure, Arrived arrived);

    // Empties the list, nCount = 0, and ends the running requests' turn.
    void ClearAll();
    // Appends a path; nCount + 1.
    void Push(const std::string& path);
    // Opens the window over every pushed path not yet requested.
    void RunAll();
    // Requests the path at `index` of the list.
    void RunItem(std::int32_t index);
    bool IsOver() const { return nCount == 0; }

    const std::vector<std::string>& LoadActions() const { return m_vLoadActions; }
    // Requests made and not yet completed.
    std::int32_t Outstanding() const { return m_nOutstanding; }
    // The most requests outstanding at once since ClearAll.
    std::int32_t MaxOutstanding() const { return m_nMaxOutstanding; }

    // Paths pushed and not yet completed.
    std::int32_t nCount = 0;
    // Size of the request window: the pushed paths, at most kMaxWaitCount.
    std::int32_t nWaitCount = 0;

private:
    void Pump();
    void OnLoaded(const std::string& path, const std::shared_ptr<Korrin::AssetLoad::AssetArray>& assets);

    const platform::AssetType& m_type;
    std::string m_strFailure;
    Arrived m_arrived;
    std::vector<std::string> m_vLoadActions;
    std::int32_t m_nNext = 0;  // the next request goes to the index below this
    std::int32_t m_nOutstanding = 0;
    std::int32_t m_nMaxOutstanding = 0;
    bool m_bPumping = false;
    std::unordered_set<std::string> m_arrivedPaths;
    platform::Lifetime m_run;
};
