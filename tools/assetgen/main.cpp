// assetgen: renders the game's sound and packs its art, from the sources in game/assets.
// The build runs it (game/assets/CMakeLists.txt); it can also be run by hand to listen to
// a source while writing it.
//
//   assetgen sound SCORE.json OUT.ogg|OUT.wav
//       Synthesises a score and prints one line of measurements (length, peak, RMS, limiting,
//       and for one-shots the loudness of their loudest 0.4 s, A-weighted).
//   assetgen loudness FILE.wav ...
//       Prints the peak and that loudness of finished sound files, one line each, loudest
//       first, with each file's distance from the loudest: the balance of the effects.
//   assetgen atlas SHEET.json SVG_BASE TEXTURE_BASE PADDING NAME=PICTURE.svg:WxH[@PAGE] ...
//       Packs the pictures, page by page, and writes the sheet and for each page the SVG that
//       rsvg-convert turns into its texture: SVG_BASE.svg -> TEXTURE_BASE.png for the pictures
//       that name no page, SVG_BASE-PAGE.svg -> TEXTURE_BASE-PAGE.png for page PAGE (the sheet
//       names the textures by those file names).
//
// Exit status 0 on success; 1 with a message on standard error when a source is wrong or a
// file cannot be written, so the build stops at the faulty asset.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Atlas.h"
#include "Loudness.h"
#include "Render.h"
#include "Score.h"
#include "SoundFile.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: assetgen sound SCORE.json OUT.ogg|OUT.wav\n"
                 "       assetgen atlas SHEET.json SVG_BASE TEXTURE_BASE PADDING "
                 "NAME=PICTURE.svg:WxH[@PAGE] ...\n"
                 "       assetgen loudness FILE.wav ...\n");
    return 2;
}

void WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) throw std::runtime_error(path + ": cannot be written");
}

int Sound(const std::string& scorePath, const std::string& outPath) {
    const assetgen::Score score = assetgen::LoadScore(scorePath);
    const assetgen::Rendered r = assetgen::RenderScore(score);
    assetgen::WriteSound(outPath, r.samples);
    const double seconds = static_cast<double>(r.frames) / assetgen::kRate;
    if (r.loop)
        std::printf(
            "%s: loop of %d bars, %.3f s (%lld frames), peak %.2f dBFS, RMS %.2f dBFS, "
            "limiter down to %.2f dB on %.2f %% of frames\n",
            score.name.c_str(), score.bars, seconds, static_cast<long long>(r.frames),
            assetgen::GainToDb(r.peak), r.rmsDb, r.maxReductionDb, 100.0 * r.limitedShare);
    else
        std::printf(
            "%s: one-shot, %.3f s, peak %.2f dBFS, RMS %.2f dBFS, loudness %.2f dB(A) (loudest 0.4 "
            "s%s), "
            "limiter down to %.2f dB\n",
            score.name.c_str(), seconds, assetgen::GainToDb(r.peak), r.rmsDb, r.loudnessDbA,
            score.mix.loudnessDb ? ", balanced" : "", r.maxReductionDb);
    return 0;
}

int Loudness(int argc, char** argv) {
    if (argc < 3) return Usage();
    struct Row {
        std::string name;
        double peakDb;
        double loudnessDbA;
    };
    std::vector<Row> rows;
    for (int i = 2; i < argc; ++i) {
        const std::vector<float> samples = assetgen::ReadSound(argv[i]);
        std::string name = argv[i];
        name = name.substr(name.find_last_of('/') + 1);
        rows.push_back({name, assetgen::GainToDb(assetgen::Peak(samples)),
                        assetgen::LoudestWindowDbA(samples)});
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.loudnessDbA > b.loudnessDbA; });
    std::printf("%-24s %10s %14s %10s\n", "file", "peak dBFS", "loudest dB(A)", "to top dB");
    for (const Row& row : rows)
        std::printf("%-24s %10.2f %14.2f %10.2f\n", row.name.c_str(), row.peakDb, row.loudnessDbA,
                    row.loudnessDbA - rows.front().loudnessDbA);
    return 0;
}

assetgen::AtlasPicture ParsePicture(std::string arg) {
    assetgen::AtlasPicture p;
    const auto colon = arg.rfind(':');
    if (const auto at = arg.rfind('@');
        at != std::string::npos && colon != std::string::npos && at > colon) {
        p.page = arg.substr(at + 1);
        arg.resize(at);
    }
    const auto eq = arg.find('=');
    const auto x = arg.rfind('x');
    if (eq == std::string::npos || colon == std::string::npos || x == std::string::npos ||
        colon < eq || x < colon)
        throw std::runtime_error("'" + arg + "' is not NAME=PICTURE.svg:WxH");
    p.name = arg.substr(0, eq);
    p.svgPath = arg.substr(eq + 1, colon - eq - 1);
    p.width = std::atoi(arg.c_str() + colon + 1);
    p.height = std::atoi(arg.c_str() + x + 1);
    return p;
}

int Atlas(int argc, char** argv) {
    if (argc < 7) return Usage();
    std::vector<assetgen::AtlasPicture> pictures;
    for (int i = 6; i < argc; ++i) pictures.push_back(ParsePicture(argv[i]));
    const std::vector<assetgen::AtlasPage> pages =
        assetgen::PackAtlasPages(std::move(pictures), std::atoi(argv[5]));
    WriteText(argv[2], assetgen::AtlasSheetJson(pages, argv[4]));
    for (const assetgen::AtlasPage& page : pages) {
        WriteText(assetgen::PageFileName(argv[3], page.name, ".svg"),
                  assetgen::AtlasSvg(page.layout));
        std::printf("%s: %zu pictures in %d x %d%s%s\n", argv[2], page.layout.placements.size(),
                    page.layout.width, page.layout.height, page.name.empty() ? "" : " on page ",
                    page.name.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    try {
        if (command == "sound" && argc == 4) return Sound(argv[2], argv[3]);
        if (command == "atlas") return Atlas(argc, argv);
        if (command == "loudness") return Loudness(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "assetgen: %s\n", e.what());
        return 1;
    }
    return Usage();
}
