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
// The pairs items share one name (and path), and so do the puzzle pieces and cells; the
// player tells them apart by the protocol's "index" (their place in "find" with "all"), reads
// every card's and piece's type, taps exactly the pairs and drops each piece straight onto its
// own cell, and sees success in the exposed counters, the trace and where a piece comes to
// rest.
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
#include <map>
#include <string>
#include <vector>

#include "AppRunFixture.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kStart = "2024-05-01T09:00:00Z";
constexpr double kFlashRowStep = 0.2;        // pairs: the flash wave goes by thirds of the board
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
void PrintTo(const Case& c, std::ostream* out) {
    *out << "seed " << c.seed << " on " << c.profile;
}

using e2e::FieldIs;
// The same of the index-th object of that name or path.
json FieldIs(const std::string& object, std::size_t index, const std::string& component,
             const std::string& field, const json& value) {
    json condition = FieldIs(object, component, field, value);
    condition["field"]["index"] = index;
    return condition;
}

// One of several objects of one name: the name and its place among them.
struct Named {
    std::string name;
    std::size_t index = 0;
};
// Children's names as the protocol tells them apart: each with its place among the siblings
// of the same name (so the index of "Parent/Name" when no other parent of that name exists).
std::vector<Named> Indexed(const std::vector<std::string>& names) {
    std::vector<Named> out;
    for (const std::string& name : names)
        out.push_back(
            {name, static_cast<std::size_t>(std::count_if(
                       out.begin(), out.end(), [&](const Named& n) { return n.name == name; }))});
    return out;
}
using e2e::Shown;

struct Point {
    double x = 0, y = 0;
};
Point CenterOf(const json& described) {
    return {described["center"]["x"].get<double>(), described["center"]["y"].get<double>()};
}
double Distance(Point a, Point b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}
json At(Point p) {
    return {{"x", p.x}, {"y", p.y}};
}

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
        if (const char* shots = std::getenv("FYNDLE_SHOTS_DIR");
            shots && *shots && GetParam().seed == kShotSeed) {
            shotsDir_ = shots;
            fs::create_directories(shotsDir_);
        }
    }

    static constexpr int kShotSeed = 1;

    // The fixture's requests, to this test's app.
    json Do(const json& request) { return AppRunFixture::Do(*app_, request); }
    json Get(const std::string& object, const std::string& component, const std::string& field) {
        return AppRunFixture::Get(*app_, object, component, field);
    }
    json Get(const std::string& object, std::size_t index, const std::string& component,
             const std::string& field) {
        return Do({{"cmd", "get"},
                   {"object", object},
                   {"index", index},
                   {"component", component},
                   {"field", field}})["value"];
    }
    Point CenterAt(const std::string& path, std::size_t index) {
        const json found = Do({{"cmd", "find"}, {"path", path}, {"index", index}});
        EXPECT_EQ(found["index"], index) << path;
        return CenterOf(found);
    }
    bool StepUntil(const json& condition, int limit) {
        return AppRunFixture::StepUntil(*app_, condition, limit) >= 0;
    }
    int Frame() { return Do({{"cmd", "time"}})["frame"].get<int>(); }
    // Taps a button and runs the frame that delivers it.
    void Press(const std::string& button) {
        const json answer = Do({{"cmd", "tap"}, {"object", button}, {"wait", true}});
        EXPECT_EQ(answer["hits"], answer["object"])
            << "the tap on " << button << " lands elsewhere";
    }
    std::vector<json> FindAll(const std::string& name) {
        return Do({{"cmd", "find"}, {"name", name}, {"all", true}})["objects"]
            .get<std::vector<json>>();
    }
    std::vector<std::string> ChildNames(const std::string& object) {
        std::vector<std::string> names;
        const json answer = Do({{"cmd", "hierarchy"}, {"object", object}, {"depth", 1}});
        for (const json& child : answer["object"]["children"]) names.push_back(child["name"]);
        return names;
    }
    // Runs frame by frame until a trace line from `from` on satisfies `match` (at most `limit`
    // frames); that line, or null.
    json StepUntilTraced(std::size_t from, const std::function<bool(const json&)>& match,
                         int limit) {
        for (int frame = 0;; ++frame) {
            const std::vector<json>& lines = trace_->Poll();
            for (std::size_t i = from; i < lines.size(); ++i)
                if (match(lines[i])) return lines[i];
            if (frame == limit) return nullptr;
            Do({{"cmd", "step"}});
        }
    }
    static std::function<bool(const json&)> Is(const std::string& ev, const std::string& key,
                                               const json& value) {
        return [=](const json& line) {
            return line["ev"] == ev && line.contains(key) && line[key] == value;
        };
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
        return Do({{"cmd", "drag"},
                   {"from", At(from)},
                   {"to", At(to)},
                   {"frames", frames},
                   {"wait", true}});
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
    // once). Every card's type is read by its index; the two cards of each type are tapped one
    // after the other, and the game's count of pairs found goes up by one each time.
    void PlayPairs(const std::string& id, std::vector<Named>& board) {
        const std::string item = "Item" + id;
        Do({{"cmd", "step"}});
        ASSERT_TRUE(StepUntil(
            FieldIs(item, "Transform", "localPosition", {{"x", 0}, {"y", 0}, {"z", 0}}), 120))
            << "the items did not come to rest";
        EXPECT_EQ(Get("GameController", "Game01", "stageId"), id);
        EXPECT_EQ(Get("GameController", "Game01", "correctCount"), 0);
        const std::vector<json> items = FindAll(item);
        ASSERT_EQ(items.size(), 8u);
        std::map<std::string, std::vector<std::size_t>> byType;
        for (std::size_t k = 0; k < items.size(); ++k) {
            ASSERT_EQ(items[k]["index"], k);
            board.push_back({item, k});
            const std::string type = Get(item, k, "Item01", "type");
            EXPECT_EQ(type.size(), 2u);
            EXPECT_TRUE(type >= "01" && type <= "09") << type;
            byType[type].push_back(k);
        }
        ASSERT_EQ(byType.size(), 4u) << "four pairs of four pictures";

        int pairs = 0;
        for (const auto& [type, pair] : byType) {
            SCOPED_TRACE("type " + type);
            ASSERT_EQ(pair.size(), 2u);
            for (std::size_t k : pair) {
                EXPECT_EQ(Get(item, k, "Item01", "isOpen"), false) << "item " << k;
                const json tap =
                    Do({{"cmd", "tap"}, {"object", item}, {"index", k}, {"wait", true}});
                EXPECT_EQ(tap["index"], k);
                EXPECT_EQ(tap["hits"], items[k]["path"]);
                EXPECT_LT(Distance(CenterOf({{"center", tap["at"]}}), CenterOf(items[k])), 1e-3);
            }
            EXPECT_EQ(Get(item, pair[0], "Item01", "canClick"), false)
                << "the board takes taps while judging";
            ASSERT_TRUE(StepUntil(FieldIs(item, pair[0], "Item01", "canClick", true), 240))
                << "the board stays locked";
            EXPECT_EQ(Get("GameController", "Game01", "correctCount"), ++pairs);
            for (std::size_t k : pair)
                EXPECT_EQ(Get(item, k, "Item01", "isOpen"), true) << "item " << k;
        }
        EXPECT_EQ(Get("GameController", "Game01", "correctCount"), 4);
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
            ASSERT_TRUE(StepUntil(FieldIs(piece, "Draggable", "isCorrect", true), 60))
                << "did not snap";
            const Point rest = CenterOf(Do({{"cmd", "find"}, {"path", piece}}));
            EXPECT_LT(Distance(rest, to), 1.0) << "not on its silhouette";
        }
    }

    // The puzzle: the pieces and the cells share their names, so each is read by its index:
    // every loose piece's type and every cell's, then each piece is dragged (by its "fig"
    // picture) straight onto the cell of its type; it snaps there at once, with its sound.
    void PlayPuzzle(std::vector<Named>& pieces) {
        pieces = Indexed(ChildNames("Pieces"));
        const std::vector<Named> cells = Indexed(ChildNames("Cells"));
        ASSERT_EQ(cells.size(), 6u);
        ASSERT_EQ(pieces.size(), cells.size());
        std::vector<json> cellTypes;
        for (const Named& cell : cells) {
            cellTypes.push_back(Get("Cells/" + cell.name, cell.index, "ShapeSnapTarget", "type"));
            EXPECT_EQ(std::count(cellTypes.begin(), cellTypes.end(), cellTypes.back()), 1)
                << "two cells of one type";
        }
        std::vector<bool> filled(cells.size(), false);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            SCOPED_TRACE("piece " + std::to_string(i));
            const std::string piece = "Pieces/" + pieces[i].name;
            const std::size_t at = pieces[i].index;
            const json type = Get(piece, at, "Draggable", "type");
            EXPECT_EQ(Get(piece, at, "Draggable", "isCorrect"), false);
            const auto own = std::find(cellTypes.begin(), cellTypes.end(), type);
            ASSERT_NE(own, cellTypes.end()) << "no cell of type " << type;
            const auto c = static_cast<std::size_t>(own - cellTypes.begin());
            ASSERT_FALSE(filled[c]) << "two pieces of type " << type;
            const Point to = CenterAt("Cells/" + cells[c].name + "/fig", cells[c].index);
            const std::size_t mark = trace_->size();
            EXPECT_EQ(Drag(CenterAt(piece + "/fig", at), to)["hits"], piece);
            ASSERT_TRUE(StepUntil(FieldIs(piece, at, "Draggable", "isCorrect", true), 30))
                << "did not snap";
            EXPECT_FALSE(
                StepUntilTraced(mark, Is("audio.oneShot", "clip", "game03_correct"), 30).is_null());
            Do({{"cmd", "step"}});
            EXPECT_LT(Distance(CenterAt(piece + "/fig", at), to), 1.0) << "not on its cell";
            filled[c] = true;
        }
        for (const Named& p : pieces)
            EXPECT_EQ(Get("Pieces/" + p.name, p.index, "Draggable", "isCorrect"), true);
    }

    // Plays the stage from the dealt board to the end and checks the celebration.
    void PlayToCompletion(const Stage& stage, std::size_t started) {
        const std::string id = stage.id;
        std::vector<Named> board;  // the items, in the order of the board
        if (stage.play == Kind::Pairs)
            PlayPairs(id, board);
        else if (stage.play == Kind::Silhouette) {
            std::vector<std::string> names;
            PlaySilhouette(names);
            board = Indexed(names);
        } else
            PlayPuzzle(board);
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
        // the completion's frame over every item once, in the board's order. A flash names its
        // object only, so the n-th flash of a name stands for the object of that name at index
        // n, and every item of the board must be met so.
        std::vector<json> wave;
        std::size_t early = 0;
        for (const json& flash : Since(started, "item.flash")) {
            if (flash["f"].get<int>() == at)
                wave.push_back(flash);
            else {
                ++early;
                EXPECT_LT(flash["f"].get<int>(), at);
                EXPECT_EQ(flash["delay"], 0.0);
            }
        }
        EXPECT_EQ(early, board.size()) << "flashes on arrival";
        ASSERT_EQ(wave.size(), board.size()) << "the final flash wave";
        std::map<std::string, std::size_t> seen;  // flashes of each name so far
        std::vector<std::string> flashed;
        for (std::size_t i = 0; i < wave.size(); ++i) {
            const bool pairs = stage.play == Kind::Pairs;
            const double delay = pairs ? static_cast<double>(i / 3) * kFlashRowStep
                                       : static_cast<double>(i) * kDragFlashStep;
            EXPECT_NEAR(wave[i]["delay"].get<double>(), delay, 1e-6) << "flash " << i;
            const std::string name = wave[i]["object"];
            const Named item{name, seen[name]++};
            flashed.push_back(item.name + "#" + std::to_string(item.index));
            EXPECT_EQ(item.name, board[i].name) << "flash " << i;
            EXPECT_EQ(item.index, board[i].index) << "flash " << i;
        }
        std::sort(flashed.begin(), flashed.end());
        EXPECT_EQ(std::adjacent_find(flashed.begin(), flashed.end()), flashed.end())
            << "an item flashed twice";
        if (stage.play == Kind::Pairs) {
            EXPECT_EQ(seen["Item" + id], FindAll("Item" + id).size());
        }
    }

    // The board a retry deals: nothing open, nothing in place.
    void CheckFreshBoard(const Stage& stage) {
        if (stage.play == Kind::Pairs) {
            EXPECT_EQ(Get("GameController", "Game01", "correctCount"), 0);
            const std::string item = std::string("Item") + stage.id;
            EXPECT_EQ(FindAll(item).size(), 8u);
            for (std::size_t k = 0; k < 8; ++k) {
                EXPECT_EQ(Get(item, k, "Item01", "isOpen"), false) << "item " << k;
                EXPECT_EQ(Get(item, k, "Item01", "canClick"), true) << "item " << k;
            }
        } else if (stage.play == Kind::Silhouette) {
            for (const std::string& name : ChildNames("Items")) {
                EXPECT_EQ(Get("Items/" + name, "Draggable", "isCorrect"), false) << name;
                EXPECT_EQ(Get("Items/" + name, "Draggable", "canDrag"), true) << name;
            }
        } else {
            const std::vector<Named> pieces = Indexed(ChildNames("Pieces"));
            EXPECT_EQ(pieces.size(), 6u);
            for (const Named& p : pieces)
                EXPECT_EQ(Get("Pieces/" + p.name, p.index, "Draggable", "isCorrect"), false)
                    << "piece " << p.index;
            std::vector<Point> cells, loose;
            for (const json& fig : FindAll("fig"))
                (fig["path"].get<std::string>().rfind("Cells/", 0) == 0 ? cells : loose)
                    .push_back(CenterOf(fig));
            for (Point p : loose)
                for (Point c : cells)
                    EXPECT_GT(Distance(p, c), 50.0) << "a loose piece starts on a cell";
        }
    }

    void PlayStage(const Stage& stage) {
        const std::string game = std::string("Game") + stage.id;
        SCOPED_TRACE(game);
        const std::string select = std::string("CanvasStageSelect") + stage.kind;
        Press(std::string("CanvasGameSelect/FitArea/Button") + stage.kind);
        ASSERT_TRUE(StepUntil(Shown(select), 120)) << select << " did not show";
        const std::size_t before = trace_->size();
        Press(select + "/FitArea/Button" + game);
        std::size_t started = AwaitStart(stage.id, before);
        Shot(game, "start", 1.0);
        PlayToCompletion(stage, started);
        if (HasFatalFailure()) return;
        Shot(game, "complete", 2.0);

        if (stage.retry) {
            const std::size_t mark = trace_->size();
            Press("CanvasGame/FitArea/ButtonRetry");
            started = AwaitStart(stage.id, mark);
            CheckFreshBoard(stage);
            PlayToCompletion(stage, started);
            if (HasFatalFailure()) return;
        }
        Press("CanvasGame/FitArea/ButtonBack");
        ASSERT_TRUE(StepUntil(Shown("CanvasGameSelect"), 600)) << "not back at the game select";
        EXPECT_TRUE(StepUntil({{"sceneUnloaded", game}}, 1));
        AnswerReviewRequest();
    }

    // On the third title start the review request asks once (within its retry interval): the
    // player answers later, like a child handing the phone back.
    void AnswerReviewRequest() {
        const json shown = {{"field",
                             {{"object", "TitleController"},
                              {"component", "TitleController"},
                              {"field", "reviewDialogShown"},
                              {"equals", true}}}};
        if (!StepUntil(shown, 0)) return;
        ++reviewRequests_;
        Press("CanvasReviewDialog/FitArea/Frame/ButtonLater");
        ASSERT_FALSE(StepUntil(shown, 0)) << "the review request stays up";
    }
    int reviewRequests_ = 0;

    // The app started for the case, on its title and then its game select.
    void StartAtTheGameSelect(const Case& c) {
        app_ = Start(
            "run", {"--automation", "--settings", Settings("config", {{"testMode", true}}).string(),
                    "--time", kStart, "--seed", std::to_string(c.seed), "--profile", c.profile});
        trace_ = std::make_unique<TraceTail>(TracePath("run"));
        ASSERT_TRUE(StepUntil(Shown("CanvasTitle"), 600)) << Stderr("run");
        Press("CanvasTitle/FitArea/ButtonStart");
        ASSERT_TRUE(StepUntil(Shown("CanvasGameSelect"), 120));
    }

    std::unique_ptr<e2e::AppProcess> app_;
    std::unique_ptr<TraceTail> trace_;
    fs::path shotsDir_;
};

TEST_P(PlaythroughTest, EveryStageFromItsStageSelectToItsCelebrationAndBack) {
    const auto began = std::chrono::steady_clock::now();
    const Case& c = GetParam();
    StartAtTheGameSelect(c);
    if (HasFatalFailure()) return;

    for (const Stage& stage : kStages) {
        PlayStage(stage);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(reviewRequests_, 1) << "the review request comes on the third title start, once";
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

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("seed %d on %s: %d frames (%.1f s of game time) in %.2f s\n", c.seed, c.profile,
                frames, frames / 60.0, seconds);
    RecordProperty("wallSeconds", std::to_string(seconds));
}

// A child mashing the game screen: a thousand taps a second for 30 s of game time at seeded
// random points (all but the back button), Retry among them, on a pairs stage. Afterwards one
// stage is loaded, nothing else, and the player plays a fresh board to its celebration.
TEST_P(PlaythroughTest, ATapStormLeavesOneStageThatStillPlaysToTheEnd) {
    const Case& c = GetParam();
    StartAtTheGameSelect(c);
    if (HasFatalFailure()) return;
    const Stage& stage = kStages[0];
    Press("CanvasGameSelect/FitArea/ButtonGame01");
    ASSERT_TRUE(StepUntil(Shown("CanvasStageSelectGame01"), 120));
    std::size_t mark = trace_->size();
    Press("CanvasStageSelectGame01/FitArea/ButtonGame0101");
    AwaitStart(stage.id, mark);

    const json storm = Do({{"cmd", "storm"},
                           {"perSecond", 1000},
                           {"seconds", 30},
                           {"seed", c.seed},
                           {"avoid", {"CanvasGame/FitArea/ButtonBack"}},
                           {"wait", true}});
    EXPECT_EQ(storm["taps"], 30000);
    EXPECT_EQ(storm["frames"], 30 * 60);
    EXPECT_GT(Since(0, "game.start").size(), 2u) << "the storm hit the retry button";
    ASSERT_TRUE(StepUntil(FieldIs("GameManager", "GameManager", "transitionRunning", false), 600));
    Do({{"cmd", "run"}, {"seconds", 1.0}});

    std::vector<std::string> beside;
    const json scenes = Do({{"cmd", "scenes"}});
    for (const json& scene : scenes["scenes"])
        if (scene["name"] == "Title" || scene["name"].get<std::string>().starts_with("Game"))
            beside.push_back(scene["name"]);
    EXPECT_EQ(beside, std::vector<std::string>{"Game0101"});

    mark = trace_->size();
    Press("CanvasGame/FitArea/ButtonRetry");
    const std::size_t started = AwaitStart(stage.id, mark);
    CheckFreshBoard(stage);
    PlayToCompletion(stage, started);
    if (HasFatalFailure()) return;
    Do({{"cmd", "quit"}});
    EXPECT_EQ(app_->Wait(), 0) << Stderr("run");
    const std::vector<std::string> errors = Errors(trace_->Poll());
    EXPECT_TRUE(errors.empty()) << errors.size() << " errors logged, the first: " << errors.front();
}

INSTANTIATE_TEST_SUITE_P(Seeds, PlaythroughTest,
                         ::testing::Values(Case{1, "android-phone-ja"}, Case{2, "desktop"},
                                           Case{3, "android-phone-ja"}),
                         [](const ::testing::TestParamInfo<Case>& param) {
                             return "Seed" + std::to_string(param.param.seed);
                         });

}  // namespace
