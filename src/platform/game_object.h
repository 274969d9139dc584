// Scene objects: tag, active flag, parent, transform, behaviours, colliders and look; and
// templates, the named recipes that assemble them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/appearance.h"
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

// The children of an object as handles, in the order they were given it. A view of the object's
// list: good until the object gains or loses a child.
class ChildList {
 public:
  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = ObjectRef;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = ObjectRef;
    iterator() = default;
    iterator(Scene* scene, const ObjectId* at) : scene_(scene), at_(at) {}
    ObjectRef operator*() const { return ObjectRef(scene_, *at_); }
    iterator& operator++() {
      ++at_;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++at_;
      return before;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.at_ == b.at_; }

   private:
    Scene* scene_ = nullptr;
    const ObjectId* at_ = nullptr;
  };
  using const_iterator = iterator;
  using value_type = ObjectRef;

  ChildList(Scene* scene, const ObjectId* first, size_t count)
      : scene_(scene), first_(first), count_(count) {}
  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  ObjectRef operator[](size_t i) const { return ObjectRef(scene_, first_[i]); }
  ObjectRef at(size_t i) const {
    if (i >= count_)
      throw std::out_of_range("ChildList::at");
    return (*this)[i];
  }
  ObjectRef front() const { return (*this)[0]; }
  ObjectRef back() const { return (*this)[count_ - 1]; }
  iterator begin() const { return iterator(scene_, first_); }
  iterator end() const { return iterator(scene_, first_ + count_); }

  // Equal to any list of the same handles in the same order.
  template <class Range>
  friend bool operator==(const ChildList& list, const Range& other) {
    return std::equal(list.begin(), list.end(), std::begin(other), std::end(other));
  }

 private:
  Scene* scene_;
  const ObjectId* first_;
  size_t count_;
};

namespace detail {
// Holds an object's transform at the start of a class of its own, so that the transform finds
// its object from its own address (see Transform::owner) and keeps no pointer back.
struct TransformHolder {
  Transform transform_;
};
}  // namespace detail

// A scene object. Lives in a slot of its scene; reach it through ObjectRef.
class GameObject : private detail::TransformHolder {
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
  ChildList children() const { return ChildList(scene_, children_.begin(), children_.size()); }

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

  // What the renderer draws for the object. Looks are kept once each in the scene's look table:
  // set them as objects are made, not per frame.
  const Appearance& appearance() const;
  void SetAppearance(const Appearance& look);

 private:
  friend class Scene;
  friend class Transform;
  void AttachBehaviour(BehaviourPtr behaviour, uint8_t hooks);
  Collider& AddCollider(ColliderShape shape, const LocalShape& local, bool isTrigger);
  void UpdateActiveInHierarchy();

  Scene* scene_;
  // What the scene's bookkeeping reads comes together, after the transform. The lists keep their
  // count in their last word: a list's tail is lent to the four-byte number declared after it
  // (no_unique_address lets the compiler use it).
  ObjectId id_;
  uint64_t serial_ = 0;  // creation order, for finds in a stable order
  [[no_unique_address]] BehaviourList behaviours_;
  TagNumber tagId_ = 0;  // 0 is "Untagged"
  [[no_unique_address]] ColliderList colliders_;
  uint32_t nameId_;                     // the scene's number for the name
  InlineVector<ObjectId, 1> children_;  // in the same scene; most parents have one child
  uint32_t lookId_ = 0;                 // the look's number in the scene's look table
  // The parent's slot in the same scene, 0 for a root. A slot is enough: a parent is removed
  // with its children and released with them, so its slot is not reused while they point to it.
  uint32_t parentSlot_ = 0;

 public:
  // The two public flags sit beside the private ones, so that all five share one byte.
  //
  // A body gathers the colliders of its object and children: ray hits name the body's object,
  // and only pairs with a body on one side report trigger contact.
  bool hasBody : 1 = false;
  // A promise that this object and its colliders never move once created (maze cells): the
  // physics files their colliders by position instead of testing them one by one.
  bool isStatic : 1 = false;

 private:
  bool activeSelf_ : 1 = true;
  bool activeInHierarchy_ : 1 = true;
  bool removed_ : 1 = false;
};

// A named recipe that assembles an object: adds behaviours (with their scene values), colliders,
// children and its look. Instantiating runs every creation hook before it returns.
struct Template {
  std::string name;
  std::function<void(GameObject&)> build;
  // The scene that made the template and its number for the name: the scene names each object
  // instantiated from it without looking the name up.
  const Scene* scene = nullptr;
  uint32_t nameId = 0;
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
