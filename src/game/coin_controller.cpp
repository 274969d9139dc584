// Coins.
#include "game/coin_controller.h"

#include <cstring>

#include "game/game_manager.h"
#include "game/saturating.h"
#include "game/ui_manager.h"
#include "platform/settings_store.h"

namespace rf {

namespace {

bool SameBits(const Quat& a, const Quat& b) {
  return std::memcmp(&a, &b, sizeof(Quat)) == 0;
}

}  // namespace

void CoinController::Awake() {
  scene().AddFramePass<CoinController>(&CoinController::SpinAll);
  const int r = scene().random().Range(0, 100);
  if (r < 60)
    gameObject().SetActive(false);
}

inline void CoinController::Spin(float deltaTime, Turn& last) {
  const float degrees = speed * deltaTime;
  if (degrees != stepDegrees_) {
    stepDegrees_ = degrees;
    step_ = AngleAxis(degrees, Vec3::Up());
  }
  Quat& rotation = transform().localRotation;
  if (last.known && SameBits(rotation, last.from) && SameBits(step_, last.step)) {
    rotation = last.to;
    return;
  }
  last.from = rotation;
  last.step = step_;
  transform().RotateLocalBy(step_);
  last.to = rotation;
  last.known = true;
}

// Coins that started together have turned together: the same rotation turned by the same step
// gives the same rotation, so a coin that matches the last turn takes its result, bit for bit
// what its own product would be, and thousands of coins cost one product a frame.
void CoinController::SpinAll(Scene& scene) {
  const float deltaTime = scene.time().deltaTime;
  Turn last;
  scene.ForEachRunning<CoinController>([&](CoinController& coin) { coin.Spin(deltaTime, last); });
}

void CoinController::OnTriggerEnter(Collider& /*other*/) {
  if (collected_)
    return;
  collected_ = true;
  // The counter registers itself on its first frame; a coin touched before then reports to the
  // counter that is already in the scene, and with no counter at all the coin still goes into
  // the store, so that no coin the player picked up is lost.
  UIManager* counter = UIManager::Instance(scene());
  if (counter == nullptr)
    counter = scene().FindBehaviour<UIManager>();
  if (counter != nullptr) {
    counter->CountCoin();
  } else {
    SettingsStore& store = scene().settings();
    store.SetInt(kCoinsKey, SaturatingIncrement(store.GetInt(kCoinsKey, 0)));
  }
  scene().log().Write("Coin collected");
  if (GameManager* lifecycle = GameManager::Instance(scene()))
    lifecycle->NoteCoinTaken(transform().position());
  scene().Remove(objectRef());
}

}  // namespace rf
