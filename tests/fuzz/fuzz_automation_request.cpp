// One line of the automation protocol: read as the driver reads it, and answered.
#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "engine/automation/Protocol.h"

// Turns arbitrary text into a request or an error, and requires that the answer to either is a
// JSON object. For a request it then runs the argument readers over the same arguments, where
// CommandError is the one exception allowed; another type would escape and end the run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace engine::automation;
    const ParseResult parsed = ParseRequest(fuzz::Text(data, size));
    const std::string line = parsed.request
                                 ? ToLine(OkAnswer(parsed.request->id, OrderedJson::object()))
                                 : ToLine(ErrorAnswer(parsed.id, parsed.error));
    // The false argument makes a failed parse return a discarded value instead of throwing, so
    // Require can report it.
    const nlohmann::json answer = nlohmann::json::parse(line, nullptr, false);
    fuzz::Require(!answer.is_discarded() && answer.is_object(), "every answer is one JSON object");
    if (parsed.request) {
        // The arguments' readers answer with CommandError, never with anything else.
        const Args args(parsed.request->args);
        for (const char* key :
             {"frames", "seconds", "x", "y", "object", "index", "until", "wait"}) {
            // Each reader has its own try, so a refusal by one does not keep the next from running
            // on the same key.
            try {
                (void)args.Int(key, 0, -1000000, 1000000);
            } catch (const CommandError&) {
            }
            try {
                (void)args.Number(key, 0, -1e9, 1e9);
            } catch (const CommandError&) {
            }
            try {
                (void)args.String(key);
            } catch (const CommandError&) {
            }
            try {
                (void)args.Bool(key, false);
            } catch (const CommandError&) {
            }
        }
        // ParseCondition takes the value itself, so the key must exist before the iterator is
        // read.
        if (const auto until = parsed.request->args.find("until");
            until != parsed.request->args.end()) {
            try {
                (void)ParseCondition(*until);
            } catch (const CommandError&) {
            }
        }
        try {
            (void)ParsePointerTarget(parsed.request->args);
        } catch (const CommandError&) {
        }
    }
    return 0;
}
