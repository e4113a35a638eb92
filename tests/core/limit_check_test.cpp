// Channels judged against their limits: a channel's level followed value by
// value, and pindaro-cli check on small WOD files and captures whose changes
// of level are worked out by hand.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/limit_watch.h"
#include "sanitized.h"
#include "test_files.h"
#include "tlm/ax25_frame.h"
#include "tlm/kiss_decoder.h"
#include "tlm/kiss_encoder.h"

namespace pindaro {
namespace {

namespace fs = std::filesystem;
using testing::Slurp;
using testing::Spit;

TEST(LimitWatch, AChangeIsAFirstLevelOutsideOrAnyLevelUnlikeTheOneBefore) {
  using L = LimitLevel;
  struct Step {
    LimitSource source;
    int channel;
    LimitLevel level;
    bool change;
  };
  const LimitsTable table;
  LimitWatch watch(table);
  EXPECT_FALSE(watch.AnyEntered());
  const Step steps[] = {
      {LimitSource::Wod, 28, L::Ok, false},  // a first value inside is no change
      {LimitSource::A, 5, L::RedLow, true},  // a first value outside is
      {LimitSource::Wod, 28, L::YellowHigh, true}, {LimitSource::Wod, 28, L::YellowHigh, false},
      {LimitSource::Wod, 28, L::RedHigh, true},    {LimitSource::B, 5, L::Ok, false},  // the same number, another unit
      {LimitSource::Wod, 28, L::Ok, true},                                             // the way back is told
      {LimitSource::A, 5, L::RedLow, false},       {LimitSource::A, 63, L::RedHigh, false},  // out of range: ignored
  };
  for (const Step& s : steps) {
    EXPECT_EQ(watch.Enter(s.source, s.channel, s.level), s.change)
        << SourceName(s.source) << ":" << s.channel << " " << LevelName(s.level);
  }
  EXPECT_TRUE(watch.AnyEntered());
  EXPECT_TRUE(watch.AnyLeftOk());
  const std::vector<LimitTally> left = watch.LeftOk();  // WOD, then A, then B
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].source, LimitSource::Wod);
  EXPECT_EQ(left[0].channel, 28);
  EXPECT_EQ(left[0].counts, (std::array<std::int64_t, kLimitLevels>{2, 0, 2, 0, 1}));
  EXPECT_EQ(left[0].Total(), 5);
  EXPECT_EQ(left[1].source, LimitSource::A);
  EXPECT_EQ(left[1].At(L::RedLow), 2);
}

// The summary reaches the last channel of every source.
TEST(LimitWatch, TheTopChannelOfEachSourceIsTallied) {
  const LimitsTable table;
  LimitWatch watch(table);
  EXPECT_TRUE(watch.Enter(LimitSource::Wod, 100, LimitLevel::RedHigh));
  EXPECT_TRUE(watch.Enter(LimitSource::A, 62, LimitLevel::YellowLow));
  EXPECT_TRUE(watch.Enter(LimitSource::B, 41, LimitLevel::RedLow));
  std::vector<std::pair<LimitSource, int>> left;
  for (const LimitTally& tally : watch.LeftOk()) left.emplace_back(tally.source, tally.channel);
  EXPECT_EQ(left, (std::vector<std::pair<LimitSource, int>>{{LimitSource::Wod, 100}, {LimitSource::A, 62}, {LimitSource::B, 41}}));
}

struct CliResult {
  int status;
  std::string out;
  std::string err;
};

// Two linear rows: id 0 reads half its count, id 1 its count less 10.
constexpr char kCoefficients[] =
    "C0,0,Bus,0,0.5,0,0,0,0,V,0,0,end\n"
    "C1,1,Temp,-10,1,0,0,0,0,C,0,0,end\n"
    "NOTES,,,,,,,,,,,,\n";
// A05 reads half its count; B02 has no row, and is judged by its count.
constexpr char kRudakCoefficients[] = "Unit,Channel,Description,CoefA,CoefB,CoefC\nA,5,Bus voltage,0,0.5,0,,,,V\n";
constexpr char kLimits[] =
    "Source,Channel,RedLow,YellowLow,YellowHigh,RedHigh\n"
    "WOD,0,,,40,50\n"
    "WOD,1,-5,0,,\n"
    "WOD,5,0,,,\n"  // in the file, without a coefficient row
    "WOD,7,0,,,\n"  // not in the file
    "A,5,3,,,6\n"
    "B,2,,,100,\n";
constexpr std::int64_t kStart = 1000000000;  // 2001-09-09T01:46:40Z

class CheckCliTest : public testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    Spit(dir_ / "echocoef.csv", kCoefficients);
    Spit(dir_ / "rudak.csv", kRudakCoefficients);
    Spit(dir_ / "limits.csv", kLimits);
    // Channels 0, 1 and 5, a record a minute; the counts of channels 0 and 1
    // by record, channel 5 always 0; three bytes of a sixth record.
    ByteString wod = {0x00, 0xCA, 0x9A, 0x3B, 0, 0, 0, 0, 60, 0, 3, 0, 1, 5};
    for (const auto& [bus, temp] : {std::pair{60, 9}, {84, 8}, {101, 8}, {80, 4}, {80, 10}})
      wod.insert(wod.end(), {static_cast<std::uint8_t>(bus), 0, static_cast<std::uint8_t>(temp), 0, 0, 0});
    wod.insert(wod.end(), {1, 2, 3});
    Spit(dir_ / "o.wod", std::string(wod.begin(), wod.end()));
    Spit(dir_ / "c.kiss", Capture());
  }

  // Stored frames 1 to 9, a second apart: RUDAKA A05 and RUDAKB B02 in and
  // out of their limits, a stored frame of another source (3), one too short
  // for a time (4), and a RUDAKB frame without B02 (6). Frame 2 gives B02
  // twice; the last counts.
  static std::string Capture() {
    struct Frame {
      std::string source;
      std::vector<std::uint8_t> triplets;  // channel, high, low
      bool timed = true;
    };
    const std::vector<Frame> frames = {
        {"RUDAKA", {5, 0, 10}},          {"RUDAKB", {2, 0, 50, 7, 1, 1, 2, 0, 150}},
        {"BEACON", {5, 0, 100}},         {"RUDAKA", {}, false},
        {"RUDAKA", {7, 0, 1, 5, 0, 14}}, {"RUDAKB", {3, 0, 1}},
        {"RUDAKA", {5, 0, 4}},           {"RUDAKB", {2, 0, 100}},
        {"RUDAKA", {5, 0, 8}},
    };
    ByteString capture{kFend};
    for (std::size_t k = 0; k < frames.size(); ++k) {
      ByteString frame;
      AppendAx25Address(frame, "TLMI", 0xE0);
      AppendAx25Address(frame, frames[k].source, 0xE1);
      frame.insert(frame.end(), {0x03, 0xF0});
      const auto t = static_cast<std::uint32_t>(kStart + static_cast<std::int64_t>(k));
      if (frames[k].timed)
        frame.insert(frame.end(), {static_cast<std::uint8_t>(t), static_cast<std::uint8_t>(t >> 8),
                                   static_cast<std::uint8_t>(t >> 16), static_cast<std::uint8_t>(t >> 24)});
      frame.insert(frame.end(), frames[k].triplets.begin(), frames[k].triplets.end());
      AppendKissFrame(capture, frame);
    }
    return std::string(capture.begin(), capture.end());
  }

  // The tool run in the test's folder, with only that folder searched for
  // data files besides the tool's own.
  // `before` runs first in the same shell.
  CliResult Cli(const std::string& args, const std::string& before = "") {
    const fs::path cli = fs::path(PINDARO_BIN_DIR) / "pindaro-cli";
    const fs::path out = dir_ / "stdout.txt";
    const fs::path err = dir_ / "stderr.txt";
    const std::string command = "cd '" + dir_.string() + "' && " + before + "HOME='" + (dir_ / "home").string() +
                                "' XDG_DATA_HOME='" + (dir_ / "xdg").string() + "' '" + cli.string() + "' " + args +
                                " >'" + out.string() + "' 2>'" + err.string() + "' </dev/null";
    const int raw = std::system(command.c_str());
    CliResult r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
    fs::remove(out);
    fs::remove(err);
    return r;
  }
};

const std::string kFiles = " --limits limits.csv --coefficients echocoef.csv --rudak-coefficients rudak.csv";

// Record 1: WOD:0 30 (ok), WOD:1 -1; 2: 42, -2; 3: 50.5, -2; 4: 40, -6; 5: 40, 0.
const std::string kWodLines =
    "o.wod\t1\t2001-09-09T01:46:40Z\tWOD:1\t-1\tyellow-low\n"
    "o.wod\t2\t2001-09-09T01:47:40Z\tWOD:0\t42\tyellow-high\n"
    "o.wod\t3\t2001-09-09T01:48:40Z\tWOD:0\t50.5\tred-high\n"
    "o.wod\t4\t2001-09-09T01:49:40Z\tWOD:0\t40\tok\n"
    "o.wod\t4\t2001-09-09T01:49:40Z\tWOD:1\t-6\tred-low\n"
    "o.wod\t5\t2001-09-09T01:50:40Z\tWOD:1\t0\tok\n";
const std::string kWodSummary =
    "pindaro-cli: o.wod: WOD:5 has limits but no row in the coefficient file; not judged\n"
    "pindaro-cli: o.wod: WOD:0: 5 records: 3 ok, 1 yellow-high, 1 red-high\n"
    "pindaro-cli: o.wod: WOD:1: 5 records: 1 red-low, 3 yellow-low, 1 ok\n";
// A05: 5, 7, 2, 4 in frames 1, 5, 7, 9; B02: 150, 100 in frames 2 and 8.
const std::string kCaptureLines =
    "c.kiss\t2\t2001-09-09T01:46:41Z\tB:2\t150\tyellow-high\n"
    "c.kiss\t5\t2001-09-09T01:46:44Z\tA:5\t7\tred-high\n"
    "c.kiss\t7\t2001-09-09T01:46:46Z\tA:5\t2\tred-low\n"
    "c.kiss\t8\t2001-09-09T01:46:47Z\tB:2\t100\tok\n"
    "c.kiss\t9\t2001-09-09T01:46:48Z\tA:5\t4\tok\n";
const std::string kCaptureSummary =
    "pindaro-cli: c.kiss: A:5: 4 frames: 1 red-low, 2 ok, 1 red-high\n"
    "pindaro-cli: c.kiss: B:2: 2 frames: 1 ok, 1 yellow-high\n";

struct Case {
  std::string args;
  int status;
  std::string out;
  std::string err;  // standard error whole, or its start followed by "..."
};

void Expect(const Case& c, const CliResult& r) {
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, c.out);
  if (c.err.ends_with("...")) {
    const std::string start = c.err.substr(0, c.err.size() - 3);
    EXPECT_EQ(r.err.substr(0, start.size()), start);
  } else {
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(CheckCliTest, ChangesOfLevelAndTheirCounts) {
  Spit(dir_ / "wide.csv", "WOD,0,-1e6,,,1e6\nA,5,,,,1e6\n");
  Spit(dir_ / "wod-only.csv", "WOD,0,,,40,50\n");
  // Channel 0 at positions 1 and 3, one record: 50.5 where its id names it,
  // 30 at the other.
  const ByteString twice = {0x00, 0xCA, 0x9A, 0x3B, 0, 0, 0, 0, 60, 0, 3, 0, 1, 0, 101, 0, 10, 0, 60, 0};
  Spit(dir_ / "twice.wod", std::string(twice.begin(), twice.end()));
  const std::string twiceLine = "twice.wod\t1\t2001-09-09T01:46:40Z\tWOD:0\t50.5\tred-high\n";
  const std::string twiceSummary = "pindaro-cli: twice.wod: WOD:0: 1 record: 1 red-high\n";
  const std::string coefficients = " --coefficients echocoef.csv --rudak-coefficients rudak.csv";
  const std::vector<Case> cases = {
      {"check o.wod c.kiss" + kFiles, 3, kWodLines + kCaptureLines, kWodSummary + kCaptureSummary},
      {"check c.kiss o.wod" + kFiles + " --limits wide.csv", 0, "", ""},
      // A value that left ok in an earlier file decides, whatever the last.
      {"check twice.wod c.kiss --limits wod-only.csv" + coefficients, 3, twiceLine,
       twiceSummary + "pindaro-cli: c.kiss: no value of a channel with limits; nothing was judged\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Expect(c, Cli(c.args));
  }
}

// Channel 28 reads the range from the channel two positions later: the same
// count of its own is another value, and another level, once that one
// passes 800.
TEST_F(CheckCliTest, TheDualRangeChannelIsJudgedByBothItsCounts) {
  std::string coefficients;
  for (int row = 0; row <= 30; ++row)
    coefficients += "C" + std::to_string(row) + "," + std::to_string(row) + ",Row,0,1,0,0,0,0,,0,0,end\n";
  coefficients += "C128,128,High range,0,10,0,0,0,0,,0,0,end\nNOTES,,,,,,,,,,,,\n";
  Spit(dir_ / "dual.csv", coefficients);
  Spit(dir_ / "dual-limits.csv", "WOD,28,,,,500\n");
  // Ids 28, 0 and 30; 28 reads 100 in every record, 30 reads 0, 900, 0.
  ByteString wod = {0x00, 0xCA, 0x9A, 0x3B, 0, 0, 0, 0, 60, 0, 3, 28, 0, 30};
  for (const int other : {0, 900, 0})
    wod.insert(wod.end(), {100, 0, 0, 0, static_cast<std::uint8_t>(other), static_cast<std::uint8_t>(other >> 8)});
  Spit(dir_ / "dual.wod", std::string(wod.begin(), wod.end()));
  Expect({"", 3,
          "dual.wod\t2\t2001-09-09T01:47:40Z\tWOD:28\t1000\tred-high\n"
          "dual.wod\t3\t2001-09-09T01:48:40Z\tWOD:28\t100\tok\n",
          "pindaro-cli: dual.wod: WOD:28: 3 records: 2 ok, 1 red-high\n"},
         Cli("check dual.wod --limits dual-limits.csv --coefficients dual.csv"));
}

// A failure makes the status 1 however many values left ok; the other files
// are still judged. A limits file that cannot be had stops the check before
// any file.
TEST_F(CheckCliTest, FailuresAndUsage) {
  Spit(dir_ / "short.wod", "abc");
  Spit(dir_ / "bad.csv", "WOD,0,,,40,50\nWOD,1,5,0,,\n");
  Spit(dir_ / "none.csv", "Source,Channel,RedLow,YellowLow,YellowHigh,RedHigh\n# none yet\n");
  Spit(dir_ / "blank.csv", "A,5,,,,\nWOD,0,,,,\n");  // channels named, every limit left blank
  Spit(dir_ / "wod-only.csv", "WOD,0,,,40,50\n");
  const std::string coefficients = " --coefficients echocoef.csv --rudak-coefficients rudak.csv";
  const std::vector<Case> cases = {
      {"check missing.wod o.wod short.wod" + kFiles, 1, kWodLines,
       "pindaro-cli: missing.wod: No such file or directory\n" + kWodSummary +
           "pindaro-cli: short.wod: the file ends inside its 11-byte header after 3 bytes (byte offset 3)\n"},
      {"check c.kiss --limits wod-only.csv" + coefficients, 0, "",
       "pindaro-cli: c.kiss: no value of a channel with limits; nothing was judged\n"},
      {"check o.wod c.kiss --limits bad.csv" + coefficients, 1, "",
       "pindaro-cli: bad.csv, line 2: the limits are out of order (RedLow 5 is above YellowLow 0)\n"},
      {"check o.wod --limits none.csv" + coefficients, 1, "",
       "pindaro-cli: none.csv: no channel has limits; there is nothing to check against\n"},
      {"check o.wod c.kiss --limits blank.csv" + coefficients, 1, "",
       "pindaro-cli: blank.csv: no channel has limits; there is nothing to check against\n"},
      {"check o.wod --limits missing.csv" + coefficients, 1, "",
       "pindaro-cli: missing.csv: No such file or directory\n"},
      // Looked for where echocoef.csv is, and not found.
      {"check o.wod" + coefficients, 1, "", "pindaro-cli: limits.csv: not found (looked in ..."},
      {"check" + kFiles, 2, "", "pindaro-cli: no FILE given\n..."},
      {"check o.wod --once", 2, "", "pindaro-cli: --once belongs to record\n..."},
      {"check o.wod --limits", 2, "", "pindaro-cli: --limits needs a path\n..."},
      {"export o.wod --limits limits.csv", 2, "", "pindaro-cli: --limits belongs to plot and check\n..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Expect(c, Cli(c.args));
  }
  // The user's data folder holds the limits.
  fs::create_directories(dir_ / "xdg" / "pindaro");
  fs::copy_file(dir_ / "limits.csv", dir_ / "xdg" / "pindaro" / "limits.csv");
  Expect({"", 3, kWodLines, kWodSummary}, Cli("check o.wod" + coefficients));
}

using testing::kSanitized;

// The records stream past: with its address space held to 64 MiB, the tool
// checks a WOD file of 96 MiB (a sparse one, all counts 0), which it could
// not hold whole.
TEST_F(CheckCliTest, AFileLargerThanMemoryIsChecked) {
  if (kSanitized) GTEST_SKIP() << "a sanitizer reserves more address space than the cap";
  const ByteString head = {0x00, 0xCA, 0x9A, 0x3B, 0, 0, 0, 0, 1, 0, 1, 0};
  Spit(dir_ / "big.wod", std::string(head.begin(), head.end()));
  constexpr std::uintmax_t kBytes = std::uintmax_t{96} << 20;
  fs::resize_file(dir_ / "big.wod", head.size() + kBytes);
  Spit(dir_ / "zero.csv", "WOD,0,1,,,\n");  // every value, 0, lies below red-low
  const CliResult r = Cli("check big.wod --limits zero.csv --coefficients echocoef.csv", "ulimit -v 65536 && ");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "big.wod\t1\t2001-09-09T01:46:40Z\tWOD:0\t0\tred-low\n");
  EXPECT_EQ(r.err, "pindaro-cli: big.wod: WOD:0: 50331648 records: 50331648 red-low\n");
}

}  // namespace
}  // namespace pindaro
