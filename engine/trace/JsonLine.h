// JsonLine: one JSON value as one line of text, compact, members in the value's own order.
//
// The trace and the automation protocol write their lines through it. Text from the game or
// from outside may hold bytes that are not UTF-8 (a remote body, a stored key); this is the
// one place where they are repaired: each such byte becomes U+FFFD, in member names and in
// values alike, so writing a line never throws for its text. Callers build their lines from
// the text as it came and leave the repair to this function.
//
// Any thread; no state.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace engine::automation {

std::string JsonLine(const nlohmann::ordered_json& value);

}  // namespace engine::automation
