/*
 * Looks up the current activity afresh for each call and runs one method on it; the local
 * HostObjectRef releases the reference even when Call throws.
 */
#include "channel/HostActivity.h"

#include "foundation/IAndroidHostContract.h"

platform::HostValue CallHostActivity(const std::string& playerClass, const std::string& method,
                                     const platform::HostArgs& args) {
    auto host = platform::AndroidHost::Require();
    platform::HostObjectRef activity(
        host, platform::HostObjectOf(host->GetStatic(playerClass, AndroidHostContract::kCurrentActivity),
                                     AndroidHostContract::kCurrentActivity));
    return activity.Call(method, args);
}
