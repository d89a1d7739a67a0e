#pragma once
// CommonSDK: device identity texts, opening a web page through the host and
// the storage checks. The storage answers are the platform's for the
// persistent-data folder, where the start-up unpacks and updates; identities
// the platform does not give are fixed words.

#include <string>

class CommonSDK {
public:
    // The engine player's class on the host side (its "currentActivity" is the activity).
    static const std::string SDK_JAVA_CLASS;

    static std::string GetImei() { return "Imei"; }
    static std::string GetImsi() { return "Imsi"; }
    static std::string GetIccId() { return "IccId"; }
    // The operating system and device model the platform reports.
    static std::string GetSystem();
    static std::string GetDeviceMode();
    // Screen width "x" height in pixels, no blanks.
    static std::string GetDeviceResolution();
    static std::string GetMAC() { return {}; }
    static std::string GetDeviceId() { return "UnknownDevice"; }

    // The host activity's "OpenUrl"; host errors reach the caller.
    static void OpenWebUrl(const std::string& _szWebUrl);

    // Whether the storage of the persistent-data folder is there.
    static bool ExistSDCard();
    // Free storage of the persistent-data folder in whole KiB.
    static long long GetSdCardFreeSize();
    static long long _GetSdCardFreeSize() { return GetSdCardFreeSize(); }
};
