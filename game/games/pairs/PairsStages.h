// The five stages of the pairs game. Each fixes its identifier, its music and how many
// pictures its atlas offers (four are drawn per play):
//   Game0101 "0101"  neutral  7      Game0104 "0104"  neutral  8
//   Game0102 "0102"  east     7      Game0105 "0105"  east     9
//   Game0103 "0103"  west     6
// Music starts half a second after GameStart. Main thread only.
#pragma once

#include <string>

#include "game/games/pairs/Game01.h"
#include "game/sound/Sounds.h"

namespace Tavrek::Fyndle17 {

class Game0101 : public engine::Cloneable<Game0101, Game01> {
  public:
    std::string typeName() const override { return "Game0101"; }

  protected:
    std::string GetStageId() const override { return "0101"; }
    int GetItemCount() const override { return 7; }
};

class Game0102 : public engine::Cloneable<Game0102, Game01> {
  public:
    void playMusic() override { PlayBGM("east"); }
    std::string typeName() const override { return "Game0102"; }

  protected:
    std::string GetStageId() const override { return "0102"; }
    int GetItemCount() const override { return 7; }
};

class Game0103 : public engine::Cloneable<Game0103, Game01> {
  public:
    void playMusic() override { PlayBGM("west"); }
    std::string typeName() const override { return "Game0103"; }

  protected:
    std::string GetStageId() const override { return "0103"; }
    int GetItemCount() const override { return 6; }
};

class Game0104 : public engine::Cloneable<Game0104, Game01> {
  public:
    std::string typeName() const override { return "Game0104"; }

  protected:
    std::string GetStageId() const override { return "0104"; }
    int GetItemCount() const override { return 8; }
};

class Game0105 : public engine::Cloneable<Game0105, Game01> {
  public:
    void playMusic() override { PlayBGM("east"); }
    std::string typeName() const override { return "Game0105"; }

  protected:
    std::string GetStageId() const override { return "0105"; }
    int GetItemCount() const override { return 9; }
};

}  // namespace Tavrek::Fyndle17
