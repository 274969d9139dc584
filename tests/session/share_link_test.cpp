// Share links: a link read back as the page reads its address opens the maze it was made from,
// for the first maze of a seed and for any later level.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/game_manager.h"
#include "session/run_session.h"
#include "session/share_link.h"
#include "support/started_run.h"

namespace rf {
namespace {

using testing::PlayFrames;
using testing::StartedRun;

// The page's reading of its address: every key=value of the query as --key value.
std::vector<std::string> LinkOptions(const std::string& link, const std::string& page) {
  // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns a
  // value.
  EXPECT_EQ(link.rfind(page + "?", 0), 0u) << link;
  std::vector<std::string> args;
  // The added '&' closes the last pair, so the loop needs no special case for it.
  std::string query = link.substr(link.find('?') + 1) + "&";
  // For "rows=9&cols=7&" the ends are at 6 and 13, which gives --rows 9 --cols 7.
  for (size_t at = 0, end; (end = query.find('&', at)) != std::string::npos; at = end + 1) {
    const std::string pair = query.substr(at, end - at);
    const size_t eq = pair.find('=');
    args.push_back("--" + pair.substr(0, eq));
    args.push_back(pair.substr(eq + 1));
  }
  return args;
}

// The level's layout as the state shows it: the maze with its finish, the blocks and the
// objects by tag (coins among them).
std::string Layout(RunSession& run) {
  const std::string state = run.StateJson();
  const size_t maze = state.find("\"maze\":");
  const size_t chain = state.find(",\"chain\":");
  const size_t walls = state.find("\"walls_placed\":");
  const size_t events = state.find(",\"events\":");
  // Joins two slices of the JSON, leaving out the chain and the events, so runs stepped for
  // different numbers of frames can be compared. It relies on the order of the keys: "maze" before
  // "chain", and "walls_placed" before "events".
  return state.substr(maze, chain - maze) + state.substr(walls, events - walls);
}

uint64_t OnStarts(RunSession& run) {
  return GameManager::Instance(run.scene())->OnStart.raisedCount();
}

constexpr const char* kPage = "https://example.org/play/";

TEST(ShareLink, MazeCodesRoundTripAndOnlyThoseAreTaken) {
  Random::State state;
  // The values test the padding: each number takes 16 hex digits, so 42 becomes 14 zeros and 2a, a
  // zero word still fills its place, and five numbers make 80 digits.
  state.seed = 42;
  state.words[0] = 0x0123456789abcdefULL;
  state.words[1] = 0;
  state.words[2] = ~0ULL;
  state.words[3] = 7;
  const std::string code = MazeCode(state);
  EXPECT_EQ(code,
            "000000000000002a0123456789abcdef0000000000000000ffffffffffffffff0000000000000007");
  EXPECT_EQ(ParseMazeCode(code), state);
  std::string upper = code;
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(ParseMazeCode(upper), state);
  // One fault each: nothing at all, 79 digits, 81 digits, and 80 characters ending in a non-hex
  // one. The last has a good length and a nonzero seed, so only its zero words can refuse it.
  const std::string refused[] = {
      "",
      code.substr(1),
      code + "0",
      code.substr(0, 79) + "g",
      std::string(16, '1') + std::string(64, '0'),  // four zero words: no source is ever there
  };
  for (const std::string& text : refused)
    EXPECT_EQ(ParseMazeCode(text), std::nullopt) << text;
}

TEST(ShareLink, TheLinkKeepsOnlyThePagesAddress) {
  const SharedMaze bySeed{9, 11, uint64_t{77}};
  struct Case {
    const char* page;
    const char* link;
  };
  // A query or fragment already on the page is dropped, so the old seed=3 and rows=5 cannot
  // compete with the new values. The port stays.
  const Case cases[] = {
      {"https://example.org/play/", "https://example.org/play/?rows=9&cols=11&seed=77"},
      {"https://example.org/play/?seed=3&rows=5",
       "https://example.org/play/?rows=9&cols=11&seed=77"},
      {"http://127.0.0.1:8080/#top", "http://127.0.0.1:8080/?rows=9&cols=11&seed=77"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ShareLink(c.page, bySeed), c.link);
}

TEST(ShareLink, TheFirstMazeOfASeedIsSharedBySeedAndOpensTheSameMaze) {
  auto run = StartedRun({"--seed", "7", "--rows", "9", "--cols", "7"});
  EXPECT_EQ(run->ShareLink(kPage), std::nullopt) << "before the first maze";
  PlayFrames(*run, 30);
  const std::optional<std::string> link = run->ShareLink(kPage);
  ASSERT_TRUE(link.has_value());
  EXPECT_EQ(*link, std::string(kPage) + "?rows=9&cols=7&seed=7");
  EXPECT_EQ(run->ShareLink(), std::string(BuiltPageAddress()) + "?rows=9&cols=7&seed=7")
      << "the driver's page address, by default the one the game was built for";
  auto opened = StartedRun(LinkOptions(*link, kPage));
  // The maze exists only once a frame has been played, so the opened run needs one before its
  // layout is read.
  PlayFrames(*opened, 1);
  EXPECT_EQ(Layout(*opened), Layout(*run));
}

TEST(ShareLink, ALaterLevelIsSharedByItsMazeCodeAndOpensTheSameMaze) {
  for (const char* seed : {"7", "42"}) {
    auto run = StartedRun({"--seed", seed, "--rows", "9", "--cols", "11", "--autoplay"});
    PlayFrames(*run, 1);
    const std::string first = Layout(*run);
    // The third level, just built.
    int frames = 0;
    // Steps one frame at a time to stop on the very frame of the fourth OnStart. The cap of 6000
    // frames keeps a stuck player from hanging the test; the assertion below then reports it.
    while (OnStarts(*run) < 4 && frames++ < 6000)
      PlayFrames(*run, 1);
    ASSERT_EQ(OnStarts(*run), 4u) << seed;
    const std::string level = Layout(*run);
    // If the level matched the first one, a link that merely reopened the seed's first maze would
    // pass too.
    ASSERT_NE(level, first) << seed;
    const std::optional<std::string> link = run->ShareLink(kPage);
    ASSERT_TRUE(link.has_value());
    EXPECT_NE(link->find("&maze="), std::string::npos) << *link;
    // The maze code already holds the seed, and the options refuse both together.
    EXPECT_EQ(link->find("&seed="), std::string::npos) << *link;

    auto opened = StartedRun(LinkOptions(*link, kPage));
    PlayFrames(*opened, 1);
    EXPECT_EQ(Layout(*opened), level) << seed;
    EXPECT_EQ(opened->seed(), run->seed());
    // Shared again, the opened level gives the same link.
    EXPECT_EQ(opened->ShareLink(kPage), link);
  }
}

TEST(ShareLink, ALevelTheRestartControlRebuiltHasNoLink) {
  auto run = StartedRun({"--seed", "7"});
  PlayFrames(*run, 10);
  // The same seed without a restart does have a link after 30 frames, so the missing link below
  // comes from this call.
  run->Restart();
  PlayFrames(*run, 2);
  EXPECT_EQ(run->ShareLink(kPage), std::nullopt);
}

TEST(ShareLink, TheMazeOptionIsChecked) {
  // Valid by itself: 80 hex digits with nonzero words. The rows that pair it with another option
  // therefore fail for the pairing, not for the code.
  const std::string code(80, 'a');
  struct Case {
    std::vector<std::string> args;
    std::string expected;
  };
  // The message names --maze first whatever the order of the arguments, as the --daily row shows.
  const Case cases[] = {
      {{"--maze", "abc"},
       "railflow: --maze: not a maze code (80 hex digits from a share link): 'abc'"},
      {{"--maze"}, "railflow: --maze: missing value"},
      {{"--maze", code, "--seed", "3"},
       "railflow: --maze/--seed: give one of them: the maze code holds its own seed"},
      {{"--daily", "--maze", code},
       "railflow: --maze/--daily: give one of them: the maze code holds its own seed"},
  };
  for (const Case& c : cases) {
    auto parsed = ParseOptions(c.args);
    ASSERT_TRUE(std::holds_alternative<OptionError>(parsed)) << c.expected;
    EXPECT_EQ(std::get<OptionError>(parsed).message, c.expected);
  }
  auto parsed = ParseOptions({"--maze", code});
  ASSERT_TRUE(std::holds_alternative<RunOptions>(parsed));
  // The seed is the first 16 digits of the code.
  EXPECT_EQ(ChooseSeed(std::get<RunOptions>(parsed)), 0xaaaaaaaaaaaaaaaaULL);
}

}  // namespace
}  // namespace rf
