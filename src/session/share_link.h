// Links that open a given maze on the game's web page, and the maze code they carry.
//
// The first maze of a seed needs only the seed: PAGE?rows=R&cols=C&seed=S. A later level's maze
// depends on every draw made before it, so its link carries the shared random source's state at
// that level's start as a maze code: PAGE?rows=R&cols=C&maze=CODE. The command line takes the
// same values (--rows, --cols, --seed or --maze), so a link read back as options opens the maze
// it was made from.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/random.h"

namespace rf {

// A maze code: 80 lower-case hex digits, the state's seed and then its four words, 16 digits
// each, most significant first.
std::string MazeCode(const Random::State& state);
// The state a maze code names (either case of hex digits); nothing for any other text, and for
// four zero words, which no random source can reach.
std::optional<Random::State> ParseMazeCode(std::string_view code);

// What a link opens: a maze size and either the seed of its first maze or a level's start.
struct SharedMaze {
  int rows = 7;
  int cols = 7;
  std::variant<uint64_t, Random::State> start;  // a seed, or the state at the level's start
};

// The link to `maze` on the page at `pageAddress` (any query or fragment it has is dropped).
std::string ShareLink(std::string_view pageAddress, const SharedMaze& maze);

// The page's address the game was built for (the CMake cache variable RAILFLOW_WEB_URL); the
// page itself uses its own address.
std::string_view BuiltPageAddress();

}  // namespace rf
