#pragma once
// The exit codes the three programs share. A program may add codes of its
// own above these (the player's run outcomes); it never gives one of these
// another meaning.

namespace cli {

enum ExitCode : int {
    kExitSuccess = 0,  // the command did what it was asked
    kExitFailure = 1,  // it could not: the reason is on stderr in one line
    kExitUsage = 2,    // the command line is wrong: one line, then a pointer to --help
};

}  // namespace cli
