#pragma once
// GameLogicScreen: one screen of the game logic, built with the layer's UI
// toolkit: a UI root holding a title, a detail text and a row of buttons.
// The text screen draws them by their roles (Title, Detail, the numbered
// buttons). The screen's objects go when the screen does.

#include <functional>
#include <memory>
#include <string>

#include "platform/GameObject.h"

namespace gamelogic {

class GameLogicScreen {
public:
    // Builds the screen as a root object `name` of the active scene.
    GameLogicScreen(const std::string& name, const std::string& title, const std::string& detail);
    ~GameLogicScreen();
    GameLogicScreen(const GameLogicScreen&) = delete;
    GameLogicScreen& operator=(const GameLogicScreen&) = delete;

    // Adds a button after the others; `onClick` runs when it is pressed.
    void AddButton(const std::string& caption, std::function<void()> onClick);

private:
    std::weak_ptr<platform::GameObject> m_root;
    int m_nButtons = 0;
};

}  // namespace gamelogic
