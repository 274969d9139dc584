// Small fixtures for the engine tests: a behaviour that writes down every hook it receives, and
// routines that note when they run and when their frame is destroyed.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/routine.h"
#include "platform/scene.h"

namespace rf::enginetest {

using HookLog = std::vector<std::string>;

// Writes "name.Hook" for every hook it gets, then calls `react` with the hook's name.
class Probe : public Behaviour {
 public:
  Probe(HookLog* log, std::string name) : log_(log), name_(std::move(name)) {}
  ~Probe() override {
    if (destroyed != nullptr)
      *destroyed = true;
  }

  void Awake() override { Note("Awake"); }
  void Start() override { Note("Start"); }
  void FixedUpdate() override { Note("Fixed"); }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("Late"); }
  void OnOverlay(Overlay&) override { Note("Overlay"); }
  void OnTriggerEnter(Collider& other) override {
    Note("Enter(" + other.gameObject()->name() + ")");
  }
  void OnTriggerStay(Collider& other) override { Note("Stay(" + other.gameObject()->name() + ")"); }

  const std::string& name() const { return name_; }

  std::function<void(Probe&, const std::string& hook)> react;
  bool* destroyed = nullptr;

 private:
  void Note(const std::string& hook) {
    if (log_ != nullptr)
      log_->push_back(name_ + "." + hook);
    if (react)
      react(*this, hook);
  }
  HookLog* log_;
  std::string name_;
};

// Sets its flag when destroyed: a local of a routine tells when the routine's frame goes.
struct FrameFlag {
  bool* flag;
  explicit FrameFlag(bool* f) : flag(f) {}
  FrameFlag(const FrameFlag&) = delete;
  FrameFlag& operator=(const FrameFlag&) = delete;
  ~FrameFlag() {
    if (flag != nullptr)
      *flag = true;
  }
};

// Notes `text` every `wait` seconds, forever (or `times` times).
inline Routine Ticker(HookLog* log, std::string text, float wait, bool* frameGone = nullptr,
                      int times = -1) {
  FrameFlag guard(frameGone);
  for (int i = 0; times < 0 || i < times; ++i) {
    co_await WaitForSeconds{wait};
    log->push_back(text);
  }
}

// Creates an object named `name` with a probe of the same name.
inline Probe& AddProbe(Scene& scene, HookLog* log, const std::string& name, ObjectRef parent = {}) {
  GameObject& object = *scene.CreateObject(name, parent).Get();
  return object.AddBehaviour<Probe>(log, name);
}

// The entries of `log` that start with `prefix`.
inline HookLog Only(const HookLog& log, const std::string& prefix) {
  HookLog out;
  for (const std::string& line : log) {
    if (line.rfind(prefix, 0) == 0)
      out.push_back(line);
  }
  return out;
}

inline constexpr float kFrame = 1.0f / 60.0f;

}  // namespace rf::enginetest
