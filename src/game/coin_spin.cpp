// The coins' spin.
#include "game/coin_spin.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/coin_controller.h"
#include "platform/camera.h"

namespace rf {

namespace {

template <class T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// How far a coin reaches from its centre (it is 0.4 across), and how many columns the camera may
// move between the spin and the drawing of the frame.
constexpr float kCoinReach = 0.5f;
constexpr int kViewMargin = 1;
// A coin is this wide, and drawn narrower than this many pixels it need not turn: it waits, as
// out of view, and turns back to its rotation when the view comes closer.
constexpr float kCoinAcross = 0.4f;
constexpr float kFewestPixels = 4.0f;
// Up to this many coins filed, all of them are turned.
constexpr size_t kFewCoins = 64;
// Coins are filed by column within this distance of the origin, and in a rectangle of columns
// at most this much larger than their number.
constexpr float kFarthest = 1e6f;
constexpr size_t kColumnsPerCoin = 64;

int ColumnOf(float coordinate) {
  return static_cast<int>(std::floor(coordinate));
}

}  // namespace

void CoinSpin::Add(CoinController& coin) {
  const Vec3 at = coin.transform().position();
  const Entry entry{&coin, coin.gameObject().id(), 0, 0};
  // A coin that may move, or stands far out of any board, is turned every frame.
  if (!coin.gameObject().isStatic || !(std::abs(at.x) < kFarthest && std::abs(at.z) < kFarthest)) {
    loose_.push_back(entry);
    return;
  }
  pending_.push_back({entry.coin, entry.id, ColumnOf(at.x), ColumnOf(at.z)});
}

size_t CoinSpin::trackCount() const {
  return static_cast<size_t>(
      std::count_if(tracks_.begin(), tracks_.end(), [](const Track& t) { return t.users > 0; }));
}

template <class Fn>
void CoinSpin::ForEachIn(const Rect& rect, Fn&& visit) {
  const int depth = bounds_.z1 - bounds_.z0 + 1;
  for (int x = rect.x0; x <= rect.x1; ++x) {
    const size_t row = static_cast<size_t>(x - bounds_.x0) * static_cast<size_t>(depth);
    const size_t from = columnStart_[row + static_cast<size_t>(rect.z0 - bounds_.z0)];
    const size_t to = columnStart_[row + static_cast<size_t>(rect.z1 - bounds_.z0) + 1];
    for (size_t i = from; i < to; ++i)
      visit(i);
  }
}

void CoinSpin::Refile(Scene& scene) {
  // The live coins filed before, then the new ones; the loose list loses its gone coins too.
  std::vector<Entry>& all = scratch_;
  all.clear();
  for (const Entry& entry : filed_) {
    if (scene.Get(entry.id) != nullptr)
      all.push_back(entry);
  }
  const size_t firstNew = all.size();
  for (const Entry& entry : pending_) {
    if (scene.Get(entry.id) == nullptr)
      continue;
    const float y = entry.coin->transform().position().y;
    lowest_ = heightsKnown_ ? std::min(lowest_, y) : y;
    highest_ = heightsKnown_ ? std::max(highest_, y) : y;
    heightsKnown_ = true;
    all.push_back(entry);
  }
  pending_.clear();
  std::erase_if(loose_, [&](const Entry& e) { return scene.Get(e.id) == nullptr; });

  // Counted into columns, each keeping its coins in the order they came.
  Rect bounds;
  if (!all.empty())
    bounds = {all[0].x, all[0].x, all[0].z, all[0].z};
  for (const Entry& entry : all) {
    bounds.x0 = std::min(bounds.x0, entry.x);
    bounds.x1 = std::max(bounds.x1, entry.x);
    bounds.z0 = std::min(bounds.z0, entry.z);
    bounds.z1 = std::max(bounds.z1, entry.z);
  }
  const size_t area = bounds.empty() ? 0
                                     : static_cast<size_t>(bounds.x1 - bounds.x0 + 1) *
                                           static_cast<size_t>(bounds.z1 - bounds.z0 + 1);
  if (area > kColumnsPerCoin * all.size() + 4096) {
    // Coins scattered far apart: turned every frame, like those that may move.
    loose_.insert(loose_.end(), all.begin(), all.end());
    all.clear();
    bounds = {};
  }
  bounds_ = bounds;
  const size_t depth = bounds.empty() ? 0 : static_cast<size_t>(bounds.z1 - bounds.z0 + 1);
  const size_t width = bounds.empty() ? 0 : static_cast<size_t>(bounds.x1 - bounds.x0 + 1);
  auto columnOf = [&](const Entry& e) {
    return static_cast<size_t>(e.x - bounds.x0) * depth + static_cast<size_t>(e.z - bounds.z0);
  };
  columnStart_.assign(width * depth + 1, 0);
  for (const Entry& entry : all)
    ++columnStart_[columnOf(entry) + 1];
  for (size_t c = 1; c < columnStart_.size(); ++c)
    columnStart_[c] += columnStart_[c - 1];
  filed_.resize(all.size());
  fresh_.clear();
  std::vector<uint32_t>& next = nextScratch_;
  next.assign(columnStart_.begin(), columnStart_.end() - 1);
  for (size_t i = 0; i < all.size(); ++i) {
    const size_t at = next[columnOf(all[i])]++;
    filed_[at] = all[i];
    if (i >= firstNew)
      fresh_.push_back(at);
  }

  // Tracks whose waiting coins are all gone are free again.
  for (Track& track : tracks_)
    track.users = 0;
  auto countUser = [&](const Entry& e) {
    if (e.coin->track_ != kNoTrack)
      ++tracks_[e.coin->track_].users;
  };
  std::for_each(filed_.begin(), filed_.end(), countUser);
  std::for_each(loose_.begin(), loose_.end(), countUser);
}

CoinSpin::Rect CoinSpin::ViewOf(const Scene& scene) {
  const Camera* camera = scene.mainCamera();
  const Vec2 size = scene.screenSize();
  // A few coins cost less to turn than the view costs to measure.
  if (camera == nullptr || !(size.x > 0.0f && size.y > 0.0f) || filed_.size() <= kFewCoins)
    return bounds_;
  const Transform& t = camera->transform();
  const Vec3 p = t.position();
  const Quat q = t.rotation();
  // Every ray through the screen moves with the camera, so a camera that only moved across keeps
  // its footprint, moved by as much: it is measured again only when anything else changed.
  const float values[] = {p.y,
                          q.x,
                          q.y,
                          q.z,
                          q.w,
                          camera->orthographic ? 1.0f : 0.0f,
                          camera->orthographicSize,
                          camera->fieldOfView,
                          camera->nearClip,
                          size.x,
                          size.y,
                          lowest_,
                          highest_};
  ViewKey key{camera, {}};
  static_assert(sizeof values == sizeof key.values);
  std::memcpy(key.values.data(), values, sizeof values);
  if (!(key == viewKey_)) {
    viewKey_ = key;
    footprint_ = MeasureFootprint(*camera, size);
  }
  if (footprint_.tiny)
    return {};
  if (!footprint_.bounded)
    return bounds_;
  // Far outside the board the columns are clamped before they are made integers.
  auto column = [](float v, int lo, int hi) {
    return static_cast<int>(
        std::clamp(std::floor(v), static_cast<float>(lo), static_cast<float>(hi)));
  };
  const Rect& b = bounds_;
  const Footprint& f = footprint_;
  Rect view{column(p.x + f.minX, b.x0 - 1, b.x1 + 1) - kViewMargin,
            column(p.x + f.maxX, b.x0 - 1, b.x1 + 1) + kViewMargin,
            column(p.z + f.minZ, b.z0 - 1, b.z1 + 1) - kViewMargin,
            column(p.z + f.maxZ, b.z0 - 1, b.z1 + 1) + kViewMargin};
  view.x0 = std::max(view.x0, b.x0);
  view.x1 = std::min(view.x1, b.x1);
  view.z0 = std::max(view.z0, b.z0);
  view.z1 = std::min(view.z1, b.z1);
  return view;
}

CoinSpin::Footprint CoinSpin::MeasureFootprint(const Camera& camera, Vec2 size) const {
  // The view between the planes just under the lowest coin and just over the highest is the hull
  // of where the rays through the screen's corners cross them.
  const Vec2 corners[] = {{0.0f, 0.0f}, {size.x, 0.0f}, {0.0f, size.y}, {size.x, size.y}};
  const float planes[] = {lowest_ - kCoinReach, highest_ + kCoinReach};
  const Vec3 from = camera.transform().position();
  Footprint f;
  if (camera.orthographic &&
      kCoinAcross * size.y < kFewestPixels * 2.0f * camera.orthographicSize) {
    f.tiny = true;
    return f;
  }
  bool first = true;
  for (const Vec2& corner : corners) {
    const Ray ray = camera.ScreenPointToRay(corner, size);
    for (const float height : planes) {
      if (!(std::abs(ray.direction.y) > 1e-6f))
        return {};  // the view runs out to the horizon
      const float along = (height - ray.origin.y) / ray.direction.y;
      if (!(along >= 0.0f) || !std::isfinite(along))
        return {};
      const Vec3 p = ray.origin + ray.direction * along - from;
      f.minX = first ? p.x : std::min(f.minX, p.x);
      f.maxX = first ? p.x : std::max(f.maxX, p.x);
      f.minZ = first ? p.z : std::min(f.minZ, p.z);
      f.maxZ = first ? p.z : std::max(f.maxZ, p.z);
      first = false;
    }
  }
  f.minX -= kCoinReach;
  f.maxX += kCoinReach;
  f.minZ -= kCoinReach;
  f.maxZ += kCoinReach;
  f.bounded = std::isfinite(f.minX) && std::isfinite(f.maxX) && std::isfinite(f.minZ) &&
              std::isfinite(f.maxZ);
  return f;
}

void CoinSpin::Park(CoinController& coin) {
  const Quat& rotation = coin.transform().localRotation;
  auto matches = [&](const Track& t) {
    return t.users > 0 && SameBits(t.rotation, rotation) && SameBits(t.speed, coin.speed);
  };
  uint32_t found = kNoTrack;
  if (lastTrack_ < tracks_.size() && matches(tracks_[lastTrack_])) {
    found = lastTrack_;
  } else {
    for (uint32_t i = 0; i < tracks_.size() && found == kNoTrack; ++i) {
      if (matches(tracks_[i]))
        found = i;
    }
  }
  if (found == kNoTrack) {
    auto unused =
        std::find_if(tracks_.begin(), tracks_.end(), [](const Track& t) { return t.users == 0; });
    if (unused == tracks_.end())
      unused = tracks_.insert(tracks_.end(), Track{});
    *unused = Track{};
    unused->rotation = rotation;
    unused->speed = coin.speed;
    found = static_cast<uint32_t>(unused - tracks_.begin());
  }
  ++tracks_[found].users;
  lastTrack_ = found;
  coin.track_ = found;
  coin.parkedRotation_ = rotation;
  coin.parkedSpeed_ = coin.speed;
}

void CoinSpin::ParkLeaving(const Scene& scene, const Rect& view) {
  // Coins of the columns turned last frame that the view has left, and coins filed this frame
  // out of view, wait on a track from here on. Hidden ones do not turn, so they need none.
  auto park = [&](size_t i) {
    const Entry& entry = filed_[i];
    const GameObject* object = scene.Get(entry.id);
    if (object == nullptr || !object->activeInHierarchy() || entry.coin->track_ != kNoTrack)
      return;
    if (!view.Contains(entry.x, entry.z))
      Park(*entry.coin);
  };
  Rect left{std::max(viewed_.x0, bounds_.x0), std::min(viewed_.x1, bounds_.x1),
            std::max(viewed_.z0, bounds_.z0), std::min(viewed_.z1, bounds_.z1)};
  if (!(left == view) && !left.empty())
    ForEachIn(left, park);
  for (size_t i : fresh_)
    park(i);
  fresh_.clear();
}

void CoinSpin::AdvanceTracks(float deltaTime) {
  for (Track& track : tracks_) {
    if (track.users == 0)
      continue;
    const float degrees = track.speed * deltaTime;
    if (degrees != track.stepDegrees) {
      track.stepDegrees = degrees;
      track.step = AngleAxis(degrees, Vec3::Up());
    }
    track.rotation = TurnedBy(track.rotation, track.step);
  }
}

inline const Quat& CoinSpin::StepOf(float degrees) {
  if (degrees != stepDegrees_) {
    stepDegrees_ = degrees;
    step_ = AngleAxis(degrees, Vec3::Up());
  }
  return step_;
}

inline void CoinSpin::Spin(CoinController& coin, float deltaTime, Turn& last) {
  const Quat& step = StepOf(coin.speed * deltaTime);
  Quat& rotation = coin.transform().localRotation;
  // Coins that started together have turned together: the same rotation turned by the same step
  // gives the same rotation, so a coin that matches the last turn takes its result, bit for bit
  // what its own product would be.
  if (last.known && SameBits(rotation, last.from) && SameBits(step, last.step)) {
    rotation = last.to;
    return;
  }
  last.from = rotation;
  last.step = step;
  rotation = TurnedBy(rotation, step);
  last.to = rotation;
  last.known = true;
}

inline bool CoinSpin::Visit(const Scene& scene, const Entry& entry, float deltaTime, Turn& last) {
  const GameObject* object = scene.Get(entry.id);
  if (object == nullptr)
    return false;
  if (!object->activeInHierarchy())
    return true;
  ++visited_;
  CoinController& coin = *entry.coin;
  if (coin.track_ == kNoTrack) {
    Spin(coin, deltaTime, last);
    return true;
  }
  // Back in view: its track has turned through this frame already.
  Track& track = tracks_[coin.track_];
  --track.users;
  coin.track_ = kNoTrack;
  Quat& rotation = coin.transform().localRotation;
  if (SameBits(rotation, coin.parkedRotation_) && SameBits(coin.speed, coin.parkedSpeed_)) {
    rotation = track.rotation;
    return true;
  }
  // Turned or sped up from outside while out of view, at a moment unknown: the spin goes on
  // from the rotation and the speed it was given.
  Spin(coin, deltaTime, last);
  return true;
}

void CoinSpin::Frame(Scene& scene) {
  const float deltaTime = scene.time().deltaTime;
  visited_ = 0;
  if (!pending_.empty())
    Refile(scene);
  const Rect view = ViewOf(scene);
  ParkLeaving(scene, view);
  AdvanceTracks(deltaTime);
  Turn last;
  if (!view.empty())
    ForEachIn(view, [&](size_t i) { Visit(scene, filed_[i], deltaTime, last); });
  bool anyGone = false;
  for (const Entry& entry : loose_)
    anyGone |= !Visit(scene, entry, deltaTime, last);
  if (anyGone)
    std::erase_if(loose_, [&](const Entry& e) { return scene.Get(e.id) == nullptr; });
  viewed_ = view;
}

}  // namespace rf
