/*
 * Checks how ListCoefficients lays out a Calibration's coefficient table as text. The listing is
 * two fixed header lines followed by one fixed-width line per row, each ending in CR LF. Rows from
 * gCoeff[0] up to and including gCoeff[gCoeffCount] are listed, so the row at the count index
 * comes out as the closing line. Row fills every field with a short marker text, so Rows and
 * Column can find where each field starts, counted in characters. The tests cover default column
 * positions, shifts caused by long texts, and the edge counts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calibration/coefficients.h"

namespace pindaro {
namespace {

const std::string kHeader =
    "Chanl   Description           a              b              c               d             e          f      "
    "Units\r\n"
    "-----   -----------      -----------    -----------    -----------     -----------   -----------  -------    "
    "--------\r\n";

// The listing lines after the two headers, without their CR LF.
std::vector<std::string> Rows(const std::string& listing) {
  // Any header mismatch is reported, but splitting still goes on from the header's length.
  EXPECT_EQ(listing.substr(0, kHeader.size()), kHeader);
  std::vector<std::string> rows;
  for (std::size_t i = kHeader.size(); i < listing.size();) {
    const std::size_t end = listing.find("\r\n", i);
    EXPECT_NE(end, std::string::npos) << "last line without CR LF";
    // A final line without CR LF is reported and then dropped, so the row count comes up short.
    if (end == std::string::npos) break;
    rows.push_back(listing.substr(i, end - i));
    i = end + 2;
  }
  return rows;
}

// 1-based character position of `text` in a UTF-8 line (0 when absent).
std::size_t Column(const std::string& line, const std::string& text) {
  const std::size_t at = line.find(text);
  if (at == std::string::npos) return 0;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < at; ++i)
    if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++chars;
  return chars + 1;
}

// Fields left at these two-character markers give Column something to find. The extras are set
// only so the tests can show they are not listed.
CoeffRecord Row(std::string channel, std::string desc, std::string a = "aa") {
  CoeffRecord r;
  r.ChannelText = std::move(channel);
  r.Description = std::move(desc);
  r.CoefAText = std::move(a);
  r.CoefBText = "bb";
  r.CoefCText = "cc";
  r.CoefDText = "dd";
  r.CoefEText = "ee";
  r.CoefFText = "ff";
  r.Units = "UU";
  r.Extra1Text = "x1";
  r.Extra2Text = "x2";
  return r;
}

// Lists a table whose only data row is `row`, followed by a terminator row.
std::string ListOne(const CoeffRecord& row) {
  Calibration s;
  s.gCoeff[0] = row;
  s.gCoeff[1] = Row("NT", "end");
  // With a count of 1, both gCoeff[0] and gCoeff[1] are listed, which is why ShortTexts expects
  // exactly 2 rows.
  s.gCoeffCount = 1;
  return ListCoefficients(s);
}

TEST(ListCoefficients, ShortTextsStandInTheirColumns) {
  const std::vector<std::string> rows = Rows(ListOne(Row("28", "Bus")));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0],
            "28     Bus            aa              bb             cc                dd           ee            "
            "ff         UU");
  const std::pair<const char*, std::size_t> columns[] = {{"28", 1},  {"Bus", 8}, {"aa", 23}, {"bb", 39}, {"cc", 54},
                                                         {"dd", 72}, {"ee", 85}, {"ff", 99}, {"UU", 110}};
  for (const auto& [text, column] : columns) EXPECT_EQ(Column(rows[0], text), column) << text;
  EXPECT_EQ(Column(rows[0], "x1"), 0u);  // the extras are not listed
  EXPECT_EQ(Column(rows[0], "x2"), 0u);
  EXPECT_EQ(Column(rows[1], "end"), 8u);
}

TEST(ListCoefficients, ChannelTextLengthMovesTheDescription) {
  struct Case {
    const char* channel;
    std::size_t descriptionColumn;
  };
  // The description starts at column 8 for one- or two-character channels, 6 for an empty channel,
  // then 9 and 10 for longer ones. Coefficient a stays at column 23 in every case, so the fill
  // after the description absorbs the shift.
  for (const Case c : {Case{"", 6}, Case{"5", 8}, Case{"28", 8}, Case{"028", 9}, Case{"1234", 10}}) {
    const std::vector<std::string> rows = Rows(ListOne(Row(c.channel, "Desc")));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(Column(rows[0], "Desc"), c.descriptionColumn) << '"' << c.channel << '"';
    EXPECT_EQ(Column(rows[0], "aa"), 23u) << '"' << c.channel << '"';
  }
}

TEST(ListCoefficients, LongTextsPushTheRestOfTheLineRight) {
  struct Case {
    const char* name;
    CoeffRecord row;
    std::string expected;
  };
  // Starting at column 8, a description of up to 15 characters leaves a at column 23. A
  // 16-character description pushes a right, with no space between them. A 16-character a,
  // starting at 23, ends just before b's column 39.
  const Case cases[] = {
      // clang-format off
      {"14-char description", Row("5", "Fourteen chars"), "Fourteen chars aa"},
      {"15-char description", Row("5", "Fifteen chars.."), "Fifteen chars..aa"},
      {"16-char description", Row("5", "Sixteen chars..."), "Sixteen chars...aa"},
      {"16-char coefficient", Row("5", "D", "1234567890123456"), "1234567890123456bb"},
      {"17-char coefficient", Row("5", "D", "12345678901234567"), "12345678901234567bb"},
      {"degree sign counts once", Row("5", "Temp \xC2\xB0" "C"), "Temp \xC2\xB0" "C" + std::string(8, ' ') + "aa"},
      // clang-format on
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> rows = Rows(ListOne(c.row));
    ASSERT_FALSE(rows.empty());
    EXPECT_NE(rows[0].find(c.expected), std::string::npos) << rows[0];
  }
  // The excess moves b; the next fill takes it up again when b is short.
  const std::string shifted = Rows(ListOne(Row("5", "D", "12345678901234567")))[0];
  // The 17-character a ends at column 39, so b starts at 40, yet c is back at 54.
  EXPECT_EQ(Column(shifted, "bb"), 40u);
  EXPECT_EQ(Column(shifted, "cc"), 54u);
  EXPECT_EQ(Column(shifted, "UU"), 110u);
}

TEST(ListCoefficients, ShowsTheCoefficientTextsAsWritten) {
  CoeffRecord r = Row("3", "D", "1.50");
  r.CoefA = 1.5;
  r.CoefBText = "1.5E-03";
  r.CoefB = 0.0015;
  const std::string line = Rows(ListOne(r))[0];
  // The listing shows the text as written, "1.50", not a number reformatted from CoefA.
  EXPECT_EQ(Column(line, "1.50 "), 23u);
  EXPECT_EQ(Column(line, "1.5E-03 "), 39u);
}

TEST(ListCoefficients, NoDataRowsGiveTheHeadersAndTheTerminatorLine) {
  Calibration s;
  s.gCoeff[0] = Row("", "NOTES", "a");
  s.gCoeff[1] = Row("77", "never listed");
  // Nothing here sets the count, and the expected listing holds only gCoeff[0]. Its empty channel
  // puts the description at column 6.
  EXPECT_EQ(ListCoefficients(s),
            kHeader +
                "     NOTES            a               bb             cc                dd           ee            ff"
                "         UU\r\n");
}

TEST(ListCoefficients, OneLinePerRowUpToTheCount) {
  Calibration s;
  for (int r = 0; r <= 100; ++r) s.gCoeff[r] = Row(std::to_string(r), "row " + std::to_string(r));
  s.gCoeffCount = 100;
  const std::vector<std::string> rows = Rows(ListCoefficients(s));
  ASSERT_EQ(rows.size(), 101u);
  // The three-character channel "100" moves the description to column 9.
  EXPECT_EQ(Column(rows[100], "row 100"), 9u);
}

}  // namespace
}  // namespace pindaro
