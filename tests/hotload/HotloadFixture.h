#pragma once
// Fixture of the hot-start tests: the start-up ground of StartupFixture (a
// player on a manual clock, fresh engine folders, the layer reset), an update
// manager on its own object for the shipped reads, the info records
// captured, and the code files written as the build publishes them: the
// first-pass files under their MD5 names + ".proto" and scrambled, the
// retry files plain, each downloaded module with its Ed25519 signature by
// the build's development key.

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/CResPath.h"
#include "foundation/TCFC.h"
#include "hotload/HybridBuildSettings.h"
#include "platform/GameObject.h"
#include "platform/HotRuntime.h"
#include "support/CodeSigning.h"
#include "support/FileContents.h"
#include "support/StartupFixture.h"
#include "tables/CFileMiddle.h"
#include "update/ABUpdateManager.h"

namespace hotloadtest {

using Bytes = std::vector<std::uint8_t>;

// What lies beside a written code file.
enum class Signature { Valid, Bad, None };
// How a code file is written: published for the first passes, or plain.
enum class Form { Published, Plain };

inline Bytes ToBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A fixture module of tests/hotload/modules ("hotload_main_a").
inline Bytes ModuleBytes(const std::string& file) {
    return testsupport::ReadBytes(std::string(PREFLIGHT_TEST_MODULE_DIR) + "/" + file + ".so");
}

// The Ed25519 signature of `message` by the build's development key.
inline Bytes DevSignature(const Bytes& message) {
    return testsupport::Sign(testsupport::ReadPrivateKey(PREFLIGHT_DEV_CODE_KEY).get(), message);
}

// "NAME.dll.bytes" of an assembly name.
inline std::string Entry(const std::string& assemblyName) {
    return HybridBuildSettings::AssemblyFileEntry(assemblyName);
}

class HotloadTest : public testsupport::StartupFixture {
protected:
    void SetUp() override {
        StartupFixture::SetUp();
        if (std::string(PREFLIGHT_DEV_CODE_KEY).empty()) GTEST_SKIP() << "a release key is named: no development key";
        platform::HotRuntime::ForgetMetadata();
        TCFC::m_dgOnLog = [this](const std::string& text) { m_records.push_back(text); };
        platform::GameObject::Create("updates")->AddComponent<ABUpdateManager>();
    }
    void TearDown() override {
        platform::HotRuntime::ForgetMetadata();
        StartupFixture::TearDown();
    }

    static std::string Downloaded() { return CResPath::GetLocal_ABHybrid(); }
    static std::string Shipped() { return CResPath::GetStream_ABHybrid(); }
    static std::string Plugin() { return Entry(HybridBuildSettings::HotAssemblyNames()[0]); }
    static std::string Main() { return Entry(HybridBuildSettings::HotAssemblyNames()[1]); }
    static std::string FileName(const std::string& entry, Form form) {
        return form == Form::Published ? HybridBuildSettings::PublishedFileName(entry) : entry;
    }

    // Writes `bytes` as the code file of `entry` in `folder`; returns its path.
    static std::string WriteCode(const std::string& folder, const std::string& entry, Bytes bytes, Form form,
                                 Signature signature) {
        const std::string path = folder + FileName(entry, form);
        if (form == Form::Published) CFileMiddle::Code_ShiftByte(bytes);
        testsupport::WriteBytes(path, bytes);
        if (signature == Signature::None) return path;
        Bytes sig = DevSignature(bytes);
        if (signature == Signature::Bad) sig[7] ^= 0x20;
        testsupport::WriteBytes(path + std::string(HybridBuildSettings::kSignatureSuffix), sig);
        return path;
    }
    // The descriptors of the eleven images, but `except`, published in `folder`.
    static void WriteDescriptors(const std::string& folder, const std::string& except = {}) {
        for (const std::string& name : HybridBuildSettings::AotAssemblyNames()) {
            if (name == except) continue;
            WriteCode(folder, Entry(name), ToBytes(platform::HotRuntime::ImageDescriptor(name)), Form::Published,
                      Signature::None);
        }
    }
    // Both modules published and signed in `folder`.
    static void WriteModules(const std::string& folder, const std::string& plugin, const std::string& main) {
        WriteCode(folder, Plugin(), ModuleBytes(plugin), Form::Published, Signature::Valid);
        WriteCode(folder, Main(), ModuleBytes(main), Form::Published, Signature::Valid);
    }

    // The info records that begin with `prefix`, without the record's mark.
    std::vector<std::string> Infos(const std::string& prefix) const {
        std::vector<std::string> infos;
        for (const std::string& record : m_records)
            if (record.starts_with("[INFO]" + prefix)) infos.push_back(record.substr(6));
        return infos;
    }
    bool HasInfo(const std::string& line) const {
        const auto infos = Infos(line);
        return std::find(infos.begin(), infos.end(), line) != infos.end();
    }

    // Runs frames until `done` holds; shipped files arrive through the
    // network thread, in real time (up to 10 seconds).
    bool RunUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < end) {
            m_clock->Advance(0.02);
            m_player.RunFrame();
        }
        return done();
    }

    static std::vector<std::string> AllPasses() {
        return {"StateChange = MetadataS", "StateChange = HotDllS", "StateChange = MetadataNS",
                "StateChange = HotDllNS", "StateChange = Suc"};
    }

    std::vector<std::string> m_records;
};

}  // namespace hotloadtest
