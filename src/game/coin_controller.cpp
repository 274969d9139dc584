// Coins.
#include "game/coin_controller.h"

#include "game/coin_spin.h"
#include "game/game_manager.h"
#include "game/saturating.h"
#include "game/ui_manager.h"
#include "platform/settings_store.h"

namespace rf {

void CoinController::Awake() {
  scene().AddFramePass<CoinController>(&CoinController::SpinAll);
  const int r = scene().random().Range(0, 100);
  if (r < 60)
    gameObject().SetActive(false);
}

void CoinController::Start() {
  scene().PassState<CoinSpin>().Add(*this);
}

void CoinController::SpinAll(Scene& scene) {
  scene.PassState<CoinSpin>().Frame(scene);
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
