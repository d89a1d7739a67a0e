#pragma once
// IOSInner: the iOS-only services (store purchases, memory and disk queries,
// camera, battery). Their iOS side lies outside this build, so every
// platform gets the answers below.

#include <string>

class IOSInner {
public:
    static int iOSBuyItem(int /*nItemID*/) { return -1; }
    static void InitiOSIAP() {}
    static void RestoreTransactions() {}
    static void FinishTransaction(const std::string& /*id*/) {}
    static void QaymentsAvailable() {}
    static void PhotoCut(const std::string& /*strCaller*/, int /*emBaseType*/, const std::string& /*strSavePath*/,
                         int /*nSizeBitmapX*/, int /*nSizeBitmapY*/) {}
    static void TryAuthorizCamera() {}
    static double GetFreeMemory() { return 1e9; }
    static double GetFreeSpace() { return 1e9; }
    static std::string GetIPv6(const std::string& ip) { return ip; }
    static double GetBatteryLevel() { return 0.0; }
    static bool IsPhoneCamValid() { return false; }
};
