// The board's answers to the player, read from the scene and turned into marks.
#include "frontend/core/board_feedback.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "content/shapes.h"
#include "drill/drill_controller.h"
#include "game/game_manager.h"
#include "rails/rails_placer.h"

namespace rf {
namespace {

constexpr float kTwoPi = 6.2831853f;
constexpr std::array<BoardStep, 4> kSteps = {{{1, 0}, {0, 1}, {-1, 0}, {0, -1}}};

BoardCell CellOf(const PlacedRail& entry) {
  return {static_cast<int>(std::lround(entry.ClickX)), static_cast<int>(std::lround(entry.ClickZ))};
}

BoardCell Beside(BoardCell cell, BoardStep step) {
  return {cell.row + step.rows, cell.col + step.cols};
}

const DrillController* LiveDrill(const Scene& scene) {
  const ObjectRef object = scene.FindWithTag("Drill");
  return object ? object->GetBehaviour<DrillController>() : nullptr;
}

// The chain's cells from `first` on, the start cell's second record left out.
std::vector<BoardCell> CellsFrom(const RailChain& chain, size_t first) {
  std::vector<BoardCell> cells;
  for (size_t i = std::max<size_t>(first, 1); i < chain.size(); ++i)
    cells.push_back(CellOf(*chain[i]));
  return cells;
}

BoardStep DirectionIntoHead(const RailChain& chain) {
  for (size_t i = chain.size(); i >= 2; --i) {
    const BoardCell to = CellOf(*chain[i - 1]);
    const BoardCell from = CellOf(*chain[i - 2]);
    if (!(to == from))
      return {to.row - from.row, to.col - from.col};
  }
  return {1, 0};  // the drill comes onto the start cell from behind it, heading down the rows
}

bool DrillWaitsAtHead(const DrillController& drill, const RailChain& chain) {
  return !drill.stop && drill.count + 1 == static_cast<int>(chain.size()) &&
         Distance(drill.transform().position(), drill.pos) < 0.001f;
}

float Fade(double since, float seconds) {
  return std::clamp(1.0f - static_cast<float>(since) / seconds, 0.0f, 1.0f);
}

}  // namespace

bool FingerOnBoard(const InputState& input) {
  return input.touchCount() == 1 && input.touches.front().phase != TouchPhase::Ended;
}

std::optional<BoardCell> RefusalWatch::Watch(Scene& scene) {
  const GameManager* lifecycle = GameManager::Instance(scene);
  const RailsPlacer* placer = lifecycle ? lifecycle->railsPlacer.Get() : nullptr;
  if (placer == nullptr)
    return std::nullopt;
  const PointerRefusals& refusals = placer->refusals();
  const bool fresh = seen_ && refusals.count != *seen_;
  seen_ = refusals.count;
  if (!fresh || !FingerOnBoard(scene.input()))
    return std::nullopt;
  return BoardCell{refusals.row, refusals.col};
}

std::vector<BoardStep> OpenNeighbours(const Scene& scene, BoardCell head) {
  std::vector<BoardStep> open;
  scene.ForEachObject([&](const GameObject& object) {
    if (!object.CompareTag("Generated Ground") || object.GetBehaviour<Way>() == nullptr)
      return;
    const Vec3 at = object.transform().position();
    const BoardCell cell{static_cast<int>(std::lround(at.x)), static_cast<int>(std::lround(at.z))};
    for (BoardStep step : kSteps) {
      if (Beside(head, step) == cell)
        open.push_back(step);
    }
  });
  // In the same order whatever the scene's object order.
  std::sort(open.begin(), open.end(), [](BoardStep a, BoardStep b) {
    return std::find(kSteps.begin(), kSteps.end(), a) < std::find(kSteps.begin(), kSteps.end(), b);
  });
  return open;
}

void BoardFeedback::Watch(Scene& scene) {
  const double now = scene.time().time;
  WatchOutcomes(scene, now);
  WatchPath(scene, now);
  WatchRefusal(scene, now);
}

void BoardFeedback::WatchPath(Scene& scene, double now) {
  view_.track.clear();
  view_.hint.clear();
  view_.head.reset();
  view_.inviting = false;
  view_.inviteArrows.clear();
  const GameManager* lifecycle = GameManager::Instance(scene);
  const RailsPlacer* placer = lifecycle ? lifecycle->railsPlacer.Get() : nullptr;
  if (placer == nullptr || placer->placedRails.empty())
    return;
  const RailChain& chain = placer->placedRails;
  const DrillController* drill = LiveDrill(scene);
  if (drill != nullptr && drill->stop)
    return;  // the drill is on its final stretch: the path is complete
  if (lossShown_)
    return;  // the level is lost: the board shows where, not the path
  view_.track = CellsFrom(chain, drill ? static_cast<size_t>(std::max(drill->count, 0)) : 0);
  view_.head = CellOf(*chain.back());
  for (const Cell& cell : lifecycle->ShownHint())
    view_.hint.push_back({cell.row, cell.col});
  view_.headDirection = DirectionIntoHead(chain);
  view_.inviting =
      drill != nullptr && DrillWaitsAtHead(*drill, chain) && !FingerOnBoard(scene.input());
  if (view_.inviting)
    view_.inviteArrows = InviteArrows(scene, *drill, chain);
  const float invitePulse =
      view_.inviting ? 0.5f + 0.5f * std::sin(kTwoPi * kInvitePulseHertz * static_cast<float>(now))
                     : 0.0f;
  view_.headPulse = invitePulse;
}

const std::vector<BoardStep>& BoardFeedback::InviteArrows(const Scene& scene,
                                                          const DrillController& drill,
                                                          const RailChain& chain) {
  const InviteKey key{drill.objectRef(), CellOf(*chain.back()), chain.size()};
  if (inviteKey_ != key) {
    inviteArrows_ = OpenNeighbours(scene, key.head);
    inviteKey_ = key;
  }
  return inviteArrows_;
}

void BoardFeedback::WatchRefusal(Scene& scene, double now) {
  const std::optional<BoardCell> refused = refusals_.Watch(scene);
  refusedNow_ = refused.has_value();
  if (refused) {
    view_.refused = refused;
    refusedAt_ = now;
  }
  view_.refusedFlash = view_.refused ? Fade(now - refusedAt_, kRefusalSeconds) : 0.0f;
  if (view_.refusedFlash <= 0.0f)
    view_.refused.reset();
  view_.headPulse = std::max(view_.headPulse, view_.refusedFlash);
}

void BoardFeedback::WatchOutcomes(Scene& scene, double now) {
  const GameManager* lifecycle = GameManager::Instance(scene);
  if (lifecycle == nullptr)
    return;
  const uint64_t mazes = lifecycle->OnStart.raisedCount();
  if (won_ && lifecycle->levelsWon > *won_) {
    wonAt_ = now;
    const ObjectRef mill = scene.FindWithTag("WaterMill");
    view_.winBurst = mill ? std::optional(mill->transform().position()) : std::nullopt;
  }
  won_ = lifecycle->levelsWon;
  view_.winSeconds = static_cast<float>(now - wonAt_);
  if (view_.winSeconds > kWinBurstSeconds)
    view_.winBurst.reset();

  // The water may meet more than one crossing: the level's first loss is the one shown.
  if (lost_ && lifecycle->levelsLost > *lost_ && lossMaze_ != mazes) {
    lostAt_ = now;
    lossMaze_ = mazes;
    const std::optional<LevelOutcome>& outcome = lifecycle->outcome();
    view_.lossCell.reset();
    if (outcome && outcome->result != LevelResult::Won && outcome->cell)
      view_.lossCell = BoardCell{outcome->cell->row, outcome->cell->col};
  }
  lost_ = lifecycle->levelsLost;
  view_.lossSeconds = static_cast<float>(now - lostAt_);
  // Shown through the wait, until the next maze (or the same one played again) is built.
  lossShown_ = lossMaze_ == mazes && view_.lossSeconds <= kLossSeconds;
  if (!lossShown_)
    view_.lossCell.reset();
}

// ---- marks ----

namespace {

constexpr float kMarkHeight = 0.51f;  // just over the ground's top face, where the finger points
constexpr float kThin = 0.01f;
constexpr float kTrackWidth = 0.2f;
constexpr float kOutlineWidth = 0.06f;  // dark edge each side, so the marks read on any ground
constexpr float kFrameSide = 0.84f;
constexpr float kFrameBar = 0.09f;

// Colours kept apart by lightness as well as hue, so that they read with colour-blind eyes: a
// near-white track, a sky-blue head, vermilion for what the chain cannot take.
constexpr glm::vec4 kOutline{0.07f, 0.09f, 0.20f, 0.85f};
constexpr glm::vec4 kTrack{0.98f, 0.97f, 0.90f, 0.95f};
constexpr glm::vec4 kHead{0.34f, 0.71f, 0.95f, 1.0f};
constexpr glm::vec4 kRefused{0.90f, 0.36f, 0.0f, 1.0f};
constexpr glm::vec4 kCrossMark{1.0f, 1.0f, 1.0f,
                               1.0f};  // white on a shaded cell: the same to all eyes
constexpr glm::vec4 kSplash{0.35f, 0.66f, 1.0f, 0.85f};
constexpr glm::vec4 kBurst{1.0f, 0.84f, 0.30f, 0.95f};

glm::vec3 Centre(BoardCell cell) {
  return {static_cast<float>(cell.row), kMarkHeight, static_cast<float>(cell.col)};
}

glm::vec3 Along(BoardStep step) {
  return {static_cast<float>(step.rows), 0.0f, static_cast<float>(step.cols)};
}

// A flat look centred at `at`: its local x along `along` (`length` long), z across it.
DrawInstance Flat(glm::vec3 at, glm::vec3 along, float length, float width, glm::vec4 colour) {
  const glm::vec3 across(-along.z, 0.0f, along.x);
  glm::mat4 model(1.0f);
  model[0] = glm::vec4(along * length, 0.0f);
  model[1] = glm::vec4(0.0f, kThin, 0.0f, 0.0f);
  model[2] = glm::vec4(across * width, 0.0f);
  model[3] = glm::vec4(at, 1.0f);
  return {model, colour};
}

glm::vec4 Faded(glm::vec4 colour, float alpha) {
  return {colour.r, colour.g, colour.b, colour.a * alpha};
}

// The marks in two layers: every dark edge and shade first, then every mark over them, so that
// joined bars read as one line.
struct Marks {
  using Lists = std::array<std::vector<DrawInstance>, kShapeCount>;
  DrawList& list;
  Lists under{};
  Lists over{};

  void Add(Shape::Kind shape, const DrawInstance& instance) {
    over[static_cast<size_t>(shape)].push_back(instance);
  }
  void AddUnder(Shape::Kind shape, const DrawInstance& instance) {
    under[static_cast<size_t>(shape)].push_back(instance);
  }
  void Finish() {
    for (size_t shape = 0; shape < kShapeCount; ++shape) {
      auto& overlay = list.overlay[shape];
      overlay.insert(overlay.end(), under[shape].begin(), under[shape].end());
      overlay.insert(overlay.end(), over[shape].begin(), over[shape].end());
    }
  }
  // A bar from a to b with a dark edge.
  void Bar(glm::vec3 a, glm::vec3 b, float width, glm::vec4 colour) {
    const glm::vec3 d = b - a;
    const float length = glm::length(d);
    const glm::vec3 along = length > 0.0f ? d / length : glm::vec3(1.0f, 0.0f, 0.0f);
    const glm::vec3 mid = (a + b) * 0.5f;
    const float edge = 2.0f * kOutlineWidth;
    AddUnder(Shape::Box,
             Flat(mid, along, length + width + edge, width + edge, Faded(kOutline, colour.a)));
    Add(Shape::Box, Flat(mid, along, length + width, width, colour));
  }
  // A square frame around a cell.
  void Frame(BoardCell cell, float side, float bar, glm::vec4 colour) {
    const glm::vec3 c = Centre(cell);
    const float h = side * 0.5f;
    const glm::vec3 corners[4] = {c + glm::vec3(-h, 0, -h), c + glm::vec3(h, 0, -h),
                                  c + glm::vec3(h, 0, h), c + glm::vec3(-h, 0, h)};
    for (int i = 0; i < 4; ++i)
      Bar(corners[i], corners[(i + 1) % 4], bar, colour);
  }
  // The cell darkened under the marks on it.
  void Shade(BoardCell cell, float alpha) {
    AddUnder(Shape::Box, Flat(Centre(cell), {1.0f, 0.0f, 0.0f}, kFrameSide, kFrameSide,
                              Faded(kOutline, alpha)));
  }
  void Cross(BoardCell cell, float size, float bar, glm::vec4 colour) {
    const glm::vec3 c = Centre(cell);
    const float h = size * 0.5f;
    Bar(c + glm::vec3(-h, 0, -h), c + glm::vec3(h, 0, h), bar, colour);
    Bar(c + glm::vec3(-h, 0, h), c + glm::vec3(h, 0, -h), bar, colour);
  }
  // A flat arrowhead at `at` pointing along `step`.
  void Arrow(glm::vec3 at, BoardStep step, float length, float width, glm::vec4 colour) {
    const glm::vec3 along = Along(step);
    AddUnder(Shape::Cone, Flat(at - along * 0.02f, along, length + 0.14f, width + 0.14f,
                               Faded(kOutline, colour.a)));
    Add(Shape::Cone, Flat(at, along, length, width, colour));
  }
  // A drop or a spark: a round blob with a dark edge, over the board and the marks on it.
  void Ball(glm::vec3 at, float size, glm::vec4 colour) {
    glm::mat4 model(size + kOutlineWidth);
    model[3] = glm::vec4(at, 1.0f);
    AddUnder(Shape::Sphere, {model, Faded(kOutline, colour.a)});
    model = glm::mat4(size);
    model[3] = glm::vec4(at, 1.0f);
    Add(Shape::Sphere, {model, colour});
  }
};

// The track's first cell is where the drill stands: the track begins at that cell's far edge,
// clear of the drill.
void AddTrack(Marks& marks, const BoardFeedbackView& view) {
  for (size_t i = 1; i < view.track.size(); ++i) {
    const glm::vec3 from = Centre(view.track[i - 1]);
    const glm::vec3 to = Centre(view.track[i]);
    marks.Bar(i == 1 ? (from + to) * 0.5f : from, to, kTrackWidth, kTrack);
  }
}

void AddHead(Marks& marks, const BoardFeedbackView& view) {
  if (!view.head)
    return;
  const float swell = 1.0f + 0.2f * view.headPulse;
  marks.Frame(*view.head, kFrameSide * swell, kFrameBar * swell, kHead);
  // A drill waiting on the head faces its way itself; the invitation's arrows show the next.
  if (!view.inviting) {
    const glm::vec3 lead = Centre(*view.head) + Along(view.headDirection) * 0.2f;
    marks.Arrow(lead, view.headDirection, 0.32f * swell, 0.36f * swell, kHead);
  }
  for (BoardStep step : view.inviteArrows) {
    const glm::vec3 at = Centre(*view.head) + Along(step) * (0.66f + 0.08f * view.headPulse);
    marks.Arrow(at, step, 0.34f, 0.4f, Faded(kTrack, 0.55f + 0.45f * view.headPulse));
  }
}

// Dots, not a line: the hint's way is not drawn yet. From the head on, two dots a cell.
void AddHint(Marks& marks, const BoardFeedbackView& view) {
  if (!view.head || view.hint.empty())
    return;
  glm::vec3 from = Centre(*view.head);
  for (BoardCell cell : view.hint) {
    const glm::vec3 to = Centre(cell);
    marks.Ball((from + to) * 0.5f, 0.12f, kHead);
    marks.Ball(to, 0.17f, kHead);
    from = to;
  }
}

void AddRefusal(Marks& marks, const BoardFeedbackView& view) {
  if (!view.refused || view.refusedFlash <= 0.0f)
    return;
  marks.Shade(*view.refused, 0.5f * view.refusedFlash);
  marks.Frame(*view.refused, kFrameSide, kFrameBar, Faded(kRefused, view.refusedFlash));
  marks.Cross(*view.refused, 0.5f, 0.1f, Faded(kCrossMark, view.refusedFlash));
}

void AddLoss(Marks& marks, const BoardFeedbackView& view) {
  if (!view.lossCell)
    return;
  const float beat = 0.5f + 0.5f * std::cos(kTwoPi * 1.5f * view.lossSeconds);
  marks.Shade(*view.lossCell, 0.35f + 0.2f * beat);
  marks.Frame(*view.lossCell, kFrameSide + 0.06f * beat, kFrameBar * 1.4f, kRefused);
  marks.Cross(*view.lossCell, 0.56f, 0.12f, kCrossMark);
  // Water spilling over the cell: drops thrown up and out in rounds.
  constexpr int kDrops = 12;
  constexpr float kRound = 0.9f;
  const glm::vec3 from = Centre(*view.lossCell) + glm::vec3(0.0f, 0.1f, 0.0f);
  for (int i = 0; i < kDrops; ++i) {
    const float t = std::fmod(view.lossSeconds + kRound * static_cast<float>(i % 3) / 3.0f, kRound);
    const float angle = kTwoPi * static_cast<float>(i) / kDrops;
    const glm::vec3 out(std::cos(angle), 0.0f, std::sin(angle));
    const glm::vec3 at = from + out * (1.1f * t) + glm::vec3(0.0f, 2.4f * t - 3.0f * t * t, 0.0f);
    marks.Ball(at, 0.24f * (1.0f - 0.4f * t / kRound), kSplash);
  }
}

void AddWinBurst(Marks& marks, const BoardFeedbackView& view) {
  if (!view.winBurst)
    return;
  constexpr int kSparks = 16;
  const float t = view.winSeconds;
  const float fade = Fade(t, BoardFeedback::kWinBurstSeconds);
  const glm::vec3 from(view.winBurst->x, view.winBurst->y, view.winBurst->z);
  for (int i = 0; i < kSparks; ++i) {
    const float angle = kTwoPi * static_cast<float>(i) / kSparks;
    const float rise = (i % 2 == 0) ? 1.6f : 0.9f;
    const glm::vec3 out(std::cos(angle), 0.0f, std::sin(angle));
    const glm::vec3 at = from + out * (1.8f * t) + glm::vec3(0.0f, rise * t - 1.2f * t * t, 0.0f);
    marks.Ball(at, 0.18f * (0.4f + 0.6f * fade), Faded(kBurst, fade));
  }
}

}  // namespace

void AddBoardFeedback(const BoardFeedbackView& view, DrawList& list) {
  Marks marks{list};
  AddTrack(marks, view);
  AddHint(marks, view);
  AddLoss(marks, view);
  AddRefusal(marks, view);
  AddHead(marks, view);
  AddWinBurst(marks, view);
  marks.Finish();
}

}  // namespace rf
