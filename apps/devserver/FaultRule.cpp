/*
 * Turns a fault's text form into a rule and tests request paths against it. ParseFaultRule splits
 * the text into a pattern and a comma-separated list, hands each item to ApplyKind to fill one
 * field, and checks last which fields may stand together. Any error throws, so a caller never gets
 * a half-filled rule.
 */
#include "FaultRule.h"

#include <fnmatch.h>

#include <charconv>
#include <limits>
#include <stdexcept>

namespace devserver {
namespace {

// The number must fill the whole value: "12k", "-1", " 5" and an empty value all throw, as does
// one too large for size_t.
std::size_t ParseCount(std::string_view kind, std::string_view value) {
    std::size_t n = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (value.empty() || ec != std::errc{} || end != value.data() + value.size()) {
        throw std::invalid_argument("'" + std::string(kind) + "' needs a whole number, got '" +
                                    std::string(value) + "'");
    }
    return n;
}

int ParseInt(std::string_view kind, std::string_view value) {
    const std::size_t n = ParseCount(kind, value);
    if (n > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        throw std::invalid_argument("'" + std::string(kind) + "' is too large");
    }
    return static_cast<int>(n);
}

// A repeated kind overwrites the earlier value, so "delay=5,delay=9" waits 9 ms.
void ApplyKind(FaultRule& rule, std::string_view item) {
    const std::size_t eq = item.find('=');
    const std::string_view kind = item.substr(0, eq);
    // An absent value differs from an empty one: "drop-after" takes its default, while
    // "drop-after=" reaches ParseCount and throws.
    const std::optional<std::string_view> value =
        eq == std::string_view::npos ? std::nullopt : std::optional(item.substr(eq + 1));
    auto required = [&]() -> std::string_view {
        if (!value) throw std::invalid_argument("'" + std::string(kind) + "' needs a value");
        return *value;
    };
    if (kind == "delay") {
        rule.delayMs = ParseInt(kind, required());
    } else if (kind == "status") {
        rule.status = ParseInt(kind, required());
        // This also rejects "status=0", since 0 in the field means no status fault.
        if (rule.status < 400 || rule.status > 599) {
            throw std::invalid_argument("'status' must be an HTTP error status (400-599)");
        }
    } else if (kind == "drop-after") {
        rule.dropAfter = value ? ParseCount(kind, *value) : 0;
    } else if (kind == "stall-after") {
        rule.stallAfter = value ? ParseCount(kind, *value) : 0;
    } else if (kind == "fail-first") {
        rule.failFirst = value ? ParseInt(kind, *value) : 1;
    } else if (kind == "hang" || kind == "endless") {
        if (value) throw std::invalid_argument("'" + std::string(kind) + "' takes no value");
        (kind == "hang" ? rule.hang : rule.endless) = true;
    } else {
        throw std::invalid_argument("unknown fault kind '" + std::string(kind) +
                                    "' (delay, status, drop-after, stall-after, fail-first, hang, endless)");
    }
}

}  // namespace

bool FaultRule::Matches(std::string_view path) const {
    // The view may lack the terminating null that fnmatch needs, hence the copy.
    return fnmatch(pattern.c_str(), std::string(path).c_str(), 0) == 0;
}

FaultRule ParseFaultRule(std::string_view text) {
    // Kinds never hold ':', a pattern may: the last one separates them.
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) {
        throw std::invalid_argument("expected PATTERN:KIND[=N][,KIND=N...]");
    }
    FaultRule rule;
    rule.pattern = std::string(text.substr(0, colon));
    const std::string_view kinds = text.substr(colon + 1);
    for (std::size_t start = 0;;) {
        const std::size_t comma = kinds.find(',', start);
        // For the last item comma is npos and substr clamps the huge length to the end. A trailing
        // comma leaves an empty item, which throws.
        const std::string_view item = kinds.substr(start, comma - start);
        if (item.empty()) throw std::invalid_argument("empty fault kind");
        ApplyKind(rule, item);
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    // Checked after the loop, so the order of kinds does not matter. The other kinds are left out
    // because AnswerFault applies them before these: "delay=50,drop-after=10" waits, then cuts the
    // body.
    const int answers = int{rule.dropAfter.has_value()} + int{rule.stallAfter.has_value()} + int{rule.hang} +
                        int{rule.endless};
    if (answers > 1) {
        throw std::invalid_argument("'drop-after', 'stall-after', 'hang' and 'endless' exclude each other");
    }
    return rule;
}

}  // namespace devserver
