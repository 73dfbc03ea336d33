// Texts: the font covers Japanese and Latin, rendering gives visible pixels, wrapping and
// alignment place the lines, and the texture is reused until its inputs change.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "engine/render/DrawList.h"
#include "engine/ui/Font.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiDraw.h"

namespace {
using namespace ui_test;
using engine::Font;
using engine::Text;
using engine::TextAnchor;

// Texts are made on a canvas of their own and then checked at three depths: the line breaks from
// LayoutLines, the texture from Render, and the quad that AppendCanvases adds. Glyph shapes depend
// on the installed font, so the expectations are bounds or are derived from the measured block
// instead of fixed pixel sizes. Render keeps its texture between calls, which renderCount makes
// visible, and shownLines tells what the latest layout kept after cutting. The pixel counter here
// reads the alpha byte of each four-byte pixel.
int CoveredPixels(const engine::Texture& t) {
    int n = 0;
    for (std::size_t i = 3; i < t.pixels().size(); i += 4) n += t.pixels()[i] > 0 ? 1 : 0;
    return n;
}

class TextTest : public UiTest {
  protected:
    // Every call adds another canvas, so a test that counts quads may call this once only. The
    // font size is fixed at 32 because the size limits in the tests are built on it.
    Text& MakeText(const std::string& s, const RectInit& layout = BoxAt({0, 0}, {400, 200})) {
        engine::Canvas& canvas = MakeCanvas("Canvas");
        auto& text = MakeElement("Text", canvas.sceneObject(), layout).AddComponent<Text>();
        text.text = s;
        text.fontSize = 32;
        return text;
    }
};

TEST_F(TextTest, TheDefaultFontHasJapaneseAndLatinGlyphs) {
    auto font = Font::Default();
    ASSERT_TRUE(font) << "no font installed (scripts/deps.sh)";
    for (char32_t c : std::u32string(U"あいうえおカタカナ漢字Hello, 123!"))
        EXPECT_TRUE(font->HasGlyph(c)) << int(c);
    // A private-use code point is in no font.
    EXPECT_FALSE(font->HasGlyph(U'\U000F0000'));
}

class TextRendersPixels : public TextTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(TextRendersPixels, InTheGlyphs) {
    Text& text = MakeText(GetParam());
    // The arguments are the canvas scale and the width limit in canvas units; without a third one
    // there is no height limit.
    const engine::Texture* texture = text.Render(1, 400);
    ASSERT_NE(texture, nullptr);
    EXPECT_GT(texture->width(), 48);  // five glyphs of a 32 px font, much wider than one
    EXPECT_GE(texture->height(), 32);
    // Glyph ink, not a filled box: some pixels covered, many not.
    int covered = CoveredPixels(*texture);
    // At least a twentieth of the texture has to be inked, which an empty render fails, and less
    // than nine tenths, which a filled box fails.
    EXPECT_GT(covered, texture->width() * texture->height() / 20);
    EXPECT_LT(covered, texture->width() * texture->height() * 9 / 10);
}

INSTANTIATE_TEST_SUITE_P(Strings, TextRendersPixels, ::testing::Values("あいうえお", "Hello"));

TEST_F(TextTest, WrapsAtSpacesOrBetweenCharactersWithinTheWidth) {
    Text& text = MakeText("");
    auto font = text.fontInUse();
    ASSERT_TRUE(font);
    text.text = "the quick brown fox jumps over the lazy dog";
    auto lines = text.LayoutLines(32, 200);
    ASSERT_GT(lines.size(), 2u);
    for (const auto& line : lines) {
        EXPECT_LE(font->MeasureWidth(line, 32), 200) << line;
        EXPECT_NE(line.front(), ' ') << "a break eats its space";
    }
    // Joining with single spaces gives back the source only if each break dropped exactly one
    // space and no word was lost or repeated. The first line gets no space in front.
    std::string joined;
    for (const auto& line : lines) joined += (joined.empty() ? "" : " ") + line;
    EXPECT_EQ(joined, text.text);

    // Without spaces a break may fall between any two of these characters and has nothing to drop,
    // so plain concatenation has to restore the text.
    text.text = "あいうえおかきくけこさしすせそ";
    lines = text.LayoutLines(32, 100);
    ASSERT_GT(lines.size(), 3u);
    std::string whole;
    for (const auto& line : lines) {
        EXPECT_LE(font->MeasureWidth(line, 32), 100) << line;
        whole += line;
    }
    EXPECT_EQ(whole, text.text);

    text.text = "one\ntwo";
    // A negative width switches wrapping off, which leaves the newline as the only break.
    EXPECT_EQ(text.LayoutLines(32, -1), (std::vector<std::string>{"one", "two"}));
}

TEST_F(TextTest, MoreLinesMakeATallerTextureAndLineSpacingSpreadsThem) {
    Text& text = MakeText("a\nb\nc");
    int three = text.Render(1, 400)->height();
    text.text = "a";
    int one = text.Render(1, 400)->height();
    EXPECT_GT(three, 2 * one);
    text.text = "a\nb\nc";
    text.lineSpacing = 2;
    // Three lines have two gaps between them. Doubling the spacing has to add more than one line's
    // height in total, or the block would not pass the sum of the two heights measured before.
    EXPECT_GT(text.Render(1, 400)->height(), three + one);
}

TEST_F(TextTest, TheTextureIsKeptUntilItsInputsChange) {
    Text& text = MakeText("Hello");
    const engine::Texture* first = text.Render(1, 400);
    text.Render(1, 400);
    // Colour is left out of the comparison that decides on a new render, so fading a text costs no
    // rasterizing. The count stays at 1 after three calls.
    text.color = {1, 0, 0, 0.5f};  // applied when drawing, not rendered in
    text.Render(1, 400);
    EXPECT_EQ(text.renderCount(), 1);
    EXPECT_EQ(text.Render(1, 400), first);

    // From here one input changes at a time, text, then font size, then scale, and each has to
    // raise the count by exactly one.
    text.text = "World";
    text.Render(1, 400);
    EXPECT_EQ(text.renderCount(), 2);
    text.fontSize = 40;
    text.Render(1, 400);
    EXPECT_EQ(text.renderCount(), 3);
    text.Render(2, 400);  // a canvas scaled up renders more pixels
    EXPECT_EQ(text.renderCount(), 4);
}

// The y axis points up, so the Upper anchors have fy = 1 and the Lower ones 0. A block of 40 x 40
// anchored MiddleRight would start at x = 360, y = 80.
struct AlignCase {
    TextAnchor anchor;
    // Expected block position inside a 400x200 rect at the origin, for a block of w x h:
    // x = fx * (400 - w), y = fy * (200 - h).
    float fx, fy;
};

class TextAlignment : public TextTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(TextAlignment, PlacesTheBlockInTheRectangle) {
    const AlignCase& c = GetParam();
    Text& text = MakeText("Hi");
    text.alignment = c.anchor;
    engine::DrawList list;
    engine::AppendCanvases(list);
    ASSERT_EQ(list.quads().size(), 1u);
    const engine::DrawQuad& q = list.quads()[0];
    // The block is measured from the quad itself, corner 0 being bottom-left, 1 bottom-right and 3
    // top-left, so the expected position holds for whatever font is installed.
    float w = q.corners[1].x - q.corners[0].x;
    float h = q.corners[3].y - q.corners[0].y;
    EXPECT_NEAR(q.corners[0].x, c.fx * (400 - w), 0.01);
    EXPECT_NEAR(q.corners[0].y, c.fy * (200 - h), 0.01);
    // At scale 1 the quad shows the whole texture unscaled, so the source rectangle has the same
    // size as the block on screen.
    EXPECT_EQ(q.source, (engine::Rect{0, 0, w, h}));
}

INSTANTIATE_TEST_SUITE_P(Anchors, TextAlignment,
                         ::testing::Values(AlignCase{TextAnchor::UpperLeft, 0, 1},
                                           AlignCase{TextAnchor::UpperCenter, 0.5f, 1},
                                           AlignCase{TextAnchor::UpperRight, 1, 1},
                                           AlignCase{TextAnchor::MiddleLeft, 0, 0.5f},
                                           AlignCase{TextAnchor::MiddleCenter, 0.5f, 0.5f},
                                           AlignCase{TextAnchor::MiddleRight, 1, 0.5f},
                                           AlignCase{TextAnchor::LowerLeft, 0, 0},
                                           AlignCase{TextAnchor::LowerCenter, 0.5f, 0},
                                           AlignCase{TextAnchor::LowerRight, 1, 0}));

TEST_F(TextTest, DrawsInItsColourAtTheCanvasScale) {
    Text& text = MakeText("Hi");
    text.color = {0.2f, 0.4f, 0.6f, 0.5f};
    // The scale has to be set before AppendCanvases, since the text is rendered during that call
    // at the scale it finds.
    text.sceneObject().parent()->GetComponent<engine::Canvas>()->scaleFactor = 2;
    engine::DrawList list;
    engine::AppendCanvases(list);
    ASSERT_EQ(list.quads().size(), 1u);
    const engine::DrawQuad& q = list.quads()[0];
    EXPECT_EQ(q.color, (engine::Color{0.2f, 0.4f, 0.6f, 0.5f}));
    // Rendered at 64 px for a 32-unit font on a canvas of scale 2: one texel per pixel.
    ASSERT_NE(q.texture, nullptr);
    EXPECT_NEAR(q.corners[1].x - q.corners[0].x, float(q.texture->width()), 0.01);
    EXPECT_GE(q.texture->height(), 64);
}

// Each case overflows its box in a different way. The inputs are huge on purpose: laying out and
// rendering the entire text would be slow or exceed the texture limit, while only the few lines
// that fit are needed.
TEST_F(TextTest, WhatDoesNotFitTheRectangleIsCutWithAnEllipsis) {
    const std::string ellipsis = "\u2026";
    struct Case {
        const char* name;
        std::string text;
        bool wrap;
        float width, height;
    };
    std::string words;
    for (int i = 0; i < 20000; ++i) words += "word ";  // 100,000 characters
    std::string kana;
    for (int i = 0; i < 300000; ++i) kana += "\u3042";  // 900,000 bytes, no spaces
    const Case cases[] = {
        {"a long caption in a dialog's box", words, true, 400, 200},
        {"a long line without spaces", kana, true, 400, 200},
        {"many short paragraphs", std::string(100000, '\n') + "end", true, 400, 200},
        {"an unwrapped line wider than any texture", kana, false, 400, 200},
        {"a box lower than one line still shows one", words, true, 400, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh text per case keeps a texture or line list of the previous case from being taken
        // for this one.
        Text& text = MakeText(c.text);
        text.wrap = c.wrap;
        const engine::Texture* texture = text.Render(1, c.width, c.height);
        ASSERT_NE(texture, nullptr);
        EXPECT_LE(texture->width(), Text::kMaxTextureSide);
        if (c.wrap) {
            EXPECT_LE(texture->width(), c.width);
        }
        // Lines that begin inside the box: the last may reach past it by less than a line.
        EXPECT_LE(texture->height(), c.height + float(text.fontInUse()->Height(32)));
        ASSERT_FALSE(text.shownLines().empty());
        EXPECT_TRUE(text.shownLines().back().ends_with(ellipsis)) << text.shownLines().back();
        // The limit holds for the last line with its ellipsis included, so characters must have
        // been taken off to make room for it.
        for (const std::string& line : text.shownLines())
            EXPECT_LE(text.fontInUse()->MeasureWidth(line, 32),
                      c.wrap ? int(c.width) : Text::kMaxTextureSide)
                << line;
    }

    // Without a height limit the texture still stays within the largest side.
    Text& tall = MakeText(words);
    // The missing height argument leaves only the texture limit to cut the text, and a cut made
    // there is marked with an ellipsis as well.
    const engine::Texture* texture = tall.Render(1, 400);
    ASSERT_NE(texture, nullptr);
    EXPECT_LE(texture->height(), Text::kMaxTextureSide);
    EXPECT_TRUE(tall.shownLines().back().ends_with(ellipsis));

    // A text that fits is shown whole.
    Text& fits = MakeText("a\nb");
    // Two lines of a 32 px font stay below the height of 200, so nothing is cut and no ellipsis is
    // added.
    fits.Render(1, 400, 200);
    EXPECT_EQ(fits.shownLines(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(TextTest, TheRectangleDrawnIntoLimitsTheBlock) {
    std::string words;
    for (int i = 0; i < 2000; ++i) words += "word ";
    Text& text = MakeText(words, BoxAt({0, 0}, {400, 150}));
    engine::DrawList list;
    engine::AppendCanvases(list);
    ASSERT_EQ(list.quads().size(), 1u);
    const engine::DrawQuad& q = list.quads()[0];
    // The height limit comes from the text's own rectangle, passed on by the drawing code. The
    // extra 0.01 absorbs float rounding in the corners.
    EXPECT_LE(q.corners[3].y - q.corners[0].y, 150.01f + float(text.fontInUse()->Height(32)));
    EXPECT_TRUE(text.shownLines().back().ends_with("\u2026"));
    // A rectangle a pixel lower, in which the same lines begin, renders nothing again.
    const int renders = text.renderCount();
    // What counts for reuse is the set of lines that begin inside the box, not the exact height.
    // Without that, a box resized in small steps would be rendered again at each step.
    text.Render(1, 400, 149);
    EXPECT_EQ(text.renderCount(), renders);
}

TEST_F(TextTest, AMissingFontFileIsAWarningNotACrash) {
    auto font = Font::Load("/nonexistent/font.ttf");
    EXPECT_EQ(font, nullptr);
    EXPECT_TRUE(log->Contains(engine::LogLevel::Warning, "/nonexistent/font.ttf"));
    Text& text = MakeText("");
    // Null is the normal result for an empty string, so code that calls Render has to check for it
    // before using the texture.
    EXPECT_EQ(text.Render(1, 400), nullptr);  // empty text draws nothing
}

}  // namespace
