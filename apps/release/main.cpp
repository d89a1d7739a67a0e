// preflight-release: release tooling for the resource service and the client package.

#include <iostream>
#include <string>
#include <vector>

#include "ReleaseTool.h"
#include "platform/Console.h"

int main(int argc, char** argv) {
    // Failures are reported as one line by the command line itself.
    platform::Console::SetEcho(false);
    return release::RunCli(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
