#pragma once
// Channel_Switch_HybridPre: tests of the core's channel and pay channel
// (GF for both while no core exists).

#include "foundation/emPlatformType.h"

class Channel_Switch_HybridPre {
public:
    static bool IsChannel(emPlatformType t);
    static bool IsChannelPay(emPlatformType t);

    static bool IsChannel_GF();     // 0
    static bool IsChannel_GM();     // 100000
    static bool IsChannel_ZUVEZ();  // 20000
    static bool IsChannel_ZEVNA();  // 10000 or 10001
    static bool IsChannel_ZEVXM();  // 10002 or 10003

    static bool IsChannelPay_ZEVNA_SEA();  // 10006 or 10007
    static bool IsChannelPay_ZEVNA_EUR();  // 10008 or 10009
    static bool IsChannelPay_ZEVNA_ME();   // 10010 or 10011
    static bool IsChannelPay_ZEWXM_KR();   // 10005 or 10004
};
