// analytics_report: prints a summary of the game's local analytics log.
//
//     analytics_report [--play-time-property NAME] LOG
//
// LOG is the JSON-lines log (analytics.jsonl in the game's data folder), or "-" for standard
// input. The summary: records read and lines skipped, first and last time seen, play time,
// user properties now, event counts with the counts of their parameter values. Exit status:
// 0 printed, 1 the log could not be opened, 2 wrong arguments.
#include <iostream>
#include <string>
#include <string_view>

#include "services/analytics/LogReader.h"

namespace {

int Usage() {
    std::cerr << "usage: analytics_report [--play-time-property NAME] LOG\n"
                 "  LOG  the analytics log (analytics.jsonl in the data folder), or - for stdin\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string playTimeProperty(services::analytics::kDefaultPlayTimeProperty);
    std::string path;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--play-time-property" && i + 1 < argc) {
            playTimeProperty = argv[++i];
        } else if (argument == "-h" || argument == "--help") {
            Usage();
            return 0;
        } else if (path.empty() && (argument == "-" || !argument.starts_with("-"))) {
            path = argument;
        } else {
            return Usage();
        }
    }
    if (path.empty()) return Usage();

    services::analytics::LogContents contents;
    if (path == "-") {
        contents = services::analytics::ReadLog(std::cin);
    } else {
        std::string error;
        auto read = services::analytics::ReadLogFile(path, &error);
        if (!read) {
            std::cerr << "analytics_report: " << error << "\n";
            return 1;
        }
        contents = std::move(*read);
    }
    std::cout << services::analytics::FormatSummary(
        services::analytics::Summarize(contents, playTimeProperty));
    return 0;
}
