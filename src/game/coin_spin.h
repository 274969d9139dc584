// The coins' spin, turned only where it can be seen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/scene.h"

namespace rf {

class Camera;
class CoinController;

// Every running coin spins about its own up axis, but a spin is only ever seen: each frame the
// coins in the camera's view (with a margin for the camera's own moves) are turned, and the
// others wait. A coin that leaves the view joins a track: a rotation turned every frame by the
// step the coin would take. When the coin comes back it takes the track's rotation, which is bit
// for bit what its own turns would have made (the same rotation turned by the same steps), and
// the coins that started together share one track. Coins drawn a few pixels across wait the same
// way. A coin given another rotation or speed while it waits goes on from what it was given, and
// one hidden and shown again while it waits comes back as if it had turned all along.
// Coins are filed by the column they stand over (a coin on a static object never moves); the
// others are turned every frame.
class CoinSpin {
 public:
  // A coin on its first frame.
  void Add(CoinController& coin);
  // The frame's spin.
  void Frame(Scene& scene);

  // Coins the last frame's spin looked at: turned, caught up, or passed over as hidden.
  size_t visitedLastFrame() const { return visited_; }
  // Tracks that carry coins waiting out of view.
  size_t trackCount() const;

 private:
  static constexpr uint32_t kNoTrack = UINT32_MAX;
  struct Entry {
    CoinController* coin;
    ObjectId id;
    int x, z;  // the column the coin stands over
  };
  struct Track {
    Quat rotation;
    float speed = 0.0f;
    float stepDegrees = 0.0f;
    Quat step = Quat::Identity();
    uint32_t users = 0;
  };
  // The columns [x0, x1] x [z0, z1].
  struct Rect {
    int x0 = 0, x1 = -1, z0 = 0, z1 = -1;
    bool empty() const { return x1 < x0 || z1 < z0; }
    bool Contains(int x, int z) const { return x >= x0 && x <= x1 && z >= z0 && z <= z1; }
    friend bool operator==(const Rect&, const Rect&) = default;
  };
  // The last turn worked out in this frame's spin: where it started, by what step, and where it
  // ended.
  struct Turn {
    Quat from;
    Quat step;
    Quat to;
    bool known = false;
  };

  // Files the coins added since the last frame with the live ones, column by column.
  void Refile(Scene& scene);
  // Where the camera's view reaches, around the camera's own x and z.
  struct Footprint {
    float minX = 0.0f, maxX = 0.0f, minZ = 0.0f, maxZ = 0.0f;
    bool bounded = false;  // false: out to the horizon
    bool tiny = false;     // coins are drawn too small to show a turn
  };
  // The columns the camera may show this frame, within the filed ones.
  Rect ViewOf(const Scene& scene);
  Footprint MeasureFootprint(const Camera& camera, Vec2 screenSize) const;
  void ParkLeaving(const Scene& scene, const Rect& view);
  void Park(CoinController& coin);
  void AdvanceTracks(float deltaTime);
  // Turns the coin, or brings it back from its track; false when the coin is gone.
  bool Visit(const Scene& scene, const Entry& entry, float deltaTime, Turn& last);
  void Spin(CoinController& coin, float deltaTime, Turn& last);
  // The spin of one frame at this angle: worked out again only when the angle changes, for all
  // the coins (they spin at one speed), the same step a coin would work out for itself.
  const Quat& StepOf(float degrees);
  template <class Fn>
  void ForEachIn(const Rect& rect, Fn&& visit);

  float stepDegrees_ = 0.0f;
  Quat step_ = Quat::Identity();
  std::vector<Entry> pending_;         // added since the last frame
  std::vector<Entry> filed_;           // by column, x-major
  std::vector<uint32_t> columnStart_;  // into filed_, per column of bounds_, and one past the end
  std::vector<Entry> loose_;           // coins that may move: turned every frame
  std::vector<size_t> fresh_;          // filed_ indices of the coins filed this frame
  std::vector<Entry> scratch_;
  std::vector<uint32_t> nextScratch_;
  Rect bounds_;                           // the columns filed
  float lowest_ = 0.0f, highest_ = 0.0f;  // the heights of the coins filed
  bool heightsKnown_ = false;
  Rect viewed_;  // the columns turned in the last frame
  // What the view was measured from, bit for bit.
  struct ViewKey {
    const Camera* camera = nullptr;
    std::array<uint32_t, 13> values{};
    friend bool operator==(const ViewKey&, const ViewKey&) = default;
  };
  ViewKey viewKey_;
  Footprint footprint_;
  std::vector<Track> tracks_;
  uint32_t lastTrack_ = kNoTrack;
  size_t visited_ = 0;
};

}  // namespace rf
