// Level events: listener lists called in the order added, with scene-bound and run-time listeners.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/scene.h"

namespace rf {

using ListenerId = uint64_t;

// Raising calls the scene-bound listeners, then the run-time ones, each in the order added. A
// listener owned by an object is skipped and dropped once that object is removed. Listeners
// added or removed during a raise do not change the list that raise works on.
template <class... Args>
class LevelEvent {
 public:
  using Fn = std::function<void(Args...)>;

  // A run-time listener; `owner` (may be null) ties its lifetime to a scene object.
  ListenerId AddListener(ObjectRef owner, Fn fn) { return Add(runtime_, owner, std::move(fn)); }
  template <class B>
  ListenerId AddListener(B* behaviour, void (B::*method)(Args...)) {
    return AddListener(behaviour->objectRef(),
                       [behaviour, method](Args... args) { (behaviour->*method)(args...); });
  }
  // A listener bound with the scene: kept by RemoveAllListeners.
  ListenerId BindWithScene(ObjectRef owner, Fn fn) { return Add(bound_, owner, std::move(fn)); }
  template <class B>
  ListenerId BindWithScene(B* behaviour, void (B::*method)(Args...)) {
    return BindWithScene(behaviour->objectRef(),
                         [behaviour, method](Args... args) { (behaviour->*method)(args...); });
  }

  void RemoveListener(ListenerId id) {
    for (auto* list : {&bound_, &runtime_}) {
      for (Listener& l : *list) {
        if (l.id == id)
          l.dropped = true;
      }
    }
    Compact();
  }
  // Drops every run-time listener; scene-bound ones stay.
  void RemoveAllListeners() {
    for (Listener& l : runtime_)
      l.dropped = true;
    Compact();
  }

  void Invoke(Args... args) {
    ++raised_;
    ++raising_;
    // Both lengths are taken before any listener runs: a scene-bound listener that adds a
    // run-time one must not have it called by this raise.
    const size_t boundCount = bound_.size();
    const size_t runtimeCount = runtime_.size();
    Call(bound_, boundCount, args...);
    Call(runtime_, runtimeCount, args...);
    --raising_;
    Compact();
  }

  // Listeners whose owners are still live.
  size_t ListenerCount() const { return LiveIn(bound_) + LiveIn(runtime_); }
  size_t RuntimeListenerCount() const { return LiveIn(runtime_); }
  uint64_t raisedCount() const { return raised_; }

 private:
  struct Listener {
    ListenerId id = 0;
    ObjectRef owner;
    bool owned = false;
    bool dropped = false;
    std::shared_ptr<const Fn> fn;
  };

  ListenerId Add(std::vector<Listener>& list, ObjectRef owner, Fn fn) {
    Listener l;
    l.id = nextId_++;
    l.owner = owner;
    l.owned = owner.scene() != nullptr;
    l.fn = std::make_shared<const Fn>(std::move(fn));
    list.push_back(std::move(l));
    return list.back().id;
  }

  bool Gone(const Listener& l) const { return l.dropped || (l.owned && !l.owner.IsLive()); }

  size_t LiveIn(const std::vector<Listener>& list) const {
    size_t n = 0;
    for (const Listener& l : list)
      n += Gone(l) ? 0 : 1;
    return n;
  }

  // Calls the first `count` listeners of the list as it stood when the raise began. A listener
  // dropped meanwhile is still called (the raise works on the old list), unless its owner has
  // been removed: no event reaches a removed object.
  void Call(std::vector<Listener>& list, size_t count, Args&... args) {
    for (size_t i = 0; i < count && i < list.size(); ++i) {
      if (list[i].owned && !list[i].owner.IsLive())
        continue;
      // The list may grow (and move) while this one runs, but the function itself stays where it
      // is: listeners are only destroyed when no raise is under way.
      const Fn* fn = list[i].fn.get();
      (*fn)(args...);
    }
  }

  void Compact() {
    if (raising_ > 0)
      return;
    std::erase_if(bound_, [this](const Listener& l) { return Gone(l); });
    std::erase_if(runtime_, [this](const Listener& l) { return Gone(l); });
  }

  std::vector<Listener> bound_;
  std::vector<Listener> runtime_;
  ListenerId nextId_ = 1;
  uint64_t raised_ = 0;
  int raising_ = 0;
};

using GameEvent = LevelEvent<>;

}  // namespace rf
