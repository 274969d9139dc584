// Starts the social-platform and analytics clients once per run and keeps a level count.
#pragma once

#include "platform/scene.h"

namespace rf {

class GameManager;

inline constexpr const char* kLevelCountKey = "level_count";

class AnalyticsController : public Behaviour {
 public:
  int level_count = 0;  // levels counted since launch

  // The surviving instance of the scene.
  static AnalyticsController* analyticsController(const Scene& scene) {
    return scene.Instance<AnalyticsController>();
  }

  // Creation: starts the social client; the first controller survives, a later one removes its
  // own object.
  void Awake() override;
  // First frame: starts the analytics client.
  void Start() override;

  // Counts a level and stores the count. The default scene binds it to the lifecycle's OnWin.
  void ResetVar();
};

// Adds the controller on its own object and binds ResetVar with the scene to `lifecycle`'s
// OnWin, so that every won level is counted.
AnalyticsController& AddAnalyticsController(Scene& scene, GameManager& lifecycle);

}  // namespace rf
