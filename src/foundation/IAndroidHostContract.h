#pragma once
// The names the layer and the Android host agree on: the methods called on
// the host activity, the host tool class and object and the Android
// environment, and the messages the host sends back by method name.

namespace AndroidHostContract {

// Calls on the host activity (the engine player class's static "currentActivity").
inline constexpr const char* kCurrentActivity = "currentActivity";
inline constexpr const char* kSDKInit = "SDKInit";                  // object name
inline constexpr const char* kGetPackageName = "GetPackageName";    // -> package name
inline constexpr const char* kOnHitFixFinish = "OnHitFixFinish";    // spelled so
inline constexpr const char* kSdkEventReport = "SdkEventReport";    // event name, JSON text
inline constexpr const char* kOpenUrl = "OpenUrl";                  // address

// Calls on the host tool class (package name + ".MainActivity") and its tool object.
inline constexpr const char* kToolClassSuffix = ".MainActivity";
inline constexpr const char* kGetIns = "GetIns";                    // -> tool object
inline constexpr const char* kInstall = "Install";                  // package path, kPackageMimeType
inline constexpr const char* kPackageMimeType = "application/vnd.android.package-archive";
inline constexpr const char* kCopyAssets = "CopyAssets";            // asset name, target path, receiver

// The Android environment.
inline constexpr const char* kEnvironmentClass = "android.os.Environment";
inline constexpr const char* kGetExternalStorageState = "getExternalStorageState";
inline constexpr const char* kGetExternalStorageDirectory = "getExternalStorageDirectory";
inline constexpr const char* kGetPath = "getPath";
inline constexpr const char* kMounted = "mounted";

// Messages from the host, each with one text.
inline constexpr const char* kOnSDKInitCallBack = "OnSDKInitCallBack";        // a decimal number
inline constexpr const char* kOnSDKExitGameCallBack = "OnSDKExitGameCallBack";
inline constexpr const char* kOnDeepLinkSuc = "OnDeepLinkSuc";                // the deep-link value
inline constexpr const char* kOnDeepLinkFail = "OnDeepLinkFail";
inline constexpr const char* kOnSDKGetPhoto = "onSDKGetPhoto";                // a picture in Base64
inline constexpr const char* kCopyFileProgress = "CopyFileProgress";          // a fraction; >= 1 when done

}  // namespace AndroidHostContract
