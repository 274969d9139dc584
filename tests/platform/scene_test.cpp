// The scene: the order of a frame's hooks, creation, fixed steps, handles, removal, finds and
// hidden objects.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/engine_probe.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace rf::enginetest {
namespace {

bool Near(Vec3 a, Vec3 b) {
  return Distance(a, b) < 1e-4f;
}

// A scene value read back in the creation hook.
class Tuned : public Behaviour {
 public:
  int speed = 0;
  int speedInAwake = -1;
  int awakeCalls = 0;
  bool sawMarked = false;
  bool sawChildTuned = false;
  void Awake() override {
    ++awakeCalls;
    speedInAwake = speed;
    sawMarked = scene().FindWithTag("marked").IsLive();
    sawChildTuned = !gameObject().children().empty() &&
                    gameObject().children()[0]->GetBehaviour<Tuned>() != nullptr;
  }
};

class FixedCounter : public Behaviour {
 public:
  int fixedCalls = 0;
  float fixedDelta = 0.0f;
  float frameDelta = 0.0f;
  void FixedUpdate() override {
    ++fixedCalls;
    fixedDelta = scene().time().deltaTime;
  }
  void Update() override { frameDelta = scene().time().deltaTime; }
};

class Single : public Behaviour {
 public:
  void Awake() override { scene().SetInstance(this); }
};

TEST(SceneFrame, HooksRunInFrameOrder) {
  Scene scene;
  HookLog log;
  scene.Load([&](Scene& s) {
    Probe& a = AddProbe(s, &log, "a");
    AddProbe(s, &log, "b");
    a.react = [&](Probe& self, const std::string& hook) {
      if (hook == "Start")
        self.StartRoutine(Ticker(&log, "a.Routine", 0.0f));
    };
  });
  EXPECT_EQ(log, (HookLog{"a.Awake", "b.Awake"}));

  log.clear();
  scene.Step(0.05f);  // owes two fixed steps
  EXPECT_EQ(log, (HookLog{"a.Start", "b.Start", "a.Fixed", "b.Fixed", "a.Fixed", "b.Fixed",
                          "a.Update", "b.Update", "a.Late", "b.Late", "a.Overlay", "b.Overlay"}));

  log.clear();
  scene.Step(0.02f);
  EXPECT_EQ(log, (HookLog{"a.Fixed", "b.Fixed", "a.Update", "b.Update", "a.Routine", "a.Late",
                          "b.Late", "a.Overlay", "b.Overlay"}));
}

TEST(SceneFrame, LoadRunsEveryAwakeAfterTheWholeContentExists) {
  Scene scene;
  Tuned* early = nullptr;
  scene.Load([&](Scene& s) {
    early = &s.CreateObject("early").Get()->AddBehaviour<Tuned>();
    EXPECT_EQ(early->awakeCalls, 0);  // not while the content is being assembled
    early->speed = 3;                 // a scene value, set after the behaviour is added
    s.CreateObject("late").Get()->SetTag("marked");
  });
  EXPECT_EQ(early->awakeCalls, 1);
  EXPECT_EQ(early->speedInAwake, 3);
  EXPECT_TRUE(early->sawMarked);
}

TEST(SceneFrame, InstantiateAwakesTheWholeTemplateAfterItsBuild) {
  Scene scene;
  TemplateRef train = scene.AddTemplate("train", [](GameObject& root) {
    root.AddBehaviour<Tuned>().speed = 7;
    GameObject& wheel = *root.scene().CreateObject("wheel", root.ref()).Get();
    wheel.AddBehaviour<Tuned>().speed = 9;
    wheel.SetTag("marked");
  });
  EXPECT_EQ(scene.FindTemplate("train"), train);
  EXPECT_EQ(scene.FindTemplate("nothing"), nullptr);

  const ObjectRef made = scene.Instantiate(train, {1, 2, 3}, AngleAxis(90, Vec3::Up()));
  ASSERT_TRUE(made.IsLive());
  EXPECT_EQ(made->name(), "train");
  Tuned* root = made->GetBehaviour<Tuned>();
  Tuned* wheel = made->children().at(0)->GetBehaviour<Tuned>();
  // Every creation hook ran before Instantiate returned, once, seeing the template's values and
  // the whole object.
  EXPECT_EQ(root->awakeCalls, 1);
  EXPECT_EQ(root->speedInAwake, 7);
  EXPECT_TRUE(root->sawMarked);
  EXPECT_TRUE(root->sawChildTuned);
  EXPECT_EQ(wheel->awakeCalls, 1);
  EXPECT_EQ(wheel->speedInAwake, 9);
  EXPECT_EQ(made->transform().position(), (Vec3{1, 2, 3}));
  EXPECT_EQ(wheel->transform().position(), (Vec3{1, 2, 3}));
}

TEST(SceneFrame, InstantiateUnderAParentTakesAWorldPose) {
  Scene scene;
  const ObjectRef parent = scene.CreateObject("parent");
  parent->transform().localPosition = {10, 0, 0};
  parent->transform().localRotation = AngleAxis(90, Vec3::Up());
  const ObjectRef child = scene.Instantiate(nullptr, {10, 0, 5}, Quat::Identity(), parent);
  EXPECT_EQ(child->parent(), parent);
  EXPECT_TRUE(Near(child->transform().position(), {10, 0, 5}));
  EXPECT_NEAR(Angle(child->transform().rotation(), Quat::Identity()), 0.0f, 1e-3f);
}

TEST(SceneFrame, ObjectsCreatedDuringAFrameStartNextFrame) {
  for (const char* spawnHook : {"Fixed", "Update", "Late"}) {
    SCOPED_TRACE(spawnHook);
    Scene scene;
    HookLog log;
    TemplateRef spawned =
        scene.AddTemplate("n", [&](GameObject& o) { o.AddBehaviour<Probe>(&log, "n"); });
    scene.Load([&](Scene& s) {
      AddProbe(s, &log, "a").react = [&, spawned, done = false](Probe& self,
                                                                const std::string& hook) mutable {
        if (hook != spawnHook || done)
          return;
        done = true;
        self.scene().Instantiate(spawned, {});
      };
    });
    scene.Step(0.04f);  // two fixed steps
    // Created with its creation hook at once; no other hook in the frame it was made in.
    EXPECT_EQ(Only(log, "n."), (HookLog{"n.Awake"}));
    log.clear();
    scene.Step(0.04f);
    EXPECT_EQ(Only(log, "n."),
              (HookLog{"n.Start", "n.Fixed", "n.Fixed", "n.Update", "n.Late", "n.Overlay"}));
    EXPECT_EQ(log.front(), "n.Start");  // before any fixed step of the frame
  }
}

TEST(SceneFrame, FixedStepsFollowGameTime) {
  Scene scene;
  FixedCounter* counter = nullptr;
  scene.Load([&](Scene& s) { counter = &s.CreateObject("c").Get()->AddBehaviour<FixedCounter>(); });
  // 60 frames a second against 50 steps a second: five steps in every six frames.
  std::vector<int> perFrame;
  for (int frame = 0; frame < 600; ++frame) {
    const int before = counter->fixedCalls;
    scene.Step(kFrame);
    perFrame.push_back(counter->fixedCalls - before);
    ASSERT_LE(perFrame.back(), 1);
  }
  for (size_t first = 0; first + 6 <= perFrame.size(); ++first) {
    int inWindow = 0;
    for (size_t i = first; i < first + 6; ++i)
      inWindow += perFrame[i];
    ASSERT_EQ(inWindow, 5) << "frames " << first << " to " << first + 5;
  }
  EXPECT_EQ(counter->fixedCalls, 500);
  EXPECT_EQ(scene.time().fixedStepCount, 500);
  EXPECT_EQ(counter->fixedDelta, 0.02f);   // the fixed step inside fixed hooks
  EXPECT_EQ(counter->frameDelta, kFrame);  // the frame's own time in frame hooks
  EXPECT_EQ(scene.time().frameCount, 600);
}

TEST(SceneFrame, AHugeFrameRunsAtMostFiveFixedSteps) {
  Scene scene;
  FixedCounter* counter = nullptr;
  scene.Load([&](Scene& s) { counter = &s.CreateObject("c").Get()->AddBehaviour<FixedCounter>(); });
  scene.Step(kFrame);
  const int before = counter->fixedCalls;
  scene.Step(10.0f);
  EXPECT_EQ(counter->fixedCalls - before, 5);
  // The time it could not catch up on is dropped, not owed to the frames after.
  for (int frame = 0; frame < 3; ++frame) {
    const int start = counter->fixedCalls;
    scene.Step(kFrame);
    EXPECT_LE(counter->fixedCalls - start, 2);
  }
}

// Has no frame hook of its own: its frame's work is done by a pass over all of its kind.
class Batched : public Behaviour {
 public:
  explicit Batched(std::string name) : name_(std::move(name)) {}
  static HookLog* log;
  void Awake() override { scene().AddFramePass<Batched>(&Batched::Pass); }

 private:
  static void Pass(Scene& scene) {
    log->push_back("pass");
    scene.ForEachRunning<Batched>([](Batched& b) { log->push_back(b.name_); });
  }
  std::string name_;
};
HookLog* Batched::log = nullptr;

ObjectRef AddBatched(Scene& scene, const std::string& name) {
  ObjectRef object = scene.CreateObject(name);
  object->AddBehaviour<Batched>(name);
  return object;
}

TEST(SceneFrame, AFramePassRunsOnceAfterTheFrameHooksOverTheRunningBehaviours) {
  Scene scene;
  HookLog log;
  Batched::log = &log;
  ObjectRef x, y, z;
  scene.Load([&](Scene& s) {
    Probe& a = AddProbe(s, &log, "a");
    x = AddBatched(s, "x");
    y = AddBatched(s, "y");  // every one adds the pass; it runs once a frame all the same
    z = AddBatched(s, "z");
    a.react = [&](Probe&, const std::string& hook) {
      if (hook == "Update" && s.time().frameCount == 2)
        AddBatched(s, "w");  // created in a frame hook: first visited next frame
    };
  });
  y->SetActive(false);
  const float oneFixedStep = 0.02f;

  log.clear();
  scene.Step(oneFixedStep);
  EXPECT_EQ(log,
            (HookLog{"a.Start", "a.Fixed", "a.Update", "pass", "x", "z", "a.Late", "a.Overlay"}));

  y->SetActive(true);
  log.clear();
  scene.Step(oneFixedStep);
  EXPECT_EQ(log, (HookLog{"a.Fixed", "a.Update", "pass", "x", "y", "z", "a.Late", "a.Overlay"}));

  scene.Remove(x);
  log.clear();
  scene.Step(oneFixedStep);
  EXPECT_EQ(log, (HookLog{"a.Fixed", "a.Update", "pass", "y", "z", "w", "a.Late", "a.Overlay"}));
  Batched::log = nullptr;
}

// A type whose pass is added only after some of its behaviours have started.
class Joiner : public Behaviour {
 public:
  static int* visits;
  static void Pass(Scene& scene) {
    scene.ForEachRunning<Joiner>([](Joiner&) { ++*visits; });
  }
};
int* Joiner::visits = nullptr;

TEST(SceneFrame, AFramePassAddedLateTakesInTheBehavioursThatHaveStarted) {
  Scene scene;
  int visits = 0;
  Joiner::visits = &visits;
  scene.Load([](Scene& s) {
    for (int i = 0; i < 3; ++i)
      s.CreateObject("joiner")->AddBehaviour<Joiner>();
  });
  ObjectRef removed = scene.CreateObject("removed");
  removed->AddBehaviour<Joiner>();
  scene.Step(0.02f);  // all four start
  scene.Remove(removed);
  scene.AddFramePass<Joiner>(&Joiner::Pass);
  scene.Step(0.02f);
  EXPECT_EQ(visits, 3);
  scene.Step(0.02f);
  EXPECT_EQ(visits, 6);
  Joiner::visits = nullptr;
}

TEST(SceneHidden, HiddenObjectsGetNoHooksAndStartWhenShown) {
  Scene scene;
  HookLog log;
  ObjectRef parent;
  scene.Load([&](Scene& s) {
    Probe& p = AddProbe(s, &log, "p");
    parent = p.objectRef();
    AddProbe(s, &log, "c", parent);
    AddProbe(s, &log, "other");
  });
  parent->SetActive(false);
  log.clear();
  scene.Step(0.05f);
  EXPECT_TRUE(Only(log, "p.").empty());
  EXPECT_TRUE(Only(log, "c.").empty());  // a hidden parent hides its children
  EXPECT_FALSE(Only(log, "other.").empty());

  parent->SetActive(true);
  log.clear();
  scene.Step(0.02f);
  EXPECT_EQ(Only(log, "p."), (HookLog{"p.Start", "p.Fixed", "p.Update", "p.Late", "p.Overlay"}));
  EXPECT_EQ(Only(log, "c."), (HookLog{"c.Start", "c.Fixed", "c.Update", "c.Late", "c.Overlay"}));

  // Hiding the child alone.
  GameObject& child = *parent->children().at(0).Get();
  child.SetActive(false);
  EXPECT_TRUE(child.activeInHierarchy() == false && parent->activeInHierarchy());
  log.clear();
  scene.Step(0.02f);
  EXPECT_TRUE(Only(log, "c.").empty());
  EXPECT_FALSE(Only(log, "p.").empty());
}

TEST(SceneFinds, TagFindsSkipRemovedAndOnlyTheSingleFindSkipsHidden) {
  Scene scene;
  const ObjectRef hidden = scene.CreateObject("hidden");
  const ObjectRef shown = scene.CreateObject("shown");
  const ObjectRef underHidden = scene.CreateObject("under", hidden);
  for (ObjectRef o : {hidden, shown, underHidden})
    o->SetTag("coin");
  hidden->SetActive(false);

  EXPECT_EQ(scene.FindWithTag("coin"), shown);
  EXPECT_EQ(scene.FindAllWithTag("coin"), (std::vector<ObjectRef>{hidden, shown, underHidden}));
  EXPECT_EQ(scene.CountWithTag("coin"), 3u);
  EXPECT_FALSE(scene.FindWithTag("nothing").IsLive());
  EXPECT_TRUE(scene.FindAllWithTag("nothing").empty());

  shown->SetActive(false);
  EXPECT_FALSE(scene.FindWithTag("coin").IsLive());
  EXPECT_EQ(scene.FindAllWithTag("coin").size(), 3u);

  // Changing a tag moves the object between finds.
  shown->SetTag("gem");
  shown->SetActive(true);
  EXPECT_EQ(scene.FindWithTag("gem"), shown);
  EXPECT_EQ(scene.CountWithTag("coin"), 2u);
}

TEST(SceneFinds, TaggingByNumberIsTaggingByName) {
  Scene scene;
  const TagNumber coin = scene.TagNumberOf("coin");
  EXPECT_EQ(scene.TagNumberOf("coin"), coin);
  EXPECT_NE(scene.TagNumberOf("gem"), coin);
  EXPECT_EQ(scene.TagNumberOf("Untagged"), TagNumber{0});
  EXPECT_EQ(scene.CountWithTag("coin"), 0u) << "a number alone tags nothing";

  const ObjectRef first = scene.CreateObject("first");
  const ObjectRef second = scene.CreateObject("second");
  second->SetTag(coin);
  first->SetTag("coin");
  second->SetTag(coin);  // already tagged: it keeps its place
  EXPECT_EQ(second->tag(), "coin");
  EXPECT_TRUE(second->CompareTag("coin"));
  EXPECT_EQ(scene.FindAllWithTag("coin"), (std::vector<ObjectRef>{first, second}));
  EXPECT_EQ(scene.CountWithTag("Untagged"), 0u);

  second->SetTag(scene.TagNumberOf("gem"));
  EXPECT_EQ(scene.FindWithTag("gem"), second);
  EXPECT_EQ(scene.FindAllWithTag("coin"), (std::vector<ObjectRef>{first}));
}

TEST(SceneHandles, RemovedObjectsLeaveEveryFindAtOnce) {
  Scene scene;
  HookLog log;
  Probe& probe = AddProbe(scene, &log, "p");
  const ObjectRef object = probe.objectRef();
  object->SetTag("coin");
  const Ref<Probe> handle(&probe);
  ASSERT_EQ(scene.FindBehaviour<Probe>(), &probe);

  scene.Remove(object);
  // Still inside the same frame: no Step has run.
  EXPECT_FALSE(object.IsLive());
  EXPECT_EQ(object.Get(), nullptr);
  EXPECT_EQ(scene.Get(object.id()), nullptr);
  EXPECT_FALSE(handle.IsLive());
  EXPECT_FALSE(scene.FindWithTag("coin").IsLive());
  EXPECT_TRUE(scene.FindAllWithTag("coin").empty());
  EXPECT_EQ(scene.CountWithTag("coin"), 0u);
  EXPECT_EQ(scene.FindBehaviour<Probe>(), nullptr);
  EXPECT_TRUE(scene.FindBehaviours<Probe>().empty());
  EXPECT_EQ(scene.liveObjectCount(), 0u);

  // Removing again, or removing nothing, is harmless.
  scene.Remove(object);
  scene.Remove(ObjectRef{});
  Scene other;
  const ObjectRef elsewhere = other.CreateObject("elsewhere");
  scene.Remove(elsewhere);  // a handle of another scene is not this scene's to remove
  EXPECT_TRUE(elsewhere.IsLive());
  scene.Step(kFrame);
  EXPECT_EQ(scene.pendingReleaseCount(), 0u);
}

TEST(SceneHandles, AReusedSlotIsNotReachedThroughTheOldHandle) {
  Scene scene;
  const ObjectRef first = scene.CreateObject("first");
  scene.Remove(first);
  scene.Step(kFrame);  // the slot is freed at the end of the frame
  const ObjectRef second = scene.CreateObject("second");
  ASSERT_EQ(second.id().index, first.id().index) << "the freed slot should be reused";
  EXPECT_NE(second.id().generation, first.id().generation);
  EXPECT_FALSE(first.IsLive());
  EXPECT_EQ(first.Get(), nullptr);
  EXPECT_FALSE(first == second);
  scene.Remove(first);  // the stale handle must not remove the new object
  EXPECT_TRUE(second.IsLive());
  EXPECT_EQ(second->name(), "second");
}

TEST(SceneHandles, MemoryIsReleasedOnlyAtTheEndOfTheFrame) {
  Scene scene;
  HookLog log;
  bool victimGone = false;
  Probe* victim = nullptr;
  bool stillReadable = false;
  scene.Load([&](Scene& s) {
    AddProbe(s, &log, "killer").react = [&](Probe& self, const std::string& hook) {
      if (hook != "Update")
        return;
      self.scene().Remove(victim->objectRef());
      // The pointer taken before the removal still works for the rest of the frame.
      stillReadable = !victimGone && victim->name() == "victim" && victim->gameObject().removed();
    };
    victim = &AddProbe(s, &log, "victim");
    victim->destroyed = &victimGone;
    AddProbe(s, &log, "witness").react = [&](Probe&, const std::string& hook) {
      if (hook == "Late") {
        EXPECT_FALSE(victimGone);
      }
    };
  });
  scene.Step(kFrame);
  EXPECT_TRUE(stillReadable);
  EXPECT_TRUE(victimGone);  // the frame is over
  // Its hooks stopped at once: no Update after the removal, nothing later in the frame.
  EXPECT_EQ(Only(log, "victim."), (HookLog{"victim.Awake", "victim.Start"}));
  EXPECT_FALSE(Only(log, "witness.Late").empty());
}

TEST(SceneHandles, RemovingAParentRemovesItsChildren) {
  Scene scene;
  HookLog log;
  bool childGone = false, grandchildGone = false, keptGone = false;
  Probe& root = AddProbe(scene, &log, "root");
  Probe& child = AddProbe(scene, &log, "child", root.objectRef());
  Probe& grandchild = AddProbe(scene, &log, "grandchild", child.objectRef());
  Probe& kept = AddProbe(scene, &log, "kept");
  child.destroyed = &childGone;
  grandchild.destroyed = &grandchildGone;
  kept.destroyed = &keptGone;
  const ObjectRef childRef = child.objectRef(), grandchildRef = grandchild.objectRef();

  scene.Remove(root.objectRef());
  EXPECT_FALSE(childRef.IsLive());
  EXPECT_FALSE(grandchildRef.IsLive());
  EXPECT_EQ(scene.liveObjectCount(), 1u);
  EXPECT_FALSE(childGone);
  log.clear();
  scene.Step(kFrame);
  EXPECT_TRUE(childGone);
  EXPECT_TRUE(grandchildGone);
  EXPECT_FALSE(keptGone);
  EXPECT_TRUE(Only(log, "child.").empty());
  EXPECT_TRUE(Only(log, "grandchild.").empty());
}

// Objects under "level" in every way a level's teardown meets them: nested, hidden, with a child
// of another tag, retagged to it late and away from it; and some that stay.
std::vector<ObjectRef> TaggedFamily(Scene& scene, HookLog& log) {
  std::vector<ObjectRef> made;
  auto add = [&](const std::string& name, const std::string& tag, ObjectRef parent = {}) {
    made.push_back(AddProbe(scene, &log, name, parent).objectRef());
    made.back()->SetTag(tag);
    return made.back();
  };
  const ObjectRef a = add("a", "level");
  add("a.child", "level", a);
  add("hidden", "level")->SetActive(false);
  const ObjectRef ground = add("ground", "level");
  add("coin", "bonus", ground);
  add("witness", "kept");
  add("late", "kept");
  add("leaving", "level");
  made[6]->SetTag("level");  // an older object takes the tag: it goes to its place in the list
  made[7]->SetTag("kept");
  return made;
}

TEST(SceneHandles, RemovingAllWithATagMatchesRemovingEachInTurn) {
  Scene each, bulk;
  HookLog eachLog, bulkLog;
  const std::vector<ObjectRef> eachMade = TaggedFamily(each, eachLog);
  const std::vector<ObjectRef> bulkMade = TaggedFamily(bulk, bulkLog);
  each.Step(kFrame);
  bulk.Step(kFrame);
  eachLog.clear();
  bulkLog.clear();

  for (const ObjectRef& object : each.FindAllWithTag("level"))
    each.Remove(object);
  bulk.RemoveAllWithTag("level");
  bulk.RemoveAllWithTag("no such tag");

  // a, its child, the hidden one, the ground with its coin, and the late one go; the rest stay.
  const std::vector<bool> live = {false, false, false, false, false, true, false, true};
  for (size_t i = 0; i < bulkMade.size(); ++i) {
    EXPECT_EQ(bulkMade[i].IsLive(), live[i]) << i;
    EXPECT_EQ(eachMade[i].IsLive(), live[i]) << i;
  }
  EXPECT_EQ(bulk.CountWithTag("level"), 0u);
  EXPECT_TRUE(bulk.FindAllWithTag("level").empty());
  EXPECT_EQ(bulk.CountWithTag("bonus"), 0u);
  EXPECT_EQ(bulk.FindAllWithTag("kept"), (std::vector<ObjectRef>{bulkMade[5], bulkMade[7]}));
  EXPECT_EQ(bulk.liveObjectCount(), 2u);
  EXPECT_EQ(bulk.pendingReleaseCount(), each.pendingReleaseCount());

  // Only the objects that stay get the next frame's hooks; then the freed slots are reused in
  // the same order, with nothing of the removed objects run from them.
  each.Step(kFrame);
  bulk.Step(kFrame);
  EXPECT_EQ(bulkLog, eachLog);
  EXPECT_TRUE(Only(bulkLog, "a.").empty());
  EXPECT_TRUE(Only(bulkLog, "coin.").empty());
  EXPECT_FALSE(Only(bulkLog, "witness.Update").empty());
  for (int i = 0; i < 6; ++i) {
    const ObjectRef made = bulk.CreateObject("new");
    EXPECT_EQ(made.id(), each.CreateObject("new").id()) << i;
  }
  bulkLog.clear();
  bulk.Step(kFrame);
  EXPECT_EQ(bulkLog,
            (HookLog{"witness.Fixed", "leaving.Fixed", "witness.Update", "leaving.Update",
                     "witness.Late", "leaving.Late", "witness.Overlay", "leaving.Overlay"}));
}

TEST(SceneHandles, RemovingAChildLeavesTheParentsList) {
  Scene scene;
  const ObjectRef parent = scene.CreateObject("parent");
  const ObjectRef a = scene.CreateObject("a", parent);
  const ObjectRef b = scene.CreateObject("b", parent);
  a->AddBehaviour<Single>();
  scene.Remove(a);
  EXPECT_TRUE(parent.IsLive());
  EXPECT_TRUE(b.IsLive());
  EXPECT_EQ(parent->GetBehaviourInChildren<Single>(), nullptr);  // not through a removed child
  scene.Step(kFrame);
  EXPECT_EQ(parent->children(), (std::vector<ObjectRef>{b}));
}

// A parent of another scene would be looked up in the child's own scene: it counts as none, and
// the other scene's object gains no child.
TEST(SceneHandles, AParentFromAnotherSceneCountsAsNone) {
  Scene scene, other;
  const ObjectRef parent = scene.CreateObject("parent");
  const ObjectRef stranger = other.CreateObject("stranger");
  const ObjectRef child = scene.CreateObject("child", parent);
  child->SetParent(stranger);
  EXPECT_FALSE(child->parent().IsLive());
  EXPECT_TRUE(stranger->children().empty());
  EXPECT_TRUE(parent->children().empty());
  other.Remove(stranger);
  EXPECT_TRUE(child.IsLive());
}

// A removed parent goes with its children; the objects that take their slots next are roots
// with no children, whatever the old ones were.
TEST(SceneHandles, ObjectsInTheSlotsOfAReleasedFamilyStartAlone) {
  Scene scene;
  const ObjectRef parent = scene.CreateObject("parent");
  const ObjectRef child = scene.CreateObject("child", parent);
  const ObjectRef grandchild = scene.CreateObject("grandchild", child);
  scene.Remove(parent);
  scene.Step(kFrame);
  std::vector<ObjectRef> next;
  for (int i = 0; i < 3; ++i)
    next.push_back(scene.CreateObject("next"));
  for (const ObjectRef& object : next) {
    EXPECT_FALSE(object->parent().IsLive());
    EXPECT_TRUE(object->children().empty());
    EXPECT_EQ(object->transform().position(), Vec3{});
  }
  EXPECT_FALSE(grandchild.IsLive());
  const ObjectRef adopted = scene.CreateObject("adopted", next[0]);
  EXPECT_EQ(adopted->parent(), next[0]);
  EXPECT_EQ(next[0]->children(), (std::vector<ObjectRef>{adopted}));
}

// Objects keep their own names however many share one, and names outlive the objects that
// carried them first.
TEST(SceneHandles, NamesStayWithTheirObjects) {
  Scene scene;
  const char* names[] = {"ground", "block", "ground", "a much longer name than fits in place"};
  std::vector<ObjectRef> made;
  for (const char* name : names)
    made.push_back(scene.CreateObject(name));
  scene.Remove(made[0]);
  scene.Step(kFrame);
  const ObjectRef later = scene.CreateObject(std::string("gro") + "und");
  for (size_t i = 1; i < made.size(); ++i)
    EXPECT_EQ(made[i]->name(), names[i]);
  EXPECT_EQ(later->name(), "ground");
}

// A template knows its name's number in the scene that made it; made in another scene, its
// objects still carry its name.
TEST(SceneHandles, ATemplateNamesItsObjectsInAnySceneTheyAreMadeIn) {
  Scene maker;
  Scene other;
  other.CreateObject("first");  // the two scenes number their names differently
  TemplateRef cell = maker.AddTemplate("cell", [](GameObject&) {});
  EXPECT_EQ(maker.Instantiate(cell, {})->name(), "cell");
  EXPECT_EQ(other.Instantiate(cell, {})->name(), "cell");
  EXPECT_EQ(other.Instantiate(nullptr, {})->name(), "object");
}

TEST(SceneHandles, InstanceIsClearedWhenItsObjectIsRemoved) {
  Scene scene;
  EXPECT_EQ(scene.Instance<Single>(), nullptr);
  const ObjectRef object = scene.CreateObject("single");
  Single& single = object->AddBehaviour<Single>();
  EXPECT_EQ(scene.Instance<Single>(), &single);
  scene.Remove(object);
  EXPECT_EQ(scene.Instance<Single>(), nullptr);  // at once, not at the end of the frame
  scene.Step(kFrame);
  // A new one takes its place; a fresh scene starts with none.
  Single& next = scene.CreateObject("next")->AddBehaviour<Single>();
  EXPECT_EQ(scene.Instance<Single>(), &next);
  Scene fresh;
  EXPECT_EQ(fresh.Instance<Single>(), nullptr);
}

TEST(SceneFrame, TheOverlayIsDrawnAfreshEachFrame) {
  Scene scene;
  class Drawer : public Behaviour {
   public:
    void OnOverlay(Overlay& overlay) override { overlay.Label({0, 0, 10, 10}, "hello"); }
  };
  const ObjectRef drawer = scene.CreateObject("drawer");
  drawer->AddBehaviour<Drawer>();
  scene.Step(kFrame);
  ASSERT_EQ(scene.overlay().labels().size(), 1u);
  EXPECT_EQ(scene.overlay().labels()[0].text, "hello");
  scene.Remove(drawer);
  scene.Step(kFrame);
  EXPECT_TRUE(scene.overlay().labels().empty());  // each frame draws afresh
}

TEST(SceneTransform, LocalAxesFollowTheRotation) {
  Scene scene;
  Transform& t = scene.CreateObject("o")->transform();
  t.localRotation = AngleAxis(90, Vec3::Up());
  EXPECT_TRUE(Near(t.forward(), Vec3::Right()));
  EXPECT_TRUE(Near(t.right(), -Vec3::Forward()));
  EXPECT_TRUE(Near(t.up(), Vec3::Up()));
  t.localRotation = AngleAxis(90, Vec3::Right());
  EXPECT_TRUE(Near(t.forward(), -Vec3::Up()));
  EXPECT_TRUE(Near(t.up(), Vec3::Forward()));
}

TEST(SceneTransform, RotateLocalTurnsAboutTheObjectsOwnAxis) {
  Scene scene;
  const ObjectRef parent = scene.CreateObject("parent");
  parent->transform().localRotation = AngleAxis(-90, Vec3::Forward());
  for (ObjectRef holder : {ObjectRef{}, parent}) {
    SCOPED_TRACE(holder.IsLive() ? "under a rolled parent" : "at the root");
    Transform& t = scene.CreateObject("o", holder)->transform();
    t.SetRotation(AngleAxis(90, Vec3::Up()));  // facing +x, right axis -z
    const Vec3 rightBefore = t.right();
    t.RotateLocal(Vec3::Right(), 90);
    // Pitching about its own right axis: the right axis stays, forward tips down.
    EXPECT_TRUE(Near(t.right(), rightBefore));
    EXPECT_TRUE(Near(t.forward(), -Vec3::Up())) << ToString(t.forward());
    EXPECT_TRUE(Near(t.up(), Vec3::Right())) << ToString(t.up());
  }
}

TEST(SceneTransform, RotateWorldTurnsAboutTheWorldAxis) {
  Scene scene;
  Transform& t = scene.CreateObject("o")->transform();
  t.localRotation = AngleAxis(90, Vec3::Right());  // looking down
  t.RotateWorld(Vec3::Up(), 90);
  EXPECT_TRUE(Near(t.forward(), -Vec3::Up()));
  EXPECT_TRUE(Near(t.up(), Vec3::Right()));
}

TEST(SceneTransform, ChildrenComposeWithTheirParent) {
  Scene scene;
  const ObjectRef parent = scene.CreateObject("parent");
  Transform& p = parent->transform();
  p.localPosition = {1, 2, 3};
  p.localRotation = AngleAxis(90, Vec3::Up());
  p.localScale = {2, 2, 2};
  Transform& c = scene.CreateObject("child", parent)->transform();
  c.localPosition = {1, 0, 0};
  c.localRotation = AngleAxis(90, Vec3::Up());
  EXPECT_TRUE(Near(c.position(), {1, 2, 1})) << ToString(c.position());
  EXPECT_TRUE(Near(c.forward(), -Vec3::Forward()));
  EXPECT_TRUE(Near(c.lossyScale(), {2, 2, 2}));
  EXPECT_TRUE(Near(p.TransformPoint({0, 0, 1}), {3, 2, 3}));
  EXPECT_TRUE(Near(p.InverseTransformDirection(Vec3::Right()), Vec3::Forward()));
  EXPECT_TRUE(Near(p.InverseTransformVector({0, 0, -4}), {2, 0, 0}));

  // Setting a world pose on a child writes the matching local one.
  c.SetPosition({5, 2, 3});
  EXPECT_TRUE(Near(c.localPosition, {0, 0, 2})) << ToString(c.localPosition);
  c.SetRotation(Quat::Identity());
  EXPECT_TRUE(Near(c.forward(), Vec3::Forward()));
  // Moving the parent carries the child.
  p.localPosition = {0, 0, 0};
  EXPECT_TRUE(Near(c.position(), {4, 0, 0}));
  c.LookAt({4, 0, 10});
  EXPECT_TRUE(Near(c.forward(), Vec3::Forward()));
}

TEST(SceneTransform, AWorldPoseInOneWalkMatchesEachPartBitForBit) {
  struct Case {
    const char* name;
    int depth;  // parents above the object
  };
  const Case cases[] = {{"at the root", 0}, {"under a parent", 1}, {"two levels down", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    ObjectRef above;
    for (int level = 0; level < c.depth; ++level) {
      above = scene.CreateObject("parent", above);
      Transform& p = above->transform();
      p.localPosition = {1.3f * float(level + 1), -0.7f, 2.9f};
      p.localRotation = AngleAxis(37.0f + 11.0f * float(level), Normalized(Vec3{1, 2, 0.5f}));
      p.localScale = {1.5f, 0.75f, 2.0f + float(level)};
    }
    Transform& t = scene.CreateObject("o", above)->transform();
    t.localPosition = {0.3f, 4.1f, -2.2f};
    t.localRotation = AngleAxis(-23.0f, Vec3::Up());
    t.localScale = {0.5f, 3.0f, 1.25f};

    const WorldPose pose = t.worldPose();
    EXPECT_EQ(pose.position, t.position());
    EXPECT_EQ(pose.rotation, t.rotation());
    EXPECT_EQ(pose.scale, t.lossyScale());

    // Both at once writes the very local pose that one after the other writes.
    const Vec3 position{3.7f, -1.1f, 8.25f};
    const Quat rotation = AngleAxis(71.0f, Normalized(Vec3{0.2f, 1, -0.4f}));
    t.SetPosition(position);
    t.SetRotation(rotation);
    const Vec3 oneByOnePosition = t.localPosition;
    const Quat oneByOneRotation = t.localRotation;
    t.localPosition = {};
    t.localRotation = Quat::Identity();
    t.SetPositionAndRotation(position, rotation);
    EXPECT_EQ(t.localPosition, oneByOnePosition);
    EXPECT_EQ(t.localRotation, oneByOneRotation);
  }
}

TEST(SceneTransform, SetParentKeepsTheWorldPoseOrTheLocalOne) {
  Scene scene;
  const ObjectRef parent = scene.CreateObject("parent");
  parent->transform().localPosition = {10, 0, 0};
  parent->transform().localRotation = AngleAxis(90, Vec3::Up());
  const Vec3 position{5, 1, 2};
  const Quat rotation = AngleAxis(30, Vec3::Up()) * AngleAxis(10, Vec3::Right());

  const ObjectRef kept = scene.CreateObject("kept");
  kept->transform().localPosition = position;
  kept->transform().localRotation = rotation;
  kept->SetParent(parent);
  EXPECT_EQ(kept->parent(), parent);
  EXPECT_EQ(parent->children().back(), kept);
  EXPECT_TRUE(Near(kept->transform().position(), position));
  EXPECT_NEAR(Angle(kept->transform().rotation(), rotation), 0.0f, 1e-3f);
  EXPECT_FALSE(Near(kept->transform().localPosition, position));

  kept->SetParent({});  // back to the root, still where it was
  EXPECT_TRUE(parent->children().empty());
  EXPECT_TRUE(Near(kept->transform().position(), position));
  EXPECT_NEAR(Angle(kept->transform().rotation(), rotation), 0.0f, 1e-3f);

  kept->SetParent(parent, false);  // the local pose stays, so it moves with the parent's
  EXPECT_TRUE(Near(kept->transform().localPosition, position));
  EXPECT_TRUE(Near(kept->transform().position(), {12, 1, -5}))
      << ToString(kept->transform().position());
}

TEST(SceneTransform, ReparentingUnderAHiddenObjectHidesIt) {
  Scene scene;
  const ObjectRef hidden = scene.CreateObject("hidden");
  hidden->SetActive(false);
  const ObjectRef o = scene.CreateObject("o");
  o->SetParent(hidden);
  EXPECT_TRUE(o->activeSelf());
  EXPECT_FALSE(o->activeInHierarchy());
  o->SetParent({});
  EXPECT_TRUE(o->activeInHierarchy());
}

// What a reader of the static objects relies on: every change to which objects there are and how
// they stand counts, and moving, stepping and re-doing what is so already do not.
TEST(SceneContent, ItsVersionCountsEveryChangeToWhatExistsAndNothingElse) {
  struct Case {
    const char* what;
    std::function<void(Scene&, ObjectRef, ObjectRef)> change;
    bool counts;
  };
  const Case cases[] = {
      {"made", [](Scene& s, ObjectRef, ObjectRef) { s.CreateObject("new"); }, true},
      {"removed", [](Scene& s, ObjectRef a, ObjectRef) { s.Remove(a); }, true},
      {"removed by tag", [](Scene& s, ObjectRef, ObjectRef) { s.RemoveAllWithTag("Tagged"); },
       true},
      {"hidden", [](Scene&, ObjectRef a, ObjectRef) { a->SetActive(false); }, true},
      {"hidden with its parent", [](Scene&, ObjectRef, ObjectRef p) { p->SetActive(false); }, true},
      {"re-tagged", [](Scene&, ObjectRef a, ObjectRef) { a->SetTag("Other"); }, true},
      {"re-parented", [](Scene&, ObjectRef a, ObjectRef) { a->SetParent({}); }, true},
      {"given a look",
       [](Scene&, ObjectRef a, ObjectRef) {
         a->SetAppearance({1, {}, {}, {}});
       },
       true},
      {"shown while shown", [](Scene&, ObjectRef a, ObjectRef) { a->SetActive(true); }, false},
      {"moved",
       [](Scene&, ObjectRef a, ObjectRef) {
         a->transform().SetPosition({3.0f, 0.0f, 1.0f});
       },
       false},
      {"a frame", [](Scene& s, ObjectRef, ObjectRef) { s.Step(1.0f / 60.0f); }, false},
      {"removing nothing", [](Scene& s, ObjectRef, ObjectRef) { s.Remove({}); }, false},
  };
  for (const Case& c : cases) {
    Scene scene;
    ObjectRef parent = scene.CreateObject("parent");
    ObjectRef child = scene.CreateObject("child", parent);
    child->SetTag("Tagged");
    scene.Step(1.0f / 60.0f);
    const uint64_t before = scene.contentVersion();
    c.change(scene, child, parent);
    EXPECT_EQ(scene.contentVersion() != before, c.counts) << c.what;
  }
  EXPECT_NE(Scene().uniqueId(), Scene().uniqueId());
}

}  // namespace
}  // namespace rf::enginetest
