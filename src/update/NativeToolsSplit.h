#pragma once
// NativeToolsSplit: the host class that carries the native tools, its tool
// object and the package installer. The class is resolved once per run; the
// tool object is asked for anew on every use.

#include <string>

#include "platform/AndroidHost.h"

class NativeToolsSplit {
public:
    // The host class of the tools; the channel's Init sets it to the package
    // name + ".MainActivity".
    static std::string g_PackageName;
    static constexpr const char* kDefaultPackageName = "com.Brandeth.Pelkon.MainActivity";

    // The tool object, owned by the caller; no object fails the CHECK, host
    // errors reach the caller.
    static platform::HostObjectRef GetJO();
    // Hands the package file to the system installer.
    static void Install(const std::string& szCompletePath);

    // The class the tools were resolved on; empty until the first use.
    static const std::string& jc() { return s_jc; }
    // Restores the start of a run: default class, nothing resolved.
    static void Reset();

private:
    static platform::HostObjectRef FetchJO();
    static std::string s_jc;
};
