// rudakcoef.csv: what a good file puts in the RUDAK tables, each fault with its
// line, and what a missing or bad file leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <utility>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "calibration/coefficient_fields.h"
#include "calibration/coefficients.h"
#include "calibration/rudak_coefficients.h"
#include "coeff_rows.h"
#include "test_files.h"

namespace pindaro {
namespace {

namespace fs = std::filesystem;
using testing::Coefs;
using testing::Spit;

const RudakCoeffRecord& RowOf(const Calibration& c, char unit, int channel) {
  const auto r = static_cast<std::size_t>(channel);
  return unit == 'A' ? c.gRudakACoeff[r] : c.gRudakBCoeff[r];
}

Coefs CoefsOf(const RudakCoeffRecord& r) { return {r.CoefA, r.CoefB, r.CoefC, r.CoefD, r.CoefE, r.CoefF}; }

// A row an earlier load gave, which a load that fails must leave as it was.
Calibration WithEarlierRow() {
  Calibration c;
  RudakCoeffRecord& r = c.gRudakACoeff[7];
  r = {"7", "earlier", 1, 2, 3, 4, 5, 6, "V", true};
  return c;
}

void ExpectEarlierRowOnly(const Calibration& c) {
  for (const char unit : {'A', 'B'}) {
    const int rows = unit == 'A' ? Calibration::kRudakARows : Calibration::kRudakBRows;
    for (int channel = 0; channel < rows; ++channel) {
      const RudakCoeffRecord& r = RowOf(c, unit, channel);
      const bool earlier = unit == 'A' && channel == 7;
      EXPECT_EQ(r.Loaded, earlier) << unit << channel;
      EXPECT_EQ(r.Description, earlier ? "earlier" : "") << unit << channel;
      EXPECT_EQ(CoefsOf(r), earlier ? (Coefs{1, 2, 3, 4, 5, 6}) : Coefs{}) << unit << channel;
    }
  }
}

class RudakCoefficientsTest : public testing::TempDirTest {};

// Every line end, comments, a heading, quoting, blank coefficients, padding
// after Units, a row of empty cells and a Windows-1252
// degree sign.
TEST_F(RudakCoefficientsTest, AGoodFileReplacesBothTablesWhole) {
  const std::string text =
      "# RUDAK calibration\r\n"
      "Unit,Channel,Description,CoefA,CoefB,CoefC,CoefD,CoefE,CoefF,Units\r\n"
      "A,5,Bus voltage,0,0.25,0,0,0,0,V\n"
      "\r\n"
      ",,,,,,,,,\r\n"
      "   # indented comment\r"
      "A,6,\"Sun angle, \"\"coarse\"\"\",0,0.5,-50,,,,\xB0\r"
      "B,26,LAN current,0,0,0,0,0.5,0,mA,,\n"
      "B,0,Short,1.5e1,,,,,,\n"
      " A , 062 ,  Spaced  , -2 ,,,,,, \n"
      "B,41,,,,,,,7,";
  Spit(dir_ / "rudakcoef.csv", text);
  Calibration c = WithEarlierRow();
  const std::optional<UserMessage> m = LoadRudakCoefficients(c, (dir_ / "rudakcoef.csv").string());
  ASSERT_FALSE(m) << m->text;

  struct Row {
    char unit;
    int channel;
    std::string description;
    Coefs coefs;
    std::string units;
  };
  const std::vector<Row> rows = {
      {'A', 5, "Bus voltage", {0, 0.25, 0, 0, 0, 0}, "V"},
      {'A', 6, "Sun angle, \"coarse\"", {0, 0.5, -50, 0, 0, 0}, "\xC2\xB0"},
      {'B', 26, "LAN current", {0, 0, 0, 0, 0.5, 0}, "mA"},
      {'B', 0, "Short", {15, 0, 0, 0, 0, 0}, ""},
      {'A', 62, "Spaced", {-2, 0, 0, 0, 0, 0}, ""},
      {'B', 41, "", {0, 0, 0, 0, 0, 7}, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(1, row.unit) + std::to_string(row.channel));
    const RudakCoeffRecord& r = RowOf(c, row.unit, row.channel);
    EXPECT_TRUE(r.Loaded);
    EXPECT_EQ(r.ChannelText, std::to_string(row.channel));
    EXPECT_EQ(r.Description, row.description);
    EXPECT_EQ(CoefsOf(r), row.coefs);
    EXPECT_EQ(r.Units, row.units);
  }
  // Every other row is blank: the earlier row A7 is gone with the old table.
  int loaded = 0;
  for (const auto& r : c.gRudakACoeff) loaded += r.Loaded;
  for (const auto& r : c.gRudakBCoeff) loaded += r.Loaded;
  EXPECT_EQ(loaded, static_cast<int>(rows.size()));
  EXPECT_FALSE(c.gRudakACoeff[7].Loaded);
  EXPECT_EQ(c.gRudakACoeff[7].Description, "");
  EXPECT_EQ(CoefsOf(c.gRudakACoeff[7]), Coefs{});
}

TEST(ParseRudakCoefficients, EachFaultIsToldWithItsLine) {
  using K = RudakCoeffErrorKind;
  struct Case {
    std::string text;
    RudakCoeffErrorKind kind;
    int line;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"Unit,Channel\r\n# note\r\n\r\nC,4,x\r\n", K::BadUnit, 4, "line 4: unit \"C\" is neither A nor B"},
      {"a,1\n", K::BadUnit, 1, "line 1: unit \"a\" is neither A nor B"},
      // A spreadsheet's byte order mark is no part of the heading.
      {"\xEF\xBB\xBFUnit,Channel\nC,4\n", K::BadUnit, 2, "line 2: unit \"C\" is neither A nor B"},
      {",1\n", K::BadUnit, 1, "line 1: unit \"\" is neither A nor B"},
      // A heading is only taken as the first line that is neither blank nor a comment.
      {"A,1,d,0,0,0,0,0,0,V\nUnit,Channel\n", K::BadUnit, 2, "line 2: unit \"Unit\" is neither A nor B"},
      // Windows-1252 in what is shown, too.
      {"\xB0,1\n", K::BadUnit, 1, "line 1: unit \"\xC2\xB0\" is neither A nor B"},
      {"A,63\n", K::BadChannel, 1, "line 1: channel \"63\" is not a channel of unit A (0 to 62)"},
      {"B,42\n", K::BadChannel, 1, "line 1: channel \"42\" is not a channel of unit B (0 to 41)"},
      {"B,5.0\n", K::BadChannel, 1, "line 1: channel \"5.0\" is not a channel of unit B (0 to 41)"},
      {"B,+5\n", K::BadChannel, 1, "line 1: channel \"+5\" is not a channel of unit B (0 to 41)"},
      {"A,-1\n", K::BadChannel, 1, "line 1: channel \"-1\" is not a channel of unit A (0 to 62)"},
      {"B,-0\n", K::BadChannel, 1, "line 1: channel \"-0\" is not a channel of unit B (0 to 41)"},
      {"A,0x1\n", K::BadChannel, 1, "line 1: channel \"0x1\" is not a channel of unit A (0 to 62)"},
      {"A\n", K::BadChannel, 1, "line 1: channel \"\" is not a channel of unit A (0 to 62)"},
      {"A,1,d,1,2x\n", K::NotANumber, 1, "line 1, CoefB: \"2x\" is not a number"},
      {"B,30,d,,,,,,abc,mA\n", K::NotANumber, 1, "line 1, CoefF: \"abc\" is not a number"},
      {"A,1,d,1e999\n", K::OutOfRange, 1, "line 1, CoefA: \"1e999\" is out of range"},
      {"A,1,d,0,0,0,0,0,0,V,,extra\n", K::TooManyFields, 1, "line 1: \"extra\" follows the Units field"},
      // CR LF is one line end, a lone CR another.
      {"A,1,d,,,,,,,V\r\n\rA,01,d,,,,,,,V\n", K::Repeated, 3, "line 3: channel A1 was given already on line 1"},
      // The same number in the other unit is another channel.
      {"A,1,d,,,,,,,V\nB,1,d,,,,,,,V\r# c\rB,1,d,,,,,,,V\n", K::Repeated, 4,
       "line 4: channel B1 was given already on line 2"},
      // The first fault is the one told.
      {"A,1,d,x\nC,1\n", K::NotANumber, 1, "line 1, CoefA: \"x\" is not a number"},
      // Every line holds all ten fields and closes its quotes: a quote left
      // open would swallow the rest of its line.
      {"A,5,x,0,1\n", K::TooFewFields, 1,
       "line 1: the line ends after CoefB, but a line holds all ten fields, Unit to Units"},
      {"A,5,x,0,1,0,0,0,0\n", K::TooFewFields, 1,
       "line 1: the line ends after CoefF, but a line holds all ten fields, Unit to Units"},
      {"A,5,\"unterminated,0,1,0,0,0,0,V\n", K::OpenQuote, 1,
       "line 1, Description: the quote that opens it is not closed"},
      {"A,5,x,0,1,0,0,0,0,\"V\n", K::OpenQuote, 1, "line 1, Units: the quote that opens it is not closed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = ParseRudakCoefficients(c.text);
    const RudakCoeffError* e = std::get_if<RudakCoeffError>(&parsed);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->kind, c.kind);
    EXPECT_EQ(e->line, c.line);
    EXPECT_EQ(e->Message(), c.message);
  }
}

TEST_F(RudakCoefficientsTest, AMissingFileChangesNothingAndSaysNothing) {
  Spit(dir_ / "plain", "x");
  for (const fs::path& path : {dir_ / "rudakcoef.csv", dir_ / "plain" / "rudakcoef.csv"}) {
    SCOPED_TRACE(path);
    Calibration c = WithEarlierRow();
    const std::optional<UserMessage> m = LoadRudakCoefficients(c, path.string());
    EXPECT_FALSE(m) << m->text;
    ExpectEarlierRowOnly(c);
  }
}

TEST_F(RudakCoefficientsTest, ABadFileIsToldWithItsPathAndChangesNothing) {
  struct Case {
    const char* what;
    std::optional<std::string> text;  // none: a folder in the file's place
    std::string after;                // what follows "<path>: " in the message
  };
  const Case cases[] = {
      {"fault after good lines", "A,5,Bus,0,1,0,0,0,0,V\nB,2,x,0,1,0,0,0,0,V\nC,4\n",
       "line 3: unit \"C\" is neither A nor B"},
      {"unreadable", std::nullopt, "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = dir_ / "rudakcoef.csv";
    fs::remove_all(path);
    if (c.text) {
      Spit(path, *c.text);
    } else {
      fs::create_directory(path);
    }
    Calibration cal = WithEarlierRow();
    const std::optional<UserMessage> m = LoadRudakCoefficients(cal, path.string());
    ASSERT_TRUE(m);
    const std::string start = path.string() + ": " + c.after;
    EXPECT_EQ(m->text.substr(0, start.size()), start);
    EXPECT_EQ(m->title, kRudakCoeffErrorTitle);
    ExpectEarlierRowOnly(cal);
  }
}

// Neither table file is read unless it is a regular file a table could fill:
// a device or a FIFO would never end, a huge file would only fill memory.
TEST_F(RudakCoefficientsTest, OnlyARegularFileOfAtMostAMebibyteIsRead) {
  const fs::path fifo = dir_ / "fifo.csv";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path huge = dir_ / "huge.csv";
  Spit(huge, std::string(kMaxTableFileBytes + 1, '\n'));
  const fs::path largest = dir_ / "largest.csv";
  Spit(largest, std::string(kMaxTableFileBytes, '\n'));
  const std::pair<fs::path, std::string> refused[] = {
      {"/dev/zero", "not a regular file"},
      {fifo, "not a regular file"},
      {huge, "larger than 1 MiB, too large for a calibration table"},
  };
  for (const auto& [path, reason] : refused) {
    SCOPED_TRACE(path);
    Calibration rudak = WithEarlierRow();
    const std::optional<UserMessage> m = LoadRudakCoefficients(rudak, path.string());
    ASSERT_TRUE(m);
    EXPECT_EQ(m->text, path.string() + ": " + reason);
    ExpectEarlierRowOnly(rudak);
    Calibration echo;
    const std::optional<UserMessage> e = LoadCoefficients(echo, path.string());
    ASSERT_TRUE(e);
    EXPECT_EQ(e->text, path.string() + ": " + reason);
  }
  // A mebibyte of blank lines is a table with no rows.
  Calibration c = WithEarlierRow();
  const std::optional<UserMessage> m = LoadRudakCoefficients(c, largest.string());
  EXPECT_FALSE(m) << m->text;
  EXPECT_FALSE(c.gRudakACoeff[7].Loaded);
}

}  // namespace
}  // namespace pindaro
