/*
 * Reaches the Android host's static methods through one class name, which FetchJO copies from
 * g_PackageName into s_jc at the first use.
 */
#include "update/NativeToolsSplit.h"

#include "foundation/IAndroidHostContract.h"
#include "foundation/TCK.h"
#include "foundation/XTFile.h"

std::string NativeToolsSplit::g_PackageName = NativeToolsSplit::kDefaultPackageName;
std::string NativeToolsSplit::s_jc;

platform::HostObjectRef NativeToolsSplit::FetchJO() {
    auto host = platform::AndroidHost::Require();
    // Later changes to g_PackageName have no effect on calls until Reset clears s_jc.
    if (s_jc.empty()) s_jc = g_PackageName;
    const platform::HostValue jo = host->CallStatic(s_jc, AndroidHostContract::kGetIns, {});
    const auto* object = std::get_if<platform::HostObject>(&jo);
    // A result of another type and an object with id 0 both count as no object.
    TCK::CHECK(object && object->id != 0, "NativeToolsSplit GetIns gave no tool object");
    return platform::HostObjectRef(host, *object);
}

platform::HostObjectRef NativeToolsSplit::GetJO() {
    XTFile::Log("AndroidJavaObject_PackageName:" + g_PackageName);
    return FetchJO();
}

void NativeToolsSplit::Install(const std::string& szCompletePath) {
    XTFile::Log("Install_PackageName:" + g_PackageName);
    // The object itself is not used below, but fetching it fills s_jc for the next call and stops
    // the install when there is no tool object.
    const platform::HostObjectRef jo = FetchJO();
    platform::AndroidHost::Require()->CallStatic(s_jc, AndroidHostContract::kInstall,
                                                 {szCompletePath, std::string(AndroidHostContract::kPackageMimeType)});
}

void NativeToolsSplit::Reset() {
    g_PackageName = kDefaultPackageName;
    s_jc.clear();
}
