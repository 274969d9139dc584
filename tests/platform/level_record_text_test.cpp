// The level record's text file: what the web page keeps instead of a database.
#include "platform/level_record_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace rf {
namespace {

using testing::ReadFile;
using testing::TempFolder;

// Only the name, seed, game time and reason vary between events. The fixed 7, 9, 12 and 1766534400
// reappear in the literal lines the tests below compare with, so changing them here means changing
// those strings too.
LevelEventRecord Event(std::string name, std::uint64_t seed, double gameTime,
                       std::optional<std::string> reason = std::nullopt) {
  return {std::move(name), seed, 7, 9, 12, gameTime, 1766534400, std::move(reason)};
}

TEST(LevelRecordText, EveryEventReadsBackAsItWasWrittenOneLineEach) {
  // Each value is hard to carry through text. 0.1 + 0.2 needs 17 significant digits to come back
  // as the same double, the largest uint64 does not fit a signed parse, and "a\\t" is a backslash
  // and a t that must not return as a tab. The fifth event's reason is present but empty, which is
  // a different value from the nullopt of the first two.
  const std::vector<LevelEventRecord> events = {
      Event("started", 7, 0.0),
      Event("won", 7, 0.1 + 0.2),
      Event("lost", std::numeric_limits<std::uint64_t>::max(), 1e-300, "crossed"),
      Event("lost", 3, 12.5, "dead_end"),
      Event("lost", 3, 12.5, ""),
      Event("odd\tname\nwith\\breaks\r", 1, 2.0, "a\\t not a tab\t\n"),
      {"started", 0, -1, 2147483647, -5, -3.25, std::numeric_limits<std::int64_t>::min(), {}},
  };
  TempFolder dir;
  TextLevelEventSink sink(dir.path(), nullptr);
  for (const LevelEventRecord& e : events)
    sink.Record(e);
  // The sink is still alive here, so each event must have reached the file by the time Record
  // returned, not when the sink is destroyed.
  const ParsedLevelRecord read = ReadLevelRecordFile(dir.path());
  EXPECT_EQ(read.events, events);
  EXPECT_EQ(read.damagedLines, 0u);
  const std::string text = ReadFile(dir.path() / kLevelRecordFileName);
  // rfind with position 0 can match only at the very start, so this asks whether the text begins
  // with the header.
  EXPECT_EQ(text.rfind(kLevelRecordHeader, 0), 0u) << text;
  // The header, then one line per event: escaping keeps every break inside its line.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(events.size()) + 1);
  // The exact text matters, since files written earlier must stay readable. Numbers take a short
  // form (1e-300, and 0 for 0.0), and an event without a reason leaves out the last field together
  // with its tab.
  EXPECT_EQ(LevelEventLine(events[2]),
            "lost\t18446744073709551615\t7\t9\t12\t1e-300\t1766534400\tcrossed\n");
  EXPECT_EQ(LevelEventLine(events[0]), "started\t7\t7\t9\t12\t0\t1766534400\n");
}

TEST(LevelRecordText, ADamagedLineIsSkippedAndCounted) {
  const std::string good = LevelEventLine(Event("won", 5, 3.5));
  // A good line has seven fields, or eight with a reason, and each entry here breaks one rule. The
  // last one needs the explicit length of 29, because a string built from the bare literal would
  // stop at the zero byte. Its literal is split in two because "\034" written together would be
  // read as one octal escape.
  const std::string damaged[] = {
      "won\t5\t7\t9\t12\t3.5\n",                          // a field short
      "won\t5\t7\t9\t12\t3.5\t1766534400\tcrossed\tx\n",  // a field too many
      "won\t5x\t7\t9\t12\t3.5\t1766534400\n",             // not a number
      "won\t-5\t7\t9\t12\t3.5\t1766534400\n",             // a negative seed
      "won\t5\t7\t9\t12\tnan\t1766534400\n",              // no time
      "won\t5\t7\t9\t12\t1e999\t1766534400\n",            // an endless time
      "won\t5\t7\t9\t12\t\t1766534400\n",                 // an empty time
      "w\\on\t5\t7\t9\t12\t3.5\t1766534400\n",            // an unknown escape
      "lost\t5\t7\t9\t12\t3.5\t1766534400\tcross\\\n",    // a lone backslash at the end
      "\t5\t7\t9\t12\t3.5\t1766534400\n",                 // no event
      "won\t5\t7\t9\t99999999999\t3.5\t1766534400\n",     // a chain no int can hold
      std::string("won\t5\t7\t9\t12\t3.5\t17665\0"
                  "34400\n",
                  29),  // a byte of nothing
  };
  for (const std::string& line : damaged) {
    // With a good line on both sides, the test shows that damage costs only its own line: the
    // events before it are kept and reading picks up again after its newline.
    const std::string text = std::string(kLevelRecordHeader) + good + line + good;
    const ParsedLevelRecord read = ParseLevelRecord(text);
    EXPECT_EQ(read.events,
              (std::vector<LevelEventRecord>{Event("won", 5, 3.5), Event("won", 5, 3.5)}))
        << line;
    EXPECT_EQ(read.damagedLines, 1u) << line;
  }
}

TEST(LevelRecordText, CommentsAndBlankLinesAreNoEventsAndALastLineNeedsNoNewline) {
  const std::string line = LevelEventLine(Event("lost", 2, 8.0, "crossed"));
  // The text has no header, and the second copy of the line loses its newline through substr, so
  // the end of the text must also end a line. The comments and the blank line must not count as
  // damaged either.
  const ParsedLevelRecord read =
      ParseLevelRecord("# a note\n\n" + line + "# another\n" + line.substr(0, line.size() - 1));
  EXPECT_EQ(read.events.size(), 2u);
  EXPECT_EQ(read.damagedLines, 0u);
}

TEST(LevelRecordText, TheSinkLogsTheDamagedLinesItFindsAndAppendsAfterThem) {
  TempFolder dir;
  {
    // The inner scope ends this sink before the file is changed by hand, so the sink made later
    // starts from a file that already has contents.
    TextLevelEventSink sink(dir.path(), nullptr);
    sink.Record(Event("started", 1, 0.0));
  }
  {
    // Append mode keeps the header and the first event in place, and the two lines added are both
    // unreadable as events.
    std::FILE* out = std::fopen((dir.path() / kLevelRecordFileName).c_str(), "ab");
    ASSERT_NE(out, nullptr);
    std::fputs("garbage\nmore garbage\n", out);
    std::fclose(out);
  }
  std::vector<std::string> logged;
  TextLevelEventSink sink(dir.path(), [&logged](const std::string& l) { logged.push_back(l); });
  sink.Record(Event("won", 1, 4.0));
  // Two damaged lines give one message with their count, not a message each.
  EXPECT_EQ(logged, std::vector<std::string>{"settings: the level record skips 2 damaged lines"});
  const ParsedLevelRecord read = ReadLevelRecordFile(dir.path());
  EXPECT_EQ(read.events,
            (std::vector<LevelEventRecord>{Event("started", 1, 0.0), Event("won", 1, 4.0)}));
  // The count is still 2 after the new event: recording added to the end of the file and did not
  // rewrite it without the damaged lines.
  EXPECT_EQ(read.damagedLines, 2u);
}

TEST(LevelRecordText, TheFileKeepsTheNewestEventsWithinItsBound) {
  constexpr std::size_t kMax = 5;
  constexpr std::size_t kSlack = 2;
  TempFolder dir;
  TextLevelEventSink sink(dir.path(), nullptr, kMax, kSlack);
  std::vector<LevelEventRecord> written;
  // Thirty events pass the bound of 5 + 2 several times over, so the file has to be cut back more
  // than once during the loop.
  for (std::uint64_t seed = 1; seed <= 30; ++seed) {
    written.push_back(Event("started", seed, 0.0));
    sink.Record(written.back());
    const std::vector<LevelEventRecord> kept = ReadLevelRecordFile(dir.path()).events;
    ASSERT_LE(kept.size(), kMax + kSlack) << "after " << seed;
    // Cutting back must not go below the bound: after 3 events all 3 are there, and from the fifth
    // on at least 5 are.
    ASSERT_GE(kept.size(), std::min<std::size_t>(written.size(), kMax)) << "after " << seed;
    // The newest events, in order, the last one written last.
    EXPECT_EQ(kept, std::vector<LevelEventRecord>(written.end() - kept.size(), written.end()));
  }
}

TEST(LevelRecordText, TheBoundCountsWhatAnotherTabPutInPlace) {
  constexpr std::size_t kMax = 4;
  TempFolder dir;
  {
    // A bound of 100 lets all 20 events stay, far more than the next sink allows.
    TextLevelEventSink other(dir.path(), nullptr, 100, 0);
    for (std::uint64_t seed = 1; seed <= 20; ++seed)
      other.Record(Event("started", seed, 0.0));
  }
  // This sink wrote none of the 20 events, yet has to count them. With no slack, its first Record
  // makes 21 and the file must drop to 4: seeds 18, 19, 20 and 21.
  TextLevelEventSink sink(dir.path(), nullptr, kMax, 0);
  sink.Record(Event("won", 21, 1.0));
  const std::vector<LevelEventRecord> kept = ReadLevelRecordFile(dir.path()).events;
  ASSERT_EQ(kept.size(), kMax);
  EXPECT_EQ(kept.front(), Event("started", 18, 0.0));
  EXPECT_EQ(kept.back(), Event("won", 21, 1.0));
}

TEST(LevelRecordText, ClearLeavesAnEmptyRecordFileThatTakesNewEvents) {
  TempFolder dir;
  TextLevelEventSink sink(dir.path(), nullptr);
  sink.Record(Event("started", 1, 0.0));
  sink.Record(Event("lost", 1, 3.0, "dead_end"));
  sink.Clear();
  // The file is compared whole: after Clear it still exists and holds the header and not a byte
  // more.
  EXPECT_EQ(ReadFile(dir.path() / kLevelRecordFileName), kLevelRecordHeader);
  EXPECT_TRUE(ReadLevelRecordFile(dir.path()).events.empty());
  sink.Record(Event("won", 2, 5.0));
  EXPECT_EQ(ReadLevelRecordFile(dir.path()).events,
            std::vector<LevelEventRecord>{Event("won", 2, 5.0)});
}

TEST(LevelRecordText, AFolderThatCannotHoldTheFileDropsEventsWithOneLogLine) {
  TempFolder dir;
  std::vector<std::string> logged;
  // Neither "missing" nor "folder" exists, so the file cannot be opened for writing there.
  TextLevelEventSink sink(dir.path() / "missing" / "folder",
                          [&logged](const std::string& l) { logged.push_back(l); });
  // Both events fail to be written, but only one message is expected, so a lasting failure does
  // not fill the log.
  sink.Record(Event("started", 1, 0.0));
  sink.Record(Event("won", 1, 2.0));
  EXPECT_EQ(logged, std::vector<std::string>{
                        "settings: cannot write the level record: events are dropped"});
  // Reading a folder that is not there gives an empty record, not an error.
  EXPECT_TRUE(ReadLevelRecordFile(dir.path() / "missing" / "folder").events.empty());
}

}  // namespace
}  // namespace rf
