// The coin counter.
#include "game/ui_manager.h"
#include "platform/settings_store.h"

#include <string>

#include "game/saturating.h"

namespace rf {

void UIManager::Start() {
  LoadCoins();
  // A later counter still loads and shows the count, but the first one stays the instance.
  if (Instance(scene()) == nullptr)
    scene().SetInstance(this);
}

void UIManager::LoadCoins() {
  Coins = scene().settings().GetInt(kCoinsKey, 0);
  ShowCoins();
  loaded_ = true;
}

void UIManager::ShowCoins() {
  if (TextLabel* label = CoinsText.Get())
    label->text = std::to_string(Coins);
}

void UIManager::CountCoin() {
  // Without this load, a coin taken before Start would store 1 over the saved count.
  if (!loaded_)
    LoadCoins();
  Coins = SaturatingIncrement(Coins);
  scene().settings().SetInt(kCoinsKey, Coins);
  ShowCoins();
}

void UIManager::ResetCoins() {
  scene().settings().GetInt(kCoinsKey, 0);
  Coins = 0;
  // Marks the zero as current, so a later CountCoin or CurrentCoins does not read the store again.
  loaded_ = true;
  scene().settings().SetInt(kCoinsKey, Coins);
  ShowCoins();
}

int UIManager::CurrentCoins() {
  if (!loaded_)
    LoadCoins();
  return Coins;
}

bool UIManager::SpendCoins(int price) {
  // Asking through CurrentCoins loads the stored count before the comparison. A count equal to the
  // price is enough: 3 coins at price 3 leave 0.
  if (CurrentCoins() < price)
    return false;
  Coins -= price;
  scene().settings().SetInt(kCoinsKey, Coins);
  ShowCoins();
  return true;
}

UIManager& AddUIManager(Scene& scene, TextLabel& coinText) {
  GameObject& object = *scene.CreateObject("UI Manager").Get();
  UIManager& counter = object.AddBehaviour<UIManager>();
  counter.CoinsText = &coinText;
  return counter;
}

}  // namespace rf
