#pragma once
// CAppCoreSettings: the application core's build settings on their own, so
// that a player or a test can fill them before the core exists and the
// folders below the core can read them through StartupSeams.

#include <string>

#include "foundation/EM_Language.h"
#include "foundation/emPlatformType.h"

// The build's LAN address of the version servers (host and path prefix,
// without a scheme): the default of the three version-server settings. A
// build setting (PREFLIGHT_VERSION_SERVER_ADDRESS).
std::string DefaultVersionServerAddress();

// The core's build settings, in the order the scene gives them.
struct CAppCoreSettings {
    std::string _APPVERTION_ = "0.00.00.00";
    std::string _NOTICEURL_ = DefaultVersionServerAddress();
    std::string _VERCONFIGURL_ = DefaultVersionServerAddress();
    std::string _UPDATEINIURL_ = DefaultVersionServerAddress();
    bool _PUBLISH_ = false;
    EM_Language _LANGUAGE_ = EM_Language::Simplified;
    int _FONTSIZEOFFSET_ = 0;
    std::string _REGISTURL = "127.0.0.1:2016";
    EMIssuArea _Area_ = EMIssuArea::Null;
    bool _URLFROMWEB_ = false;
    std::string _WebServiceURL_ = "127.0.0.1:80";
    std::string _OnlyPararm;
    emPlatformType _Channel = emPlatformType::GF;
    emPlatformType _Channel_Pay = emPlatformType::GF;
};

// Sets the setting named `name` (the field name, e.g. "_UPDATEINIURL_") from
// its text: texts as they are; flags "true"/"false"/"1"/"0"; numbers in
// decimal; enumerations by member name or number. False, and nothing
// changed, for an unknown name or a value that does not parse.
bool SetCAppCoreSetting(CAppCoreSettings& settings, const std::string& name, const std::string& valueText);
