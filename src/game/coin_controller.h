// A coin on the board: spins in place, and the first contact with anything collects it.
#pragma once

#include <cstdint>

#include "platform/scene.h"

namespace rf {

class CoinController : public Behaviour {
 public:
  float speed = 20.0f;  // spin rate, degrees per second

  // Creation: six coins in ten are hidden and take no further part.
  void Awake() override;
  // First frame: from here on it spins (see CoinSpin).
  void Start() override;
  void OnTriggerEnter(Collider& other) override;

 private:
  friend class CoinSpin;
  // Every frame, right after the frame hooks, the running coins spin about their own up axes.
  static void SpinAll(Scene& scene);

  bool collected_ = false;
  // While out of view: the track it waits on, and its rotation and speed when it left.
  uint32_t track_ = UINT32_MAX;
  float parkedSpeed_ = 0.0f;
  Quat parkedRotation_;
};

}  // namespace rf
