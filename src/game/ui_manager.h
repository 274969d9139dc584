// The coin counter: holds the coin count, keeps it in the settings store and shows it.
#pragma once

#include "platform/scene.h"
#include "platform/ui.h"

namespace rf {

inline constexpr const char* kCoinsKey = "Coins";

class UIManager : public Behaviour {
 public:
  Ref<TextLabel> CoinsText;  // scene value: the coin text
  int Coins = 0;

  // The counter every coin reports to; set on the first frame of the first counter.
  static UIManager* Instance(const Scene& scene) { return scene.Instance<UIManager>(); }

  // First frame: loads the stored count, shows it and registers as the instance.
  void Start() override;

  // One more coin: counts it, stores the count and shows it. Safe before the first frame: the
  // stored count is loaded first, so an early coin never overwrites what earlier runs collected.
  void CountCoin();
  // Back to no coins: stores 0 and shows it (the player reset their progress). The stored count
  // is read first, so coins another game added meanwhile are cleared too.
  void ResetCoins();
  // The count, loaded from the store if the first frame has not come yet.
  int CurrentCoins();
  // Takes `price` coins, stores and shows the count; false, and nothing taken, with fewer.
  bool SpendCoins(int price);

 private:
  void LoadCoins();
  void ShowCoins();
  bool loaded_ = false;
};

// Adds the coin counter on its own object, showing the count in `coinText`.
UIManager& AddUIManager(Scene& scene, TextLabel& coinText);

}  // namespace rf
