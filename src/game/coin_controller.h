// A coin on the board: spins in place, and the first contact with anything collects it.
#pragma once

#include "platform/scene.h"

namespace rf {

class CoinController : public Behaviour {
 public:
  float speed = 20.0f;  // spin rate, degrees per second

  // Creation: six coins in ten are hidden and take no further part.
  void Awake() override;
  void OnTriggerEnter(Collider& other) override;

 private:
  // The last turn worked out in this frame's spin: where it started, by what step, and where it
  // ended.
  struct Turn {
    Quat from;
    Quat step;
    Quat to;
    bool known = false;
  };
  // Every frame, right after the frame hooks, every running coin spins about its own up axis.
  static void SpinAll(Scene& scene);
  void Spin(float deltaTime, Turn& last);

  bool collected_ = false;
  // The spin of one frame, made again only when the frame's angle changes.
  float stepDegrees_ = 0.0f;
  Quat step_ = Quat::Identity();
};

}  // namespace rf
