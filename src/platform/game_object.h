// Scene objects: tag, active flag, parent, transform, behaviours, colliders and look; and
// templates, the named recipes that assemble them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/behaviour.h"
#include "platform/collider.h"
#include "platform/math.h"
#include "platform/object_ref.h"
#include "platform/transform.h"

namespace rf {

class Scene;

// The scene's number for a tag: tagging by number spares a look-up by name, for a caller that
// gives a great many objects the same few tags (a level's cells).
using TagNumber = uint32_t;

struct Color {
  float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
};

// A number the game gives each of its shapes; 0 draws nothing. The engine only keeps it: what
// each number looks like is the game's and the renderer's business.
using ShapeId = uint8_t;

// What the renderer draws for an object: one of the game's shapes, sized and coloured.
struct Appearance {
  ShapeId shape = 0;
  Vec3 size{1.0f, 1.0f, 1.0f};
  Vec3 offset;  // local
  Color color;
};

// A scene object. Lives in a slot of its scene; reach it through ObjectRef.
class GameObject {
 public:
  GameObject(Scene& scene, ObjectId id, uint32_t nameId);
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  Scene& scene() const { return *scene_; }
  ObjectRef ref() const;
  ObjectId id() const { return id_; }
  const std::string& name() const;

  const std::string& tag() const;
  void SetTag(std::string_view tag);
  void SetTag(TagNumber tag);  // a number from Scene::TagNumberOf
  bool CompareTag(std::string_view tag) const { return this->tag() == tag; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);
  bool removed() const { return removed_; }

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  ObjectRef parent() const;
  // Re-parents, keeping the world position and rotation when keepWorld is set. A parent of
  // another scene counts as none.
  void SetParent(ObjectRef parent, bool keepWorld = true);
  using ChildList = InlineVector<ObjectRef, 1>;  // most parents have one child
  const ChildList& children() const { return children_; }

  template <class T, class... Args>
  T& AddBehaviour(Args&&... args);
  template <class T>
  T* GetBehaviour() const;
  template <class T>
  T* GetBehaviourInChildren() const;
  const BehaviourList& behaviours() const { return behaviours_; }

  Collider& AddBoxCollider(Vec3 center, Vec3 size, bool isTrigger = false);
  Collider& AddSphereCollider(Vec3 center, float radius, bool isTrigger = false);
  const ColliderList& colliders() const { return colliders_; }
  // A body gathers the colliders of its object and children: ray hits name the body's object,
  // and only pairs with a body on one side report trigger contact.
  bool hasBody = false;
  // A promise that this object and its colliders never move once created (maze cells): the
  // physics files their colliders by position instead of testing them one by one.
  bool isStatic = false;

  Appearance appearance;

 private:
  friend class Scene;
  friend class Transform;
  void AttachBehaviour(BehaviourPtr behaviour, uint8_t hooks);
  void UpdateActiveInHierarchy();

  Scene* scene_;
  // What the scene's bookkeeping reads comes first, together.
  ObjectId id_;
  TagNumber tagId_ = 0;  // 0 is "Untagged"
  uint32_t nameId_;      // the scene's number for the name
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool removed_ = false;
  // The parent's slot in the same scene, 0 for a root. A slot is enough: a parent is removed
  // with its children and released with them, so its slot is not reused while they point to it.
  uint32_t parentSlot_ = 0;
  uint64_t serial_ = 0;  // creation order, for finds in a stable order
  ChildList children_;
  BehaviourList behaviours_;
  ColliderList colliders_;
  Transform transform_;
};

// A named recipe that assembles an object: adds behaviours (with their scene values), colliders,
// children and its look. Instantiating runs every creation hook before it returns.
struct Template {
  std::string name;
  std::function<void(GameObject&)> build;
};
using TemplateRef = const Template*;

// A fixed list of templates to choose from. Copies share the one list, so handing it to every
// object of a level costs no memory per object.
class TemplateChoice {
 public:
  TemplateChoice() = default;
  TemplateChoice(std::vector<TemplateRef> options)  // NOLINT: implicit, as a list is given
      : options_(std::make_shared<const std::vector<TemplateRef>>(std::move(options))) {}

  bool empty() const { return size() == 0; }
  size_t size() const { return options_ == nullptr ? 0 : options_->size(); }
  TemplateRef operator[](size_t i) const { return (*options_)[i]; }

 private:
  std::shared_ptr<const std::vector<TemplateRef>> options_;  // null when there are none
};

}  // namespace rf
