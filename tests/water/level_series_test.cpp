// Level after level played by the built-in player: outcomes, and nothing left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "content/game_session.h"
#include "game/game_manager.h"
#include "headless/runner.h"
#include "maze/map_generator.h"
#include "rails/rails_placer.h"
#include "session/autoplayer.h"
#include "support/losing_chain.h"
#include "support/temp_folder.h"

namespace rf {
namespace {

namespace fs = std::filesystem;

// The tags the teardown clears: everything under them belongs to the current level.
const char* const kLevelTags[] = {"Generated Block",  "Drill",      "Bonus",      "train",
                                  "Generated Ground", "Rail",       "Finish Pos", "Start Pos",
                                  "Wall Block",       "PointMarker"};

// Objects of the current level: the tagged ones and everything hanging from them.
size_t LevelObjectCount(Scene& scene) {
  std::set<std::pair<uint32_t, uint32_t>> seen;
  std::vector<ObjectRef> open;
  for (const char* tag : kLevelTags) {
    for (ObjectRef o : scene.FindAllWithTag(tag))
      open.push_back(o);
  }
  while (!open.empty()) {
    ObjectRef o = open.back();
    open.pop_back();
    if (!o.IsLive() || !seen.insert({o.id().index, o.id().generation}).second)
      continue;
    for (ObjectRef child : o->children())
      open.push_back(child);
  }
  return seen.size();
}

// What the scene holds at the start of a level, apart from the level's own objects (their
// number depends on the maze: coins stand on ground cells only).
struct Snapshot {
  size_t otherObjects = 0;
  size_t routines = 0;
  std::vector<size_t> listeners;  // OnStart, OnWin, OnLoose, StartTrain, CollideMesh
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

Snapshot Take(Scene& scene) {
  GameManager& game = *GameManager::Instance(scene);
  Snapshot s;
  s.otherObjects = scene.liveObjectCount() - LevelObjectCount(scene);
  s.routines = scene.routineCount();
  s.listeners = {game.OnStart.ListenerCount(), game.OnWin.ListenerCount(),
                 game.OnLoose.ListenerCount(), game.StartTrain.ListenerCount(),
                 game.CollideMesh.ListenerCount()};
  return s;
}

std::string Describe(const Snapshot& s) {
  std::ostringstream out;
  out << "objects " << s.otherObjects << ", routines " << s.routines << ", listeners";
  for (size_t n : s.listeners)
    out << " " << n;
  return out.str();
}

struct Level {
  Snapshot start;
  bool losable = false;  // some chain the player could draw loses this maze
  bool won = false;
  bool lost = false;
};

// Plays `frames` frames with the built-in player, as the headless runner does, taking a
// snapshot a few frames into every level (once the new drill and train have had their first
// frame) and noting how each level ended.
std::vector<Level> Play(AutoplayMode mode, uint64_t seed, int frames) {
  SessionOptions options;
  options.seed = seed;
  GameSession session(options);
  Scene& scene = session.scene();
  TouchDriver touches(scene.input());
  Autoplayer player(mode);
  GameManager& game = *GameManager::Instance(scene);
  std::vector<Level> levels;
  const void* finish = nullptr;
  int snapshotIn = -1;
  int won = 0;
  int lost = 0;
  for (int frame = 1; frame <= frames; ++frame) {
    touches.BeginFrame();
    player.BeforeFrame(scene, touches);
    session.Step(1.0f / 60.0f);
    if (!levels.empty()) {
      levels.back().won |= game.levelsWon != won;
      levels.back().lost |= game.levelsLost != lost;
    }
    won = game.levelsWon;
    lost = game.levelsLost;
    const PlacedRail* now = game.railsPlacer->endRail.get();
    if (now != finish) {
      finish = now;
      snapshotIn = 3;
    }
    if (snapshotIn > 0 && --snapshotIn == 0) {
      Level level;
      level.start = Take(scene);
      const MapGenerator& builder = *game.generator.Get();
      const Cell goal{static_cast<int>(now->ClickX) - 1, static_cast<int>(now->ClickZ)};
      level.losable = testing::LosingChainOracle(builder, goal).SomeChainLoses();
      levels.push_back(level);
    }
  }
  return levels;
}

TEST(LevelSeries, NothingPilesUpFromLevelToLevel) {
  struct Case {
    AutoplayMode mode;
    uint64_t seed;
  };
  for (Case c : {Case{AutoplayMode::Shortest, 11}, Case{AutoplayMode::Cross, 12}}) {
    SCOPED_TRACE(c.mode == AutoplayMode::Cross ? "crossing" : "shortest");
    const std::vector<Level> levels = Play(c.mode, c.seed, 60 * 60 * 3);
    ASSERT_GE(levels.size(), 9u);
    for (size_t i = 1; i < levels.size(); ++i) {
      EXPECT_EQ(levels[i].start, levels[0].start)
          << "level " << i + 1 << ": " << Describe(levels[i].start) << " against "
          << Describe(levels[0].start);
    }
  }
}

// Every maze in which a losing chain can be drawn is lost by the crossing player, and only
// those; the shortest player wins every level.
TEST(LevelSeries, EachPlayerGetsTheOutcomeItPlaysFor) {
  int losable = 0;
  int unlosable = 0;
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    std::vector<Level> levels = Play(AutoplayMode::Cross, seed, 60 * 60);
    levels.pop_back();  // the last one may not have ended yet
    ASSERT_GE(levels.size(), 3u);
    for (size_t i = 0; i < levels.size(); ++i) {
      EXPECT_EQ(levels[i].lost, levels[i].losable) << "level " << i + 1;
      EXPECT_NE(levels[i].won, levels[i].lost) << "level " << i + 1;
      (levels[i].losable ? losable : unlosable) += 1;
    }
    levels = Play(AutoplayMode::Shortest, seed, 60 * 60);
    levels.pop_back();
    ASSERT_GE(levels.size(), 3u);
    for (size_t i = 0; i < levels.size(); ++i) {
      EXPECT_TRUE(levels[i].won && !levels[i].lost) << "level " << i + 1;
    }
  }
  EXPECT_GT(losable, 2 * unlosable);  // most mazes can be lost
}

class LevelRunner : public ::testing::Test {
 protected:
  static std::string Read(const fs::path& path) { return testing::ReadFile(path); }
  // The whole-number value of `"key":` in the state.
  static long Field(const std::string& state, const std::string& key) {
    const std::string prefix = "\"" + key + "\":";
    const size_t at = state.find(prefix);
    if (at == std::string::npos)
      return -1;
    return std::stol(state.substr(at + prefix.size()));
  }
  static int Lines(const std::string& log, const std::string& line) {
    std::istringstream in(log);
    int n = 0;
    for (std::string l; std::getline(in, l);)
      n += l == line ? 1 : 0;
    return n;
  }

  // Runs the headless game for a minute of play; returns the state and fills `log`.
  std::string Run(const std::string& name, const std::vector<std::string>& extra,
                  std::string& log) {
    std::vector<std::string> args = {"--headless",
                                     "--frames",
                                     "3600",
                                     "--data-dir",
                                     (dir / ("data-" + name)).string(),
                                     "--log",
                                     (dir / (name + ".log")).string(),
                                     "--state",
                                     (dir / (name + ".json")).string()};
    args.insert(args.end(), extra.begin(), extra.end());
    auto parsed = ParseOptions(args);
    if (auto* error = std::get_if<OptionError>(&parsed)) {
      ADD_FAILURE() << error->message;
      return {};
    }
    EXPECT_EQ(RunHeadless(std::get<RunOptions>(parsed)), 0);
    log = Read(dir / (name + ".log"));
    return Read(dir / (name + ".json"));
  }

  testing::TempFolder folder{"railflow-levels"};
  const fs::path& dir = folder.path();
};

TEST_F(LevelRunner, TheBuiltInPlayerWinsLevelAfterLevel) {
  for (const char* seed : {"5", "17", "2024"}) {
    SCOPED_TRACE(seed);
    std::string log;
    const std::string state = Run(std::string("won-") + seed, {"--seed", seed, "--autoplay"}, log);
    const long won = Field(state, "levels_won");
    EXPECT_GE(won, 3);
    EXPECT_EQ(Field(state, "levels_lost"), 0);
    EXPECT_EQ(Lines(log, "Win"), won);
    EXPECT_NE(state.find("\"level_text\":\"Level " + std::to_string(won + 1) + "\""),
              std::string::npos);
    // Each won level: the drill's and the water's end lines.
    EXPECT_GE(Lines(log, "End Rail placed on"), 2 * won);
    EXPECT_EQ(Lines(log, "We Lost bec of water"), 0);
    RecordProperty(std::string("levels_won_seed_") + seed, static_cast<int>(won));
  }
}

// A script that stops mid-level, with the finger lifted or still down, and the built-in player
// after it: the player draws on from where the script left the chain and wins level after level.
TEST_F(LevelRunner, TheBuiltInPlayerTakesOverWhereAScriptEndsMidLevel) {
  struct Case {
    const char* name;
    const char* script;
  };
  const Case cases[] = {
      {"lifted", "5 down 0 3\n8 move 1 3\n11 move 1 4\n14 up\n"},
      {"still down", "5 down 0 3\n8 move 1 3\n11 move 1 4\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path script = dir / (std::string(c.name) + ".txt");
    std::ofstream(script) << c.script;
    std::string log;
    const std::string state =
        Run(c.name, {"--seed", "7", "--script", script.string(), "--autoplay"}, log);
    EXPECT_GE(Field(state, "levels_won"), 3);
    EXPECT_EQ(Field(state, "levels_lost"), 0);
  }
}

TEST_F(LevelRunner, TheCrossingPlayerLosesLevelAfterLevel) {
  for (const char* seed : {"5", "7"}) {
    SCOPED_TRACE(seed);
    std::string log;
    const std::string state =
        Run(std::string("lost-") + seed, {"--seed", seed, "--autoplay=cross"}, log);
    const long lost = Field(state, "levels_lost");
    EXPECT_GE(lost, 3);
    EXPECT_EQ(Field(state, "levels_won"), 0);
    EXPECT_EQ(Lines(log, "Win"), 0);
    EXPECT_GE(Lines(log, "We Lost bec of water"), 3);
    EXPECT_NE(state.find("\"level_number\":1"), std::string::npos);
    RecordProperty(std::string("levels_lost_seed_") + seed, static_cast<int>(lost));
  }
}

}  // namespace
}  // namespace rf
