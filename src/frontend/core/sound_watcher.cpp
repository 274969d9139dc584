// The scene read after each frame: counters that went up and pieces that moved.
#include "frontend/core/sound_watcher.h"

#include "drill/drill_controller.h"
#include "game/game_manager.h"
#include "game/ui_manager.h"
#include "platform/settings_store.h"
#include "rails/rails_placer.h"
#include "water/water_controller.h"

namespace rf {
namespace {

// Compares the scene with what it was on the previous call and turns the differences into sound
// cues. Watch takes a snapshot of the counters, flags those that rose since last_, then feeds the
// drill and water positions to their Movers, which smooth movement into steady on or off states.
// PlayCues passes the result to the mixer. Watch is meant to run once per frame, since hold times
// are counted in calls.
std::optional<Vec3> DrillPosition(Scene& scene) {
  const ObjectRef object = scene.FindWithTag("Drill");
  const DrillController* drill = object ? object->GetBehaviour<DrillController>() : nullptr;
  if (drill == nullptr)
    return std::nullopt;
  return drill->transform().position();
}

std::optional<Vec3> WaterPosition(Scene& scene) {
  const GameManager* lifecycle = GameManager::Instance(scene);
  const GameObject* train = lifecycle ? lifecycle->TrainSpawned.Get() : nullptr;
  const WaterController* water = train ? train->GetBehaviour<WaterController>() : nullptr;
  if (water == nullptr)
    return std::nullopt;
  return water->transform().position();
}

}  // namespace

// A step refills the hold to 8 and each later call without one takes 1 off, so a single step
// reports true for 8 calls in all. A missing position clears last, so a piece that reappears
// doesn't count as having moved.
bool SoundWatcher::Mover::Moved(std::optional<Vec3> now) {
  const bool stepped = now && last && *now != *last && Distance(*now, *last) <= kJump;
  last = now;
  if (stepped)
    heldFrames = kHoldFrames;
  else if (heldFrames > 0)
    --heldFrames;
  return heldFrames > 0;
}

SoundWatcher::Counts SoundWatcher::CountsOf(Scene& scene) {
  Counts counts;
  const UIManager* counter = UIManager::Instance(scene);
  // Without a UI manager the saved count stands in; a zero here would make the coins seem to rise
  // once the manager is back.
  counts.coins = counter ? counter->Coins : scene.settings().GetInt(kCoinsKey, 0);
  if (const GameManager* lifecycle = GameManager::Instance(scene)) {
    counts.won = lifecycle->levelsWon;
    counts.lost = lifecycle->levelsLost;
    if (const RailsPlacer* placer = lifecycle->railsPlacer.Get())
      counts.chain = placer->placedRails.size();
  }
  return counts;
}

SoundCues SoundWatcher::Watch(Scene& scene) {
  const Counts now = CountsOf(scene);
  SoundCues cues;
  // Only rises count, and by any amount: going from 3 to 5 coins gives one cue, and a chain that
  // shrinks gives none.
  if (last_) {
    cues.coin = now.coins > last_->coins;
    cues.win = now.won > last_->won;
    cues.loss = now.lost > last_->lost;
    cues.rail = now.chain > last_->chain;
  }
  last_ = now;
  cues.refused = refusals_.Watch(scene).has_value();
  cues.drillMoving = drill_.Moved(DrillPosition(scene));
  cues.waterMoving = water_.Moved(WaterPosition(scene));
  return cues;
}

void PlayCues(const SoundCues& cues, Mixer& mixer) {
  const std::pair<bool, Sound> shots[] = {{cues.coin, Sound::Coin},
                                          {cues.win, Sound::Win},
                                          {cues.loss, Sound::Loss},
                                          {cues.rail, Sound::Rail},
                                          {cues.refused, Sound::Refused}};
  for (const auto& [happened, sound] : shots)
    if (happened)
      mixer.Play(sound);
  // Loops are set on every call, as they must also be told to stop.
  mixer.SetLooping(Sound::DrillLoop, cues.drillMoving);
  mixer.SetLooping(Sound::WaterLoop, cues.waterMoving);
}

}  // namespace rf
