// On-screen texts and controls.
#include "frontend/hud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include <backends/imgui_impl_sdl.h>
#include <imgui.h>

#include "frontend/core/hud_layout.h"
#include "frontend/core/mini_map.h"
#include "frontend/gl.h"
#include "game/ui_manager.h"
#include "platform/ui.h"
#include "session/json_writer.h"

namespace rf {
namespace {

// Returns the first path, in the order given, that is a regular file, so the list runs from the
// preferred font to the last resort. The result points at one of the caller's own strings. Null
// when none exists, which LoadFont takes as the order to use the built-in font.
const char* FirstExisting(std::initializer_list<const char*> paths) {
  for (const char* path : paths) {
    std::error_code error;
    // With the error code passed in, a path that cannot be examined counts as absent instead of
    // throwing.
    if (std::filesystem::is_regular_file(path, error))
      return path;
  }
  return nullptr;
}

// The labels are drawn from this font size (window units), scaled down: the largest label's.
constexpr float kTitleRaster = kLabelSize * kLargestLabelScale;

// The characters the texts can hold: Latin-1 and the typographic marks labels may use (dashes,
// curly quotes, the ellipsis, the euro sign). The page's font is cut to the same list.
constexpr ImWchar kGlyphRanges[] = {0x0020, 0x00FF, 0x2013, 0x2014, 0x2018, 0x201D,
                                    0x2026, 0x2026, 0x20AC, 0x20AC, 0};

// A font of `size` window units at `rasterScale` pixels a unit.
ImFont* LoadFont(ImGuiIO& io, const char* path, float size, float rasterScale) {
  // A size of 20 units at 3 pixels a unit is rasterised 60 pixels high; Draw's FontGlobalScale and
  // the explicit sizes given to AddText bring it back to window units.
  const float pixels = size * rasterScale;
  if (path != nullptr) {
    ImFontConfig config;
    // Glyphs drawn at two pixels a unit or more need no sub-pixel placement.
    config.OversampleH = rasterScale >= 2.0f ? 1 : 2;
    config.OversampleV = 1;
    // A null font falls through to the built-in one. ImGui keeps only the pointer to the glyph
    // ranges and reads them when the atlas is built, so they must be static, not a local.
    if (ImFont* font = io.Fonts->AddFontFromFileTTF(path, pixels, &config, kGlyphRanges))
      return font;
  }
  ImFontConfig config;
  // The built-in font is drawn on a pixel grid, so it gets a whole number of pixels.
  config.SizePixels = std::round(pixels);
  return io.Fonts->AddFontDefault(&config);
}

// The extra alpha multiplies the colour's own: 0.5 on a half-transparent colour leaves a quarter.
ImU32 Rgba(Color c, float alpha = 1.0f) {
  return ImGui::ColorConvertFloat4ToU32({c.r, c.g, c.b, c.a * alpha});
}

ImVec2 ToIm(Vec2 v) {
  return {v.x, v.y};
}

// Text with a soft shadow and a thin dark rim, readable over grass, sky and water alike.
void OutlinedText(ImDrawList* list, ImFont* font, float size, Vec2 at, ImU32 color,
                  const std::string& text) {
  const ImU32 shadow = IM_COL32(20, 28, 40, 110);
  const ImU32 rim = IM_COL32(25, 35, 50, 200);
  // Offsets grow with the text: at size 56 the rim stands 2 units out and the shadow falls 4 right
  // and 6 down. Below size 28 they stop shrinking, so small text keeps a rim one unit wide.
  const float s = std::max(1.0f, size / 28.0f);
  list->AddText(font, size, {at.x + 2.0f * s, at.y + 3.0f * s}, shadow, text.c_str());
  // Eight copies, one toward each neighbour, make the rim; the centre is left to the coloured
  // text. The list paints in the order it is filled, so shadow, rim and face must be added in this
  // order.
  for (int dx = -1; dx <= 1; ++dx) {
    for (int dy = -1; dy <= 1; ++dy) {
      if (dx == 0 && dy == 0)
        continue;
      list->AddText(font, size,
                    {at.x + static_cast<float>(dx) * s, at.y + static_cast<float>(dy) * s}, rim,
                    text.c_str());
    }
  }
  list->AddText(font, size, ToIm(at), color, text.c_str());
}

// A gold coin seen face on: rim, face and a glint.
void DrawCoin(ImDrawList* list, Vec2 centre, float radius) {
  const ImVec2 c = ToIm(centre);
  // Back to front: shadow, dark rim, face, inner ring, glint. The face covers 0.8 of the radius,
  // so a coin of radius 10 shows a rim 2 units wide.
  list->AddCircleFilled({c.x + radius * 0.08f, c.y + radius * 0.14f}, radius * 1.04f,
                        IM_COL32(20, 28, 40, 110), 32);
  list->AddCircleFilled(c, radius, IM_COL32(176, 118, 18, 255), 32);
  list->AddCircleFilled(c, radius * 0.80f, IM_COL32(255, 206, 52, 255), 32);
  list->AddCircle(c, radius * 0.56f, IM_COL32(214, 150, 24, 255), 32, radius * 0.10f);
  list->AddCircleFilled({c.x - radius * 0.30f, c.y - radius * 0.32f}, radius * 0.16f,
                        IM_COL32(255, 246, 200, 230), 12);
}

}  // namespace

Hud::~Hud() {
  // Init sets ready_ as its last step, so a Hud that never got there has nothing to take down
  // here.
  if (!ready_)
    return;
  painter_.reset();  // in the context it was made in
  // The SDL backend reaches its state through the ImGui context, so it has to shut down while the
  // context still exists.
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
}

bool Hud::Init(SDL_Window* window, void* glContext) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // nothing written next to the game
  io.LogFilename = nullptr;
  ImGui::StyleColorsDark();
  ImGuiStyle& style = ImGui::GetStyle();
  style.FrameRounding = 14.0f;
  style.WindowRounding = 10.0f;
  style.FramePadding = {18.0f, 10.0f};
  // DrawButtonIn puts a window at the button's rectangle and the button inside it; any padding
  // here would push the button off that rectangle.
  style.WindowPadding = {0.0f, 0.0f};
  style.WindowBorderSize = 0.0f;
  style.Colors[ImGuiCol_Button] = {0.12f, 0.18f, 0.26f, 0.62f};
  style.Colors[ImGuiCol_ButtonHovered] = {0.18f, 0.28f, 0.40f, 0.80f};
  // DrawFastForward also borrows this colour to show its button lit.
  style.Colors[ImGuiCol_ButtonActive] = {0.95f, 0.70f, 0.15f, 0.90f};
  style.Colors[ImGuiCol_Text] = {1.0f, 1.0f, 1.0f, 1.0f};
  // Needs the context created above. On failure here or in the painter ready_ stays false, and
  // Draw, ProcessEvent and PrepareFonts then do nothing.
  if (!ImGui_ImplSDL2_InitForOpenGL(window, glContext))
    return false;
  painter_ = std::make_unique<HudPainter>();
  if (!painter_->Init())
    return false;
  io.BackendRendererName = "railflow_hud";
  // The painter adds each command's vertex offset itself, so one list may hold more vertices
  // than 16-bit indices reach: a big board's mini-map does.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  ready_ = true;
  return true;
}

// The fonts for this raster scale, built into one atlas and uploaded once: again only when the
// scale changes by more than a few percent (the window moved to another screen).
void Hud::EnsureFonts(float rasterScale) {
  // Compared with the scale the atlas was built for, not the last one asked for, so small steps
  // add up until they force a rebuild. Built at 2.0, the atlas serves 1.8 (10% off) but not 2.4
  // (20% off).
  if (rasterScale_ > 0.0f && std::abs(rasterScale / rasterScale_ - 1.0f) < 0.15f)
    return;
  rasterScale_ = rasterScale;
  ImGuiIO& io = ImGui::GetIO();
  // Frees the old fonts, so body_, title_ and mono_ dangle until they are loaded again below.
  // ImGui locks the atlas during a frame, which is why Draw gets here before NewFrame.
  io.Fonts->Clear();
#ifdef RAILFLOW_HUD_FONT
  // The page carries one font, cut to the characters the texts use, and rasterises it twice:
  // the small texts are drawn from the body's glyphs, scaled down.
  body_ = LoadFont(io, FirstExisting({RAILFLOW_HUD_FONT}), kBodySize, rasterScale);
  title_ = LoadFont(io, FirstExisting({RAILFLOW_HUD_FONT}), kTitleRaster, rasterScale);
  mono_ = body_;
#else
  const char* bold =
      FirstExisting({"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                     "/usr/share/fonts/truetype/noto/NotoSans-Bold.ttf",
                     "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf"});
  const char* mono = FirstExisting({"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
                                    "/usr/share/fonts/truetype/noto/NotoSansMono-Regular.ttf"});
  // Each may get a null path and so the built-in font; the three pointers are still set.
  body_ = LoadFont(io, bold, kBodySize, rasterScale);
  title_ = LoadFont(io, bold, kTitleRaster, rasterScale);
  mono_ = LoadFont(io, mono, kMonoSize, rasterScale);
#endif
  unsigned char* coverage = nullptr;
  int width = 0, height = 0;
  // One byte of coverage a pixel; the colour comes from the vertices. The buffer belongs to the
  // atlas, so SetAtlas must read it before ClearTexData frees it, and SetTexID makes the text's
  // draw commands name the new texture.
  io.Fonts->GetTexDataAsAlpha8(&coverage, &width, &height);  // builds the atlas
  io.Fonts->SetTexID(painter_->SetAtlas(coverage, width, height));
  io.Fonts->ClearTexData();  // the texture holds the pixels now
}

void Hud::ProcessEvent(const SDL_Event& event) {
  if (!ready_)
    return;
  ImGui_ImplSDL2_ProcessEvent(&event);
  if (event.type != SDL_FINGERMOTION)
    return;
  // SDL gives finger positions as shares of the window, so they are scaled by the size of the last
  // drawn frame: 0.5 across an 800-unit window is 400. A finger stays tied to the control it went
  // down on, even once it has left it.
  const auto finger = static_cast<int64_t>(event.tfinger.fingerId);
  for (const auto& [held, control] : fingersOnControls_) {
    if (held == finger)
      Slide(control, {event.tfinger.x * windowSize_.x, event.tfinger.y * windowSize_.y});
  }
}

// Edges count as inside, and where controls overlap the one drawn first wins. The index refers to
// the list of the latest Draw, which clears and refills it.
std::optional<size_t> Hud::ControlAt(Vec2 p) const {
  for (size_t i = 0; i < controls_.size(); ++i) {
    const Control& c = controls_[i];
    if (p.x >= c.min.x && p.x <= c.max.x && p.y >= c.min.y && p.y <= c.max.y)
      return i;
  }
  return std::nullopt;
}

void Hud::Slide(size_t control, Vec2 p) {
  // A finger's index can outlive the list it was taken from, so it is checked again here.
  if (control >= controls_.size() || !controls_[control].slide)
    return;
  const Control& c = controls_[control];
  // At least one unit, so that an empty rectangle does not divide by zero. On a control from 100
  // to 300, a finger at 150 gives 0.25, and one at 350 is held to 1.
  const float width = std::max(1.0f, c.max.x - c.min.x);
  c.slide(std::clamp((p.x - c.min.x) / width, 0.0f, 1.0f));
}

// An open menu claims presses anywhere in the window. ImGui is asked last, and only once ready,
// because GetIO needs a context.
bool Hud::OwnsPress(Vec2 windowPoint) const {
  if (menuOpen() || ControlAt(windowPoint))
    return true;
  return ready_ && ImGui::GetIO().WantCaptureMouse;
}

void Hud::FingerDown(int64_t finger, Vec2 windowPoint) {
  // Keeps the index, not a pointer, since the list is rebuilt with each frame. A slider takes the
  // touched value at once; an action waits for FingerUp.
  if (auto control = ControlAt(windowPoint)) {
    fingersOnControls_.emplace_back(finger, *control);
    Slide(*control, windowPoint);
  }
}

// Acts like a click: the action runs only if the finger lifts over the control it went down on, so
// sliding off cancels it. A finger that began elsewhere has no entry and does nothing.
void Hud::FingerUp(int64_t finger, Vec2 windowPoint) {
  for (auto it = fingersOnControls_.begin(); it != fingersOnControls_.end(); ++it) {
    if (it->first != finger)
      continue;
    // Copied first, because erasing invalidates the iterator; for the same reason the loop ends
    // with this entry.
    const size_t pressed = it->second;
    fingersOnControls_.erase(it);
    if (pressed < controls_.size() && ControlAt(windowPoint) == pressed &&
        controls_[pressed].action)
      controls_[pressed].action();
    return;
  }
}

// Lists the controls of the latest Draw, each rectangle as left, top, right, bottom in window
// units. A disabled button was stored without an action, which is how it reports as not enabled.
std::string Hud::ControlsJson() const {
  JsonWriter json;
  json.BeginArray();
  for (const Control& control : controls_) {
    json.BeginObject();
    json.Key("label");
    json.String(control.label);
    json.Key("rect");
    json.BeginArray();
    for (float v : {control.min.x, control.min.y, control.max.x, control.max.y})
      json.Number(v);
    json.EndArray();
    json.Key("enabled");
    json.Bool(control.action || control.slide);
    json.EndObject();
  }
  json.EndArray();
  return json.text();
}

// Wraps an action so that the press hook runs before it, and runs even when there is no action.
// The hook is looked up at the press, not now. The result holds this Hud and must not outlive it.
std::function<void()> Hud::Pressed(std::function<void()> action) {
  return [this, action = std::move(action)] {
    if (hooks_.buttonPressed)
      hooks_.buttonPressed();
    if (action)
      action();
  };
}

void Hud::DrawLabels(Scene& scene, float ui) {
  // The background list lies under ImGui's windows, so the buttons cover the labels.
  ImDrawList* list = ImGui::GetBackgroundDrawList();
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const UIManager* counter = UIManager::Instance(scene);
  // Without a counter this is null and matches no label, so no coin is drawn.
  const TextLabel* coinText = counter != nullptr ? counter->CoinsText.Get() : nullptr;
  for (TextLabel* label : scene.FindBehaviours<TextLabel>()) {
    if (!label->gameObject().activeInHierarchy() || label->text.empty())
      continue;
    const float size = kLabelSize * label->fontScale * ui;
    // The huge width limit and the zero wrap width keep the text on its own lines, however long.
    const ImVec2 extent = title_->CalcTextSizeA(size, 1e9f, 0.0f, label->text.c_str());
    // The coin count comes with a coin in front of it.
    const float icon = label == coinText ? size * 0.78f : 0.0f;
    const float gap = icon > 0.0f ? size * 0.25f : 0.0f;
    // Coin, gap and text are placed as one item, so a centred or right-hand anchor allows for the
    // coin. At size 40 the coin takes 31.2 and the gap 10, so the text starts 41.2 from the left.
    const Vec2 at = HudItemOrigin(label->anchor, {display.x, display.y},
                                  {icon + gap + extent.x, extent.y}, strips_, 4.0f);
    if (icon > 0.0f)
      DrawCoin(list, {at.x + icon * 0.5f, at.y + extent.y * 0.52f}, icon * 0.5f);
    OutlinedText(list, title_, size, {at.x + icon + gap, at.y}, Rgba(label->color), label->text);
  }
}

void Hud::DrawOverlay(Scene& scene, float ui) {
  const auto& labels = scene.overlay().labels();
  if (labels.empty())
    return;
  // The foreground list lies over the buttons and the menu as well.
  ImDrawList* list = ImGui::GetForegroundDrawList();
  const float size = kMonoSize * ui;
  for (const OverlayLabel& label : labels) {
    const ImVec2 min{label.rect.x * ui, label.rect.y * ui};
    const ImVec2 max{min.x + label.rect.width * ui, min.y + label.rect.height * ui};
    const ImVec2 text = mono_->CalcTextSizeA(size, 1e9f, 0.0f, label.text.c_str());
    const float pad = 8.0f * ui;
    // The panel hugs the text but never outgrows the label's rectangle. With ui at 1, text 100
    // wide makes a panel of 116, or of 90 in a rectangle 90 wide, where the clip below cuts the
    // text off.
    const ImVec2 panel{std::min(max.x, min.x + text.x + 2.0f * pad),
                       std::min(max.y, min.y + text.y + 2.0f * pad)};
    list->AddRectFilled(min, panel, IM_COL32(10, 16, 24, 170), 8.0f * ui);
    list->PushClipRect(min, max, true);
    list->AddText(mono_, size, {min.x + pad, min.y + pad}, IM_COL32(230, 240, 255, 255),
                  label.text.c_str());
    list->PopClipRect();
  }
}

float Hud::ButtonWidth(const std::string& text) const {
  // Measured with the font DrawButtonIn draws with and the padding in force now, so DrawControls
  // must set the padding before it asks for widths.
  ImGui::PushFont(body_);
  const float width = ImGui::CalcTextSize(text.c_str()).x + 2.0f * ImGui::GetStyle().FramePadding.x;
  ImGui::PopFont();
  return width;
}

bool Hud::DrawButton(const char* id, const std::string& text, Vec2 anchor, float ui,
                     std::function<void()> action, bool enabled) {
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const Vec2 size{ButtonWidth(text), ButtonHeight(ui)};
  const Vec2 at = HudItemOrigin(anchor, {display.x, display.y}, size, strips_, HudMargin(ui));
  return DrawButtonIn(id, text, {at, {at.x + size.x, at.y + size.y}}, std::move(action), enabled);
}

bool Hud::DrawButtonIn(const char* id, const std::string& text, const HudRect& rect,
                       std::function<void()> action, bool enabled) {
  // Each button gets a window of its own, so ImGui claims the mouse over the buttons and not over
  // the board between them. The id names that window and must be unique in the frame; the same
  // text on two buttons is then no clash.
  ImGui::PushFont(body_);
  ImGui::SetNextWindowPos(ToIm(rect.min), ImGuiCond_Always);
  const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                 ImGuiWindowFlags_AlwaysAutoResize |
                                 ImGuiWindowFlags_NoSavedSettings |
                                 ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;
  // Null for a disabled button, so neither the mouse nor a finger can set it off. An enabled
  // button without an action still gets a callable, which runs the press hook.
  const std::function<void()> pressed = enabled ? Pressed(std::move(action)) : nullptr;
  bool clicked = false;
  if (ImGui::Begin(id, nullptr, flags)) {
    ImGui::BeginDisabled(!enabled);
    clicked = ImGui::Button(text.c_str(), {rect.width(), rect.height()});
    ImGui::EndDisabled();
    // The rectangle as ImGui laid it out is what fingers are tested against.
    const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
    controls_.push_back({{min.x, min.y}, {max.x, max.y}, pressed, nullptr, text});
  }
  // ImGui wants End after every Begin, whatever Begin returned.
  ImGui::End();
  ImGui::PopFont();
  // Run once the window and font are popped, so the action never works inside a half-finished
  // window.
  if (clicked && pressed)
    pressed();
  return clicked;
}

// Held, not clicked: the vehicles drive three times as fast for as long as it is down, by a finger
// or by the mouse.
void Hud::DrawFastForward(RunSession& run, const HudRect& rect) {
  // The place the button is about to take in the list, read before DrawButtonIn adds it.
  const size_t index = controls_.size();
  // Lit while it speeds the game up.
  const bool lit = run.fastForwarding();
  // Decided once, so the push and the pop below agree.
  if (lit)
    ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetStyle().Colors[ImGuiCol_ButtonActive]);
  DrawButtonIn("##fastforward", ">>", rect, nullptr);
  if (lit)
    ImGui::PopStyleColor();
  const ImVec2 mouse = ImGui::GetIO().MousePos;
  // The mouse has to stay over the button, while a finger holds it until lifted, even after
  // sliding off. The answer is passed on each time the button is drawn, so letting go ends the
  // hold at the next one.
  const bool mouseHeld = ImGui::IsMouseDown(ImGuiMouseButton_Left) &&
                         ControlAt({mouse.x, mouse.y}) == std::optional<size_t>(index);
  const bool fingerHeld = std::any_of(fingersOnControls_.begin(), fingersOnControls_.end(),
                                      [index](const auto& held) { return held.second == index; });
  run.HoldFastForward(mouseHeld || fingerHeld);
}

void Hud::DrawControls(RunSession& run, float ui) {
  // First, because the button widths below include this padding.
  ImGui::GetStyle().FramePadding = {16.0f * ui, 9.0f * ui};
  ImGui::GetStyle().FrameRounding = 16.0f * ui;
  DrawButton("##menu", "Menu", {0.0f, 0.0f}, ui, [this] { menu_ = MenuPage::Main; });
  struct Item {
    std::string id, text;
    std::function<void()> action;
    bool enabled = true;
  };
  // The bottom strip, left to right: Retry, the scene's buttons, fast-forward (short enough for
  // a phone), Hint.
  std::vector<Item> bottom{{"##retry", "Retry", [&run] { run.Retry(); }}};
  // Counts active buttons only, which gives each a distinct window id.
  int index = 0;
  for (Button* button : run.scene().FindBehaviours<Button>()) {
    if (!button->gameObject().activeInHierarchy())
      continue;
    const std::string id = "##button" + std::to_string(index++);
    // The click is stored with the control and may run after this frame, when the button may be
    // gone, so it goes through a Ref and is checked when it runs.
    Ref<Button> ref(button);
    auto click = [ref] {
      if (Button* live = ref.Get())
        live->Click();
    };
    // Buttons anchored in the upper half stand at their anchor. The others, 0.5 included, join the
    // bottom strip in the order found, and their anchor no longer matters.
    if (button->anchor.y < 0.5f)
      DrawButton(id.c_str(), button->label, button->anchor, ui, click);
    else
      bottom.push_back({id, button->label, click});
  }
  // Remembered because the number of scene buttons varies: with two of them, Retry is 0, they are
  // 1 and 2, fast-forward is 3 and Hint 4.
  const size_t fastForward = bottom.size();
  bottom.push_back({"##fastforward", ">>", nullptr});
  bottom.push_back({"##hint", "Hint", [&run] { run.Hint(); }, run.HintAffordable()});
  std::vector<float> widths;
  for (const Item& item : bottom)
    widths.push_back(ButtonWidth(item.text));
  // One rectangle for each width, in the same order, so row and bottom share an index.
  const std::vector<HudRect> row = LayOutBottomRow(windowSize_, strips_, ui, widths);
  for (size_t i = 0; i < bottom.size(); ++i) {
    if (i == fastForward)
      DrawFastForward(run, row[i]);
    else
      DrawButtonIn(bottom[i].id.c_str(), bottom[i].text, row[i], bottom[i].action,
                   bottom[i].enabled);
  }
}

void Hud::DrawMiniMap(Scene& scene, Vec2 windowSize, float ui) {
  // The controls already drawn in this frame are handed over as occupied space, so this must run
  // after DrawControls.
  std::vector<HudRect> taken;
  for (const Control& control : controls_)
    taken.push_back({control.min, control.max});
  const MiniMap map = DescribeMiniMap(scene, windowSize, strips_, HudMargin(ui), taken);
  if (!map.shown)
    return;
  ImDrawList* list = ImGui::GetBackgroundDrawList();
  auto point = [](Vec2 p) { return ImVec2{p.x, p.y}; };
  list->AddRectFilled(point(map.frame.min), point(map.frame.max), IM_COL32(225, 205, 160, 230));
  for (const MiniRect& wall : map.walls)
    list->AddRectFilled(point(wall.min), point(wall.max), IM_COL32(110, 95, 80, 255));
  std::vector<ImVec2> chain;
  for (Vec2 p : map.chain)
    chain.push_back(point(p));
  const float line = std::max(1.5f, 2.0f * ui);
  // A line needs two points; a shorter chain is left out.
  if (chain.size() >= 2)
    list->AddPolyline(chain.data(), static_cast<int>(chain.size()), IM_COL32(30, 110, 220, 255),
                      ImDrawFlags_None, line);
  // Drawn as four free corners, since the view need not be a rectangle on the map.
  list->AddQuad(point(map.view[0]), point(map.view[1]), point(map.view[2]), point(map.view[3]),
                IM_COL32(255, 255, 255, 255), line);
  list->AddRect(point(map.frame.min), point(map.frame.max), IM_COL32(40, 55, 70, 200));
}

void Hud::DrawBanner(float ui) {
  const std::optional<Banner>& banner = banner_.banner();
  if (!banner)
    return;
  ImDrawList* list = ImGui::GetBackgroundDrawList();
  const float size = kBannerSize * ui;
  const ImVec2 extent = title_->CalcTextSizeA(size, 1e9f, 0.0f, banner->text.c_str());
  const HudRect rect = BannerRect(windowSize_, strips_, ui, extent.x);
  // Blue for a win, red for a loss: apart in every common colour blindness, and the words say it.
  const ImU32 fill =
      banner->kind == BannerKind::Won ? IM_COL32(24, 92, 168, 235) : IM_COL32(176, 36, 30, 235);
  // A corner radius of half the height rounds the ends into half circles.
  list->AddRectFilled(ToIm(rect.min), ToIm(rect.max), fill, rect.height() * 0.5f);
  list->AddRect(ToIm(rect.min), ToIm(rect.max), IM_COL32(255, 255, 255, 200), rect.height() * 0.5f,
                0, std::max(1.5f, 2.0f * ui));
  // Shrinks text too wide for the banner, keeping 8 scaled units free at either side, and never
  // enlarges it. With ui at 1, text 600 wide in a banner of 316 is drawn at half size. The inner
  // floor avoids dividing by zero.
  const float scale = std::min(1.0f, (rect.width() - 16.0f * ui) / std::max(extent.x, 1.0f));
  const Vec2 at{(rect.min.x + rect.max.x - extent.x * scale) * 0.5f,
                (rect.min.y + rect.max.y - extent.y * scale) * 0.5f};
  OutlinedText(list, title_, size * scale, at, IM_COL32(255, 255, 255, 255), banner->text);
}

void Hud::PrepareFonts(Vec2 windowSize, float pixelDensity) {
  // Pixels a window unit: a ui scale of 1.5 at density 2 makes 3. Called ahead of the first Draw,
  // it moves the cost of building the atlas there; Draw's own call then finds the fonts in place.
  if (ready_)
    EnsureFonts(UiScale(windowSize, pixelDensity) * pixelDensity);
}

void Hud::Draw(RunSession& run, const HudFrame& frame) {
  if (!ready_)
    return;
  Scene& scene = run.scene();
  const float ui = UiScale(frame.windowSize, frame.pixelDensity);
  // Set before anything is drawn: the layout below reads both, and ProcessEvent uses the window
  // size until the next frame.
  strips_ = HudStripsFor(frame.windowSize, frame.pixelDensity);
  windowSize_ = frame.windowSize;
  banner_.Watch(scene);
  PrepareFonts(frame.windowSize, frame.pixelDensity);
  // Undoes the density in the rasterised size for text ImGui lays out itself, such as the
  // buttons': 60 pixels at density 2 take 30 units.
  ImGui::GetIO().FontGlobalScale = 1.0f / frame.pixelDensity;
  ImGui_ImplSDL2_NewFrame();
  // The pixels drawn are the driver's: the page draws fewer than SDL reckons. A quarter pixel
  // more, so that the backend's whole-pixel cut of size times scale is the drawable's size.
  if (frame.drawableSize.x > 0.0f && frame.drawableSize.y > 0.0f) {
    // Must follow the SDL backend's NewFrame, which writes its own value. A drawable 1179 pixels
    // wide over 393 units comes back as 1179.25 and is cut to 1179; without the quarter, rounding
    // could leave 1178.
    ImGui::GetIO().DisplayFramebufferScale = {(frame.drawableSize.x + 0.25f) / frame.windowSize.x,
                                              (frame.drawableSize.y + 0.25f) / frame.windowSize.y};
  }
  ImGui::NewFrame();
  // Only now, so that input since the last frame was tested against what was on screen.
  controls_.clear();

  DrawLabels(scene, ui);
  DrawBanner(ui);
  if (menuOpen()) {
    DrawMenu(run, frame, ui);
  } else {
    DrawControls(run, ui);
    DrawMiniMap(scene, frame.windowSize, ui);
  }
  DrawOverlay(scene, ui);

  if (frame.showStats) {
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    const float small = kMonoSize * 0.85f * ui;
    char stats[96];
    // Longer text would be cut to fit the buffer, not written past it.
    std::snprintf(stats, sizeof stats, "%.2f ms  %zu objects drawn", frame.frameMilliseconds,
                  frame.instances);
    const ImVec2 extent = mono_->CalcTextSizeA(small, 1e9f, 0.0f, stats);
    list->AddText(mono_, small, {display.x - extent.x - 10.0f * ui, display.y - small - 8.0f * ui},
                  IM_COL32(40, 55, 70, 200), stats);
  }

  // Closes the frame and fills the draw data, which stays valid until the next NewFrame, so it is
  // painted right away.
  ImGui::Render();
  const ImDrawData& drawn = *ImGui::GetDrawData();
  painter_->Paint(drawn, static_cast<int>(drawn.DisplaySize.x * drawn.FramebufferScale.x),
                  static_cast<int>(drawn.DisplaySize.y * drawn.FramebufferScale.y));
}

}  // namespace rf
