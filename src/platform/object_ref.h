// Handles to scene objects: safe to keep, to test and to remove again after the object
// is gone.
#pragma once

#include <cstdint>

namespace rf {

class Scene;
class GameObject;

// Slot index and generation; generation 0 is the null id.
struct ObjectId {
  uint32_t index = 0;
  uint32_t generation = 0;
  bool IsNull() const { return generation == 0; }
  friend bool operator==(const ObjectId&, const ObjectId&) = default;
};

// A handle to a scene object. Reads as not live once the object is removed, also after its slot
// has been reused; safe to test and to remove again.
class ObjectRef {
 public:
  ObjectRef() = default;
  ObjectRef(Scene* scene, ObjectId id) : scene_(scene), id_(id) {}

  GameObject* Get() const;
  bool IsLive() const { return Get() != nullptr; }
  explicit operator bool() const { return IsLive(); }
  GameObject* operator->() const { return Get(); }
  ObjectId id() const { return id_; }
  Scene* scene() const { return scene_; }
  friend bool operator==(const ObjectRef& a, const ObjectRef& b) {
    return a.scene_ == b.scene_ && a.id_ == b.id_;
  }

 private:
  Scene* scene_ = nullptr;
  ObjectId id_;
};

}  // namespace rf
