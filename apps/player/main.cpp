// preflight-player: runs the client's start-up on the desktop against real
// servers and files, drawing the start-up screen in the terminal or printing
// one line per event (see --help).

#include <iostream>
#include <string>
#include <vector>

#include "PlayerMain.h"

int main(int argc, char** argv) {
    return player::RunPlayer(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
