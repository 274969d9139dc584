// Timed routines: started by behaviours, resumed between frames, stopped with their objects.
#include "platform/scene.h"

namespace rf {

// Runs coroutines on behalf of behaviours. A new routine takes its first step at once, inside the
// start call. Each later step comes from the per-frame pass, once its wait is over and a new frame
// has begun. Stopping only marks an entry finished, and the pass skips marked entries.
void Behaviour::StartRoutine(Routine routine) {
  scene().AddRoutine(*this, std::move(routine));
}

void Scene::AddRoutine(Behaviour& owner, Routine routine) {
  Routine::Handle handle = routine.Release();
  if (!handle)
    return;
  if (owner.gameObject().removed() || !owner.gameObject().activeInHierarchy()) {
    // Release gave up the Routine's ownership, so a refused coroutine must be destroyed here.
    handle.destroy();
    return;
  }
  RoutineEntry entry;
  entry.handle = handle;
  entry.owner = &owner;
  entry.ownerObject = owner.objectRef();
  routines_.push_back(entry);
  ResumeRoutine(routines_.back());
}

void Scene::ResumeRoutine(RoutineEntry& entry) {
  // The entry may move while the routine runs (it can start routines itself): work on a copy.
  Routine::Handle handle = entry.handle;
  handle.resume();
  const double now = time_.time;
  const int64_t frame = time_.frameCount;
  // Found again by handle, since routines started during the step may have reallocated the vector.
  for (RoutineEntry& e : routines_) {
    if (e.handle != handle)
      continue;
    if (handle.done()) {
      e.finished = true;
    } else {
      e.deadline = now + static_cast<double>(handle.promise().pendingWait);
      // Even a zero wait yields until the next frame.
      e.notBeforeFrame = frame + 1;
    }
    break;
  }
}

void Scene::StopRoutinesOf(const GameObject& object) {
  for (RoutineEntry& entry : routines_) {
    if (!entry.finished && entry.ownerObject.id() == object.id_)
      entry.finished = true;
  }
}

void Scene::ResumeRoutines() {
  // Fixed before the loop: routines started during this pass have already taken their first step.
  const size_t count = routines_.size();
  for (size_t i = 0; i < count; ++i) {
    RoutineEntry& entry = routines_[i];
    if (entry.finished)
      continue;
    if (!entry.ownerObject.IsLive() || !entry.ownerObject->activeInHierarchy()) {
      entry.finished = true;
      continue;
    }
    if (time_.frameCount < entry.notBeforeFrame)
      continue;
    // The tolerance absorbs rounding: time 1.9999999999 meets deadline 2.0.
    if (time_.time + 1e-9 < entry.deadline)
      continue;
    ResumeRoutine(entry);
  }
}

size_t Scene::routineCount() const {
  return static_cast<size_t>(std::count_if(routines_.begin(), routines_.end(),
                                           [](const RoutineEntry& e) { return !e.finished; }));
}

}  // namespace rf
