// Values that are no finite number, where a calibration of finite
// coefficients overflows: every export fails naming the record and channel
// and leaves the old file alone, the command-line tool says so and exits 1,
// and the panels' texts show the raw count with a note.
#include "export/finite_values.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "coeff_rows.h"
#include "line_lists.h"
#include "spawn_cli.h"
#include "test_files.h"
#include "tlm/rudak_csv.h"
#include "tlm/rudak_decoders.h"
#include "wod/echo_panel.h"
#include "wod/tidy_csv.h"
#include "wod/wod_csv.h"
#include "wod/wod_reader.h"

namespace pindaro {
namespace {

namespace fs = std::filesystem;
using testing::Slurp;
using testing::Spit;

// Past one block of records, so that blocks are made side by side.
constexpr int kRecords = 70000;
// Records (0-based) whose channel 1C reads kBigCount, 1 elsewhere: the first
// lies in the first block, the second in the next.
constexpr int kFirstBad = 59999;
constexpr int kSecondBad = 65999;
constexpr int kBigCount = 40000;

// A WOD file of channels 05 and 1C, through the reader; row 05 is x, row 1C
// gets `coefs` (see the cases).
SharedState WodState(const fs::path& dir, const testing::Coefs& coefs) {
  ByteString bytes = {0x00, 0xCA, 0x9A, 0x3B, 0, 0, 0, 0, 60, 0, 2, 0x05, 0x1C};
  for (int k = 0; k < kRecords; ++k) {
    const int count = k == kFirstBad || k == kSecondBad ? kBigCount : 1;
    bytes.insert(bytes.end(), {static_cast<std::uint8_t>(k & 0xFF), 0, static_cast<std::uint8_t>(count & 0xFF),
                               static_cast<std::uint8_t>(count >> 8)});
  }
  SharedState s;
  auto wod = ParseWodBytes(bytes);
  CommitWodFile(s.loaded, std::get<WodFile>(std::move(wod)), (dir / "orbit.wod").string());
  testing::Set(s.calibration.gCoeff[0x05], {0, 1, 0, 0, 0, 0});
  testing::Set(s.calibration.gCoeff[0x1C], coefs);
  s.calibration.gCoeffCount = Calibration::kCoeffRows;
  return s;
}

// Frames 1 (RUDAKA), 2 (another source) and 3 (RUDAKA); A05 reads 1 in
// frame 1 and 1000 in frame 3, and gets the quadratic `coefs`.
SharedState Capture(const fs::path& dir, const testing::Coefs& coefs) {
  SharedState s;
  RecordStore frames;
  frames.Append(ByteString{0x03, 0xF0, 0, 0, 0, 0, 5, 0x00, 0x01});
  for (int k = 0; k < 2; ++k) frames.Append(ByteString{0x03, 0xF0, 0, 0, 0, 0, 5, 0x03, 0xE8});
  s.loaded.ReplaceRecords(DataKind::Tlm, std::move(frames), testing::Lines({"RUDAKA", "W1AW", "RUDAKA"}),
                          (dir / "pass.kiss").string());
  RudakCoeffRecord& row = s.calibration.gRudakACoeff[5];
  testing::Set(row, coefs);
  row.Loaded = true;
  return s;
}

enum class Export { Wod, Tidy, Rudak };

class NonFiniteExportTest : public testing::TempDirTest {};

TEST_F(NonFiniteExportTest, EveryExportFailsNamingTheRecordAndChannelAndKeepsTheOldFile) {
  // The WOD rows are a + b x + c x^2 ..., the RUDAK ones (below its Can/Lan
  // channels) a x^2 + b x + c; each case overflows only at the large count.
  const testing::Coefs inf = {0, 1e308, 0, 0, 0, 0};
  const testing::Coefs minusInf = {0, -1e308, 0, 0, 0, 0};
  const testing::Coefs nan = {0, 1e308, -1e308, 0, 0, 0};
  const testing::Coefs floatInf = {0, 1e36, 0, 0, 0, 0};  // 1e39 passes a double, not a float
  const testing::Coefs rudakNan = {1e308, -1e308, 0, 0, 0, 0};
  struct Case {
    const char* what;
    Export kind;
    testing::Coefs coefs;
    std::string text;
  };
  const std::string record = "Record 60000, channel 1C: the calibration gives ";
  const std::string frame = "Frame 3, channel A05: the calibration gives ";
  const std::string wodEnd = " for raw count 40000, which is no number the file can hold; nothing was written.";
  const std::string rudakEnd = " for raw count 1000, which is no number the file can hold; nothing was written.";
  const std::vector<Case> cases = {
      {"WOD, Inf", Export::Wod, inf, record + "Inf" + wodEnd},
      {"WOD, -Inf", Export::Wod, minusInf, record + "-Inf" + wodEnd},
      {"WOD, NaN", Export::Wod, nan, record + "NaN" + wodEnd},
      {"tidy, Inf", Export::Tidy, inf, record + "Inf" + wodEnd},
      {"tidy, NaN", Export::Tidy, nan, record + "NaN" + wodEnd},
      {"RUDAK, Inf", Export::Rudak, floatInf, frame + "Inf" + rudakEnd},
      {"RUDAK, NaN", Export::Rudak, rudakNan, frame + "NaN" + rudakEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool rudak = c.kind == Export::Rudak;
    const SharedState s = rudak ? Capture(dir_, c.coefs) : WodState(dir_, c.coefs);
    const fs::path out = dir_ / "old.csv";
    Spit(out, "kept\r\n");
    std::optional<UserMessage> m;
    if (c.kind == Export::Wod) m = WriteWodCsv(s, out.string());
    if (c.kind == Export::Tidy) m = WriteTidyCsv(s, TidyOptions{.raw = true}, out.string());
    if (rudak) m = WriteRudakCsv(s, out.string());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text, c.text);
    EXPECT_EQ(m->title, rudak ? kTlmWriteErrorTitle : kWriteErrorTitle);
    EXPECT_EQ(m->icon, MessageIcon::Error);
    EXPECT_EQ(Slurp(out), "kept\r\n");
    std::vector<fs::path> left;
    for (const auto& e : fs::directory_iterator(dir_)) left.push_back(e.path().filename());
    EXPECT_EQ(left, std::vector<fs::path>{"old.csv"});
    fs::remove(out);
  }
}

// The decoders' numbers, and the texts the panels make of them: a value that
// is no finite number shows as the raw count, with a note.
TEST(NonFiniteValues, PanelsShowTheRawCountWithANote) {
  SharedState wod = WodState(fs::path("/data"), {0, 1e308, -1e308, 0, 0, 0});
  wod.calibration.gCoeff[1].Description = "Sun";
  wod.calibration.gCoeff[1].Units = "deg";
  wod.cursor.gCurrentRecord = kFirstBad;
  const std::vector<EchoChannelValue> lines = EchoChannelValues(wod);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].value, kFirstBad & 0xFF);  // row 05: x
  EXPECT_TRUE(lines[0].Finite());
  EXPECT_EQ(EchoLineNote(lines[0], false), "");
  const EchoChannelValue& bad = lines[1];
  EXPECT_EQ(bad.position, 2);
  EXPECT_EQ(bad.id, 0x1C);
  EXPECT_EQ(bad.raw, kBigCount);
  EXPECT_TRUE(std::isnan(bad.value));
  EXPECT_EQ(bad.description, "Sun");  // labelled by position: row 1
  EXPECT_EQ(EchoLineText(bad, false), EchoRawLine("Sun", kBigCount));
  const std::string note = "The calibration gives no finite value for raw count 40000; the raw count is shown.";
  EXPECT_EQ(EchoLineNote(bad, false), note);
  EXPECT_EQ(EchoLineNote(bad, true), "");  // the raw display asked for it

  SharedState tlm = Capture(fs::path("/data"), {0, 1e36, 0, 0, 0, 0});
  const RudakDecode d = DecodeRudakFrame(tlm, RudakUnit::A, tlm.loaded.Record(2));
  ASSERT_EQ(d.ValuesOf(RudakPanel::A).size(), 1u);
  const RudakChannelValue& v = d.ValuesOf(RudakPanel::A).at(5);
  EXPECT_EQ(v.unit, RudakUnit::A);
  EXPECT_EQ(v.channel, 5);
  EXPECT_EQ(v.raw, 1000);
  EXPECT_TRUE(v.calibrated);
  EXPECT_EQ(v.value, std::numeric_limits<double>::infinity());
  EXPECT_EQ(d.Of(RudakPanel::A), (std::map<int, std::string>{{5, "1000"}}));
  EXPECT_EQ(RudakValueNote(v), "The calibration gives no finite value for raw count 1000; the raw count is shown.");
  // A channel nobody calibrated shows its raw count without a note.
  tlm.calibration.gRudakACoeff[5].Loaded = false;
  const RudakChannelValue raw = RudakValueOf(tlm.calibration, RudakUnit::A, 5, 0xE8, 0x03);
  EXPECT_EQ(raw.value, 1000);
  EXPECT_FALSE(raw.calibrated);
  EXPECT_EQ(RudakValueNote(raw), "");
}

// ---- pindaro-cli ---------------------------------------------------------------

struct CliRun {
  int status;
  std::string err;
};

CliRun RunCli(const fs::path& dir, const std::vector<std::string>& args) {
  const fs::path err = dir / "stderr.txt";
  const pid_t child = testing::SpawnCli(args, "/dev/null", err.string());
  EXPECT_GT(child, 0);
  int raw = 0;
  ::waitpid(child, &raw, 0);
  CliRun r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(err)};
  fs::remove(err);
  return r;
}

TEST_F(NonFiniteExportTest, TheToolExitsOneNamingTheRecordAndWritesNothing) {
  // Channel 1C reads 0, then 40000, which row 1C (b = 1E308) takes past Double.
  std::string coefficients = Slurp(fs::path(PINDARO_TEST_DATA_DIR) / "echocoef-test.csv");
  const std::string row = "C28,28,Temp Voltage,-16.0,2,";
  ASSERT_NE(coefficients.find(row), std::string::npos);
  coefficients.replace(coefficients.find(row), row.size(), "C28,28,Temp Voltage,-16.0,1E308,");
  Spit(dir_ / "echocoef.csv", coefficients);
  Spit(dir_ / "orbit.wod", std::string("\x00\xCA\x9A\x3B\0\0\0\0\x3C\0\x01\x1C\0\0\x40\x9C", 16));
  // Frame 4 of the capture reads -16165 on A47, which the quintic's x term
  // (1e36) takes past Single.
  Spit(dir_ / "rudak.csv", "Unit,Channel,Description,CoefA,CoefB,CoefC\nA,47,x,0,0,0,0,1e36,0,V\n");
  fs::copy_file(fs::path(PINDARO_TEST_DATA_DIR) / "capture-a.kiss", dir_ / "capture-a.kiss");

  const std::string wod = (dir_ / "orbit.wod").string();
  const std::string capture = (dir_ / "capture-a.kiss").string();
  const std::string end = ", which is no number the file can hold; nothing was written\n";
  struct Case {
    std::vector<std::string> args;
    std::string err;
    fs::path output;
  };
  const std::vector<Case> cases = {
      {{"export", wod, "--coefficients", (dir_ / "echocoef.csv").string()},
       "pindaro-cli: " + wod + ": Record 2, channel 1C: the calibration gives Inf for raw count 40000" + end,
       dir_ / "orbit.wod.csv"},
      {{"export", "--tidy", wod, "--coefficients", (dir_ / "echocoef.csv").string()},
       "pindaro-cli: " + wod + ": Record 2, channel 1C: the calibration gives Inf for raw count 40000" + end,
       dir_ / "orbit.wod.tidy.csv"},
      {{"export", capture, "--rudak-coefficients", (dir_ / "rudak.csv").string()},
       "pindaro-cli: " + capture + ": Frame 4, channel A47: the calibration gives -Inf for raw count -16165" + end,
       dir_ / "capture-a.kiss.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.output.filename().string());
    const CliRun r = RunCli(dir_, c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(fs::exists(c.output));
  }
}

}  // namespace
}  // namespace pindaro
