/*
 * These tests pin down how the ordered dictionary and the collection helpers treat order, missing
 * entries and null values. The dictionary keeps a key list that gives positions their meaning, so
 * most checks compare that list after a change. The helpers work on plain vectors, queues, maps
 * and shared arrays, changing them in place. Lookups that make a missing value also store it,
 * which the tests show by reading the container again.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <queue>
#include <string>
#include <unordered_map>
#include <vector>

#include "korrin/CollectionExtention.h"
#include "korrin/Containers.h"

namespace korrintest {
namespace {

using Korrin::ContainerUtilities::Array;
using Korrin::ContainerUtilities::Containers;
using Korrin::Extention::CollectionExtention;
using Dict = Containers::OrderedDictionary<std::string, int>;

std::vector<std::string> Keys(const Dict& dict) { return dict.keys; }

TEST(OrderedDictionary, AddKeepsOrMovesAnExistingKey) {
    Dict dict;
    dict.Add("a", 1);
    dict.Add("b", 2);
    dict.Add("c", 3);
    // With true the key keeps its place and takes the new value; with false, below, it moves to
    // the end.
    dict.Add("a", 10, true);
    EXPECT_EQ(Keys(dict), (std::vector<std::string>{"a", "b", "c"}));
    dict.Add("a", 11, false);
    EXPECT_EQ(Keys(dict), (std::vector<std::string>{"b", "c", "a"}));
    // The index is a position in key order, so after the move position 2 holds "a" with 11.
    EXPECT_EQ(dict[2], 11);
    EXPECT_EQ(dict[3], 0) << "default beyond Count";
    EXPECT_EQ(dict.TryGetValue("b"), 2);
    int value = 0;
    EXPECT_FALSE(dict.TryGetValue("z", value));
    // Three entries take positions 0 to 2, so 3 is refused without a change.
    EXPECT_FALSE(dict.RemoveAt(3));
    EXPECT_TRUE(dict.Remove("c"));
    EXPECT_EQ(Keys(dict), (std::vector<std::string>{"b", "a"}));
}

TEST(OrderedDictionary, RemovesIndexesAndIteratesInKeyOrder) {
    Dict dict;
    for (int i = 0; i < 5; ++i) dict.Add(std::string(1, static_cast<char>('a' + i)), i);
    // The indexes are unsorted and mean positions before any removal: 3, 0 and 1 are d, a and b.
    // Removing them one by one in this order would shift the later positions and leave b and e
    // instead of c and e.
    std::vector<int> indexes{3, 0, 1};
    dict.RemoveIndexes(indexes);
    EXPECT_EQ(Keys(dict), (std::vector<std::string>{"c", "e"}));
    std::vector<std::string> visited;
    dict.Add("f", 5);
    dict.Iterate([&](const std::string& key, int&) {
        visited.push_back(key);
        // Returning false ends the iteration after the current entry, so "e" is visited and "f" is
        // not.
        return key != "e";
    });
    EXPECT_EQ(visited, (std::vector<std::string>{"c", "e"}));
    std::vector<std::pair<std::string, int>> pairs;
    // The cursor lives in the dictionary itself, so Reset comes first, and Current is read after a
    // MoveNext that returned true.
    for (dict.Reset(); dict.MoveNext();) pairs.push_back(dict.Current());
    EXPECT_EQ(pairs, (std::vector<std::pair<std::string, int>>{{"c", 2}, {"e", 4}, {"f", 5}}));
    Containers::RemoveAll(dict, [](const std::string&, const int& v) { return v % 2 == 0; });
    EXPECT_EQ(Keys(dict), (std::vector<std::string>{"f"}));
}

TEST(Containers, GetValueMakesAMissingOrNullValue) {
    Containers::OrderedDictionary<int, std::shared_ptr<std::string>> dict;
    dict.Add(1, nullptr);
    // Key 1 exists with a null value; the made string is stored under it, so the text written
    // through the reference is found by the next lookup.
    auto& made = Containers::GetValue(dict, 1);
    ASSERT_NE(made, nullptr);
    *made = "kept";
    EXPECT_EQ(*Containers::GetValue(dict, 1), "kept");
    Containers::GetValue(dict, 2);
    // Filling the null left key 1 in place, and the missing key 2 was added at the end.
    EXPECT_EQ(dict.keys, (std::vector<int>{1, 2}));
}

TEST(CollectionExtention, FastRemoveAllMovesTheLastIntoEachGap) {
    // Order is given up for speed: 5 fills the gap left by 2, giving 1, 5, 3. In a front-to-back
    // pass 6 moves into the gap of 4, so a moved item has to be tested as well.
    std::vector<int> list{1, 2, 3, 4, 6, 5};
    EXPECT_EQ(CollectionExtention::FastRemoveAll(list, [](int v) { return v % 2 == 0; }), 3);
    EXPECT_EQ(list, (std::vector<int>{1, 5, 3}));
    // Both 5 and 3 match, but the first match, 5, is the one removed.
    EXPECT_TRUE(CollectionExtention::RemoveFirst(list, [](int v) { return v > 1; }));
    EXPECT_EQ(list, (std::vector<int>{1, 3}));
    EXPECT_EQ(CollectionExtention::GetValue<int>(list, [](const int& v) { return v == 3; }), 3);
    // Nothing equals 9, so the second function makes the item and it is appended to the list.
    CollectionExtention::GetValue<int>(list, [](const int& v) { return v == 9; }, [] { return 9; });
    EXPECT_EQ(list, (std::vector<int>{1, 3, 9}));
}

TEST(CollectionExtention, RemoveFromKeepsTheFirstItems) {
    struct Case {
        int index;
        std::vector<int> kept;
    };
    // The index is the number of items kept from the front; at 5 or beyond, a queue of five is
    // left as it is.
    const Case cases[] = {{2, {1, 2}}, {0, {}}, {5, {1, 2, 3, 4, 5}}, {9, {1, 2, 3, 4, 5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        std::queue<int> queue;
        for (int i = 1; i <= 5; ++i) queue.push(i);
        CollectionExtention::RemoveFrom(queue, c.index);
        std::vector<int> kept;
        // A std::queue cannot be iterated, so it is emptied to see its contents.
        for (; !queue.empty(); queue.pop()) kept.push_back(queue.front());
        EXPECT_EQ(kept, c.kept);
    }
}

TEST(CollectionExtention, DictionaryLookups) {
    // A stored null and an absent key look alike through TryGetValue; the nullable form tells them
    // apart.
    std::unordered_map<std::string, std::shared_ptr<int>> dict{{"none", nullptr}};
    EXPECT_EQ(CollectionExtention::TryGetValue(dict, "x"), nullptr);
    EXPECT_FALSE(CollectionExtention::TryGetValue_Nullable(dict, "x").has_value());
    EXPECT_TRUE(CollectionExtention::TryGetValue_Nullable(dict, "none").has_value());
    *CollectionExtention::GetValue(dict, "none", [] { return std::make_shared<int>(4); }) += 1;
    // The made 4 was stored in place of the null and then raised by one through the returned
    // pointer.
    EXPECT_EQ(*dict.at("none"), 5);
    EXPECT_NE(CollectionExtention::GetValue(dict, "new"), nullptr);
    std::map<int, int> numbers{{1, 1}, {2, 2}, {3, 3}};
    EXPECT_EQ(CollectionExtention::RemoveAll(numbers, [](int k, int) { return k != 2; }), 2);
    EXPECT_EQ(numbers, (std::map<int, int>{{2, 2}}));
}

TEST(CollectionExtention, ArraysSearchAndResize) {
    // A null array is accepted: searching finds nothing and resizing reports -1.
    Array<int> none;
    EXPECT_FALSE(CollectionExtention::Contains(none, 1));
    EXPECT_EQ(CollectionExtention::ResizeArray(none, 3), -1);
    Array<int> array = std::make_shared<std::vector<int>>(std::vector<int>{4, 5, 6});
    EXPECT_EQ(CollectionExtention::ArrayIndexOf(array, 6), 2);
    EXPECT_EQ(CollectionExtention::ArrayIndexOf(std::make_shared<std::vector<int>>(), 6), -1);
    struct Case {
        int setSize;
        std::vector<int> after;
    };
    // An equal or negative size changes nothing, a smaller one cuts the end, and a larger one pads
    // with zero. The result is the old length, 3, in each case.
    const Case cases[] = {{3, {4, 5, 6}}, {-1, {4, 5, 6}}, {2, {4, 5}}, {4, {4, 5, 6, 0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setSize);
        Array<int> resized = std::make_shared<std::vector<int>>(std::vector<int>{4, 5, 6});
        // The second pointer keeps the old array, so comparing pointers shows whether a new one
        // was made.
        const Array<int> before = resized;
        EXPECT_EQ(CollectionExtention::ResizeArray(resized, c.setSize), 3);
        EXPECT_EQ(*resized, c.after);
        EXPECT_EQ(resized == before, c.setSize == 3 || c.setSize < 0) << "a new array only for a new size";
    }
}

}  // namespace
}  // namespace korrintest
