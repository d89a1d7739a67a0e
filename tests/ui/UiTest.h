#pragma once
// Fixture of the toolkit tests: objects made in the active scene, all
// destroyed when the test ends.

#include <gtest/gtest.h>

#include <string>

#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace ui::test {

class UiTest : public ::testing::Test {
protected:
    void TearDown() override { platform::SceneManager::Reset(); }

    // A game object under `parent` (a root without one).
    static platform::GameObject* Make(const std::string& name, platform::GameObject* parent = nullptr) {
        platform::GameObject* object = platform::GameObject::Create(name);
        if (parent) object->SetParent(parent, false);
        return object;
    }
};

}  // namespace ui::test
