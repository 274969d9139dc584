// Long runs of the whole game, headless: many levels on mazes of many sizes, played by the
// built-in player and by random fingers, with the game's invariants checked after every frame.
//
// RAILFLOW_SOAK_LEVELS=N plays N levels in each soak test instead of the default (for long runs
// by hand); RAILFLOW_SOAK_SEED=S changes the seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "content/game_session.h"
#include "drill/drill_cone_controller.h"
#include "game/game_manager.h"
#include "maze/map_generator.h"
#include "platform/random.h"
#include "platform/touch_driver.h"
#include "rails/rails_placer.h"
#include "session/autoplayer.h"
#include "session/cell_pointer.h"

namespace rf {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFramesPerSecond = 60;
// Levels played on one maze size before the counts at a level's start become the baseline.
constexpr int kWarmupLevels = 2;
constexpr size_t kMaxReportedFaults = 10;

enum class Driver { Shortest, Cross, Random };

const char* Name(Driver d) {
  switch (d) {
    case Driver::Shortest:
      return "shortest";
    case Driver::Cross:
      return "cross";
    case Driver::Random:
      return "random";
  }
  return "?";
}

struct Figures {
  long levels = 0;
  long inputEvents = 0;
  long frames = 0;
  long won = 0;
  long lost = 0;
  long forced = 0;
  long baselineChecks = 0;
};

// What the game holds at the first frame of a level; the same at every level of one maze size.
struct LevelCounts {
  // Objects outside the level's own (the tagged cells, pieces and vehicles with their children):
  // the level's own vary with the maze (hidden coins, wall obstacles), these must not.
  size_t residentObjects = 0;
  std::array<size_t, 5> listeners{};  // OnStart, OnWin, OnLoose, StartTrain, CollideMesh
  size_t routines = 0;                // besides the level end routines still owed a rebuild

  friend bool operator==(const LevelCounts&, const LevelCounts&) = default;
};

std::string Describe(const LevelCounts& c) {
  std::ostringstream out;
  out << "objects " << c.residentObjects << ", listeners";
  for (size_t n : c.listeners)
    out << " " << n;
  out << ", routines " << c.routines;
  return out.str();
}

// The tags of a level's objects: the teardown removes these.
const std::array<std::string, 10> kLevelTags = {
    "Generated Block", "Drill",     "Bonus",      "train",      "Generated Ground", "Rail",
    "Finish Pos",      "Start Pos", "Wall Block", "PointMarker"};

bool IsStartRecord(const PlacedRail& e) {
  return e.height == 0.0f && e.width == 3.0f && e.ClickX == 0.0f && e.ClickZ == 3.0f;
}

long EnvNumber(const char* name, long fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0')
    return fallback;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return (*end == '\0' && value > 0) ? value : fallback;
}

// One game on one maze size, stepped frame by frame and checked after every frame.
class SoakSession {
 public:
  SoakSession(uint64_t seed, int rows, int cols, Driver driver)
      : rows_(rows), cols_(cols), driver_(driver), rng_(seed ^ 0x5eedf00dULL) {
    SessionOptions options;
    options.seed = seed;
    options.rows = rows;
    options.cols = cols;
    options.logSink = [this](const std::string& line) {
      if (line == "FINISH ")
        ++builds_;
      if (line == "Win" || line == "Loose")
        ++endsStarted_;
    };
    game_ = std::make_unique<GameSession>(options);
    touches_ = std::make_unique<TouchDriver>(game_->scene().input());
    if (driver == Driver::Shortest)
      player_ = std::make_unique<Autoplayer>(AutoplayMode::Shortest, 2);
    if (driver == Driver::Cross)
      player_ = std::make_unique<Autoplayer>(AutoplayMode::Cross, 2);
  }

  // Plays `levels` levels to their end: until the level after the last has been built.
  void Play(int levels, Figures& figures) {
    while (faults_.empty() && levelsBegun_ <= levels)
      Frame(figures);
    figures.levels += std::max(0, levelsBegun_ - 1);
  }

  const std::vector<std::string>& faults() const { return faults_; }

 private:
  Scene& scene() { return game_->scene(); }

  void Fault(const std::string& what) {
    if (faults_.size() >= kMaxReportedFaults)
      return;
    std::ostringstream out;
    out << Name(driver_) << " " << rows_ << "x" << cols_ << " level " << levelsBegun_ << " frame "
        << scene().time().frameCount << ": " << what;
    faults_.push_back(out.str());
  }

  void Frame(Figures& figures) {
    touches_->BeginFrame();
    // The first frame builds the first level; it is checked with nothing touched yet.
    if (scene().time().frameCount > 0) {
      if (player_) {
        player_->BeforeFrame(scene(), *touches_);
      } else {
        DriveRandomly();
      }
      EndOverlongLevel(figures);
    }
    for (const Touch& t : scene().input().touches) {
      if (t.phase != TouchPhase::Stationary)
        ++figures.inputEvents;
    }
    figures.inputEvents += extraEvents_;
    extraEvents_ = 0;
    const int64_t wonBefore = Lifecycle() ? Lifecycle()->levelsWon : 0;
    const int64_t lostBefore = Lifecycle() ? Lifecycle()->levelsLost : 0;
    game_->Step(kFrame);
    ++figures.frames;
    if (GameManager* g = Lifecycle()) {
      figures.won += g->levelsWon - wonBefore;
      figures.lost += g->levelsLost - lostBefore;
    }
    Check(figures);
  }

  GameManager* Lifecycle() { return GameManager::Instance(scene()); }

  // A level that has gone on too long (random fingers rarely finish one) is ended the way a
  // control of the scene would end it.
  void EndOverlongLevel(Figures& figures) {
    GameManager* g = Lifecycle();
    if (g == nullptr)
      return;
    if (scene().time().frameCount - levelStartFrame_ < levelBudgetFrames_)
      return;
    // Now and then a random finger hits the control while a level end is already waiting, so
    // two level end routines overlap.
    if (Owed() > 0 && !mayOverlap_)
      return;
    if (rng_.Range(0, 2) == 0) {
      g->Win(0);
    } else {
      g->Restart();
    }
    ++figures.forced;
    levelBudgetFrames_ = std::numeric_limits<int64_t>::max();  // once per level
  }

  // Level end routines started and not yet followed by their rebuild.
  long Owed() const { return endsStarted_ - (builds_ - 2); }

  // ---- random fingers ----

  Vec2 CellPoint(int row, int col) { return CellScreenPoint(scene(), row, col); }

  Vec2 AnyScreenPoint() {
    const Vec2 screen = scene().screenSize();
    // Now and then a point off the screen, as a finger sliding past its edge reports.
    const float spill = rng_.Range(0, 10) == 0 ? 0.2f : 0.0f;
    return {(rng_.Value() * (1.0f + 2.0f * spill) - spill) * screen.x,
            (rng_.Value() * (1.0f + 2.0f * spill) - spill) * screen.y};
  }

  // A finger wandering from the start cell over open cells, as a player feeling the way would;
  // the drill then drives it and may meet a dead end, a crossing or the finish.
  void PlanWander() {
    wander_.clear();
    MapGenerator* builder = Lifecycle() ? Lifecycle()->generator.Get() : nullptr;
    if (builder == nullptr)
      return;
    const MazeGrid& grid = builder->data;
    const auto open = [&](Cell c) {
      return grid.Contains(c.row, c.col) && c.row > 0 && c.col > 0 && c.row < grid.rows - 1 &&
             c.col < grid.cols - 1 && grid.at(c.row, c.col) == 0;
    };
    wander_ = {{0, 3}, {1, 3}};
    const int length = rng_.Range(3, grid.rows + grid.cols + 4);
    while (static_cast<int>(wander_.size()) < length) {
      const Cell at = wander_.back();
      const Cell from = wander_[wander_.size() - 2];
      std::vector<Cell> next;
      for (Cell n : {Cell{at.row + 1, at.col}, Cell{at.row, at.col + 1}, Cell{at.row, at.col - 1},
                     Cell{at.row - 1, at.col}}) {
        if (open(n) && !(n == from))
          next.push_back(n);
      }
      if (next.empty())
        break;
      wander_.push_back(next[static_cast<size_t>(rng_.Range(0, static_cast<int>(next.size())))]);
    }
    wanderNext_ = 0;
    wanderWait_ = rng_.Range(1, 30);
  }

  void Wander() {
    TouchDriver& t = *touches_;
    if (--wanderWait_ > 0)
      return;
    if (wanderNext_ < wander_.size()) {
      const Cell c = wander_[wanderNext_];
      if (wanderNext_++ == 0 || !t.IsDown(TouchDriver::kPrimary)) {
        t.Down(TouchDriver::kPrimary, CellPoint(c.row, c.col));
      } else {
        t.Move(TouchDriver::kPrimary, CellPoint(c.row, c.col));
      }
      wanderWait_ = rng_.Range(2, 5);
      return;
    }
    if (t.IsDown(TouchDriver::kPrimary)) {
      if (rng_.Range(0, 4) == 0) {
        t.Cancel(TouchDriver::kPrimary);
      } else {
        t.Up(TouchDriver::kPrimary);
      }
    }
    wander_.clear();
  }

  void DriveRandomly() {
    TouchDriver& t = *touches_;
    if (!wander_.empty()) {
      Wander();
      // Now and then another finger or the key P meanwhile.
      if (rng_.Range(0, 40) == 0)
        ToggleSecondFingerOrKey();
      return;
    }
    if (rng_.Range(0, 3) != 0)
      return;  // most frames nothing changes
    const int roll = rng_.Range(0, 100);
    if (!t.IsDown(TouchDriver::kPrimary)) {
      if (roll < 45) {
        // Most drags begin on the start cell or next to it, so chains get long.
        fingerRow_ = rng_.Range(0, 2);
        fingerCol_ = 3;
        t.Down(TouchDriver::kPrimary, CellPoint(fingerRow_, fingerCol_));
      } else if (roll < 70) {
        fingerRow_ = rng_.Range(-1, rows_ + 1);
        fingerCol_ = rng_.Range(-1, cols_ + 1);
        t.Down(TouchDriver::kPrimary, CellPoint(fingerRow_, fingerCol_));
      } else if (roll < 80) {
        t.Down(TouchDriver::kPrimary, AnyScreenPoint());
      } else if (roll < 90) {
        t.Hover(AnyScreenPoint());
        ++extraEvents_;
      } else {
        ToggleSecondFingerOrKey();
      }
      return;
    }
    if (roll < 60) {
      // A drag onto a neighbouring cell, mostly onward (away from the start).
      static constexpr int kSteps[4][2] = {{1, 0}, {0, 1}, {0, -1}, {-1, 0}};
      const int* step = kSteps[rng_.Range(0, 10) < 4 ? 0 : rng_.Range(0, 4)];
      fingerRow_ = std::clamp(fingerRow_ + step[0], -1, rows_);
      fingerCol_ = std::clamp(fingerCol_ + step[1], -1, cols_);
      t.Move(TouchDriver::kPrimary, CellPoint(fingerRow_, fingerCol_));
    } else if (roll < 67) {
      fingerRow_ = rng_.Range(-1, rows_ + 1);
      fingerCol_ = rng_.Range(-1, cols_ + 1);
      t.Move(TouchDriver::kPrimary, CellPoint(fingerRow_, fingerCol_));
    } else if (roll < 72) {
      t.Move(TouchDriver::kPrimary, AnyScreenPoint());
    } else if (roll < 85) {
      t.Up(TouchDriver::kPrimary);
    } else if (roll < 90) {
      t.Cancel(TouchDriver::kPrimary);
    } else {
      ToggleSecondFingerOrKey();
    }
  }

  void ToggleSecondFingerOrKey() {
    TouchDriver& t = *touches_;
    if (rng_.Range(0, 2) == 0) {
      if (!t.IsDown(TouchDriver::kSecond)) {
        t.Down(TouchDriver::kSecond, AnyScreenPoint());
      } else if (rng_.Range(0, 3) == 0) {
        t.Cancel(TouchDriver::kSecond);
      } else {
        t.Up(TouchDriver::kSecond);
      }
    } else {
      keyP_ = !keyP_;
      t.SetKey(Key::P, keyP_);
      ++extraEvents_;
    }
  }

  // ---- checks ----

  void CheckHandle(const ObjectRef& handle, const char* what) {
    GameObject* object = handle.Get();
    if (object == nullptr)
      return;  // not live: fine
    // Reading through the handle: a handle to freed memory shows here (and under ASan).
    if (object->removed() || !(object->ref() == handle) || object->tag().empty()) {
      Fault(std::string("live handle to a bad object: ") + what);
    }
  }

  template <class T>
  void CheckHandle(const Ref<T>& handle, const char* what) {
    T* behaviour = handle.Get();
    CheckHandle(handle.object(), what);
    if (behaviour != nullptr && &behaviour->gameObject() != handle.object().Get()) {
      Fault(std::string("behaviour handle not on its object: ") + what);
    }
  }

  void CheckHandles(GameManager& g, RailsPlacer& placer, MapGenerator& builder) {
    CheckHandle(g.LevelNum, "GameManager::LevelNum");
    CheckHandle(g.generator, "GameManager::generator");
    CheckHandle(g.railsPlacer, "GameManager::railsPlacer");
    CheckHandle(g.TrainSpawned, "GameManager::TrainSpawned");
    CheckHandle(builder.railsPlacer, "MapGenerator::railsPlacer");
    CheckHandle(placer.grid, "RailsPlacer::grid");
    for (const PlacedRailPtr& e : placer.placedRails) {
      CheckHandle(e->pointMarker, "chain entry pointMarker");
      CheckHandle(e->placedRail, "chain entry placedRail");
    }
    CheckHandle(placer.endRail->pointMarker, "endRail pointMarker");
    CheckHandle(placer.endRail->placedRail, "endRail placedRail");
    for (DrillConeController* cone : scene().FindBehaviours<DrillConeController>()) {
      CheckHandle(cone->temp, "DrillConeController::temp");
    }
  }

  // Entries appended since the last frame: cells of the maze, each next to the one before, with
  // its aim point 0.1 inside the new cell from the shared edge.
  void CheckNewEntries(const RailChain& chain) {
    if (chain.size() < checkedEntries_) {
      Fault("the chain shrank during a level");
      checkedEntries_ = chain.size();
      return;
    }
    for (size_t i = std::max<size_t>(checkedEntries_, 1); i < chain.size(); ++i) {
      const PlacedRail& e = *chain[i];
      const PlacedRail& before = *chain[i - 1];
      const float dx = e.ClickX - before.ClickX, dz = e.ClickZ - before.ClickZ;
      const bool neighbour = (dx == 0.0f) != (dz == 0.0f) && std::abs(dx + dz) == 1.0f;
      const bool inside = e.ClickX >= 0 && e.ClickZ >= 0 && e.ClickX < static_cast<float>(rows_) &&
                          e.ClickZ < static_cast<float>(cols_);
      const bool aim = e.height == e.ClickX - 0.4f * dx && e.width == e.ClickZ - 0.4f * dz;
      if (!neighbour || !inside || !aim) {
        std::ostringstream out;
        out << "entry " << i << " (" << e.ClickX << ", " << e.ClickZ << ") aim (" << e.height
            << ", " << e.width << ") does not follow (" << before.ClickX << ", " << before.ClickZ
            << ")";
        Fault(out.str());
      }
    }
    checkedEntries_ = chain.size();
  }

  LevelCounts Count(GameManager& g) {
    LevelCounts c;
    // The level's own objects: everything under an object with a level tag, counted once.
    std::set<uint32_t> level;
    std::vector<ObjectRef> pending;
    for (const std::string& tag : kLevelTags) {
      for (const ObjectRef& o : scene().FindAllWithTag(tag))
        pending.push_back(o);
    }
    while (!pending.empty()) {
      const GameObject* o = pending.back().Get();
      pending.pop_back();
      if (o == nullptr || !level.insert(o->id().index).second)
        continue;
      pending.insert(pending.end(), o->children().begin(), o->children().end());
    }
    c.residentObjects = scene().liveObjectCount() - level.size();
    c.listeners = {g.OnStart.ListenerCount(), g.OnWin.ListenerCount(), g.OnLoose.ListenerCount(),
                   g.StartTrain.ListenerCount(), g.CollideMesh.ListenerCount()};
    c.routines = scene().routineCount() - static_cast<size_t>(std::max(0L, Owed()));
    return c;
  }

  void BeginLevel(GameManager& g, RailsPlacer& placer, Figures& figures) {
    const RailChain& chain = placer.placedRails;
    if (chain.size() != 2 || !IsStartRecord(*chain[0]) || !IsStartRecord(*chain[1])) {
      std::ostringstream out;
      out << "a level begins with " << chain.size() << " entries, not two start records";
      Fault(out.str());
    }
    if (Owed() < 0)
      Fault("more builds than level end routines");
    if (static_cast<size_t>(std::max(0L, Owed())) > scene().routineCount()) {
      Fault("a level end routine owed a rebuild has gone");
    }
    const LevelCounts counts = Count(g);
    if (levelsBegun_ == kWarmupLevels)
      baseline_ = counts;
    if (baseline_ && levelsBegun_ > kWarmupLevels) {
      ++figures.baselineChecks;
      if (!(counts == *baseline_)) {
        Fault("counts at a level's start moved: " + Describe(counts) + " (baseline " +
              Describe(*baseline_) + ")");
      }
    }
    ++levelsBegun_;
    levelStartFrame_ = scene().time().frameCount;
    checkedEntries_ = 2;
    // Random fingers scribble for a second or few, or wander and give the drill some time; the
    // built-in player gets long enough to finish any maze.
    if (driver_ == Driver::Random) {
      const bool wander = rng_.Range(0, 10) < 3;
      mayOverlap_ = rng_.Range(0, 20) == 0;
      if (wander)
        PlanWander();
      levelBudgetFrames_ = (wander ? rng_.Range(4, 13) : rng_.Range(1, 5)) * kFramesPerSecond;
    } else {
      levelBudgetFrames_ = (30 + 3 * (rows_ + cols_)) * kFramesPerSecond;
    }
  }

  void Check(Figures& figures) {
    GameManager* g = Lifecycle();
    if (g == nullptr)
      return Fault("no GameManager Instance");
    RailsPlacer* placer = g->railsPlacer.Get();
    MapGenerator* builder = g->generator.Get();
    if (placer == nullptr || builder == nullptr)
      return Fault("the rails placer or builder went");
    if (placer->placedRails.empty())
      return Fault("the rail chain is empty");
    if (scene().pendingReleaseCount() != 0)
      Fault("removed objects outlived their frame");
    if (placer->endRail == nullptr)
      return Fault("no finish record");
    // A new build replaces the finish record; holding the old one keeps its address unique.
    if (placer->endRail != finishSeen_) {
      finishSeen_ = placer->endRail;
      BeginLevel(*g, *placer, figures);
    } else {
      CheckNewEntries(placer->placedRails);
    }
    CheckHandles(*g, *placer, *builder);
  }

  int rows_;
  int cols_;
  Driver driver_;
  Random rng_;
  std::unique_ptr<GameSession> game_;
  std::unique_ptr<TouchDriver> touches_;
  std::unique_ptr<Autoplayer> player_;
  std::vector<std::string> faults_;

  long builds_ = 0;       // "FINISH " lines: one per build of a level
  long endsStarted_ = 0;  // "Win" and "Loose" lines: one per level end routine started
  int levelsBegun_ = 0;
  int64_t levelStartFrame_ = 0;
  int64_t levelBudgetFrames_ = 0;
  bool mayOverlap_ = false;  // this level may be ended while a level end is already waiting
  size_t checkedEntries_ = 0;
  PlacedRailPtr finishSeen_;
  std::optional<LevelCounts> baseline_;

  int fingerRow_ = 0;
  int fingerCol_ = 3;
  bool keyP_ = false;
  long extraEvents_ = 0;
  std::vector<Cell> wander_;  // the cells still to wander over; empty: scribbling at random
  size_t wanderNext_ = 0;
  int wanderWait_ = 0;
};

// Plays `totalLevels` levels in sessions of `levelsPerSession`, each on a random maze size.
void Soak(Driver driver, long totalLevels, int levelsPerSession, uint64_t seed) {
  totalLevels = EnvNumber("RAILFLOW_SOAK_LEVELS", totalLevels);
  seed = static_cast<uint64_t>(EnvNumber("RAILFLOW_SOAK_SEED", static_cast<long>(seed)));
  Random sizes(seed);
  Figures figures;
  const auto began = std::chrono::steady_clock::now();
  int sessions = 0;
  while (figures.levels < totalLevels) {
    const int rows = sizes.Range(5, 32);
    const int cols = sizes.Range(5, 32);
    const uint64_t sessionSeed = seed * 1000003ULL + static_cast<uint64_t>(sessions++);
    SoakSession session(sessionSeed, rows, cols, driver);
    const int levels =
        static_cast<int>(std::min<long>(levelsPerSession, totalLevels - figures.levels));
    session.Play(std::max(levels, kWarmupLevels + 2), figures);
    for (const std::string& fault : session.faults()) {
      ADD_FAILURE() << fault << " (session seed " << sessionSeed << ")";
    }
    if (!session.faults().empty())
      break;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  std::printf(
      "soak %s: %ld levels in %d sessions (%ld won, %ld lost, %ld ended by a control), "
      "%ld input events, %ld frames, %ld baseline checks, %.1f s\n",
      Name(driver), figures.levels, sessions, figures.won, figures.lost, figures.forced,
      figures.inputEvents, figures.frames, figures.baselineChecks, seconds);
  EXPECT_GE(figures.levels, totalLevels);
  if (driver != Driver::Random) {
    EXPECT_EQ(figures.forced, 0) << "the built-in player left levels unfinished";
  }
  if (driver == Driver::Shortest) {
    EXPECT_EQ(figures.lost, 0) << "a shortest path lost";
  }
}

TEST(Soak, BuiltInPlayerShortestPaths) {
  Soak(Driver::Shortest, 80, 5, 11);
}

TEST(Soak, BuiltInPlayerCrossingPaths) {
  Soak(Driver::Cross, 70, 5, 12);
}

TEST(Soak, RandomFingers) {
  Soak(Driver::Random, 850, 10, 13);
}

}  // namespace
}  // namespace rf
