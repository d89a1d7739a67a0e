#pragma once
// A fault the dev server injects into the answers for one path pattern, and
// its text form "PATTERN:KIND[=N][,KIND=N...]" as given on the command line.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace devserver {

struct FaultRule {
    // Shell glob on the request path without its query; '*' also crosses '/'.
    std::string pattern;
    // Milliseconds to wait before answering ("delay=MS").
    int delayMs = 0;
    // HTTP error status answered instead of the content, 0 for none ("status=CODE").
    int status = 0;
    // Body bytes sent before the connection is closed ("drop-after=N").
    std::optional<std::size_t> dropAfter;
    // Body bytes sent before sending stops with the connection kept open
    // until the client gives up or the server stops ("stall-after=N").
    std::optional<std::size_t> stallAfter;
    // The first N matching requests answer 500, later ones go on ("fail-first=N").
    int failFirst = 0;
    // The request is taken and never answered, not even by a status line,
    // until the client gives up or the server stops ("hang").
    bool hang = false;
    // Status 200 with a chunked body that never ends, until the client gives
    // up or the server stops ("endless").
    bool endless = false;

    bool Matches(std::string_view path) const;
    // The body is cut short, by a drop or a stall.
    bool LimitsBody() const { return dropAfter || stallAfter; }
};

// Parses the text form. "drop-after" and "stall-after" without a value mean 0,
// "fail-first" without a value means 1; "delay" and "status" need one;
// "hang" and "endless" take none.
// Throws std::invalid_argument naming what is wrong.
FaultRule ParseFaultRule(std::string_view text);

}  // namespace devserver
