// pindaro-cli archive query over a real archive made here: values converted
// at read time (two coefficient files give two sets of values from one
// import), WOD and RUDAK columns in one table, a conflict as two rows, the
// statistics of --every against hand-worked figures, and what it refuses.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "archive/sqlite_archive.h"
#include "archive_files.h"
#include "spawn_cli.h"
#include "test_files.h"
#include "tlm_frames.h"

namespace pindaro {
namespace {

namespace fs = std::filesystem;
using testing::RudakPayload;
using testing::Slurp;
using testing::Spit;
using testing::TlmiFrame;
using testing::WodCounts;

constexpr std::int64_t kT = 1710064800;  // 2024-03-10T10:00:00Z, on the hour

// Ids 3, 28, 4 and 30: channel 28 switches to its alternate polynomials when
// the channel two positions after it (30, converted with row 30) reads above
// 800.
const ByteString kIds{3, 28, 4, 30};

// Records and frames as imports would keep them, each source a batch.
void MakeArchive(const fs::path& path) {
  auto opened = OpenSqliteArchive(path.string());
  ASSERT_TRUE(std::holds_alternative<std::unique_ptr<ArchiveStore>>(opened));
  ArchiveStore& store = *std::get<std::unique_ptr<ArchiveStore>>(opened);
  ASSERT_EQ(store.Begin(), std::nullopt);
  const std::int64_t wod = std::get<std::int64_t>(store.Source(ArchiveSourceKind::Wod, "/data/orbit.wod", 1));
  for (const auto& [time, counts] : std::vector<std::pair<std::int64_t, ByteString>>{
           {kT + 3600, WodCounts({40, 6, 9, 100})},
           {kT, WodCounts({10, 5, 7, 100})},
           {kT + 60, WodCounts({20, 5, 8, 900})},
           {kT + 60, WodCounts({21, 5, 8, 900})},  // a conflict
           {kT + 3599, WodCounts({30, 6, 9, 100})},
       })
    ASSERT_TRUE(std::holds_alternative<ArchiveAdded>(store.AddWodRecord(wod, time, kIds, counts)));
  const std::int64_t pass = std::get<std::int64_t>(store.Source(ArchiveSourceKind::Capture, "/data/pass.kiss", 1));
  for (const auto& [time, frame] : std::vector<std::pair<std::int64_t, ByteString>>{
           {kT, TlmiFrame("RUDAKA", RudakPayload(kT, {{5, 0, 10}}))},
           {kT + 30, TlmiFrame("RUDAKA", RudakPayload(kT + 30, {{5, 0, 20}, {1, 0, 3}}))},
           {kT + 60, TlmiFrame("RUDAKB", RudakPayload(kT + 60, {{5, 0, 7}}))},
       })
    ASSERT_TRUE(std::holds_alternative<ArchiveAdded>(store.AddFrame(pass, frame, time, std::nullopt)));
  ASSERT_EQ(store.Commit(), std::nullopt);
}

// echocoef.csv with rows 0 to 30 (each x, but row 3: a + b x) and the two
// alternate rows of channel 28, the second (below 23) being altA + altB x.
std::string CoefFile(const std::string& a, const std::string& b, const std::string& altA, const std::string& altB) {
  std::string text;
  for (int id = 0; id <= 30; ++id) {
    const std::string n = std::to_string(id);
    text += "C" + n + "," + n + ",Channel " + n + "," + (id == 3 ? a + "," + b : "0,1") + ",0,0,0,0,u,0,0,end\n";
  }
  text += "C128,128,High range,0,1,0,0,0,0,u,0,0,end\n";
  text += "C129,129,Low range," + altA + "," + altB + ",0,0,0,0,u,0,0,end\n";
  return text + "NOTES:,nn,terminator text,a,b,c,d,e,f,units,1,2,3\n";
}

std::string RudakFile(const std::string& coefs) {
  return "Unit,Channel,Description,CoefA,CoefB,CoefC\nA,5,Bus voltage," + coefs + ",,,,V\n";
}

struct QueryRun {
  int status;
  std::string out;
  std::string err;
};

class ArchiveQueryTest : public testing::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    MakeArchive(dir_ / "archive.sqlite");
    Spit(dir_ / "echo1.csv", CoefFile("0", "2", "100", "0.25"));
    Spit(dir_ / "echo2.csv", CoefFile("1", "0.5", "200", "0.25"));
    Spit(dir_ / "overflow.csv", CoefFile("0", "2", "0", "1E+308"));
    Spit(dir_ / "rudak1.csv", RudakFile("0,0.5,0"));
    Spit(dir_ / "rudak2.csv", RudakFile("0,2,1"));
  }

  // `archive query` with `args` on this archive, files named from the folder.
  QueryRun Query(const std::vector<std::string>& args, const std::string& out = "out.txt") {
    std::vector<std::string> all = {"archive", "query", "--archive", (dir_ / "archive.sqlite").string()};
    for (const std::string& a : args) all.push_back(a.ends_with(".csv") ? (dir_ / a).string() : a);
    const pid_t child = testing::SpawnCli(all, (dir_ / out).string(), (dir_ / "err.txt").string());
    int raw = 0;
    if (child < 0 || ::waitpid(child, &raw, 0) != child) return {-1, "", "not started"};
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(dir_ / "out.txt"), Slurp(dir_ / "err.txt")};
  }
};

struct QueryCase {
  const char* what;
  std::vector<std::string> args;
  const char* expected;  // lines joined by "|", each to end in CR LF
};

std::string Lines(const char* joined) {
  std::string out;
  for (const char* c = joined; *c != '\0'; ++c) out += *c == '|' ? std::string("\r\n") : std::string(1, *c);
  return out + "\r\n";
}

TEST_F(ArchiveQueryTest, WritesTheKeptValuesConvertedNowInTimeOrder) {
  const QueryCase cases[] = {
      // Within a second a record and a frame share a row; the conflict's
      // second record is a row of its own; the B frame holds none of these.
      {"raw counts",
       {"--channels", "WOD:3,A:5,WOD:28", "--raw"},
       "time_utc,WOD:3,A:5,WOD:28|2024-03-10T10:00:00Z,10,10,5|2024-03-10T10:00:30Z,,20,|"
       "2024-03-10T10:01:00Z,20,,5|2024-03-10T10:01:00Z,21,,5|2024-03-10T10:59:59Z,30,,6|"
       "2024-03-10T11:00:00Z,40,,6"},
      // 28 at 10:01 reads its low alternate: 30 two positions on reads 900.
      {"the first coefficient files",
       {"--channels", "WOD:3,A:5,WOD:28", "--coefficients", "echo1.csv", "--rudak-coefficients", "rudak1.csv"},
       "time_utc,WOD:3,A:5,WOD:28|2024-03-10T10:00:00Z,20,5,5|2024-03-10T10:00:30Z,,10,|"
       "2024-03-10T10:01:00Z,40,,101.25|2024-03-10T10:01:00Z,42,,101.25|2024-03-10T10:59:59Z,60,,6|"
       "2024-03-10T11:00:00Z,80,,6"},
      {"corrected coefficient files, the same import",
       {"--channels", "WOD:3,A:5,WOD:28", "--coefficients", "echo2.csv", "--rudak-coefficients", "rudak2.csv"},
       "time_utc,WOD:3,A:5,WOD:28|2024-03-10T10:00:00Z,6,21,5|2024-03-10T10:00:30Z,,41,|"
       "2024-03-10T10:01:00Z,11,,201.25|2024-03-10T10:01:00Z,11.5,,201.25|2024-03-10T10:59:59Z,16,,6|"
       "2024-03-10T11:00:00Z,21,,6"},
      {"a B channel shares the first row of its second",
       {"--channels", "B:5,WOD:3", "--raw", "--from", "2024-03-10T10:00:30Z", "--to", "2024-03-10T10:01:00Z"},
       "time_utc,B:5,WOD:3|2024-03-10T10:01:00Z,7,20|2024-03-10T10:01:00Z,,21"},
      {"nothing in the span", {"--channels", "WOD:3", "--raw", "--to", "2024-03-10T09:59:59Z"}, "time_utc,WOD:3"},
  };
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.what);
    const QueryRun r = Query(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Lines(c.expected));
  }
}

TEST_F(ArchiveQueryTest, EveryGivesEachIntervalsStatistics) {
  const QueryCase cases[] = {
      {"the default statistics per hour; an hour without A:5 counts 0",
       {"--channels", "WOD:3,A:5", "--raw", "--every", "1h"},
       "time_utc,WOD:3_min,WOD:3_max,WOD:3_mean,WOD:3_count,A:5_min,A:5_max,A:5_mean,A:5_count|"
       "2024-03-10T10:00:00Z,10,30,20.25,4,10,20,15,2|2024-03-10T11:00:00Z,40,40,40,1,,,,0"},
      {"converted values, the statistics in the order asked, minutes with data alone",
       {"--channels", "WOD:28,WOD:3", "--every", "1m", "--stats", "count,mean,max", "--coefficients", "echo1.csv"},
       "time_utc,WOD:28_count,WOD:28_mean,WOD:28_max,WOD:3_count,WOD:3_mean,WOD:3_max|"
       "2024-03-10T10:00:00Z,1,5,5,1,20,20|2024-03-10T10:01:00Z,2,101.25,101.25,2,41,42|"
       "2024-03-10T10:59:00Z,1,6,6,1,60,60|2024-03-10T11:00:00Z,1,6,6,1,80,80"},
      {"intervals of 30 seconds",
       {"--channels", "A:5", "--raw", "--every", "30s", "--stats", "min"},
       "time_utc,A:5_min|2024-03-10T10:00:00Z,10|2024-03-10T10:00:30Z,20"},
      {"a day holds all",
       {"--channels", "WOD:3", "--raw", "--every", "1d", "--stats", "mean,count"},
       "time_utc,WOD:3_mean,WOD:3_count|2024-03-10T00:00:00Z,24.2,5"},
  };
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.what);
    const QueryRun r = Query(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Lines(c.expected));
  }
}

TEST_F(ArchiveQueryTest, RefusesWhatItCannotAnswer) {
  struct Refusal {
    std::vector<std::string> args;
    int status;
    const char* err;  // the start of standard error
  };
  const Refusal refusals[] = {
      {{"--raw"}, 2, "pindaro-cli: archive query needs --channels, as WOD:28,A:5"},
      {{"--channels", "WOD:3,1C"}, 2, "pindaro-cli: --channels: \"1C\" is not a key like WOD:28 or A:5"},
      {{"--channels", "A:63"}, 2, "pindaro-cli: --channels: \"A:63\" is no channel of its source"},
      {{"--channels", "WOD:3", "--stats", "min"}, 2, "pindaro-cli: --stats needs --every"},
      {{"--channels", "WOD:3", "--every", "5"}, 2, "pindaro-cli: --every takes a whole number of s, m, h or d"},
      {{"--channels", "WOD:3", "--every", "1h", "--stats", "min,median"},
       2,
       "pindaro-cli: --stats: \"median\" is none of min, max, mean and count"},
      {{"--channels", "WOD:31", "--coefficients", "echo1.csv"},
       1,
       "pindaro-cli: WOD:31: the coefficient file gives this channel no row"},
      // As an export: nothing is written, not even the rows before it.
      {{"--channels", "WOD:3,WOD:28", "--coefficients", "overflow.csv"},
       1,
       "pindaro-cli: archive: WOD:28 at 2024-03-10T10:01:00Z: the calibration gives Inf for raw count 5, which is "
       "no number the table can hold; nothing was written\n"},
  };
  for (const Refusal& f : refusals) {
    SCOPED_TRACE(f.args.back());
    const QueryRun r = Query(f.args);
    EXPECT_EQ(r.status, f.status);
    EXPECT_EQ(r.err.substr(0, std::string(f.err).size()), f.err) << r.err;
  }
  EXPECT_EQ(Slurp(dir_ / "out.txt"), "");
  const QueryRun none = Query({"--channels", "WOD:3", "--raw", "--archive", (dir_ / "none.sqlite").string()});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.err,
            "pindaro-cli: " + (dir_ / "none.sqlite").string() + ": no archive here yet; archive import makes one\n");
  EXPECT_FALSE(fs::exists(dir_ / "none.sqlite"));
  // The query's options are refused, not ignored, by the other archive commands.
  for (const auto& [args, told] :
       {std::pair<std::vector<std::string>, std::string>{{"archive", "list", "--every", "1h"}, "list"},
        {{"archive", "import", "x.wod", "--raw"}, "import"}}) {
    const std::string err = (dir_ / "err.txt").string();
    const pid_t child = testing::SpawnCli(args, "/dev/null", err);
    int raw = 0;
    ASSERT_EQ(::waitpid(child, &raw, 0), child);
    EXPECT_EQ(WEXITSTATUS(raw), 2);
    const std::string option = args.back() == "1h" ? "--every" : "--raw";
    EXPECT_EQ(Slurp(err).rfind("pindaro-cli: " + option + " is for archive query, not archive " + told + "\n", 0), 0u)
        << Slurp(err);
  }
  // Output that cannot be written is a failure.
  if (fs::exists("/dev/full")) {
    const QueryRun full = Query({"--channels", "WOD:3", "--raw"}, "/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "pindaro-cli: standard output: No space left on device\n");
  }
}

}  // namespace
}  // namespace pindaro
