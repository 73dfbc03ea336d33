// The items of the pairs game: tap handling and its listener, each kind's entry, opening,
// closing and celebration with their timings and end states, and the flash colours.
#include <cmath>
#include <functional>

#include "PairsFixture.h"

namespace pairs_test {
namespace {

// Takes single items through their life without a controller: entry, deal, tap, closing and
// celebration. Make puts a fresh item of the wanted kind under a cell, and the tests then call the
// item's methods themselves in the order a board would, waiting between them for the animations to
// run. What differs between the kinds lives in tables of expected poses and durations, so one test
// body serves them all. Poses are read from the cover and picture objects, while isOpen and
// canClick show whether a tap would count.
class ItemTest : public PairsTest {
  public:
    // T selects the kind, yet the item comes back as the common base, which the tests use for all
    // kinds. Each call replaces the template in prefab; items made earlier stay in the scene.
    template <class T>
    F::Item01& Make(float coverY = 0) {
        // The atlas holds a "03" sprite for each stage and also "chara01_03", so the null picture
        // expected of Item01 is not for want of a sprite with a similar name.
        prefab = MakeItemTemplate<T>(NamedAtlas({"chara0101_03", "chara0102_03", "chara0103_03",
                                                 "chara0104_03", "chara0105_03", "chara01_03"}),
                                     coverY);
        SceneObject& pos = SceneObject::Create("Pos");
        // The cell sits away from the origin, so an entry that ended at world zero instead of at
        // the cell would not read as local zero.
        pos.transform().SetLocalPosition({1, 2, 0});
        return *engine::Instantiate(*prefab, &pos).template GetComponent<F::Item01>();
    }

  protected:
    static SceneObject& Cover(F::Item01& item) { return *item.normalFig; }
    static SceneObject& Picture(F::Item01& item) { return *item.altFig; }
    static engine::Vec3 Local(SceneObject& o) { return o.transform().localPosition(); }
    static float Alpha(SceneObject& o) { return o.GetComponent<engine::SpriteRenderer>()->color.a; }
    static float ScaleX(SceneObject& o) { return o.transform().localScale().x; }
    // An angle read back in [0, 360), compared the short way.
    static float AngleGap(float a, float b) {
        // 330 read back against an expected -30 differs by 360, which fmod turns into 0. 359.9
        // against 0 stays 359.9, and the next line takes the short way round, 0.1.
        const float d = std::fmod(std::fabs(a - b), 360.0f);
        return std::min(d, 360.0f - d);
    }

    std::unique_ptr<SceneObject> prefab;
};

// The figures stay hidden until the entry; the item itself already accepts taps.
TEST_F(ItemTest, CreationHidesBothFigures) {
    F::Item01& item = Make<F::Item0101>();
    EXPECT_FALSE(Cover(item).activeSelf());
    EXPECT_FALSE(Picture(item).activeSelf());
    EXPECT_FALSE(item.isOpen);
    EXPECT_TRUE(item.canClick);
}

TEST_F(ItemTest, TheListenerSeesTheItemClosedAndRefusedTapsReachNoListener) {
    F::Item01& item = Make<F::Item0102>();
    int heard = 0;
    item.onPointerClickCallBack.AddListener([&](SceneObject* o) {
        ++heard;
        EXPECT_EQ(o, &item.sceneObject());
        // The listener runs before the item marks itself open, so code hooked in here must not
        // rely on isOpen to recognise the tapped item.
        EXPECT_FALSE(item.isOpen);
    });
    // Two separate refusals are covered: first a locked item that is closed, then, at the end, an
    // unlocked item that is already open.
    item.canClick = false;
    item.OnPointerClick({});
    EXPECT_EQ(heard, 0);
    EXPECT_FALSE(item.isOpen);

    item.canClick = true;
    item.OnPointerClick({});
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(item.isOpen);
    item.OnPointerClick({});  // already open
    EXPECT_EQ(heard, 1);
}

TEST_F(ItemTest, WithoutListenersAnItemStillOpens) {
    F::Item01& item = Make<F::Item0103>();
    item.OnPointerClick({});
    EXPECT_TRUE(item.isOpen);
}

// One row per kind, with its checks in the order the test runs them. The durations also steer the
// test: openSeconds above 0.2 marks a card flip with a halfway check, and closeSeconds of 0 means
// the item counts as closed as soon as the call returns.
struct KindCase {
    const char* name;
    std::function<F::Item01&(ItemTest&)> make;
    const char* sprite;                               // the picture dealt for "03", null: none
    double openSeconds;                               // until the open pose is reached
    double closeSeconds;                              // until isOpen goes back to false
    std::function<void(F::Item01&)> afterFirstFrame;  // the entry has begun (or not)
    std::function<void(F::Item01&)> entered;
    std::function<void(F::Item01&)> dealt;
    std::function<void(F::Item01&)> opened;
    std::function<void(F::Item01&)> closed;
};

class ItemKindTest : public ItemTest {
  protected:
    // The named lambdas are poses shared by several kinds. Rows hold copies of them, and atRest is
    // captured by value, because the locals are gone once this function returns.
    std::vector<KindCase> Cases() {
        // The whole item slides in from the left and must still be far out after one frame.
        auto slidBy = [](F::Item01& i) { EXPECT_LT(Local(i.sceneObject()).x, -4.5f); };
        auto atRest = [](F::Item01& i) {
            EXPECT_NEAR(Local(i.sceneObject()).x, 0, 1e-5f);
            EXPECT_NEAR(Local(i.sceneObject()).y, 0, 1e-5f);
            // A rest angle may read back just under 360, so it is compared through AngleGap.
            EXPECT_LT(AngleGap(i.transform().localEulerAngles().z, 0), 1e-3f);
        };
        auto flipped = [](F::Item01& i) {
            EXPECT_FALSE(Cover(i).activeSelf());
            EXPECT_TRUE(Picture(i).activeSelf());
            EXPECT_FLOAT_EQ(ScaleX(Picture(i)), 1);
        };
        auto flippedBack = [](F::Item01& i) {
            EXPECT_TRUE(Cover(i).activeSelf());
            EXPECT_FALSE(Picture(i).activeSelf());
            EXPECT_FLOAT_EQ(ScaleX(Cover(i)), 1);
        };
        // A flip ends by widening the picture, so the deal has to leave it at zero width.
        auto pictureNarrow = [](F::Item01& i) { EXPECT_FLOAT_EQ(ScaleX(Picture(i)), 0); };
        return {
            {"Item01", [](ItemTest& t) -> F::Item01& { return t.Make<F::Item01>(); }, nullptr, 0.0,
             0.0,
             [](F::Item01& i) { EXPECT_FLOAT_EQ(Alpha(Cover(i)), 0); },  // it waits for its delay
             [](F::Item01& i) {
                 EXPECT_FLOAT_EQ(Alpha(Cover(i)), 1);
                 // Item01's cover ends its entry opaque but inactive, while every other kind's
                 // cover is active at this point.
                 EXPECT_FALSE(Cover(i).activeSelf());
             },
             [](F::Item01&) {},
             [](F::Item01& i) {
                 // Item01 swaps its figures by scale and alpha together, so both are checked on
                 // both figures.
                 EXPECT_FLOAT_EQ(ScaleX(Cover(i)), 0);
                 EXPECT_FLOAT_EQ(Alpha(Cover(i)), 0);
                 EXPECT_FLOAT_EQ(ScaleX(Picture(i)), 1);
                 EXPECT_FLOAT_EQ(Alpha(Picture(i)), 1);
             },
             [](F::Item01& i) {
                 EXPECT_FLOAT_EQ(ScaleX(Cover(i)), 1);
                 EXPECT_FLOAT_EQ(Alpha(Cover(i)), 1);
                 EXPECT_FLOAT_EQ(ScaleX(Picture(i)), 0);
                 EXPECT_FLOAT_EQ(Alpha(Picture(i)), 0);
             }},
            {"Item0101", [](ItemTest& t) -> F::Item01& { return t.Make<F::Item0101>(); },
             "chara0101_03", 0.15, 0.15, slidBy,
             [atRest](F::Item01& i) {
                 atRest(i);
                 EXPECT_TRUE(Cover(i).activeSelf());
                 EXPECT_TRUE(Picture(i).activeSelf());
                 EXPECT_FLOAT_EQ(Alpha(Cover(i)), 1);
                 EXPECT_FLOAT_EQ(Alpha(Picture(i)), 1);
             },
             [](F::Item01&) {},
             [](F::Item01& i) {
                 // This cover slides aside and tilts, leaving the picture behind it in place;
                 // closing brings it back to zero.
                 EXPECT_NEAR(Local(Cover(i)).x, 2, 1e-4f);
                 EXPECT_NEAR(Local(Cover(i)).y, 2, 1e-4f);
                 EXPECT_LT(AngleGap(Cover(i).transform().localEulerAngles().z, -30), 1e-2f);
             },
             [](F::Item01& i) {
                 EXPECT_NEAR(Local(Cover(i)).x, 0, 1e-4f);
                 EXPECT_NEAR(Local(Cover(i)).y, 0, 1e-4f);
                 EXPECT_LT(AngleGap(Cover(i).transform().localEulerAngles().z, 0), 1e-2f);
             }},
            {"Item0102", [](ItemTest& t) -> F::Item01& { return t.Make<F::Item0102>(); },
             "chara0102_03", 0.3, 0.15, slidBy,
             [atRest](F::Item01& i) {
                 // The picture stays inactive until the flip, unlike in Item0101, where it already
                 // lies under the cover.
                 atRest(i);
                 EXPECT_TRUE(Cover(i).activeSelf());
                 EXPECT_FALSE(Picture(i).activeSelf());
             },
             pictureNarrow, flipped, flippedBack},
            {"Item0103", [](ItemTest& t) -> F::Item01& { return t.Make<F::Item0103>(0.53f); },
             "chara0103_03", 0.15, 0.15, slidBy,
             [](F::Item01& i) {
                 // The cover of this kind rests at 0.53 instead of 0. Opening lifts it to 2.32 and
                 // closing must return it to 0.53, so a close that reset it to zero would fail.
                 EXPECT_NEAR(Local(i.sceneObject()).x, 0, 1e-5f);
                 EXPECT_TRUE(Cover(i).activeSelf());
                 EXPECT_TRUE(Picture(i).activeSelf());
             },
             [](F::Item01&) {}, [](F::Item01& i) { EXPECT_NEAR(Local(Cover(i)).y, 2.32f, 1e-4f); },
             [](F::Item01& i) { EXPECT_NEAR(Local(Cover(i)).y, 0.53f, 1e-4f); }},
            {"Item0104", [](ItemTest& t) -> F::Item01& { return t.Make<F::Item0104>(); },
             "chara0104_03", 0.3, 0.15, [](F::Item01& i) { EXPECT_LT(Local(Cover(i)).y, -0.45f); },
             [](F::Item01& i) {
                 // Here the cover alone rises into place, so its own position is checked, not the
                 // item's.
                 EXPECT_NEAR(Local(Cover(i)).y, 0, 1e-5f);
                 EXPECT_FLOAT_EQ(Alpha(Cover(i)), 1);
                 EXPECT_TRUE(Cover(i).activeSelf());
                 EXPECT_FALSE(Picture(i).activeSelf());
             },
             pictureNarrow, flipped, flippedBack},
            {"Item0105", [](ItemTest& t) -> F::Item01& { return t.Make<F::Item0105>(); },
             "chara0105_03", 0.15, 0.15,
             [](F::Item01& i) { EXPECT_LT(Local(i.sceneObject()).y, -0.45f); },
             [](F::Item01& i) {
                 // In contrast to Item0104, the whole item rises.
                 EXPECT_NEAR(Local(i.sceneObject()).y, 0, 1e-5f);
                 EXPECT_TRUE(Cover(i).activeSelf());
                 EXPECT_FALSE(Picture(i).activeSelf());
             },
             [](F::Item01& i) { EXPECT_NEAR(Local(Picture(i)).y, 20, 1e-5f); },
             [](F::Item01& i) {
                 EXPECT_TRUE(Picture(i).activeSelf());
                 // The picture waits at y 20 and drops to 0.65 on opening; closing sends it back
                 // up and switches it off.
                 EXPECT_NEAR(Local(Picture(i)).y, 0.65f, 1e-4f);
             },
             [](F::Item01& i) {
                 EXPECT_FALSE(Picture(i).activeSelf());
                 EXPECT_NEAR(Local(Picture(i)).y, 20, 1e-4f);
             }},
        };
    }
};

TEST_F(ItemKindTest, EachKindEntersOpensAndClosesOnItsOwnTiming) {
    MakeGameManager();  // sets the tween library up as the game runs it
    for (const KindCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        F::Item01& item = c.make(*this);
        // One frame later Item01's cover must still be transparent, and after 37 frames, about
        // 0.62 s, every kind must have finished its entry.
        item.DoFirstAnimation(0.4f);
        Step();
        c.afterFirstFrame(item);
        Wait(0.6);
        c.entered(item);

        // The sprite is the one named after the kind's stage with the dealt type at the end: "03"
        // gives "chara0101_03" for Item0101.
        item.SetInitSettings("03");
        EXPECT_EQ(item.type, "03");
        const engine::SpritePtr& picture = item.altRenderer()->sprite;
        if (c.sprite) {
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(picture->name, c.sprite);
        } else {
            EXPECT_EQ(picture, nullptr);
        }
        Step();
        c.dealt(item);

        item.OnPointerClick({});
        EXPECT_TRUE(item.isOpen);
        if (c.openSeconds > 0.2) {
            // A card flip: the cover narrows for 0.15 s, then the picture widens for 0.15 s.
            Wait(0.2);
            EXPECT_FALSE(Cover(item).activeSelf());
            // At 0.2 s the picture is 0.05 s into its widening, so its width lies strictly between
            // the two ends.
            EXPECT_GT(ScaleX(Picture(item)), 0.0f);
            EXPECT_LT(ScaleX(Picture(item)), 1.0f);
            // The rest of the flip plus a margin: 0.3 - 0.2 + 0.05 is 0.15 s, which ends 0.35 s
            // after the tap.
            Wait(c.openSeconds - 0.2 + 0.05);
        } else {
            Wait(c.openSeconds + 0.05);
        }
        c.opened(item);

        item.DoCloseAnimation();
        if (c.closeSeconds > 0) {
            // Stops 0.05 s before isOpen is due to fall, to show that it does not fall when the
            // closing starts.
            Wait(c.closeSeconds - 0.05);
            EXPECT_TRUE(item.isOpen) << "a closing item still refuses taps";
            // This tap must be ignored. If it opened the item again, the checks for a closed item
            // below would fail.
            item.OnPointerClick({});
            Wait(0.1);
        }
        // For Item01 no time has passed since DoCloseAnimation. The game controller's tests count
        // on this when they expect a wrong pair to be closed in the same frame as its sound.
        EXPECT_FALSE(item.isOpen);
        // isOpen falls before the motion has to be over: a flip still has its cover to widen, so
        // the closed pose is checked later.
        Wait(0.3);
        c.closed(item);
    }
}

// Item0101 and Item0103 throw their cover off the board when a pair is found; for the other kinds
// the cover must not move or fade.
TEST_F(ItemKindTest, AFoundPairsCoverFliesOffWhereTheKindSaysSo) {
    MakeGameManager();
    struct Case {
        const char* name;
        std::function<F::Item01&(ItemTest&)> make;
        bool fliesOff;
        float x;  // where a leaving cover ends (NaN: anywhere in -20..20)
    };
    const std::vector<Case> cases{
        {"Item01", [](ItemTest& t) -> F::Item01& { return t.Make<F::Item01>(); }, false, 0},
        {"Item0101", [](ItemTest& t) -> F::Item01& { return t.Make<F::Item0101>(); }, true, NAN},
        {"Item0102", [](ItemTest& t) -> F::Item01& { return t.Make<F::Item0102>(); }, false, 0},
        {"Item0103", [](ItemTest& t) -> F::Item01& { return t.Make<F::Item0103>(0.53f); }, true, 3},
        {"Item0104", [](ItemTest& t) -> F::Item01& { return t.Make<F::Item0104>(); }, false, 0},
        {"Item0105", [](ItemTest& t) -> F::Item01& { return t.Make<F::Item0105>(); }, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        F::Item01& item = c.make(*this);
        item.DoFirstAnimation(0);
        Wait(0.6);
        item.OnPointerClick({});
        Wait(0.4);
        // Taken after the opening, because opening has already moved or hidden the cover in
        // several kinds.
        const engine::Vec3 before = Local(Cover(item));
        const float alphaBefore = Alpha(Cover(item));
        item.DoCorrectAnimation();
        Wait(0.3);
        if (c.fliesOff) {
            // Halfway up, the alpha is still unchanged, so the fade belongs to the end of the
            // flight.
            EXPECT_GT(Local(Cover(item)).y, 5.0f);  // on its way
            EXPECT_FLOAT_EQ(Alpha(Cover(item)), alphaBefore);
        }
        Wait(0.35);
        if (c.fliesOff) {
            EXPECT_NEAR(Local(Cover(item)).y, 30, 1e-4f);
            // NaN compares unequal even to itself, so the marker for a free landing place needs
            // isnan.
            if (std::isnan(c.x)) {
                EXPECT_GE(Local(Cover(item)).x, -20.0f);
                EXPECT_LE(Local(Cover(item)).x, 20.0f);
            } else {
                EXPECT_NEAR(Local(Cover(item)).x, c.x, 1e-4f);
            }
            EXPECT_FLOAT_EQ(Alpha(Cover(item)), 0);
        } else {
            // An exact comparison, since the celebration may not touch these covers at all.
            EXPECT_EQ(Local(Cover(item)), before);
            EXPECT_FLOAT_EQ(Alpha(Cover(item)), alphaBefore);
        }
        // A found pair stays open, which also keeps its items refusing taps.
        EXPECT_TRUE(item.isOpen);
    }
}

TEST_F(ItemTest, Item0101CoverTurnsThreeTimesOnItsWayUp) {
    MakeGameManager();
    F::Item01& item = Make<F::Item0101>();
    item.DoFirstAnimation(0);
    Wait(0.6);
    SceneObject& cover = Cover(item);
    cover.transform().SetLocalEulerAngles({0, 0, 0});
    item.DoCorrectAnimation();
    // Sum the turn frame by frame (read-back angles wrap at 360).
    float turned = 0;
    float last = cover.transform().localEulerAngles().z;
    for (int f = 0; f < 45; ++f) {
        Step();
        const float now = cover.transform().localEulerAngles().z;
        float d = now - last;
        // From 350 to 14 the raw difference is -336, and adding 360 gives the true step of 24.
        // This holds while the cover turns less than half a circle per frame.
        if (d < -180) d += 360;
        if (d > 180) d -= 360;
        turned += d;
        last = now;
    }
    // Three full turns end at the angle they began with, so only the running sum can tell them
    // from no turn; the tolerance absorbs the rounding added up over the frames.
    EXPECT_NEAR(turned, 1080, 1.0f);
}

TEST_F(ItemTest, AFlashSetsWhiteHoldsAndSettlesAtHalfGrey) {
    MakeGameManager();
    for (float delay : {0.0f, 0.2f}) {
        SCOPED_TRACE(delay);
        F::Item01& item = Make<F::Item0103>();
        engine::SpriteRenderer& picture = *item.altRenderer();
        // A colour unlike both white and the final grey, with alpha below 1, shows that the flash
        // sets all four channels.
        picture.color = {0.2f, 0.3f, 0.4f, 0.9f};
        item.DoFlushAnimation(delay);
        if (delay > 0) {
            // 11 frames, just short of the delay; the next 3 end about 0.03 s into the flash. The
            // branch without delay gets there with two steps, so the checks below fall at the same
            // point for both.
            Wait(delay - 0.02);
            EXPECT_FLOAT_EQ(picture.color.r, 0.2f);
            Wait(0.05);
        } else {
            Step();
            Step();
        }
        // Held at white for 0.07 s.
        EXPECT_EQ(picture.color, engine::Color::White());
        // About 0.43 s into the flash the colour is still on its way down; 0.1 s later it must
        // have arrived.
        Wait(0.4);
        EXPECT_GT(picture.color.r, 0.5f);
        EXPECT_LT(picture.color.r, 1.0f);
        Wait(0.1);
        const engine::Color settled{0.5f, 0.5f, 0.5f, 1};
        EXPECT_EQ(picture.color, settled);
    }
}

}  // namespace
}  // namespace pairs_test
