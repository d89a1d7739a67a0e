/*
 * Round-trips records through JSON text and files, and pins down how the readers treat odd input.
 * The test records list their members in one Fields method, which serves writing and reading
 * alike, nested records included. Text from ToJson goes back through CreateFromJson, which builds
 * a new object, or FromJsonOverwrite, which fills an existing one. The two dictionaries and the
 * list wrapper keep their contents as JSON arrays under fixed keys.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "korrin/JsonSerialization.h"
#include "korrin/JsonSerializationContainers.h"
#include "support/FileContents.h"
#include "support/TempDir.h"

namespace korrintest {
namespace {

using namespace Korrin::Common;

enum class Kind { First = 0, Second = 1 };

struct AssetFile : BaseJsonSerialization {
    std::string _name;
    std::vector<std::string> FinalFullNames;
    void Fields(JsonFields& fields) override { fields("_name", _name)("FinalFullNames", FinalFullNames); }
};

struct Record : BaseJsonSerialization {
    int count = 0;
    float ratio = 0.f;
    bool on = false;
    Kind kind = Kind::First;
    AssetFile file;
    std::vector<AssetFile> files;
    // Neither counter is listed in Fields, so both stay out of the JSON and an object read back
    // starts from 0, whatever the writer had counted.
    int before = 0;
    int after = 0;
    void OnBeforeSerialize() override { ++before; }
    void OnAfterDeserialize() override { ++after; }
    void Fields(JsonFields& fields) override {
        fields("count", count)("ratio", ratio)("on", on)("kind", kind)("file", file)("files", files);
    }
};

TEST(JsonRecord, WritesItsFieldsUnderTheirNamesAndReadsThemBack) {
    Record record;
    record.count = -3;
    record.ratio = 0.5f;
    record.on = true;
    record.kind = Kind::Second;
    record.file._name = "a";
    record.files.resize(1);
    record.files[0].FinalFullNames = {"tables.ab"};
    const std::string text = record.ToJson();
    EXPECT_EQ(record.before, 1);
    // Comparing parsed values leaves key order and spacing free. The enum is written as its
    // number, and 0.5 has an exact float form, so rounding cannot upset the equality.
    EXPECT_EQ(nlohmann::json::parse(text),
              nlohmann::json::parse(R"({"count":-3,"ratio":0.5,"on":true,"kind":1,
                  "file":{"_name":"a","FinalFullNames":[]},
                  "files":[{"_name":"","FinalFullNames":["tables.ab"]}]})"));
    const auto back = JsonSerializationHelper::CreateFromJson<Record>(text);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->after, 1);
    EXPECT_EQ(back->count, -3);
    EXPECT_EQ(back->kind, Kind::Second);
    EXPECT_EQ(back->files.at(0).FinalFullNames, std::vector<std::string>{"tables.ab"});
}

TEST(JsonRecord, AbsentKeysKeepTheirValuesAndBadInputRaises) {
    Record record;
    record.count = 7;
    // The null leaves count at 7 just as a missing key would, and the unknown key is passed over
    // without an error.
    record.FromJsonOverwrite(R"({"on": true, "count": null, "unknown": 1})");
    EXPECT_EQ(record.count, 7);
    EXPECT_TRUE(record.on);
    // Empty text gives a null result, whereas the inputs after it raise: text cut off mid-object,
    // a string where an int is due, and an array in place of the object.
    EXPECT_EQ(JsonSerializationHelper::CreateFromJson<Record>(""), nullptr);
    EXPECT_THROW(JsonSerializationHelper::CreateFromJson<Record>("{\"count\": "), std::exception);
    EXPECT_THROW(JsonSerializationHelper::CreateFromJson<Record>(R"({"count": "seven"})"), std::exception);
    EXPECT_THROW(JsonSerializationHelper::CreateFromJson<Record>("[1]"), std::exception);
}

TEST(SerialiserableDictionary, IsStoredAsTwoParallelListsReadUpToTheShorter) {
    SerialiserableDictionary<std::string, AssetFile> files;
    // Three keys meet two values, so two pairs are kept and "extra" is dropped.
    files.FromJsonOverwrite(R"({"keys": ["item.txt", "hero.png", "extra"],
        "values": [{"_name": "", "FinalFullNames": ["tables.ab"]}, {"FinalFullNames": ["ui.ab"]}]})");
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files.at("hero.png").FinalFullNames, std::vector<std::string>{"ui.ab"});
    EXPECT_FALSE(files.contains("extra"));
    const auto json = nlohmann::json::parse(files.ToJson());
    EXPECT_EQ(json.at("keys").size(), 2u);
    EXPECT_EQ(json.at("values").size(), 2u);
    SerialiserableDictionary<std::string, AssetFile> twice;
    // Both lists have two entries here, so the repeated key alone causes the error.
    EXPECT_THROW(twice.FromJsonOverwrite(R"({"keys": ["a", "a"], "values": [{}, {}]})"), std::invalid_argument);
}

TEST(JsonUtilitySerializationDictionary, AnAbsentKeyRaisesKeyNoExists) {
    // Three keys pair with the first three values: 1 gets "a", 2 gets "b", then 1 is overwritten
    // with "c"; "d" has no key. Unlike SerialiserableDictionary, a repeated key is accepted.
    const auto dict = JsonUtilitySerializationDictionary<int, std::string>::FromJson(
        R"({"_keys": [1, 2, 1], "_values": ["a", "b", "c", "d"]})");
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ((*dict)[1], "c") << "a later key wins";
    EXPECT_EQ(dict->data().size(), 2u);
    try {
        (void)(*dict)[3];
        FAIL() << "no error raised";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "key no exists");
    }
    dict->Set(3, "x");
    const auto back = JsonUtilitySerializationDictionary<int, std::string>::FromJson(dict->ToJson());
    EXPECT_EQ((*back)[3], "x");
}

TEST(JsonUtilitySerializationList, ReadsItsDataList) {
    EXPECT_EQ(JsonUtilitySerializationList<int>::FromJson(""), nullptr);
    const auto list = JsonUtilitySerializationList<int>::FromJson(R"({"data": [3, 1]})");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->data, (std::vector<int>{3, 1}));
    EXPECT_EQ(list->ToJson(), R"({"data":[3,1]})");
}

TEST(JsonSerializationHelper, SavesAndReadsFiles) {
    testsupport::TempDir dir;
    EXPECT_EQ(JsonSerializationHelper::CreateFromJsonFile<Record>(dir / "missing.json"), nullptr);
    Record record;
    record.count = 5;
    // The test does not create "sub" itself, so saving has to make the folder.
    const std::string path = dir / "sub/record.json";
    ASSERT_TRUE(JsonSerializationHelper::SaveJsonSerialization(record, path));
    EXPECT_EQ(testsupport::ReadText(path).back(), '\n');
    const auto back = JsonSerializationHelper::CreateFromJsonFile<Record>(path);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->count, 5);
}

}  // namespace
}  // namespace korrintest
