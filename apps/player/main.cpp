// preflight-player: runs the client's start-up on the desktop against real
// servers and files, drawing the start-up screen in the terminal or printing
// one line per event (see --help).

#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "PlayerOptions.h"
#include "PlayerSession.h"

int main(int argc, char** argv) {
    player::PlayerOptions options;
    try {
        options = player::ParsePlayerOptions(std::vector<std::string>(argv + 1, argv + argc), player::BuildDefaults());
    } catch (const player::UsageError& e) {
        std::cerr << "preflight-player: " << e.what() << " (see --help)\n";
        return 1;
    }
    if (options.help) {
        std::cout << player::UsageText();
        return 0;
    }
    try {
        player::PlayerSession session(std::move(options));
        return session.Run();
    } catch (const player::UsageError& e) {
        std::cerr << "preflight-player: " << e.what() << " (see --help)\n";
    } catch (const player::StartupError& e) {
        std::cerr << "preflight-player: cannot start: " << e.what() << "\n";
    } catch (const std::exception& e) {
        std::cerr << "preflight-player: start-up failed: " << e.what() << "\n";
    }
    return 1;
}
