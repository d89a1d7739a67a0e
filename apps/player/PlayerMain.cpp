/*
 * Runs one player session from the command line and turns its result, or a standard exception on
 * the way, into an exit code.
 */
#include "PlayerMain.h"

#include <exception>
#include <ostream>

#include "ExitCodes.h"
#include "PlayerOptions.h"
#include "PlayerSession.h"

namespace player {

int RunPlayer(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
              std::unique_ptr<platform::Clock> clock) {
    try {
        PlayerOptions options = ParsePlayerOptions(args, BuildDefaults());
        if (options.help) {
            out << UsageText();
            return cli::kExitSuccess;
        }
        // The session takes over the options and the clock, so neither may be used here
        // afterwards.
        PlayerSession session(std::move(options), out, err, std::move(clock));
        return session.Run();
    } catch (const UsageError& e) {
        err << "preflight-player: " << e.what() << " (see --help)\n";
        return cli::kExitUsage;
    } catch (const StartupError& e) {
        err << "preflight-player: cannot start: " << e.what() << "\n";
    } catch (const std::exception& e) {
        err << "preflight-player: start-up failed: " << e.what() << "\n";
    }
    // Reached from the last two handlers, which differ only in their message.
    return cli::kExitFailure;
}

}  // namespace player
