// Web addresses the game may hand to the desktop's opener, and the debug log.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/services.h"

namespace rf {
namespace {

TEST(UrlOpenable, OnlyHttpAndHttpsAddressesWithAHost) {
  struct Case {
    std::string url;
    bool openable;
  };
  // The row with the explicit length 21 counts 19 characters of address, the NUL and the x.
  // Without that length the string would end at the NUL and lose the byte being tested.
  const Case cases[] = {
      {"http://example.com", true},
      {"https://example.com/path?q=1#top", true},
      {"HTTPS://Example.com", true},
      {"https://example.com:8080/x", true},
      {"https://user@example.com/", true},
      {"http://[::1]/", true},
      {"https://a", true},
      {"", false},
      {"javascript:alert(1)", false},
      {"javascript://example.com/%0Aalert(1)", false},
      {"file:///etc/passwd", false},
      {"ftp://example.com", false},
      {"mailto:someone@example.com", false},
      {"data:text/html,hello", false},
      {"http:example.com", false},
      {"https:/example.com", false},
      {"//example.com", false},
      {"http://", false},
      {"https://", false},
      {"https:///path", false},
      {"https://?q=1", false},
      {"https://#top", false},
      {"https://:443/", false},
      {"https://user@/", false},
      {"http://[]/", false},
      {"http://exa mple.com", false},
      {" http://example.com", false},
      {"http://example.com/\n", false},
      {"http://example.com/a\tb", false},
      {std::string("http://example.com/\0x", 21), false},
      {"http://example.com/\x7f", false},
      {"https://example.com/" + std::string(3000, 'a'), false},
  };
  for (const Case& c : cases) {
    // Names the address in a failure message, since the expectation alone would only show two
    // booleans.
    SCOPED_TRACE(c.url);
    EXPECT_EQ(IsOpenableWebAddress(c.url), c.openable);
  }
}

TEST(UrlOpenable, TheRecordingOpenerKeepsOnlyOpenedAddressesAndLogsRefusals) {
  std::vector<std::string> logged;
  // The callback holds a reference to logged, so logged is declared first and outlives the opener.
  RecordingUrlOpener opener([&](const std::string& line) { logged.push_back(line); });
  EXPECT_TRUE(opener.Open("https://example.com"));
  EXPECT_FALSE(opener.Open("javascript:alert(1)"));
  EXPECT_EQ(opener.opened, (std::vector<std::string>{"https://example.com"}));
  // The count covers both calls, so logging the accepted address as well as the refusal would fail
  // here.
  EXPECT_EQ(logged.size(), 1u);
}

// Keeps what the analytics client hands it, and when it was asked to make it durable.
class JournalSink final : public LevelEventSink {
 public:
  // Events and checkpoints go into one list, which makes their relative order checkable.
  void Record(const LevelEventRecord& event) override { journal.push_back(event.event); }
  void Checkpoint() override { journal.push_back("checkpoint"); }
  std::vector<std::string> journal;
};

TEST(LocalAnalytics, HandsEveryLevelEventOnAndMakesTheRecordDurableAtEachOutcome) {
  // Shared ownership lets the test read the journal after handing the sink to the client.
  auto sink = std::make_shared<JournalSink>();
  LocalAnalyticsClient analytics(sink);
  for (const char* event : {"started", "won", "started", "lost", "started"}) {
    LevelEventRecord e;
    e.event = event;
    analytics.RecordLevelEvent(e);
  }
  // Five events and two checkpoints give seven entries. Each checkpoint follows its won or lost,
  // so the outcome is already recorded when the sink is told to checkpoint; the last started gets
  // none.
  EXPECT_EQ(sink->journal, (std::vector<std::string>{"started", "won", "checkpoint", "started",
                                                     "lost", "checkpoint", "started"}));
  EXPECT_EQ(analytics.recordedEvents, 5);
  // A client built without a sink must still accept events and count them.
  LocalAnalyticsClient withoutRecord;
  withoutRecord.RecordLevelEvent(LevelEventRecord{});
  EXPECT_EQ(withoutRecord.recordedEvents, 1);
}

TEST(EngineLog, ClearingTheConsoleKeepsWhatTheSinkWasGiven) {
  Log log;
  std::vector<std::string> streamed;
  log.SetSink([&](const std::string& line) { streamed.push_back(line); });
  for (const char* line : {"one", "two", "three"})
    log.Write(line);
  log.ClearConsole();
  log.Write("four");
  EXPECT_EQ(streamed, (std::vector<std::string>{"one", "two", "three", "four"}));
  // Asking for ten lines returns just the one written since the clear. ASSERT stops the test
  // before the index below could read an empty result.
  ASSERT_EQ(log.ConsoleLines(10).size(), 1u);
  EXPECT_EQ(log.ConsoleLines(10)[0], "four");
  EXPECT_EQ(log.consoleClears(), 1u);
  log.Write("five");
  log.Write("six");
  // The console shows the newest lines when asked for fewer.
  const auto shown = log.ConsoleLines(2);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], "five");
  EXPECT_EQ(shown[1], "six");
  // The total includes the three lines cleared from the console.
  EXPECT_EQ(log.lineCount(), 6u);
}

// A phone left on writes lines for hours: the console keeps the newest ones and nothing more,
// while the sink still gets every line whole.
TEST(EngineLog, ALongRunKeepsOnlyTheNewestConsoleLines) {
  struct Case {
    const char* name;
    size_t lineBytes;
  };
  const Case cases[] = {{"short lines", 12}, {"long lines", 5000}};
  for (const Case& c : cases) {
    Log log;
    size_t streamedBytes = 0;
    // Adds up sizes instead of storing lines, because the long case streams 200000 * 5000 bytes, a
    // billion in all.
    log.SetSink([&](const std::string& line) { streamedBytes += line.size(); });
    const size_t written = 200000;
    size_t bytesAfterFirstScreen = 0;
    for (size_t i = 0; i < written; ++i) {
      std::string line = std::to_string(i) + ":";
      // Pads to the exact length. The longest prefix, "199999:", takes 7 bytes, so even the
      // 12-byte lines keep their whole number.
      line.resize(c.lineBytes, 'x');
      log.Write(std::move(line));
      // i + 1 lines have been written here, so this samples memory when the console has just
      // filled for the first time. Later lines must replace old ones without raising that figure.
      if (i + 1 == Log::kConsoleCapacity)
        bytesAfterFirstScreen = log.keptBytes();
    }
    EXPECT_EQ(streamedBytes, written * c.lineBytes) << c.name;
    EXPECT_EQ(log.lineCount(), written) << c.name;
    EXPECT_LE(log.keptBytes(), bytesAfterFirstScreen) << c.name;
    EXPECT_LE(log.keptBytes(), Log::kConsoleCapacity * (Log::kConsoleLineBytes + 1)) << c.name;
    const auto shown = log.ConsoleLines(written);
    // Stops before front() and back() could touch an empty result.
    ASSERT_EQ(shown.size(), Log::kConsoleCapacity) << c.name;
    // Lines come back oldest first, ending at number 199999. The colon makes the whole number
    // match, not just its leading digits.
    EXPECT_TRUE(shown.back().starts_with(std::to_string(written - 1) + ":")) << c.name;
    EXPECT_TRUE(shown.front().starts_with(std::to_string(written - Log::kConsoleCapacity) + ":"))
        << c.name;
  }
}

// Clearing the console hides older lines even when the ring has wrapped round.
TEST(EngineLog, ClearingAfterTheRingWrapsShowsOnlyLaterLines) {
  Log log;
  // The extra five keep the total from being a multiple of any capacity above five, so the clear
  // then lands partway round the ring.
  for (size_t i = 0; i < Log::kConsoleCapacity * 3 + 5; ++i)
    log.Write("old " + std::to_string(i));
  log.ClearConsole();
  EXPECT_TRUE(log.ConsoleLines(100).empty());
  log.Write("new");
  ASSERT_EQ(log.ConsoleLines(100).size(), 1u);
  EXPECT_EQ(log.ConsoleLines(100)[0], "new");
}

}  // namespace
}  // namespace rf
