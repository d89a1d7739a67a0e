// preflight-devserver: serves a folder, the address service and injected
// faults on 127.0.0.1 until SIGINT or SIGTERM.

#include <pthread.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "CommandLine.h"
#include "DevServer.h"
#include "ExitCodes.h"

namespace {

// The text is printed exactly as it stands here. Its defaults and fault kinds are written by hand
// and nothing ties them to ParseArguments, so an option changed there has to be changed here too.
constexpr const char* kUsage = R"(Usage: preflight-devserver --root DIR [options]

Serves DIR over HTTP on 127.0.0.1 (GET, HEAD, single byte ranges guarded by
If-Range against each file's ETag and Last-Modified) and answers
the address service's lookup. Prints "preflight-devserver listening on
http://127.0.0.1:PORT" once ready and runs until SIGINT or SIGTERM.

Options (each also as --option=VALUE):
  --root DIR             folder to serve (required)
  --bundles DIR          also serve DIR under /bundles/ (the asset package's
                         remote bundles: RemoteURL http://127.0.0.1:PORT/bundles)
  --port N               port to listen on; 0 picks a free one (default 0)
  --address-answer TEXT  text of the lookup's answer (default "OK||": keep
                         the client's addresses)
  --signing-key KEY      eight-digit signing constant of the lookup
                         (default: the build's)
  --fault PATTERN:KIND[=N][,KIND=N...]
                         inject a fault into requests whose path matches the
                         glob PATTERN (repeatable; the first match applies).
                         Kinds: delay=MS, status=CODE, drop-after=N
                         (close after N body bytes), stall-after=N (send
                         N body bytes, then nothing, the connection kept
                         open), fail-first=N, hang (take the request and
                         never answer), endless (a chunked body that
                         never ends)
  --verbose              log each answered request on stderr
  --help                 show this text
)";

using cli::UsageError;

// Takes the text only when the whole of it is a number: stoi stops at the first character that
// doesn't fit and leaves its position in used, so "80a" gives 2 against a size of 3 and is
// refused.
int ParsePort(const std::string& text) {
    std::size_t used = 0;
    // Starts out of range so that an empty text fails: there used and the size are both 0, and
    // only the range check below catches it.
    int port = -1;
    try {
        port = std::stoi(text, &used);
    } catch (const std::exception&) {
        // stoi throws both for a text without a number and for one too large for int; either way
        // the usage error below reports it.
        used = 0;
    }
    if (used != text.size() || port < 0 || port > 65535) {
        throw UsageError("--port needs a number from 0 to 65535, got '" + text + "'");
    }
    return port;
}

// The key stays text, so leading zeros count: "00000012" passes and "12" doesn't.
bool IsSigningKey(const std::string& text) {
    return text.size() == 8 && text.find_first_not_of("0123456789") == std::string::npos;
}

// Returns none when --help was asked for.
std::optional<devserver::DevServerOptions> ParseArguments(const std::vector<std::string>& args) {
    devserver::DevServerOptions options;
    bool haveRoot = false;
    for (cli::ArgumentReader arg(args); arg.Next();) {
        const std::string& name = arg.Name();
        if (name == "--help") {
            arg.NoValue();
            // Leaves at once, so --help needs no --root and whatever follows it is not looked at.
            return std::nullopt;
        }
        if (name == "--root") {
            options.root = arg.Value();
            haveRoot = true;
        } else if (name == "--bundles") {
            options.bundles = arg.Value();
        } else if (name == "--port") {
            options.port = ParsePort(arg.Value());
        } else if (name == "--address-answer") {
            options.addressAnswer = arg.Value();
        } else if (name == "--signing-key") {
            options.signingKey = arg.Value();
            // Checked only when given; without the option the signing key keeps the default it has
            // in DevServerOptions.
            if (!IsSigningKey(options.signingKey)) throw UsageError("--signing-key needs eight decimal digits");
        } else if (name == "--fault") {
            const std::string text = arg.Value();
            try {
                // Rules are added in command-line order, which matters because the first matching
                // rule applies.
                options.faults.push_back(devserver::ParseFaultRule(text));
            } catch (const std::invalid_argument& e) {
                // main catches only UsageError around the parsing, so the rule parser's exception
                // is turned into one here, with the faulty text added.
                throw UsageError("bad --fault '" + text + "': " + e.what());
            }
        } else if (name == "--verbose") {
            arg.NoValue();
            options.logRequests = true;
        } else {
            throw UsageError("unknown option '" + arg.Argument() + "'");
        }
    }
    // Checked after the loop so that --root may stand anywhere among the options.
    if (!haveRoot) throw UsageError("--root DIR is required");
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    std::optional<devserver::DevServerOptions> options;
    try {
        options = ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        std::cerr << "preflight-devserver: " << e.what() << " (see --help)\n";
        return cli::kExitUsage;
    }
    // No options and no error means --help: the text goes to stdout and the run counts as a
    // success.
    if (!options) {
        std::cout << kUsage;
        return cli::kExitSuccess;
    }

    // The server's threads inherit this mask, so only sigwait below sees the signals.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // sigwait needs its signals blocked beforehand. One that arrives while the server is still
    // starting stays pending and is taken by sigwait later, instead of ending the process without
    // Stop.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection the client has closed would otherwise raise SIGPIPE and end the
    // process; ignored, the write just fails with an error.
    std::signal(SIGPIPE, SIG_IGN);

    devserver::DevServer server(std::move(*options));
    try {
        server.Start();
    } catch (const std::exception& e) {
        std::cerr << "preflight-devserver: " << e.what() << "\n";
        return cli::kExitFailure;
    }
    // Printed only after Start has returned, so a script can wait for this line before it
    // connects, and with port 0 it tells which port was picked. endl flushes it, as a piped stdout
    // would otherwise hold it back.
    std::cout << "preflight-devserver listening on " << server.BaseUrl() << std::endl;

    int received = 0;
    // The main thread sleeps here until either signal comes; both lead to the same orderly stop.
    sigwait(&stopSignals, &received);
    server.Stop();
    return cli::kExitSuccess;
}
