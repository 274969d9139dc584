// The banner that tells the player how the last level ended, shown while it waits for the next
// maze: read from the scene after each frame without changing it.
#pragma once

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
// level's 4-second wait, or earlier when the player retries). It tells the level's outcome as the
// lifecycle keeps it: the first win or loss of the level. The first frame watched only takes
// the scene's measure: a level that ended before the watch began gets no banner.
class BannerWatcher {
 public:
  const std::optional<Banner>& Watch(Scene& scene);
  const std::optional<Banner>& banner() const { return banner_; }

 private:
  struct Seen {
    long ended = 0;                            // levels won and lost so far
    std::shared_ptr<const PlacedRail> finish;  // held, so a new maze's can never reuse its address
  };
  std::optional<Seen> last_;
  std::optional<Banner> banner_;
};

}  // namespace rf
