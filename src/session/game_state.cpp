// State output.
#include "session/game_state.h"

#include "drill/drill_controller.h"
#include "game/game_manager.h"
#include "game/ui_manager.h"
#include "game/volume.h"
#include "maze/map_generator.h"
#include "platform/settings_store.h"
#include "rails/rails_placer.h"
#include "scenery/board_camera.h"
#include "session/json_writer.h"
#include "water/water_controller.h"

namespace rf {

// Writes a snapshot of the running game as a single JSON object, for reading by other programs.
// GameStateJson looks up the game manager once, takes the maze builder and the rails placer from
// it, and passes them with one JsonWriter to the helpers, each of which writes its own key and
// then exactly one value. Parts of the game that do not exist yet are written as null, zero, empty
// text or an empty array, so the top-level keys are the same in every snapshot. The order of the
// calls is the order of the keys in the output.
const char* const kGameTags[12] = {"Start Pos",       "Finish Pos", "Generated Ground",
                                   "Generated Block", "Wall Block", "Drill",
                                   "train",           "Bonus",      "Rail",
                                   "PointMarker",     "WaterMill",  "MainCamera"};

namespace {

// Without a builder the whole maze is null. With a builder but no placer the maze is written and
// "finish" is an empty array.
void WriteMaze(JsonWriter& json, const MapGenerator* builder, const RailsPlacer* placer) {
  json.Key("maze");
  if (builder == nullptr) {
    json.Null();
    return;
  }
  const MazeGrid& grid = builder->data;
  json.BeginObject();
  json.Key("rows");
  json.Integer(grid.rows);
  json.Key("cols");
  json.Integer(grid.cols);
  json.Key("grid");
  json.BeginArray();
  // One inner array per row, so a reader finds a cell as grid[row][col].
  for (int r = 0; r < grid.rows; ++r) {
    json.BeginArray();
    for (int c = 0; c < grid.cols; ++c)
      json.Integer(grid.at(r, c));
    json.EndArray();
  }
  json.EndArray();
  json.Key("finish");
  json.BeginArray();
  if (placer != nullptr) {
    json.Number(placer->endRail->ClickX);
    json.Number(placer->endRail->ClickZ);
  }
  json.EndArray();
  json.EndObject();
}

// A missing placer and a chain with no rails both give an empty array, so a reader cannot tell
// them apart here.
void WriteChain(JsonWriter& json, const RailsPlacer* placer) {
  json.Key("chain");
  json.BeginArray();
  if (placer != nullptr) {
    for (const PlacedRailPtr& entry : placer->placedRails) {
      json.BeginObject();
      json.Key("cell");
      json.BeginArray();
      json.Number(entry->ClickX);
      json.Number(entry->ClickZ);
      json.EndArray();
      json.Key("aim");
      json.BeginArray();
      // The aim pair is written height first, then width; readers depend on that order.
      json.Number(entry->height);
      json.Number(entry->width);
      json.EndArray();
      json.Key("is_block");
      json.Bool(entry->isBlock);
      json.Key("has_marker");
      // The marker and the rail are reported by whether their objects are live now, so an entry
      // can stay in the chain with either flag false.
      json.Bool(entry->pointMarker.IsLive());
      json.Key("has_rail");
      json.Bool(entry->placedRail.IsLive());
      json.EndObject();
    }
  }
  json.EndArray();
}

void WriteDrill(JsonWriter& json, Scene& scene) {
  json.Key("drill");
  ObjectRef object = scene.FindWithTag("Drill");
  // The drill is found by its tag and not through the manager, so it can be reported even when
  // there is no manager. A tagged object without a DrillController gives null, as does no object.
  DrillController* drill = object ? object->GetBehaviour<DrillController>() : nullptr;
  if (drill == nullptr) {
    json.Null();
    return;
  }
  json.BeginObject();
  json.Key("position");
  json.Vector(drill->transform().position());
  json.Key("count");
  json.Integer(drill->count);
  json.Key("is_turn");
  json.Bool(drill->isTurn);
  json.Key("stop");
  json.Bool(drill->stop);
  json.Key("finger_up");
  json.Bool(drill->fingerUp);
  json.EndObject();
}

void WriteWater(JsonWriter& json, const GameManager* lifecycle) {
  json.Key("water");
  // The water hangs off the manager's TrainSpawned object, so a missing manager, object or
  // controller each end in the same null.
  const GameObject* train = lifecycle ? lifecycle->TrainSpawned.Get() : nullptr;
  WaterController* water = train ? train->GetBehaviour<WaterController>() : nullptr;
  if (water == nullptr) {
    json.Null();
    return;
  }
  json.BeginObject();
  json.Key("position");
  json.Vector(water->transform().position());
  json.Key("count");
  json.Integer(water->count);
  json.Key("speed");
  json.Integer(water->speed);
  json.Key("is_turn");
  json.Bool(water->isTurn);
  json.Key("stop");
  json.Bool(water->stop);
  json.EndObject();
}

// What the screen shows of the board: the on-screen size of its cells and the rows and columns
// at least partly in view.
void WriteView(JsonWriter& json, const Scene& scene) {
  json.Key("view");
  const Camera* camera = scene.mainCamera();
  const BoardCamera* framing = camera ? camera->gameObject().GetBehaviour<BoardCamera>() : nullptr;
  if (framing == nullptr) {
    json.Null();
    return;
  }
  // A framing can only have come from a camera, so the null test above covers the camera
  // dereferenced here too.
  const BoardView view =
      MeasureView(*camera, scene.screenSize(), framing->pixelDensity, framing->rows, framing->cols);
  json.BeginObject();
  json.Key("cell_px");
  json.Number(view.cellPx);
  json.Key("rows");
  json.BeginArray();
  // Both ends of the range are written as MeasureView gives them, first and then last.
  json.Integer(view.firstRow);
  json.Integer(view.lastRow);
  json.EndArray();
  json.Key("cols");
  json.BeginArray();
  json.Integer(view.firstCol);
  json.Integer(view.lastCol);
  json.EndArray();
  json.EndObject();
}

void WriteCell(JsonWriter& json, Cell cell) {
  json.BeginArray();
  json.Integer(cell.row);
  json.Integer(cell.col);
  json.EndArray();
}

void WriteOutcome(JsonWriter& json, const GameManager* lifecycle) {
  json.Key("outcome");
  // The outcome is optional and is dereferenced only after this test; null means that the level
  // has none to report.
  if (lifecycle == nullptr || !lifecycle->outcome()) {
    json.Null();
    return;
  }
  const LevelOutcome& outcome = *lifecycle->outcome();
  json.BeginObject();
  json.Key("result");
  json.String(LevelResultName(outcome.result));
  json.Key("cell");
  // An outcome need not have a cell, so "cell" is null in that case and the key is still present.
  if (outcome.cell) {
    WriteCell(json, *outcome.cell);
  } else {
    json.Null();
  }
  json.Key("level");
  json.Integer(outcome.level);
  json.EndObject();
}

void WriteHint(JsonWriter& json, const GameManager* lifecycle) {
  json.Key("hint");
  const std::vector<Cell> cells = lifecycle ? lifecycle->ShownHint() : std::vector<Cell>{};
  // No hint on show is written as null, never as an empty array, so an array here holds at least
  // one cell.
  if (cells.empty()) {
    json.Null();
    return;
  }
  json.BeginArray();
  for (Cell cell : cells)
    WriteCell(json, cell);
  json.EndArray();
}

}  // namespace

std::string GameStateJson(Scene& scene, uint64_t seed) {
  GameManager* lifecycle = GameManager::Instance(scene);
  MapGenerator* builder = lifecycle ? lifecycle->generator.Get() : nullptr;
  RailsPlacer* placer = lifecycle ? lifecycle->railsPlacer.Get() : nullptr;
  JsonWriter json;
  json.BeginObject();
  json.Key("frame");
  json.Integer(scene.time().frameCount);
  json.Key("time");
  json.Number(scene.time().time);
  json.Key("seed");
  // Unsigned keeps the upper half of the 64-bit range: a seed of 14695981039346656037 is above the
  // signed maximum of 9223372036854775807 and would come out negative through Integer.
  json.Unsigned(seed);
  json.Key("level_number");
  json.Integer(lifecycle ? lifecycle->levelnum : 0);
  json.Key("level_text");
  const TextLabel* levelText = lifecycle ? lifecycle->LevelNum.Get() : nullptr;
  json.String(levelText ? levelText->text : "");
  json.Key("coins");
  // The stored coin count and the text on the counter are written separately, so a reader can
  // compare what is saved with what is shown.
  json.Integer(scene.settings().GetInt("Coins", 0));
  json.Key("coin_text");
  const UIManager* counter = UIManager::Instance(scene);
  // Both the counter and its label can be missing, and either gives empty text.
  json.String(counter && counter->CoinsText ? counter->CoinsText->text : "");
  WriteMaze(json, builder, placer);
  WriteChain(json, placer);
  json.Key("walls_placed");
  json.BeginArray();
  if (builder != nullptr) {
    for (const BlockCell& wall : builder->wallsPlaced) {
      json.BeginArray();
      json.Number(wall.ClickX);
      json.Number(wall.ClickZ);
      json.EndArray();
    }
  }
  json.EndArray();
  json.Key("tags");
  json.BeginObject();
  // A tag that no object carries still gets its key, with the count from the scene. The array's
  // length is repeated in the header's declaration, so a new tag means changing both.
  for (const char* tag : kGameTags) {
    json.Key(tag);
    json.Integer(static_cast<long long>(scene.CountWithTag(tag)));
  }
  json.EndObject();
  json.Key("events");
  json.BeginObject();
  // Writes one event's key and how many times it has been raised; without a manager the callers
  // pass 0.
  auto raised = [&](const char* name, uint64_t count) {
    json.Key(name);
    json.Integer(static_cast<long long>(count));
  };
  raised("OnStart", lifecycle ? lifecycle->OnStart.raisedCount() : 0);
  raised("OnWin", lifecycle ? lifecycle->OnWin.raisedCount() : 0);
  raised("OnLoose", lifecycle ? lifecycle->OnLoose.raisedCount() : 0);
  raised("StartTrain", lifecycle ? lifecycle->StartTrain.raisedCount() : 0);
  raised("CollideMesh", lifecycle ? lifecycle->CollideMesh.raisedCount() : 0);
  json.EndObject();
  json.Key("levels_won");
  json.Integer(lifecycle ? lifecycle->levelsWon : 0);
  json.Key("levels_lost");
  json.Integer(lifecycle ? lifecycle->levelsLost : 0);
  WriteOutcome(json, lifecycle);
  WriteHint(json, lifecycle);
  WriteDrill(json, scene);
  WriteWater(json, lifecycle);
  WriteView(json, scene);
  json.Key("live_objects");
  json.Integer(static_cast<long long>(scene.liveObjectCount()));
  json.Key("routines");
  json.Integer(static_cast<long long>(scene.routineCount()));
  json.Key("settings");
  json.BeginObject();
  // Every stored setting is listed under its own key, so the keys inside this object vary with
  // what has been saved, and "Coins" appears here as well once it is stored.
  for (const auto& [key, value] : scene.settings().All()) {
    json.Key(key);
    json.Integer(value);
  }
  json.EndObject();
  json.Key("volume");
  json.Integer(StoredVolume(scene.settings()));
  json.EndObject();
  // The trailing newline ends the output as a complete text line.
  return json.text() + "\n";
}

}  // namespace rf
