/*
 * Tests the calibration conversions. ConvertWodChannel evaluates the row's polynomial a + b·x + …
 * + f·x⁵ in the unsigned count x = low + 256·high and rounds it to four decimals.
 * ConvertDualRangeChannel checks a second channel, two rows further on, to decide whether to use
 * an alternate row. ConvertWodPosition takes a record position from SharedState's channel ids and
 * dispatches to one of them. Results come back through a reference.
 */
#include <gtest/gtest.h>

#include <array>

#include "calibration/conversion.h"
#include "coeff_rows.h"

namespace pindaro {
namespace {

using testing::Coefs;
using testing::Set;

double Wod(const SharedState& s, int row, int low, int high) {
  // Starting at -999 shows whether a call left the result unwritten.
  double result = -999;
  ConvertWodChannel(s.calibration, row, result, static_cast<std::uint8_t>(low), static_cast<std::uint8_t>(high));
  return result;
}

TEST(ConvertWodChannel, PolynomialOfTheUnsignedCountRoundedToFourDecimals) {
  struct Case {
    Coefs c;
    int low, high;
    double expected;
  };
  // Example: bytes 2,1 give 2 + 256·1 = 258, and 1 + 0.5·258 = 130. The later rows exercise each
  // power up to f·x⁵ at its largest.
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0}, 77, 200, 0},
      {{1, 0.5, 0, 0, 0, 0}, 2, 1, 130},
      {{2.71828, 0, 0, 0, 0, 0}, 9, 9, 2.7183},
      {{-3.14159, 0, 0, 0, 0, 0}, 9, 9, -3.1416},
      {{0.00005, 0, 0, 0, 0, 0}, 0, 0, 0.0001},  // halves away from zero
      {{-0.00005, 0, 0, 0, 0, 0}, 0, 0, -0.0001},
      {{0, 1, 0, 0, 0, 0}, 0, 128, 32768},  // counts above 32767 stay positive
      {{0, 1, 0, 0, 0, 0}, 255, 255, 65535},
      {{0, 0, 1, 0, 0, 0}, 255, 255, 4294836225.0},
      {{0, 0, 0, 1, 0, 0}, 0xE8, 0x03, 1e9},
      {{0, 0, 0, 0, 1, 0}, 100, 0, 1e8},
      {{0, 0, 0, 0, 0, 1}, 10, 0, 1e5},
      {{-50.2, 0.0512, -1.2e-06, 0, 0, 0}, 0xD0, 0x07, -50.2 + 0.0512 * 2000 - 1.2e-06 * 4e6},
      {{1, 2, 3, 4, 5, 6}, 2, 0, 1 + 4 + 12 + 32 + 80 + 192},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.low << "," << c.high << " -> " << c.expected);
    SharedState s;
    Set(s.calibration.gCoeff[17], c.c);
    EXPECT_DOUBLE_EQ(Wod(s, 17, c.low, c.high), c.expected);
  }
}

TEST(ConvertWodChannel, RowsOutsideTheTableActAsBlank) {
  SharedState s;
  for (CoeffRecord& r : s.calibration.gCoeff) Set(r, {5, 1, 0, 0, 0, 0});
  // Rows 0 to 100 are valid, so row 100 gives 5 + 1·1 = 6; any row outside reads as all-zero
  // coefficients.
  EXPECT_EQ(Wod(s, 100, 1, 0), 6);
  for (const int row : {-1, 101, 255, -32768}) EXPECT_EQ(Wod(s, row, 1, 0), 0) << row;
}

// Row 28 is the channel, row 30 the one that picks the range.
struct DualCase {
  const char* name;
  double own;    // constant of row 28
  double other;  // constant of row 30
  Coefs alt0, alt1;
  double expected;
};

TEST(ConvertDualRangeChannel, OtherChannelAbove800SwitchesToAnAlternateRow) {
  const Coefs alt0 = {0.123456, 0, 0, 0, 0, 0};
  const Coefs alt1 = {17.456, 0, 0, 0, 0, 0};
  const Coefs blank = {};
  // The other channel above 800, after four-decimal rounding, switches rows. The own value,
  // rounded the same way, then picks the alternate: below 23 it takes alternate row 1 rounded to
  // two decimals, otherwise row 0 rounded to four.
  const DualCase cases[] = {
      {"other 800 keeps the own row", 5, 800, alt0, alt1, 5},
      {"other 800.00004 rounds to 800", 5, 800.00004, alt0, alt1, 5},
      {"other 800.0001 switches", 5, 800.0001, alt0, alt1, 17.46},
      {"own 22.9999 takes row 1 with two decimals", 22.9999, 900, alt0, alt1, 17.46},
      {"own 22.99996 rounds to 23", 22.99996, 900, alt0, alt1, 0.1235},
      {"own 23 takes row 0 with four decimals", 23, 900, alt0, alt1, 0.1235},
      {"blank alternates give 0 (low)", 1, 900, blank, blank, 0},
      {"blank alternates give 0 (high)", 30, 900, blank, blank, 0},
  };
  for (const DualCase& c : cases) {
    SCOPED_TRACE(c.name);
    SharedState s;
    Set(s.calibration.gCoeff[28], {c.own, 0, 0, 0, 0, 0});
    Set(s.calibration.gCoeff[30], {c.other, 0, 0, 0, 0, 0});
    Set(s.calibration.gCoeffAlt[0], c.alt0);
    Set(s.calibration.gCoeffAlt[1], c.alt1);
    double result = -999;
    // Arguments after the result are own low, own high, other low, other high.
    ConvertDualRangeChannel(s.calibration, 28, result, 1, 2, 3, 4);
    EXPECT_DOUBLE_EQ(result, c.expected);
  }
}

TEST(ConvertDualRangeChannel, AllThreePolynomialsTakeTheUnsignedRawCounts) {
  SharedState s;
  Set(s.calibration.gCoeff[28], {0, 0.001, 0, 0, 0, 0});  // 40000 counts -> 40
  Set(s.calibration.gCoeff[30], {0, 0.025, 0, 0, 0, 0});  // 32768 counts -> 819.2
  Set(s.calibration.gCoeffAlt[0], {0, 1, 0, 0, 0, 0});
  Set(s.calibration.gCoeffAlt[1], {0, 2, 0, 0, 0, 0});
  double result = 0;
  // Other 32768·0.025 = 819.2 > 800, and own 40000·0.001 = 40 ≥ 23, so alternate row 0 gives
  // 1·40000. The alternate polynomial takes the raw count, not the own value.
  ConvertDualRangeChannel(s.calibration, 28, result, 0x40, 0x9C, 0x00, 0x80);  // 40000, 32768
  EXPECT_EQ(result, 40000);
  // Other 65535·0.025 is far above 800; own 10 < 23 picks alternate row 1: 2·10000 = 20000.
  ConvertDualRangeChannel(s.calibration, 28, result, 0x10, 0x27, 0xFF, 0xFF);  // 10000 -> 10 < 23
  EXPECT_EQ(result, 20000);
  ConvertDualRangeChannel(s.calibration, 28, result, 0x10, 0x27, 0x00, 0x7D);  // other 32000 -> 800
  EXPECT_EQ(result, 10);
}

// Other bytes 0x40,0x1F give 8000·0.1 = 800, never above, so every sampled count must match the
// plain conversion exactly.
TEST(ConvertDualRangeChannel, MatchesTheOrdinaryConversionUpTo800) {
  SharedState s;
  Set(s.calibration.gCoeff[40], {-12.5, 0.0371, 2.5e-06, -1e-10, 0, 0});
  Set(s.calibration.gCoeff[42], {0, 0.1, 0, 0, 0, 0});
  Set(s.calibration.gCoeffAlt[0], {99, 0, 0, 0, 0, 0});
  Set(s.calibration.gCoeffAlt[1], {99, 0, 0, 0, 0, 0});
  for (int raw = 0; raw < 65536; raw += 331) {
    double dual = 0;
    ConvertDualRangeChannel(s.calibration, 40, dual, raw & 0xFF, raw >> 8, 0x40, 0x1F);  // other 800
    EXPECT_EQ(dual, Wod(s, 40, raw & 0xFF, raw >> 8)) << raw;
  }
}

TEST(ConvertDualRangeChannel, RowsOutsideTheTableActAsBlank) {
  SharedState s;
  for (CoeffRecord& r : s.calibration.gCoeff) Set(r, {900, 0, 0, 0, 0, 0});
  Set(s.calibration.gCoeffAlt[0], {7, 0, 0, 0, 0, 0});
  Set(s.calibration.gCoeffAlt[1], {7, 0, 0, 0, 0, 0});
  struct Case {
    int row;
    double expected;
  };
  // 98 reads row 100 (other above 800); 99 and 100 lack the other row (0); 101 has neither.
  for (const Case c : {Case{98, 7}, Case{99, 900}, Case{100, 900}, Case{101, 0}, Case{-2, 7}, Case{-3, 0}}) {
    double result = -1;
    ConvertDualRangeChannel(s.calibration, c.row, result, 0, 0, 0, 0);
    EXPECT_EQ(result, c.expected) << c.row;
  }
}

TEST(ConvertWodPosition, PicksTheRoutineByChannelIdAndReadsMissingBytesAsZero) {
  SharedState s;
  for (int r = 0; r <= 100; ++r) Set(s.calibration.gCoeff[r], {static_cast<double>(r), 1, 0, 0, 0, 0});
  Set(s.calibration.gCoeff[30], {0, 1, 0, 0, 0, 0});
  Set(s.calibration.gCoeffAlt[0], {0, 2, 0, 0, 0, 0});
  Set(s.calibration.gCoeffAlt[1], {0, 3, 0, 0, 0, 0});
  // Positions: 1 -> id 3, 2 -> id 28, 3 -> id 7, 4 -> id 30, 5 -> id 200.
  const std::int16_t ids[] = {3, 28, 7, 30, 200};
  // Position p uses bytes 2(p-1) and 2p-1 of the record; index 0 of gChannelIds is unused here.
  for (int p = 1; p <= 5; ++p) s.loaded.gChannelIds[p] = ids[p - 1];
  // Position 1 reads 0x10 = 16, position 2 reads 32, position 3 reads 48, and position 4 reads
  // 0x0321 = 801.
  const ByteString record = {0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x21, 0x03, 0x05, 0x00};
  EXPECT_EQ(ConvertWodPosition(s, record, 1), 3 + 16);
  // Id 28 takes the dual-range path: its other count, 801 from position 4, is above 800, and own
  // 28 + 32 ≥ 23, so alternate row 0 gives 2·32.
  EXPECT_EQ(ConvertWodPosition(s, record, 2), 2 * 32);  // other = 0x321 = 801 -> alt row 0
  EXPECT_EQ(ConvertWodPosition(s, record, 3), 7 + 48);
  EXPECT_EQ(ConvertWodPosition(s, record, 5), 0);  // id without a row
  EXPECT_EQ(ConvertWodPosition(s, record, 0), 0);
  EXPECT_EQ(ConvertWodPosition(s, record, 101), 0);
  // A short record: position 2's other channel lies beyond it and reads 0.
  const ByteString shortRecord = {0x10, 0x00, 0x20};
  // Position 2 has only its low byte, so own count 32 and other 0 keep row 28: 28 + 32. Position 3
  // lies wholly past the end and reads count 0.
  EXPECT_EQ(ConvertWodPosition(s, shortRecord, 2), 28 + 32);
  EXPECT_EQ(ConvertWodPosition(s, shortRecord, 3), 7);
}

}  // namespace
}  // namespace pindaro
