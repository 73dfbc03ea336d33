// Snap targets: where a dropped piece may go.
//
// ShapeSnapTarget: one point (its object's position) with a capture radius of 0.6 world
// units, boundary included; the drag games add one to every target at run time.
// GridSnapTarget: its sprite's drawn area split into 10 x 5 cells holding at most one piece
// each; a piece dropped inside goes to its cell's centre when the cell is free.
// RectSnapTarget: its sprite's drawn area with a border band as wide as a chip; a point in the
// band is pulled into the inner area.
//
// Rectangles include their lower edges and exclude their upper ones. The rectangles of the
// grid and rect targets are fixed on creation (Awake); moving the object later does not move
// them. Main thread only.
#pragma once

#include <array>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace Tavrek::Fyndle17 {

class Draggable;

class ShapeSnapTarget : public engine::Cloneable<ShapeSnapTarget> {
  public:
    std::string type;

    bool NeedSnap(engine::Vec2 worldPoint) const;
    engine::Vec2 GetSnapPoint(engine::Vec2 worldPoint) const;

    float snapDistance() const { return snapDistance_; }

    std::string typeName() const override { return "ShapeSnapTarget"; }
    // Registers "type" for automation.
    static void ExposeAutomationFields();

  private:
    float snapDistance_ = 0.6f;
};

class GridSnapTarget : public engine::Cloneable<GridSnapTarget> {
  public:
    static constexpr int gridX = 10;
    static constexpr int gridY = 5;

    struct SnapResult {
        engine::Vec2 point;
        bool placed = false;
        bool taken = false;
    };

    // include[column][row]: the piece a cell holds, or none.
    std::array<std::array<engine::Ref<Draggable>, gridY>, gridX> include{};

    SnapResult GetSnapPoint(Draggable& draggable);
    void RemoveDraggable(const Draggable& draggable);

    engine::Rect area() const { return areaRect_; }

    std::string typeName() const override { return "GridSnapTarget"; }

  protected:
    void Awake() override;

  private:
    engine::Rect areaRect_;
};

class RectSnapTarget : public engine::Cloneable<RectSnapTarget> {
  public:
    std::string type;

    bool Contains(engine::Vec2 worldPoint) const;
    bool NeedSnap(engine::Vec2 worldPoint) const;
    engine::Vec2 GetSnapPoint(engine::Vec2 worldPoint) const;

    engine::Rect area() const { return areaRect_; }
    engine::Rect inner() const { return innerRect_; }

    std::string typeName() const override { return "RectSnapTarget"; }

  protected:
    void Awake() override;

  private:
    engine::Rect areaRect_;
    engine::Rect innerRect_;
    float chipSize_ = 1.32f;
};

}  // namespace Tavrek::Fyndle17
