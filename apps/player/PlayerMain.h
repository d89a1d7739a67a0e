#pragma once
// The player's program: reads the command line, runs one session and turns
// its end, or what stopped it before the first frame, into the exit code.

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "platform/Time.h"

namespace player {

// Runs the player on the arguments after the program name. Event lines, the
// help text and drawn screens go to `out`, errors to `err`; time comes from
// `clock` (none: the steady clock). Returns the exit code: 0 the --until
// point, 1 a start-up failure, 2 a usage error, and the run outcomes of
// PlayerExitCode.
int RunPlayer(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
              std::unique_ptr<platform::Clock> clock = nullptr);

}  // namespace player
