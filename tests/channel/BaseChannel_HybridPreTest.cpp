/*
 * Checks how the channel holder chooses a channel component from the core's channel and pay
 * values, starts its SDK through the Android host and takes the host's messages back. The usual
 * path is UseChannel to set up the core, CChannelGlobal_Split::Inst() to create the holder with
 * its component, then a call whose effect shows in the host's recorded calls or in the log. The
 * holder is a single shared instance, so loops over channels destroy it and run a frame before the
 * next choice. Posted host messages also wait for a frame, so Frames(1) stands between a post and
 * its checks.
 */
#include "channel/BaseChannel_HybridPre.h"

#include <gtest/gtest.h>

#include <typeindex>

#include "channel/CChannelGlobal_Split.h"
#include "channel/ChannelImp_GF_HybridPre.h"
#include "channel/Channel_Switch_HybridPre.h"
#include "channel/ChannelFixture.h"
#include "channel/IChannelImp_HybridPre_ExFunc.h"
#include "platform/Scene.h"

namespace {

using platform::LogType;

// One pair of core values with the answers expected for it. The channel decides the component and
// both folders, while the pay channel decides the platform number: ZEVNA paired with pay ZEVSEA
// keeps the ZEVNA component and folders but reports 10006.
struct ChoiceRow {
    emPlatformType channel;
    emPlatformType pay;
    std::type_index component;
    int platform;
    const char* configDir;
    const char* updateDir;
};

// No component has the type void, so this value can mark the rows that expect none. In those rows
// only the configuration folder is compared; platform and updateDir are placeholders.
const std::type_index kNone = typeid(void);

}  // namespace

TEST_F(ChannelTest, HolderAddsTheComponentOfTheCoresChannelWithItsAnswers) {
    using T = emPlatformType;
    const std::type_index gf = typeid(ChannelImp_GF_HybridPre), gm = typeid(ChannelImp_GM_HybridPre),
                          na = typeid(ChannelImp_ZEVNA_HybridPre), xm = typeid(ChannelImp_ZEVXM_HybridPre),
                          uz = typeid(ChannelImp_ZUVEZ_HybridPre);
    // The _I variants share the component and folders of their plain channel. ZEVSEA, ZEVEUR and
    // ZEVME have no component of their own and use that of ZEVNA, as ZEVXM_KR uses that of ZEVXM.
    // The web rows try the start, an inner number and the end of their range, and all of them give
    // no component and an empty folder. The GM folder differs from the GF one in the case of its
    // first letter, and the comparison is exact.
    const std::vector<ChoiceRow> rows = {
        {T::GF, T::GF, gf, 0, "Static/Config", "ab_ad/"},
        {T::emPlatformType_GM, T::emPlatformType_GM, gm, 1000, "static/Config", "ab_ad/"},
        {T::ZUVEZ, T::ZUVEZ, uz, 20000, "Static/Config/ZUVEZ", "ab_ad/zuvez/"},
        {T::ZEVNA, T::ZEVNA, na, 10000, "Static/Config/ZEVNA", "ab_ad/zevna/"},
        {T::ZEVNA_I, T::ZEVNA_I, na, 10000, "Static/Config/ZEVNA", "ab_ad/zevna/"},
        {T::ZEVNA_I, T::ZEVEUR_I, na, 10008, "Static/Config/ZEVNA", "ab_ad/zevna/"},
        {T::ZEVNA, T::ZEVSEA, na, 10006, "Static/Config/ZEVNA", "ab_ad/zevna/"},
        {T::ZEVNA_I, T::ZEVSEA_I, na, 10006, "Static/Config/ZEVNA", "ab_ad/zevna/"},
        {T::ZEVNA, T::ZEVME, na, 10010, "Static/Config/ZEVNA", "ab_ad/zevna/"},
        {T::ZEVSEA, T::ZEVNA, na, 10000, "Static/Config/ZEVNA", "ab_ad/zevna/"},
        {T::ZEVEUR_I, T::ZEVEUR_I, na, 10008, "Static/Config/ZEVNA", "ab_ad/zevna/"},
        {T::ZEVME_I, T::ZEVME_I, na, 10010, "Static/Config/ZEVNA", "ab_ad/zevna/"},
        {T::ZEVXM, T::ZEVXM, xm, 10002, "Static/Config/ZEVXM", "ab_ad/zevxm/"},
        {T::ZEVXM_I, T::ZEVXM_KR_I, xm, 10005, "Static/Config/ZEVXM", "ab_ad/zevxm/"},
        {T::ZEVXM, T::ZEVXM_KR, xm, 10005, "Static/Config/ZEVXM", "ab_ad/zevxm/"},
        {T::ZEVXM_KR, T::ZEVXM_I, xm, 10002, "Static/Config/ZEVXM", "ab_ad/zevxm/"},
        {T::ZEVXM_KR_I, T::ZEVXM_KR_I, xm, 10005, "Static/Config/ZEVXM", "ab_ad/zevxm/"},
        {T::ZEVXM_WEBGL, T::ZEVXM_WEBGL, kNone, 0, "", ""},
        {ZEVXM_WEBGL_N(30), T::GF, kNone, 0, "", ""},
        {T::ZEVXM_WEBGL_END, T::GF, kNone, 0, "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(static_cast<int>(row.channel)) + "/" + std::to_string(static_cast<int>(row.pay)));
        UseChannel(row.channel, row.pay);
        CChannelGlobal_Split* holder = CChannelGlobal_Split::Inst();
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(holder->GetGameObject()->Name(), "ChannelGlobal");
        BaseChannel_HybridPre* channel = BaseChannel_HybridPre::Inst();
        // The component's own static accessor and the holder must agree, also when both are null.
        EXPECT_EQ(channel, holder->Channel());
        // Runs without a channel component read their configuration from the same folder.
        EXPECT_EQ(IChannelImp_HybridPre_ExFunc::ConfigDirOf(row.channel), row.configDir);
        if (row.component == kNone) {
            EXPECT_EQ(channel, nullptr);
        } else if (channel != nullptr) {
            // typeid on the dereferenced pointer gives the class of the object itself, so a base
            // or sibling class would not pass. The branch has already ruled out null, for which
            // typeid would throw.
            EXPECT_EQ(std::type_index(typeid(*channel)), row.component);
            EXPECT_EQ(static_cast<int>(channel->GetPlatfrom()), row.platform);
            EXPECT_EQ(channel->GetConfigDir(), row.configDir);
            EXPECT_EQ(channel->GetUpdateDir(), row.updateDir);
            EXPECT_EQ(channel->GetCGServerDir(), "");
        } else {
            // Records the failure without leaving the function, so the holder is still destroyed
            // below and the next row starts without it.
            ADD_FAILURE() << "no channel component";
        }
        platform::Object::Destroy(holder->GetGameObject());
        Frames(1);
        // Destruction takes effect in the frame just run. Existing() only looks, whereas Inst()
        // would create a new holder and hide one that had not gone.
        EXPECT_EQ(CChannelGlobal_Split::Existing(), nullptr);
    }
}

TEST_F(ChannelTest, SwitchTestsReadTheCoreAndDefaultToGFWithoutOne) {
    // With no core at all, both the channel and the pay channel count as GF.
    m_core.reset();
    EXPECT_TRUE(Channel_Switch_HybridPre::IsChannel_GF());
    EXPECT_TRUE(Channel_Switch_HybridPre::IsChannelPay(emPlatformType::GF));
    UseChannel(emPlatformType::ZEVXM_I, emPlatformType::ZEVXM_KR_I);
    EXPECT_TRUE(Channel_Switch_HybridPre::IsChannel_ZEVXM());
    EXPECT_FALSE(Channel_Switch_HybridPre::IsChannel_ZEVNA());
    // Channel and pay are judged apart. The group tests accept the _I variants, but IsChannelPay
    // compares the exact value, so pay ZEVXM_KR_I is not ZEVXM_I.
    EXPECT_TRUE(Channel_Switch_HybridPre::IsChannelPay_ZEWXM_KR());
    EXPECT_FALSE(Channel_Switch_HybridPre::IsChannelPay(emPlatformType::ZEVXM_I));
}

TEST_F(ChannelTest, SdkInitRoundTripThroughTheDesktopHost) {
    UseChannel(emPlatformType::ZEVNA, emPlatformType::ZEVNA);
    int ready = 0;
    CChannelGlobal_Split::Inst()->InitChannel([&](const std::optional<std::string>& obj) {
        EXPECT_FALSE(obj.has_value());
        ++ready;
    });
    EXPECT_EQ(ready, 1);  // the SDK set reports ready without waiting for the host
    // Each call into the host's activity first fetches currentActivity, which is why two requests
    // show up as four calls.
    EXPECT_EQ(HostMethods(), (std::vector<std::string>{"currentActivity", "SDKInit", "currentActivity",
                                                        "GetPackageName"}));
    // SDKInit is told the name of the holder's object, the same name that host messages are posted
    // to. Renaming the object would cut off the callbacks.
    EXPECT_EQ(m_host->Calls()[1].args, std::vector<std::string>{"ChannelGlobal"});
    EXPECT_EQ(NativeToolsSplit::g_PackageName, "com.marl.gest.MainActivity");
    EXPECT_TRUE(LoggedLine("GetPackageNamecom.marl.gest"));
    // The activity references fetched for the calls have been released again.
    EXPECT_EQ(m_host->LiveObjectCount(), 0u);

    // The host has answered, but its message stays queued until a frame delivers it.
    EXPECT_FALSE(LoggedLine("OnSDKInitCallBack"));
    Frames(1);
    EXPECT_TRUE(LoggedLine("########OnSDKInitCallBack _szMessage = 0"));

    // A second entry of state 0: SDKInit and the package name are not asked again.
    CChannelGlobal_Split::Inst()->InitChannel({});
    EXPECT_EQ(m_host->Calls().size(), 4u);
    // The second call passed an empty callback, yet the count rises to 2: the callback from the
    // first call is still held and runs again.
    EXPECT_EQ(ready, 2);
}

TEST_F(ChannelTest, InitFailuresAreLoggedAndTheReadyCallbackStaysUncalled) {
    struct Row {
        const char* what;
        emPlatformType channel;
        bool withHost;
        const char* error;
    };
    // Each row stops the start-up at a different point: an SDK channel that gets an empty package
    // name, an SDK channel without a host, and a channel that has no component to start.
    const std::vector<Row> rows = {
        {"empty package name", emPlatformType::ZEVXM, true, "GetPackageName is empty"},
        {"no host", emPlatformType::ZUVEZ, false, "no Android host"},
        {"web channel", emPlatformType::ZEVXM_WEBGL, true, "no channel component"},
    };
    m_host = std::make_shared<platform::DesktopAndroidHost>();  // answers the empty application id
    platform::Application::SetIdentifier("");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        UseChannel(row.channel, row.channel);
        platform::AndroidHost::Set(row.withHost ? m_host : nullptr);
        bool ready = false;
        CChannelGlobal_Split* holder = CChannelGlobal_Split::Inst();
        holder->InitChannel([&](const std::optional<std::string>&) { ready = true; });
        EXPECT_FALSE(ready);
        // The loop does not clear the log between rows, so each row needs an error text of its own
        // to prove anything.
        EXPECT_TRUE(m_log.Has(LogType::Error, row.error));
        platform::Object::Destroy(holder->GetGameObject());
        Frames(1);
    }
}

TEST_F(ChannelTest, HostCallbacksAreTakenAsDataOnly) {
    UseChannel(emPlatformType::ZEVNA, emPlatformType::ZEVNA);
    // Creates the object named ChannelGlobal; without it the posted messages would have no
    // receiver.
    CChannelGlobal_Split::Inst();
    std::string photo;
    BaseChannel_HybridPre::m_actOnGetPhotoSuc = [&](const std::string& text) { photo = text; };
    for (const char* text : {"12", "-3", "abc", "", "1e3"}) {
        platform::HostMessages::Post("ChannelGlobal", "OnSDKInitCallBack", text);
    }
    platform::HostMessages::Post("ChannelGlobal", "OnSDKExitGameCallBack", "bye");
    platform::HostMessages::Post("ChannelGlobal", "onSDKGetPhoto", "aGVsbG8=");
    Frames(1);
    // "12" and "-3" parse, and the other three texts raise one exception each. An exception in one
    // message does not hold up those queued behind it, since the exit and photo messages posted
    // last still arrive.
    EXPECT_EQ(m_log.Count(LogType::Exception), 3);  // "abc", "" and "1e3" are not decimal numbers
    EXPECT_TRUE(LoggedLine("########OnSDKInitCallBack _szMessage = -3"));
    EXPECT_TRUE(m_log.Has(LogType::Warning, "########OnExitCallBack _szMessage = bye"));
    EXPECT_EQ(photo, "aGVsbG8=");
}

TEST_F(ChannelTest, SdkChannelsForwardEventsToTheHostOthersToTheEngineLog) {
    UseChannel(emPlatformType::ZEVXM, emPlatformType::ZEVXM);
    BaseChannel_HybridPre* sdk = CChannelGlobal_Split::Inst()->Channel();
    sdk->OnHotFixFinish();
    sdk->SdkEventReport("level_up", R"({"lv":3})");
    sdk->LogPlayerDataWithType("login");
    // OnHotFixFinish and SdkEventReport reach the host without InitChannel having run.
    // LogPlayerDataWithType adds no host call, even on an SDK channel, and only writes to the log.
    EXPECT_EQ(HostMethods(), (std::vector<std::string>{"currentActivity", "OnHitFixFinish", "currentActivity",
                                                        "SdkEventReport"}));
    EXPECT_EQ(m_host->Calls()[3].args, (std::vector<std::string>{"level_up", R"({"lv":3})"}));
    EXPECT_TRUE(m_log.Has(LogType::Log, "EventName:login"));

    // Added straight to an object of its own, so this component works without the holder and
    // beside the ZEVXM one.
    auto* gf = platform::GameObject::Create("Other")->AddComponent<ChannelImp_GF_HybridPre>();
    gf->SdkEventReport("level_up", "{}");
    gf->OnHotFixFinish();
    EXPECT_TRUE(m_log.Has(LogType::Log, "EventName: level_up, JsonData: {}"));
    EXPECT_TRUE(m_log.Has(LogType::Log, "OnHotFixFinish"));
    // Still the four calls of the SDK channel: the GF component did not touch the host.
    EXPECT_EQ(m_host->Calls().size(), 4u);
}

TEST_F(ChannelTest, HolderSurvivesSceneLoadsAndASceneHolderGetsItsChannelOnInit) {
    UseChannel(emPlatformType::GF, emPlatformType::GF);
    CChannelGlobal_Split* holder = CChannelGlobal_Split::Inst();
    platform::SceneManager::LoadScene("Next");
    Frames(1);
    // The same pointer after the load means the holder was kept, not created anew.
    EXPECT_EQ(CChannelGlobal_Split::Inst(), holder);
    platform::Object::Destroy(holder->GetGameObject());
    Frames(1);

    // A holder placed in a scene without a channel component.
    auto* placed = platform::GameObject::Create("Holder")->AddComponent<CChannelGlobal_Split>();
    // With the first holder gone, Inst() takes over the one found in the scene and does not create
    // a second.
    EXPECT_EQ(CChannelGlobal_Split::Inst(), placed);
    bool ready = false;
    // The placed holder has no channel component yet; InitChannel adds the one for the core's
    // channel before it starts it.
    placed->InitChannel([&](const std::optional<std::string>&) { ready = true; });
    EXPECT_TRUE(ready);
    EXPECT_NE(dynamic_cast<ChannelImp_GF_HybridPre*>(placed->Channel()), nullptr);
}

TEST_F(ChannelTest, ChannelsWithoutAnSdkAreReadyAtOnceWithoutTheHost) {
    platform::AndroidHost::Set(nullptr);
    for (const emPlatformType channel : {emPlatformType::GF, emPlatformType::emPlatformType_GM}) {
        SCOPED_TRACE(static_cast<int>(channel));
        UseChannel(channel, channel);
        CChannelGlobal_Split* holder = CChannelGlobal_Split::Inst();
        bool ready = false;
        holder->InitChannel([&](const std::optional<std::string>&) { ready = true; });
        EXPECT_TRUE(ready);
        platform::Object::Destroy(holder->GetGameObject());
        Frames(1);
    }
    // An SDK channel without a host logs an error, so a count of zero shows that neither of these
    // channels tried to reach it.
    EXPECT_EQ(m_log.Count(LogType::Error), 0);
}
