// What every fuzz target here shares: the input as text, and a check that fails loudly.
//
// Each target feeds one reader of outside data (files in the data folder, the network, the
// command line, automation requests) the fuzzer's bytes and checks the promises the reader
// makes: it returns (no exception, no crash: the sanitizers watch the rest), and what it
// accepts survives the round trip it is used for. A broken promise aborts, which the fuzzer
// reports with the input that did it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace fuzz {

inline std::string_view Text(const uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

inline void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz: broken promise: %s\n", what);
    std::abort();
}

}  // namespace fuzz
