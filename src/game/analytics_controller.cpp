// Analytics reporting.
#include "game/analytics_controller.h"

#include "game/game_manager.h"
#include "game/saturating.h"
#include "platform/services.h"

namespace rf {

// Brings up the social client and claims the scene's controller slot at creation, then initialises
// analytics on the first frame. A second controller finds the slot taken and removes its own
// object. After that only wins reach it, through the binding made in AddAnalyticsController.
void AnalyticsController::Awake() {
  if (SocialClient* social = scene().services().social.get()) {
    if (social->IsInitialized()) {
      social->ActivateApp();
    } else {
      social->Init();
    }
  }
  if (analyticsController(scene()) == nullptr) {
    scene().SetInstance(this);
    // Surviving scene loads needs nothing here: the game has one scene, loaded once per run.
  } else {
    scene().Remove(objectRef());
  }
  level_count = SaturatingIncrement(level_count);
}

void AnalyticsController::Start() {
  if (AnalyticsClient* analytics = scene().services().analytics.get())
    analytics->Initialize();
}

void AnalyticsController::ResetVar() {
  // Awake has already taken the count from 0 to 1, so the first win stores 2.
  level_count = SaturatingIncrement(level_count);
  scene().settings().SetInt(kLevelCountKey, level_count);
}

AnalyticsController& AddAnalyticsController(Scene& scene, GameManager& lifecycle) {
  GameObject& object = *scene.CreateObject("Analytics").Get();
  AnalyticsController& controller = object.AddBehaviour<AnalyticsController>();
  // EndLevel clears only CollideMesh's listeners, so this binding carries over from level to
  // level.
  lifecycle.OnWin.BindWithScene(&controller, &AnalyticsController::ResetVar);
  return controller;
}

}  // namespace rf
