// UguiTextAdjuster: adapts one UI text to the device's language and platform.
//
// Before the first frame: on a device whose language is not Japanese the English font and
// text replace the editor's (each only when set); then, on Android only, the Android text for
// the device's language (Japanese or not) replaces whatever is there, when it is not empty, so
// on Android it wins over the English text. The language test is the game manager's
// (GameManager::isJA).
//
// Acts once; nothing happens without a Text on the same object. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Font.h"

namespace Tavrek::Fyndle17 {

class UguiTextAdjuster : public engine::Cloneable<UguiTextAdjuster> {
  public:
    std::shared_ptr<engine::Font> englishFont;  // null: keep the font
    std::string englishText;                    // empty: keep the text
    std::string androidJapaneseText;
    std::string androidEnglishText;

    std::string typeName() const override { return "UguiTextAdjuster"; }

  protected:
    void Start() override;
};

}  // namespace Tavrek::Fyndle17
