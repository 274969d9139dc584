// The banner that tells the player how the last level ended, shown while it waits for the next
// maze: read from the scene after each frame without changing it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/scene.h"
#include "rails/placed_rail.h"

namespace rf {

enum class BannerKind { Won, Crossed, DeadEnd };

struct Banner {
  BannerKind kind = BannerKind::Won;
  int level = 0;  // the level that ended
  std::string text;
};

// "Level N complete", "Your path crosses itself" or "Dead end".
std::string BannerText(BannerKind kind, int level);

// Shows a banner from the frame a level is won or lost until the next maze is built (after the
// level's 4-second wait, or earlier when the player retries). The first frame watched only takes
// the scene's measure: a level that ended before the watch began gets no banner.
class BannerWatcher {
 public:
  const std::optional<Banner>& Watch(Scene& scene);
  const std::optional<Banner>& banner() const { return banner_; }

 private:
  struct Seen {
    int won = 0;
    int lost = 0;
    std::shared_ptr<const PlacedRail> finish;  // held, so a new maze's can never reuse its address
    uint64_t trains = 0;                       // StartTrain raised so far
  };
  uint64_t trainsAtMazeStart_ = 0;
  std::optional<Seen> last_;
  std::optional<Banner> banner_;
};

}  // namespace rf
