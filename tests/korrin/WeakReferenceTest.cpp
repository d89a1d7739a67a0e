/*
 * These tests drive weak references to plain shared objects and to engine objects, then a list
 * built from such references. A reference stores the identity hash of its target beside the weak
 * pointer, so the hash outlives the target while lookups turn null. References and arrays of them
 * come from a pool shared by the whole run, which is why the pool test empties it first. The list
 * test is one long script: each step works on the contents the previous step left.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "KorrinFixture.h"
#include "korrin/WeakReference.h"
#include "platform/GameObject.h"

namespace korrintest {
namespace {

using Korrin::Common::IdentityHash;
using Korrin::Common::WeakList;
using Korrin::Common::WeakReference;

struct Item {
    int value = 0;
};

TEST(WeakReference, RemembersTheHashOfItsTargetAfterItWent) {
    WeakReference<Item> none;
    // Written as a subtraction because 2147483648 does not fit an int. The fresh value is the same
    // one Clear restores below.
    EXPECT_EQ(none.hash(), -2147483647 - 1);
    EXPECT_EQ(none.Object(), nullptr);
    auto item = std::make_shared<Item>();
    const std::int32_t hash = IdentityHash(*item);
    WeakReference<Item> reference(item);
    EXPECT_EQ(reference.Object(), item);
    EXPECT_TRUE(reference.EqualsTo(hash));
    item.reset();
    EXPECT_EQ(reference.hash(), hash);
    // A matching hash is not enough: the target must still be alive.
    EXPECT_FALSE(reference.EqualsTo(hash));
    EXPECT_EQ(reference.Object(), nullptr);
    reference.Clear();
    EXPECT_EQ(reference.hash(), WeakReference<Item>::kNoTarget);
}

using WeakEngineReference = KorrinTest;

TEST_F(WeakEngineReference, ADestroyedEngineObjectReadsAsGoneAtOnce) {
    platform::GameObject* go = platform::GameObject::Create("target");
    // This strong pointer keeps the memory alive past Destroy, so the null below comes from the
    // destroyed state and not from an expired pointer.
    const auto shared = platform::WeakRef(go).lock();
    WeakReference<platform::GameObject> reference(shared);
    EXPECT_EQ(reference.hash(), go->GetInstanceID());
    platform::Object::Destroy(go);
    EXPECT_EQ(reference.Object(), nullptr) << "before the end of the frame";
    EXPECT_FALSE(reference.EqualsTo(shared->GetInstanceID()));
}

TEST(WeakReference, ArraysHandBackTheirReferences) {
    // The pool is the run's; earlier tests may have filled it.
    Korrin::ContainerUtilities::GlobalAllocator<WeakReference<Item>>::Clear();
    auto array = WeakReference<Item>::AllocateArray(3, true);
    // Three were asked for, so callers must not take size() for the requested count.
    ASSERT_EQ(array->size(), 4u);
    auto item = std::make_shared<Item>();
    (*array)[0] = WeakReference<Item>::Allocate(item);
    const auto first = (*array)[0];
    WeakReference<Item>::DeAllocateArray(array, true);
    EXPECT_EQ(array, nullptr);
    EXPECT_EQ(first->Object(), nullptr) << "cleared on its way back";
    EXPECT_EQ(WeakReference<Item>::Allocate(), first);
}

TEST(WeakList, ReadsGoneTargetsAsNullAndSearchesByIdentity) {
    auto a = std::make_shared<Item>();
    auto b = std::make_shared<Item>();
    auto c = std::make_shared<Item>();
    WeakList<Item> list;
    list.Add(a);
    list.Add(nullptr);
    list.AddRange(std::vector{b, a});
    // Four adds give three slots, [a, b, a], since adding null is ignored.
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.IndexOf(a), 0);
    EXPECT_TRUE(list.Remove(a)) << "the last slot of a";
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.IndexOf(a), 0);
    list.Insert(1, c);
    // Index 9 lies past the end, so this insert changes nothing and the list stays [a, c, b].
    list.Insert(9, c);
    EXPECT_EQ(list.ToArray(), (std::vector<std::shared_ptr<Item>>{a, c, b}));
    std::int32_t hash = 0;
    EXPECT_EQ(list.Replace(c, a, hash), 1);
    EXPECT_EQ(hash, IdentityHash(*c));
    EXPECT_EQ(list.Replace(c, a, hash), -1);
    // Index 3 equals Count() and is therefore out of range.
    EXPECT_FALSE(list.Replace(3, a));
    b.reset();
    EXPECT_EQ(list[2], nullptr);
    EXPECT_EQ(list[7], nullptr);
    EXPECT_EQ(list.Count(), 3) << "dead slots still count";
    std::vector<std::shared_ptr<Item>> copy(4);
    list.CopyTo(copy, 1);
    // Copying reads from list slot 0 while writing from copy slot 1; reading from slot 1 would
    // have put a null third.
    EXPECT_EQ(copy, (std::vector<std::shared_ptr<Item>>{nullptr, a, a, nullptr})) << "min(4, 3) - 1 slots";
    std::vector<std::shared_ptr<Item>> seen;
    for (list.Reset(); list.MoveNext();) seen.push_back(list.Current());
    EXPECT_EQ(seen, (std::vector<std::shared_ptr<Item>>{a, a, nullptr}));
    // The count of 5 is cut to the two slots left after index 1.
    list.RemoveRange(1, 5);
    EXPECT_EQ(list.Count(), 1);
}

}  // namespace
}  // namespace korrintest
