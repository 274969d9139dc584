// Shared helpers of the drill tests: the drill of a scenario, stepping until something holds,
// and what kind of rail piece an object is.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "content/shapes.h"
#include "drill/drill_controller.h"
#include "support/scenario.h"

namespace rf::testing {

// A 7 x 7 maze with no inner blocks.
inline const std::vector<std::string> kOpenMaze(7, std::string(7, '.'));

inline DrillController& TheDrill(Scenario& s) {
  GameObject* object = s.scene().FindWithTag("Drill").Get();
  if (object == nullptr)
    throw std::runtime_error("no drill in the scene");
  return *object->GetBehaviour<DrillController>();
}

inline PlacedRail& EntryAt(Scenario& s, size_t index) {
  return *s.placer().placedRails.at(index);
}

// The chain index of the first entry for a cell, or -1.
inline int IndexOf(Scenario& s, Cell cell) {
  const RailChain& chain = s.placer().placedRails;
  for (size_t i = 0; i < chain.size(); ++i) {
    if (chain[i]->ClickX == static_cast<float>(cell.row) &&
        chain[i]->ClickZ == static_cast<float>(cell.col)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// The object (itself or a child) that shows `shape`, or null.
inline GameObject* FindLook(GameObject& object, Shape::Kind shape) {
  if (object.appearance().shape == shape)
    return &object;
  for (const ObjectRef& child : object.children()) {
    if (GameObject* c = child.Get()) {
      if (GameObject* found = FindLook(*c, shape))
        return found;
    }
  }
  return nullptr;
}

}  // namespace rf::testing
