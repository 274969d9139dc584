// Level events: listener order, scene-bound and run-time listeners, changes during a raise, and
// listeners of removed objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine_probe.h"
#include "platform/events.h"
#include "platform/scene.h"

namespace rf::enginetest {
namespace {

using Calls = std::vector<std::string>;

// Its handler is registered as a member function, which ties the listener to the behaviour's own
// object without passing an owner separately. `calls` must be set before the first raise, since
// `Heard` writes through it unchecked.
class Listener : public Behaviour {
 public:
  Calls* calls = nullptr;
  void Heard(int value) { calls->push_back(gameObject().name() + "=" + std::to_string(value)); }
};

TEST(EventOrder, SceneBoundListenersComeFirstThenRuntimeOnesInTheOrderAdded) {
  LevelEvent<int> event;
  Calls calls;
  // The returned closure copies `name`, because the parameter is gone once `note` returns, but it
  // refers to `calls`, which outlives the event's raises here.
  auto note = [&](std::string name) {
    return [&calls, name](int v) { calls.push_back(name + "=" + std::to_string(v)); };
  };
  // An empty owner means the listener belongs to no object. It still counts and is called, unlike
  // one whose owner has been removed.
  event.AddListener({}, note("r1"));
  event.BindWithScene({}, note("b1"));
  event.AddListener({}, note("r2"));
  event.BindWithScene({}, note("b2"));
  event.AddListener({}, note("r3"));
  event.Invoke(4);
  EXPECT_EQ(calls, (Calls{"b1=4", "b2=4", "r1=4", "r2=4", "r3=4"}));
  EXPECT_EQ(event.ListenerCount(), 5u);
  EXPECT_EQ(event.RuntimeListenerCount(), 3u);
  // Counts raises, not calls: five listeners ran, yet this is 1.
  EXPECT_EQ(event.raisedCount(), 1u);
}

TEST(EventOrder, RemoveAllListenersKeepsTheSceneBoundOnes) {
  GameEvent event;
  Calls calls;
  event.BindWithScene({}, [&] { calls.push_back("bound"); });
  const ListenerId runtime = event.AddListener({}, [&] { calls.push_back("runtime"); });
  event.RemoveAllListeners();
  event.Invoke();
  EXPECT_EQ(calls, (Calls{"bound"}));
  EXPECT_EQ(event.ListenerCount(), 1u);
  EXPECT_EQ(event.RuntimeListenerCount(), 0u);
  event.RemoveListener(runtime);  // already gone: harmless
  event.RemoveListener(9999);
  event.AddListener({}, [&] { calls.push_back("again"); });
  event.Invoke();
  // `calls` is not cleared between the raises, so the first "bound" is from the raise before, and
  // the last two entries are from the second one.
  EXPECT_EQ(calls, (Calls{"bound", "bound", "again"}));
}

TEST(EventOrder, RemoveListenerDropsOnlyThatOne) {
  GameEvent event;
  Calls calls;
  event.AddListener({}, [&] { calls.push_back("a"); });
  const ListenerId b = event.AddListener({}, [&] { calls.push_back("b"); });
  // `RemoveListener` takes ids from both kinds of registration, so an id must pick out one
  // listener across the two. If this one shared b's number, removing either could hit the wrong
  // listener.
  const ListenerId bound = event.BindWithScene({}, [&] { calls.push_back("bound"); });
  event.AddListener({}, [&] { calls.push_back("c"); });
  event.RemoveListener(b);
  event.RemoveListener(bound);  // a scene-bound one can be removed by its id
  event.Invoke();
  EXPECT_EQ(calls, (Calls{"a", "c"}));
}

// Each case changes the listeners from inside the first raise; the first raise must still work on
// the list as it stood, and the second raise sees the change.
TEST(EventDuringRaise, ChangesApplyFromTheNextRaise) {
  // The listeners stand as bound, a, b, c before each case, and one of them makes the change named
  // by the case.
  struct Case {
    const char* name;
    Calls firstRaise;
    Calls secondRaise;
  };
  const Case cases[] = {
      {"removes itself", {"bound", "a", "b", "c"}, {"bound", "b", "c"}},
      {"removes a later one", {"bound", "a", "b", "c"}, {"bound", "a", "b"}},
      {"adds one", {"bound", "a", "b", "c"}, {"bound", "a", "b", "c", "new"}},
      {"bound adds one", {"bound", "a", "b", "c"}, {"bound", "a", "b", "c", "new"}},
      {"removes all", {"bound", "a", "b", "c"}, {"bound"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string what = c.name;
    GameEvent event;
    Calls calls;
    // The closures below capture these by reference and are made before the ids are assigned, so
    // they may be read only once the event is raised.
    ListenerId a = 0, later = 0;
    bool changed = false;
    // Makes the case's change once. A caller that is not the one the case names leaves through the
    // final `else` with `changed` still false, so the right listener can still act later in the
    // same raise.
    auto change = [&](const std::string& who) {
      if (changed)
        return;
      if (what == "removes itself" && who == "a")
        event.RemoveListener(a);
      else if (what == "removes a later one" && who == "a")
        event.RemoveListener(later);
      else if (what == "adds one" && who == "a")
        event.AddListener({}, [&] { calls.push_back("new"); });
      else if (what == "bound adds one" && who == "bound")
        event.AddListener({}, [&] { calls.push_back("new"); });
      else if (what == "removes all" && who == "b")
        event.RemoveAllListeners();
      else
        return;
      changed = true;
    };
    event.BindWithScene({}, [&] {
      calls.push_back("bound");
      change("bound");
    });
    a = event.AddListener({}, [&] {
      calls.push_back("a");
      change("a");
    });
    event.AddListener({}, [&] {
      calls.push_back("b");
      change("b");
    });
    later = event.AddListener({}, [&] {
      calls.push_back("c");
      change("c");
    });
    event.Invoke();
    EXPECT_EQ(calls, c.firstRaise);
    calls.clear();
    event.Invoke();
    EXPECT_EQ(calls, c.secondRaise);
  }
}

TEST(EventDuringRaise, ARaiseFromInsideAListenerIsSafe) {
  GameEvent event;
  Calls calls;
  int depth = 0;
  event.AddListener({}, [&] {
    calls.push_back("outer" + std::to_string(depth));
    // Only the first call raises again; without the depth check the listener would recurse without
    // end.
    if (depth++ == 0)
      event.Invoke();
  });
  const ListenerId second = event.AddListener({}, [&] { calls.push_back("second"); });
  event.AddListener({}, [&] { event.RemoveListener(second); });
  event.Invoke();
  // The inner raise logs outer1 and second, then its last listener removes second. The outer raise
  // still calls second from the list it began with, and its own removal of the same id then does
  // nothing.
  EXPECT_EQ(calls, (Calls{"outer0", "outer1", "second", "second"}));
  EXPECT_EQ(event.ListenerCount(), 2u);
}

TEST(EventOwners, AnEventNeverReachesARemovedObject) {
  Scene scene;
  LevelEvent<int> event;
  Calls calls;
  std::vector<ObjectRef> objects;
  std::vector<Listener*> listeners;
  for (const char* name : {"killer", "victim", "bystander"}) {
    const ObjectRef o = scene.CreateObject(name);
    listeners.push_back(&o->AddBehaviour<Listener>());
    listeners.back()->calls = &calls;
    objects.push_back(o);
  }
  event.BindWithScene({}, [&](int) { calls.push_back("bound"); });
  event.AddListener(listeners[0], &Listener::Heard);
  // The killer removes the victim while the event is being raised: the victim, later in the
  // list, must not hear this raise.
  event.AddListener(objects[0], [&](int) { scene.Remove(objects[1]); });
  // A removed object is treated more strictly than a removed listener: `RemoveListener` during a
  // raise leaves that raise's calls as they were, while removing the owner silences its listener
  // at once.
  event.AddListener(listeners[1], &Listener::Heard);
  event.AddListener(listeners[2], &Listener::Heard);
  event.Invoke(2);
  EXPECT_EQ(calls, (Calls{"bound", "killer=2", "bystander=2"}));
  EXPECT_EQ(event.ListenerCount(), 4u);  // the victim's is dropped

  // An owner removed before the raise: at once out of the count, never called.
  calls.clear();
  scene.Remove(objects[2]);
  // Left are the bound one and the killer's two, the handler and the remover.
  EXPECT_EQ(event.ListenerCount(), 3u);
  EXPECT_EQ(event.RuntimeListenerCount(), 2u);
  // The killer's second listener runs again and removes the victim a second time, so `Remove` has
  // to accept a handle that is already stale.
  event.Invoke(3);
  EXPECT_EQ(calls, (Calls{"bound", "killer=3"}));
  // From here `listeners[1]` and `listeners[2]` point to freed behaviours and must not be used.
  scene.Step(kFrame);  // released: the handles stay stale, not dangling
  event.Invoke(4);
  EXPECT_EQ(calls, (Calls{"bound", "killer=3", "bound", "killer=4"}));
}

TEST(EventOwners, ASceneBoundListenerOfARemovedObjectIsDroppedToo) {
  Scene scene;
  GameEvent event;
  int heard = 0;
  const ObjectRef owner = scene.CreateObject("owner");
  event.BindWithScene(owner, [&] { ++heard; });
  event.BindWithScene({}, [&] { ++heard; });
  scene.Remove(owner);
  EXPECT_EQ(event.ListenerCount(), 1u);
  event.Invoke();
  EXPECT_EQ(heard, 1);
  // A stale owner from the start never counts.
  event.AddListener(owner, [&] { heard += 100; });
  EXPECT_EQ(event.ListenerCount(), 1u);
  event.Invoke();
  // The listener added with the stale owner would have made this 102; 2 means just the ownerless
  // one ran, once in each raise.
  EXPECT_EQ(heard, 2);
}

}  // namespace
}  // namespace rf::enginetest
