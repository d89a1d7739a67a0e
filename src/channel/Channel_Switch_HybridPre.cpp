/*
 * Compares the channel and the pay channel given by StartupSeams with fixed platform values.
 * Nothing is kept between calls, so an answer can change once the core exists. The two values are
 * tested independently: with channel 10000 and pay channel 10006, both IsChannel_ZEVNA and
 * IsChannelPay_ZEVNA_SEA are true.
 */
#include "channel/Channel_Switch_HybridPre.h"

#include "foundation/StartupSeams.h"

namespace {

// Reads the pay channel once, so both comparisons see the same value.
bool PayIs(emPlatformType a, emPlatformType b) {
    const emPlatformType pay = StartupSeams::ChannelPay();
    return pay == a || pay == b;
}

bool ChannelIs(emPlatformType a, emPlatformType b) {
    const emPlatformType channel = StartupSeams::Channel();
    return channel == a || channel == b;
}

}  // namespace

bool Channel_Switch_HybridPre::IsChannel(emPlatformType t) { return StartupSeams::Channel() == t; }
bool Channel_Switch_HybridPre::IsChannelPay(emPlatformType t) { return StartupSeams::ChannelPay() == t; }

bool Channel_Switch_HybridPre::IsChannel_GF() { return IsChannel(emPlatformType::GF); }
bool Channel_Switch_HybridPre::IsChannel_GM() { return IsChannel(emPlatformType::emPlatformType_GM); }
bool Channel_Switch_HybridPre::IsChannel_ZUVEZ() { return IsChannel(emPlatformType::ZUVEZ); }
bool Channel_Switch_HybridPre::IsChannel_ZEVNA() { return ChannelIs(emPlatformType::ZEVNA, emPlatformType::ZEVNA_I); }
// 10004 and 10005 do not match here, although a core with such a channel gets the ZEVXM component
// class.
bool Channel_Switch_HybridPre::IsChannel_ZEVXM() { return ChannelIs(emPlatformType::ZEVXM, emPlatformType::ZEVXM_I); }

bool Channel_Switch_HybridPre::IsChannelPay_ZEVNA_SEA() {
    return PayIs(emPlatformType::ZEVSEA, emPlatformType::ZEVSEA_I);
}
bool Channel_Switch_HybridPre::IsChannelPay_ZEVNA_EUR() {
    return PayIs(emPlatformType::ZEVEUR, emPlatformType::ZEVEUR_I);
}
bool Channel_Switch_HybridPre::IsChannelPay_ZEVNA_ME() {
    return PayIs(emPlatformType::ZEVME, emPlatformType::ZEVME_I);
}
bool Channel_Switch_HybridPre::IsChannelPay_ZEWXM_KR() {
    return PayIs(emPlatformType::ZEVXM_KR, emPlatformType::ZEVXM_KR_I);
}
