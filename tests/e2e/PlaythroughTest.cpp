// A scripted player going through every stage of the built app, headless, by the automation
// protocol alone: it knows the objects' names and the fields the game exposes, taps and drags
// like a finger, and waits for states with "until" conditions (or, for what only the trace
// shows, frame by frame until the trace has it).
//
// From the title it goes through the game select into each of the fifteen stages from its
// stage select, plays it to the end, checks the celebration (the fanfare, "game.complete" and
// the final flash wave over every item) and goes back to the game select. One stage of each
// kind is retried after its completion and played again on the fresh board.
//
// The pairs items share one name (and path), and so do the puzzle pieces, so the protocol
// reads the fields of the first of them only; the player finds pairs and cells the way a
// child does, by trying, and sees success in the exposed counters, the trace and where a
// piece comes to rest.
//
// FYNDLE_SHOTS_DIR, when set, receives for the first case a screenshot of every stage about a
// second after its start and two seconds after its fanfare: <dir>/<stage>-start.png and
// <dir>/<stage>-complete.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "AppRunFixture.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kStart = "2024-05-01T09:00:00Z";
constexpr double kFlashRowStep = 0.2;     // pairs: the flash wave goes by thirds of the board
constexpr double kDragFlashStep = 1.0 / 15;  // drag games: one piece after the other

enum class Kind { Pairs, Silhouette, Puzzle };

struct Stage {
    const char* kind;  // its card on the game select
    const char* id;
    Kind play;
    bool retry;  // played a second time after a retry
};

const Stage kStages[] = {
    {"Game01", "0101", Kind::Pairs, true},       {"Game01", "0102", Kind::Pairs, false},
    {"Game01", "0103", Kind::Pairs, false},      {"Game01", "0104", Kind::Pairs, false},
    {"Game01", "0105", Kind::Pairs, false},      {"Game02", "0204", Kind::Silhouette, true},
    {"Game02", "0206", Kind::Silhouette, false}, {"Game02", "0207", Kind::Silhouette, false},
    {"Game02", "0208", Kind::Silhouette, false}, {"Game02", "0209", Kind::Silhouette, false},
    {"Game03", "0304", Kind::Puzzle, true},      {"Game03", "0305", Kind::Puzzle, false},
    {"Game03", "0306", Kind::Puzzle, false},     {"Game03", "0307", Kind::Puzzle, false},
    {"Game03", "0309", Kind::Puzzle, false},
};

struct Case {
    int seed;
    const char* profile;
};
void PrintTo(const Case& c, std::ostream* out) { *out << "seed " << c.seed << " on " << c.profile; }

json FieldIs(const std::string& object, const std::string& component, const std::string& field, const json& value) {
    return {{"field", {{"object", object}, {"component", component}, {"field", field}, {"equals", value}}}};
}
json Shown(const std::string& canvas) { return FieldIs(canvas, "UguiCanvas", "shown", true); }

struct Point {
    double x = 0, y = 0;
};
Point CenterOf(const json& described) { return {described["center"]["x"].get<double>(), described["center"]["y"].get<double>()}; }
double Distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }
json At(Point p) { return {{"x", p.x}, {"y", p.y}}; }

// The trace read as it grows: each poll parses only the lines written since the last one.
class TraceTail {
public:
    explicit TraceTail(fs::path path) : path_(std::move(path)) {}
    const std::vector<json>& Poll() {
        std::ifstream in(path_, std::ios::binary);
        in.seekg(static_cast<std::streamoff>(offset_));
        for (std::string line; std::getline(in, line);) {
            if (in.eof()) break;  // a line still being written
            offset_ += line.size() + 1;
            json parsed = json::parse(line, nullptr, false);
            if (!parsed.is_discarded()) lines_.push_back(std::move(parsed));
        }
        return lines_;
    }
    std::size_t size() { return Poll().size(); }

private:
    fs::path path_;
    std::size_t offset_ = 0;
    std::vector<json> lines_;
};

class PlaythroughTest : public e2e::AppRunFixture, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override {
        AppRunFixture::SetUp();
        const fs::path clip = fs::path(FYNDLE_APP_PATH).parent_path() / "assets" / "sound";
        ASSERT_TRUE(fs::exists(clip)) << clip << " is missing: build the `assets` target";
        if (const char* shots = std::getenv("FYNDLE_SHOTS_DIR"); shots && *shots && GetParam().seed == kShotSeed) {
            shotsDir_ = shots;
            fs::create_directories(shotsDir_);
        }
    }

    static constexpr int kShotSeed = 1;

    json Do(const json& request) {
        json answer = app_->Send(request);
        EXPECT_EQ(answer["ok"], true) << request.dump() << "\n -> " << answer.dump();
        return answer;
    }
    json Get(const std::string& object, const std::string& component, const std::string& field) {
        return Do({{"cmd", "get"}, {"object", object}, {"component", component}, {"field", field}})["value"];
    }
    bool StepUntil(const json& condition, int limit) {
        return Do({{"cmd", "step"}, {"until", condition}, {"frames", limit}})["met"] == true;
    }
    int Frame() { return Do({{"cmd", "time"}})["frame"].get<int>(); }
    // Taps a button and runs the frame that delivers it.
    void Press(const std::string& button) {
        const json answer = Do({{"cmd", "tap"}, {"object", button}, {"wait", true}});
        EXPECT_EQ(answer["hits"], answer["object"]) << "the tap on " << button << " lands elsewhere";
    }
    std::vector<json> FindAll(const std::string& name) {
        return Do({{"cmd", "find"}, {"name", name}, {"all", true}})["objects"].get<std::vector<json>>();
    }
    std::vector<std::string> ChildNames(const std::string& object) {
        std::vector<std::string> names;
        const json answer = Do({{"cmd", "hierarchy"}, {"object", object}, {"depth", 1}});
        for (const json& child : answer["object"]["children"]) names.push_back(child["name"]);
        return names;
    }
    // Runs frame by frame until a trace line from `from` on satisfies `match` (at most `limit`
    // frames); that line, or null.
    json StepUntilTraced(std::size_t from, const std::function<bool(const json&)>& match, int limit) {
        for (int frame = 0;; ++frame) {
            const std::vector<json>& lines = trace_->Poll();
            for (std::size_t i = from; i < lines.size(); ++i)
                if (match(lines[i])) return lines[i];
            if (frame == limit) return nullptr;
            Do({{"cmd", "step"}});
        }
    }
    static std::function<bool(const json&)> Is(const std::string& ev, const std::string& key, const json& value) {
        return [=](const json& line) { return line["ev"] == ev && line.contains(key) && line[key] == value; };
    }
    std::vector<json> Since(std::size_t from, const std::string& ev) {
        const std::vector<json>& lines = trace_->Poll();
        std::vector<json> out;
        for (std::size_t i = from; i < lines.size(); ++i)
            if (lines[i]["ev"] == ev) out.push_back(lines[i]);
        return out;
    }
    void Shot(const std::string& stage, const char* when, double after) {
        if (shotsDir_.empty()) return;
        Do({{"cmd", "run"}, {"seconds", after}});
        Do({{"cmd", "screenshot"}, {"path", (shotsDir_ / (stage + "-" + when + ".png")).string()}});
    }
    // A drag with enough move steps for the piece's smoothing (0.3 of the gap per step at
    // 60 fps, so it trails a moving finger by about 2.3 steps) to come within a tenth of the
    // snap radius of the finger: a step at most 8 px.
    json Drag(Point from, Point to) {
        const int frames = std::max(30, static_cast<int>(std::ceil(Distance(from, to) / 8)));
        return Do({{"cmd", "drag"}, {"from", At(from)}, {"to", At(to)}, {"frames", frames}, {"wait", true}});
    }

    // ---- the stages ----------------------------------------------------------------------

    // Waits for the stage's start from its stage select, or from a retry; the trace index of
    // its "game.start".
    std::size_t AwaitStart(const std::string& id, std::size_t from) {
        const json start = StepUntilTraced(from, Is("game.start", "stage", id), 600);
        EXPECT_FALSE(start.is_null()) << "Game" << id << " did not start";
        EXPECT_TRUE(StepUntil(Shown("CanvasGame"), 60));
        return trace_->size();
    }

    // The pairs board: the first item's entry ends when everyone's does (they all start at
    // once). Pairs are found by trying two items, waiting until the board takes taps again and
    // reading the game's count of pairs found.
    void PlayPairs(const std::string& id) {
        const std::string item = "Item" + id;
        Do({{"cmd", "step"}});
        ASSERT_TRUE(StepUntil(FieldIs(item, "Transform", "localPosition", {{"x", 0}, {"y", 0}, {"z", 0}}), 120))
            << "the items did not come to rest";
        EXPECT_EQ(Get("GameController", "Game01", "stageId"), id);
        EXPECT_EQ(Get("GameController", "Game01", "correctCount"), 0);
        const std::vector<json> items = FindAll(item);
        ASSERT_EQ(items.size(), 8u);
        const std::string firstType = Get(item, "Item01", "type");
        EXPECT_EQ(firstType.size(), 2u);
        EXPECT_TRUE(firstType >= "01" && firstType <= "09") << firstType;

        std::vector<bool> found(items.size(), false);
        int tries = 0;
        for (std::size_t a = 0; a < items.size(); ++a) {
            for (std::size_t b = a + 1; b < items.size() && !found[a]; ++b) {
                if (found[b]) continue;
                const int before = Get("GameController", "Game01", "correctCount").get<int>();
                for (std::size_t k : {a, b}) {
                    const json tap = Do({{"cmd", "tap"}, {"x", CenterOf(items[k]).x}, {"y", CenterOf(items[k]).y},
                                         {"wait", true}});
                    EXPECT_EQ(tap["hits"], items[k]["path"]);
                }
                EXPECT_EQ(Get(item, "Item01", "canClick"), false) << "the board takes taps while judging";
                ASSERT_TRUE(StepUntil(FieldIs(item, "Item01", "canClick", true), 240)) << "the board stays locked";
                ++tries;
                const int after = Get("GameController", "Game01", "correctCount").get<int>();
                ASSERT_LE(after - before, 1);
                if (after > before) found[a] = found[b] = true;
            }
            ASSERT_TRUE(found[a]) << "no partner for item " << a;
        }
        EXPECT_EQ(Get("GameController", "Game01", "correctCount"), 4);
        EXPECT_EQ(Get(item, "Item01", "isOpen"), true);
        std::printf("  Game%s: 4 pairs in %d tries\n", id.c_str(), tries);
    }

    // The silhouettes: every figure has its own name, so each is matched to its silhouette by
    // type and watched until it sits there.
    void PlaySilhouette(std::vector<std::string>& pieces) {
        pieces = ChildNames("Items");
        const std::vector<std::string> targets = ChildNames("Targets");
        ASSERT_GE(pieces.size(), 4u);
        ASSERT_EQ(pieces.size(), targets.size());
        for (const std::string& name : pieces) {
            SCOPED_TRACE(name);
            const std::string piece = "Items/" + name;
            const json type = Get(piece, "Draggable", "type");
            EXPECT_EQ(Get(piece, "Draggable", "canDrag"), true);
            std::string target;
            for (const std::string& t : targets)
                if (Get("Targets/" + t, "ShapeSnapTarget", "type") == type) target = "Targets/" + t;
            ASSERT_FALSE(target.empty()) << "no silhouette of type " << type;
            const Point from = CenterOf(Do({{"cmd", "find"}, {"path", piece}}));
            const Point to = CenterOf(Do({{"cmd", "find"}, {"path", target}}));
            EXPECT_EQ(Drag(from, to)["hits"], piece);
            ASSERT_TRUE(StepUntil(FieldIs(piece, "Draggable", "isCorrect", true), 60)) << "did not snap";
            const Point rest = CenterOf(Do({{"cmd", "find"}, {"path", piece}}));
            EXPECT_LT(Distance(rest, to), 1.0) << "not on its silhouette";
        }
    }

    // The puzzle: the pieces and the cells each share a name; the "fig" pictures under them
    // show where they are. Each piece is tried on the free cells (its own place in the row
    // first) until it snaps: its correct sound plays and it comes to rest on the cell.
    void PlayPuzzle(std::vector<std::string>& pieces) {
        auto figs = [this](const std::string& parent) {
            std::vector<Point> out;
            for (const json& fig : FindAll("fig"))
                if (fig["path"].get<std::string>().rfind(parent + "/", 0) == 0) out.push_back(CenterOf(fig));
            return out;
        };
        const std::vector<Point> cells = figs("Cells");
        ASSERT_EQ(cells.size(), 6u);
        pieces = ChildNames("Pieces");
        ASSERT_EQ(pieces.size(), cells.size());
        EXPECT_EQ(Get("Pieces/" + pieces[0], "Draggable", "type"), Get("Cells/" + pieces[0], "ShapeSnapTarget", "type"));
        std::vector<bool> filled(cells.size(), false);
        int wrong = 0;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            bool placed = false;
            for (std::size_t n = 0; n < cells.size() && !placed; ++n) {
                const std::size_t c = (i + n) % cells.size();
                if (filled[c]) continue;
                const Point from = figs("Pieces")[i];
                const std::size_t mark = trace_->size();
                EXPECT_EQ(Drag(from, cells[c])["hits"], "Pieces/" + pieces[i]);
                placed = !StepUntilTraced(mark, Is("audio.oneShot", "clip", "game03_correct"), 30).is_null();
                if (placed) {
                    Do({{"cmd", "step"}});
                    EXPECT_LT(Distance(figs("Pieces")[i], cells[c]), 1.0) << "piece " << i << " not on its cell";
                    filled[c] = true;
                } else {
                    ++wrong;
                }
            }
            ASSERT_TRUE(placed) << "piece " << i << " fits no cell";
        }
        EXPECT_EQ(Get("Pieces/" + pieces[0], "Draggable", "isCorrect"), true);
        if (wrong) std::printf("  %d wrong drops\n", wrong);
    }

    // Plays the stage from the dealt board to the end and checks the celebration.
    void PlayToCompletion(const Stage& stage, std::size_t started) {
        const std::string id = stage.id;
        std::vector<std::string> pieces;  // the loose pieces' names, in the order of the board
        if (stage.play == Kind::Pairs) PlayPairs(id);
        else if (stage.play == Kind::Silhouette) PlaySilhouette(pieces);
        else PlayPuzzle(pieces);
        if (HasFatalFailure()) return;

        const json complete = StepUntilTraced(started, Is("game.complete", "stage", id), 300);
        ASSERT_FALSE(complete.is_null()) << "Game" << id << " never completed";
        const int at = complete["f"].get<int>();
        const std::vector<json> fanfares = Since(started, "audio.oneShot");
        std::vector<int> fanfareFrames;
        for (const json& s : fanfares)
            if (s["clip"] == "game01_complete") fanfareFrames.push_back(s["f"].get<int>());
        EXPECT_EQ(fanfareFrames, std::vector<int>{at}) << "the fanfare plays once, with the effect";
        EXPECT_EQ(Since(started, "game.complete").size(), 1u);

        // The flashes: one per found item on its arrival (two per pair), then the final wave in
        // the completion's frame over every item, in the board's order.
        std::vector<json> wave;
        std::size_t early = 0;
        for (const json& flash : Since(started, "item.flash")) {
            if (flash["f"].get<int>() == at) wave.push_back(flash);
            else {
                ++early;
                EXPECT_LT(flash["f"].get<int>(), at);
                EXPECT_EQ(flash["delay"], 0.0);
            }
        }
        const std::size_t count = stage.play == Kind::Pairs ? 8u : pieces.size();
        EXPECT_EQ(early, count) << "flashes on arrival";
        ASSERT_EQ(wave.size(), count) << "the final flash wave";
        for (std::size_t i = 0; i < wave.size(); ++i) {
            const bool pairs = stage.play == Kind::Pairs;
            const double delay = pairs ? static_cast<double>(i / 3) * kFlashRowStep : static_cast<double>(i) * kDragFlashStep;
            EXPECT_NEAR(wave[i]["delay"].get<double>(), delay, 1e-6) << "flash " << i;
            EXPECT_EQ(wave[i]["object"], pairs ? "Item" + id : pieces[i]) << "flash " << i;
        }
    }

    // The board a retry deals: nothing open, nothing in place.
    void CheckFreshBoard(const Stage& stage) {
        if (stage.play == Kind::Pairs) {
            EXPECT_EQ(Get("GameController", "Game01", "correctCount"), 0);
            EXPECT_EQ(FindAll(std::string("Item") + stage.id).size(), 8u);
            EXPECT_EQ(Get(std::string("Item") + stage.id, "Item01", "isOpen"), false);
            EXPECT_EQ(Get(std::string("Item") + stage.id, "Item01", "canClick"), true);
        } else if (stage.play == Kind::Silhouette) {
            for (const std::string& name : ChildNames("Items")) {
                EXPECT_EQ(Get("Items/" + name, "Draggable", "isCorrect"), false) << name;
                EXPECT_EQ(Get("Items/" + name, "Draggable", "canDrag"), true) << name;
            }
        } else {
            EXPECT_EQ(ChildNames("Pieces").size(), 6u);
            EXPECT_EQ(Get("Pieces/Piece (Clone)", "Draggable", "isCorrect"), false);
            std::vector<Point> cells, loose;
            for (const json& fig : FindAll("fig"))
                (fig["path"].get<std::string>().rfind("Cells/", 0) == 0 ? cells : loose).push_back(CenterOf(fig));
            for (Point p : loose)
                for (Point c : cells) EXPECT_GT(Distance(p, c), 50.0) << "a loose piece starts on a cell";
        }
    }

    void PlayStage(const Stage& stage) {
        const std::string game = std::string("Game") + stage.id;
        SCOPED_TRACE(game);
        const std::string select = std::string("CanvasStageSelect") + stage.kind;
        Press(std::string("CanvasGameSelect/Button") + stage.kind);
        ASSERT_TRUE(StepUntil(Shown(select), 120)) << select << " did not show";
        const std::size_t before = trace_->size();
        Press(select + "/Button" + game);
        std::size_t started = AwaitStart(stage.id, before);
        Shot(game, "start", 1.0);
        PlayToCompletion(stage, started);
        if (HasFatalFailure()) return;
        Shot(game, "complete", 2.0);

        if (stage.retry) {
            const std::size_t mark = trace_->size();
            Press("CanvasGame/ButtonRetry");
            started = AwaitStart(stage.id, mark);
            CheckFreshBoard(stage);
            PlayToCompletion(stage, started);
            if (HasFatalFailure()) return;
        }
        Press("CanvasGame/ButtonBack");
        ASSERT_TRUE(StepUntil(Shown("CanvasGameSelect"), 600)) << "not back at the game select";
        EXPECT_TRUE(StepUntil({{"sceneUnloaded", game}}, 1));
    }

    std::unique_ptr<e2e::AppProcess> app_;
    std::unique_ptr<TraceTail> trace_;
    fs::path shotsDir_;
};

TEST_P(PlaythroughTest, EveryStageFromItsStageSelectToItsCelebrationAndBack) {
    const auto began = std::chrono::steady_clock::now();
    const Case& c = GetParam();
    app_ = Start("run", {"--automation", "--settings", Settings("config", {{"testMode", true}}).string(), "--time", kStart,
                         "--seed", std::to_string(c.seed), "--profile", c.profile});
    trace_ = std::make_unique<TraceTail>(TracePath("run"));
    ASSERT_TRUE(StepUntil(Shown("CanvasTitle"), 600)) << Stderr("run");
    Press("CanvasTitle/ButtonStart");
    ASSERT_TRUE(StepUntil(Shown("CanvasGameSelect"), 120));

    for (const Stage& stage : kStages) {
        PlayStage(stage);
        if (HasFatalFailure()) return;
    }
    const int frames = Frame();
    Do({{"cmd", "quit"}});
    EXPECT_EQ(app_->Wait(), 0) << Stderr("run");

    const std::vector<json>& trace = trace_->Poll();
    std::vector<std::string> started;
    for (const json& line : Events(trace, "game.start")) started.push_back(line["stage"]);
    std::vector<std::string> expected;
    for (const Stage& stage : kStages) {
        expected.push_back(stage.id);
        if (stage.retry) expected.push_back(stage.id);
    }
    EXPECT_EQ(started, expected);
    const std::vector<std::string> errors = Errors(trace);
    EXPECT_TRUE(errors.empty()) << errors.size() << " errors logged, the first: " << errors.front();

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("seed %d on %s: %d frames (%.1f s of game time) in %.2f s\n", c.seed, c.profile, frames,
                frames / 60.0, seconds);
    RecordProperty("wallSeconds", std::to_string(seconds));
}

INSTANTIATE_TEST_SUITE_P(Seeds, PlaythroughTest,
                         ::testing::Values(Case{1, "android-phone-ja"}, Case{2, "desktop"},
                                           Case{3, "android-phone-ja"}),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             return "Seed" + std::to_string(param.param.seed);
                         });

}  // namespace
