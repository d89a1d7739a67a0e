#include "channel/Channel_Switch_HybridPre.h"

#include "startup/StartupSeams.h"

namespace {

emPlatformType CoreChannel() {
    const auto core = StartupSeams::AppCore();
    return core ? core->channel : emPlatformType::GF;
}

emPlatformType CorePay() {
    const auto core = StartupSeams::AppCore();
    return core ? core->channelPay : emPlatformType::GF;
}

bool PayIs(emPlatformType a, emPlatformType b) {
    const emPlatformType pay = CorePay();
    return pay == a || pay == b;
}

bool ChannelIs(emPlatformType a, emPlatformType b) {
    const emPlatformType channel = CoreChannel();
    return channel == a || channel == b;
}

}  // namespace

bool Channel_Switch_HybridPre::IsChannel(emPlatformType t) { return CoreChannel() == t; }
bool Channel_Switch_HybridPre::IsChannelPay(emPlatformType t) { return CorePay() == t; }

bool Channel_Switch_HybridPre::IsChannel_GF() { return IsChannel(emPlatformType::GF); }
bool Channel_Switch_HybridPre::IsChannel_GM() { return IsChannel(emPlatformType::emPlatformType_GM); }
bool Channel_Switch_HybridPre::IsChannel_ZUVEZ() { return IsChannel(emPlatformType::ZUVEZ); }
bool Channel_Switch_HybridPre::IsChannel_ZEVNA() { return ChannelIs(emPlatformType::ZEVNA, emPlatformType::ZEVNA_I); }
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
