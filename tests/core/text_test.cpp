/*
 * Tests the text helpers: hex and decimal parsing, the 15-digit Str and Plain forms of doubles,
 * rounding to decimals, display patterns, readable excerpts and dates. The fast writers
 * WriteStrForm and WriteRoundedStrForm are held byte for byte to the general rule over edge cases
 * and seeded random values. RoundDecimal is held to RoundByText, which rounds printf's 15-digit
 * text with integer arithmetic. Dates are day counts whose 0.0 is 12/30/1899 0:00, with the time
 * as the fraction of a day.
 */
#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "core/ten_thousandths.h"
#include "core/text.h"

namespace pindaro {
namespace {

TEST(Hex, TextAndTwoDigit) {
  // HexText prints upper-case digits with no padding; TwoDigitHex pads to two digits.
  EXPECT_EQ(HexText(0), "0");
  EXPECT_EQ(HexText(28), "1C");
  EXPECT_EQ(HexText(255), "FF");
  EXPECT_EQ(HexText(0xDEADBEEF), "DEADBEEF");
  EXPECT_EQ(TwoDigitHex(5), "05");
  EXPECT_EQ(TwoDigitHex(0), "00");
  EXPECT_EQ(TwoDigitHex(0xC0), "C0");
}

TEST(Hex, LiteralValue) {
  const struct {
    const char* digits;
    std::int32_t value;
  } cases[] = {
      // clang-format off
      {"FFFF", -1},        {"FFFFFFFF", -1}, {"10000", 65536},  {"8000", -32768},
      {"7FFF", 32767},     {"G", 0},         {"", 0},           {"1F!", 31},
      {"ff", 255},         {"0FFFF", 65535}, {"80000000", INT32_MIN},
      {"123456789", 0x12345678},  // digits past the eighth are ignored
      {"1c", 28},          {"00008000", 32768},
  };
  // Up to four digits form a 16-bit value and take its sign: "FFFF" is -1 and "8000" is -32768.
  // Five or more digits are not sign-extended, so "0FFFF" is 65535. Reading stops at the first
  // non-hex character, so "1F!" is 31 and "G" is 0.
  for (const auto& c : cases) EXPECT_EQ(HexLiteralValue(c.digits), c.value) << c.digits;
}

TEST(Parsing, DecimalValue) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"28", 28},       {"1C", 1},          {"A", 0},         {"", 0},
      {"-5.5x", -5.5},  {"  \t12.25", 12.25}, {"+3", 3},      {".5", 0.5},
      {"5.", 5},        {"1.5E3", 1500},    {"2e-2,", 0.02},  {"7E", 7},
      {"7e+", 7},       {"-", 0},           {".", 0},         {"1,5", 1},
      {"-1.2345E-05", -1.2345e-05},         {"1e400", HUGE_VAL}, {"1e-400", 0},
      // clang-format on
  };
  // The longest leading number after blanks is read and the rest ignored. So "1C" and "1,5" are
  // both 1, and an exponent with no digits ("7E") leaves 7. No number gives 0, overflow gives
  // HUGE_VAL and underflow gives 0.
  for (const auto& c : cases) EXPECT_EQ(DecimalValue(c.text), c.value) << c.text;
}

TEST(Numbers, StrAndPlainFormsOfDouble) {
  const struct {
    double v;
    const char* str;
    const char* plain;
  } cases[] = {
      {0.0, " 0", "0"},
      {-0.0, " 0", "0"},
      {0.5, " .5", "0.5"},
      {-0.25, "-.25", "-0.25"},
      {12.0, " 12", "12"},
      {12.5, " 12.5", "12.5"},
      {28.0, " 28", "28"},
      {0.0001, " .0001", "0.0001"},
      {0.00001, " 1E-05", "1E-05"},
      {1.5e20, " 1.5E+20", "1.5E+20"},
      {-1.234e-7, "-1.234E-07", "-1.234E-07"},
      {1e15, " 1E+15", "1E+15"},
      {123456789012345.0, " 123456789012345", "123456789012345"},
      {0.1 + 0.2, " .3", "0.3"},  // 15 digits hide the binary tail
      {1.0 / 3.0, " .333333333333333", "0.333333333333333"},
      {-2.0 / 3.0, "-.666666666666667", "-0.666666666666667"},
      {107234.5, " 107234.5", "107234.5"},
      {1e300, " 1E+300", "1E+300"},
      {999999999999999.9, " 1E+15", "1E+15"},  // rounds up into the next decade
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StrForm(c.v), c.str) << c.v;
    EXPECT_EQ(PlainForm(c.v), c.plain) << c.v;
    char buf[kMaxStrForm];
    EXPECT_EQ(std::string(buf, WriteStrForm(buf, c.v)), c.str) << c.v;
  }
}

// Singles keep 7 significant digits: 1234567 prints whole, while 16777216 needs 8 and becomes
// 1.677722E+07.
TEST(Numbers, PlainFormOfSingle) {
  const struct {
    float v;
    const char* plain;
  } cases[] = {
      {0.1f, "0.1"},    {16777216.0f, "1.677722E+07"}, {1234567.0f, "1234567"},
      {-2.5f, "-2.5"},  {1.0f / 3.0f, "0.3333333"},    {3.14159265f, "3.141593"},
      {1e-5f, "1E-05"},
  };
  for (const auto& c : cases) EXPECT_EQ(PlainForm(c.v), c.plain) << c.v;
}

// The export's fast path must print exactly what the general rule prints.
TEST(Numbers, WriteStrFormAgreesWithStrForm) {
  // Fixed seeds make any failure repeat. The three kinds are values rounded to four decimals,
  // exact ten-thousandths up to 1e9, and values shrunk by up to 16 powers of ten.
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> wide(-1e10, 1e10);
  std::uniform_int_distribution<std::int64_t> counts(-10'000'000'000'000, 10'000'000'000'000);
  std::uniform_int_distribution<int> scale(0, 8);
  for (int i = 0; i < 100000; ++i) {
    double v;
    switch (i % 3) {
      case 0: v = RoundDecimal(wide(rng) / std::pow(10.0, scale(rng)), 4); break;
      case 1: v = static_cast<double>(counts(rng)) / 1e4; break;
      default: v = wide(rng) / std::pow(10.0, 2 * scale(rng)); break;
    }
    char buf[kMaxStrForm];
    ASSERT_EQ(std::string(buf, WriteStrForm(buf, v)), StrForm(v)) << v;
  }
}

// The export writes each plain value in one step; it must be, byte for byte,
// the Str form of the value rounded to four decimals.
std::string RoundedInOneStep(double v) {
  char buf[kMaxStrForm];
  return std::string(buf, WriteRoundedStrForm(buf, v));
}
std::string RoundedTheLongWay(double v) {
  char buf[kMaxStrForm];
  return std::string(buf, WriteStrForm(buf, RoundDecimal(v, 4)));
}

TEST(Numbers, RoundedStrFormInOneStepEdges) {
  const double cases[] = {
      // clang-format off
      0.0, -0.0, 0.00004, -0.00004, 0.00005, -0.00005, 0.00015, 1.00005, -1.00005, 2.71828, 0.1 + 0.2,
      // Ties and near-ties at the fourth decimal.
      0.12345, 0.123450000001, 0.123449999999, 12.34565, -12.34565, 1.5e-4, 2.5e-4,
      // Next to powers of ten, whole numbers and the point.
      9.99995, 9.99994999, 99999.99995, 999999.99995, 1e5, 1e-4, 0.9999, 0.99995, -0.99995,
      // The ends of the fast path: 1e9 and what rounds to it.
      999999999.9999, 999999999.99995, 999999999.99994, 1e9, -1e9, 1e9 + 1, 123456789.12345678,
      // Beyond it, tiny and not finite.
      1.5e20, -3e15, 1e-300, 5e-324, std::numeric_limits<double>::max(),
      std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
      // clang-format on
      std::numeric_limits<double>::quiet_NaN(),
  };
  for (const double v : cases) EXPECT_EQ(RoundedInOneStep(v), RoundedTheLongWay(v)) << v;
  // Powers of ten from 1e-20 to 1e20, each with its neighbours one step either side, its negative,
  // five times it and half of it.
  for (int k = -20; k <= 20; ++k) {
    const double p = std::pow(10.0, k);
    for (const double v : {p, std::nextafter(p, 0.0), std::nextafter(p, 2 * p), -p, 5 * p, 0.5 * p})
      EXPECT_EQ(RoundedInOneStep(v), RoundedTheLongWay(v)) << v;
  }
}

TEST(Numbers, RoundedStrFormInOneStepRandom) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-8, 11);
  std::uniform_int_distribution<std::int64_t> counts(-10'000'000'000'000, 10'000'000'000'000);
  std::uniform_int_distribution<std::uint64_t> bits;
  for (int i = 0; i < 2'000'000; ++i) {
    double v;
    switch (i % 4) {
      case 0: v = unit(rng) * std::pow(10.0, exponent(rng)); break;
      // Halfway between two ten-thousandths, and a hair either side.
      case 1: v = (static_cast<double>(counts(rng) / 1000) + 0.5) / 1e4; break;
      // One step off an exact ten-thousandth, upward when bit 3 of i is set and downward
      // otherwise.
      case 2: v = std::nextafter(static_cast<double>(counts(rng)) / 1e4, (i & 8) ? 1e300 : -1e300); break;
      default: {
        // Any 64-bit pattern, so NaNs, infinities and subnormals turn up as well.
        const std::uint64_t b = bits(rng);
        std::memcpy(&v, &b, sizeof v);
        break;
      }
    }
    ASSERT_EQ(RoundedInOneStep(v), RoundedTheLongWay(v)) << std::hexfloat << v;
  }
}

TEST(Numbers, Patterns) {
  const struct {
    double v;
    const char* pattern;
    const char* text;
  } cases[] = {
      // clang-format off
      {0.5, "#.0000", ".5000"},     {1.00005, "#.0000", "1.0001"},
      {2.675, "#.00", "2.68"},      {-0.00001, "#.00", ".00"},
      {-3.14159, "#.0000", "-3.1416"}, {-0.5, "#.0000", "-.5000"},
      {1234.5, "###.000", "1234.500"}, {0.5, "##0.##", "0.5"},
      {12.0, "##0.##", "12."},      {12.3456, "##0.##", "12.35"},
      {0.0, "##0.##", "0."},        {0.04, "##0.#", "0."},
      {0.05, "##0.#", "0.1"},       {2.5, "###0", "3"},
      {-2.5, "###0", "-3"},         {0.4, "###0", "0"},
      {-0.4, "###0", "0"},          {6.25, "##.0", "6.3"},
      {0.25, "##.0", ".3"},         {7.0, "00", "07"},
      {123.0, "00", "123"},         {9.999, "#.00", "10.00"},
      // clang-format on
      {1e20, "#.00", "100000000000000000000.00"},
      {0.1 + 0.2, "#.0000", ".3000"},
      {0.0, "#.0000", ".0000"},
      {0.0, "00", "00"},
  };
  // '0' always shows a digit and '#' only a needed one, so 7 with "00" is "07" but 123 is not cut.
  // Halves of the written decimal round away from zero, so 2.675 gives 2.68. A negative that
  // rounds to zero loses its sign, and the point stays even when no fraction digits remain.
  for (const auto& c : cases) EXPECT_EQ(FormatPattern(c.v, c.pattern), c.text) << c.v << ' ' << c.pattern;
}

// Rounds the written decimal half away from zero: 2.675 is stored a little below itself in binary,
// yet still gives 2.68.
TEST(Numbers, RoundDecimalExamples) {
  EXPECT_EQ(RoundDecimal(1.00005, 4), 1.0001);
  EXPECT_EQ(RoundDecimal(2.675, 2), 2.68);
  EXPECT_EQ(RoundDecimal(2.71828, 4), 2.7183);
  EXPECT_EQ(RoundDecimal(-3.14159, 4), -3.1416);
  EXPECT_EQ(RoundDecimal(-2.5, 0), -3.0);
  EXPECT_EQ(RoundDecimal(-1.00005, 4), -1.0001);
  EXPECT_EQ(RoundDecimal(0.00004, 4), 0.0);
  // A negative that rounds to zero comes back as +0.
  EXPECT_FALSE(std::signbit(RoundDecimal(-0.00004, 4)));
  EXPECT_EQ(RoundDecimal(99999.99995, 4), 100000.0);
  EXPECT_EQ(RoundDecimal(1.5e20, 4), 1.5e20);
  EXPECT_EQ(RoundDecimal(0.1 + 0.2, 4), 0.3);
  // Float arguments round and compare as floats.
  EXPECT_EQ(RoundDecimal(1.0005f, 3), 1.001f);
  EXPECT_EQ(RoundDecimal(-2.0625f, 3), -2.063f);
  EXPECT_EQ(RoundDecimal(0.1f, 3), 0.1f);
}

// Rounds as written down by hand: the value's 15-digit text from printf,
// cut with integer arithmetic, read back with strtod.
double RoundByText(double v, int decimals) {
  // %.14e gives a digit, the point, 14 digits, 'e' and a signed exponent. So m takes p[0] and p[2]
  // to p[15], and atoi reads the exponent at p+17.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", v);
  const bool neg = buf[0] == '-';
  const char* p = buf + (neg ? 1 : 0);
  std::int64_t m = p[0] - '0';
  for (int i = 2; i < 16; ++i) m = m * 10 + (p[i] - '0');
  const int exp = std::atoi(p + 17);
  const int shift = exp - 14 + decimals;  // m x 10^shift units of 10^-decimals
  // At or above zero no digit falls below the kept place, so the 15-digit text is read back whole.
  if (shift >= 0) return std::strtod(buf, nullptr);
  // m is under 10^15, so past 16 places it rounds to zero; a larger divisor would also overflow
  // int64.
  if (-shift > 16) return 0.0;
  std::int64_t div = 1;
  for (int i = 0; i < -shift; ++i) div *= 10;
  std::int64_t q = m / div;
  // m is the magnitude, so rounding a remainder of half or more upward is half away from zero. For
  // example, 2.675 to 2 places has m = 267500000000000 and shift -12. Then q = 267 with remainder
  // exactly half of 10^12, so q becomes 268, read back as 2.68.
  if ((m % div) * 2 >= div) ++q;
  // Zero is returned unsigned, matching RoundDecimal on small negatives.
  if (q == 0) return 0.0;
  std::snprintf(buf, sizeof buf, "%s%" PRId64 "e-%d", neg ? "-" : "", q, decimals);
  return std::strtod(buf, nullptr);
}

TEST(Numbers, RoundDecimalMatchesHandRounding) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::uniform_int_distribution<int> mag(-6, 12);
  std::uniform_int_distribution<std::int64_t> ties(-99'999'999'999, 99'999'999'999);
  for (int i = 0; i < 200000; ++i) {
    const int d = i % 5;
    double v;
    if (i % 2 == 0) {
      v = unit(rng) * std::pow(10.0, mag(rng));  // anywhere, including past the fast range
    } else {
      // Written halves ("x.xxxx5"), mostly below the double's binary value or
      // above it: the cases where binary and decimal rounding part ways.
      v = (static_cast<double>(ties(rng)) * 10 + 5) / std::pow(10.0, d + 1);
    }
    ASSERT_EQ(RoundDecimal(v, d), RoundByText(v, d)) << v << " to " << d;
  }
}

// The fast rounding leaves a value to the 15-digit path only within a narrow
// margin of a half, narrower for small values: the doubles a few units in the
// last place either side of written halves, and of halves in binary, are
// where a margin too narrow would show.
TEST(Numbers, RoundDecimalNextToHalves) {
  std::mt19937_64 rng(5);
  std::uniform_int_distribution<int> mag(-8, 12);
  std::uniform_int_distribution<std::int64_t> digits(1, 99'999'999'999'999);
  std::uniform_int_distribution<int> steps(0, 40);
  for (int i = 0; i < 300000; ++i) {
    const int d = i % 5;
    const double scale = std::pow(10.0, mag(rng));
    // (N + 0.5) × 10^-d lies halfway between two d-decimal values.
    double v = (static_cast<double>(digits(rng) % 1'000'000'000'000) + 0.5) * std::pow(10.0, -d);
    // In two cases of three, fmod by a random power of ten shrinks the value, and odd i adds half
    // a unit back.
    v = i % 3 == 0 ? v : std::fmod(v, scale) + (i % 2 ? 0.5 : 0.0) * std::pow(10.0, -d);
    // Up to 40 steps of one unit in the last place, into the margin being tested.
    for (int s = steps(rng); s > 0; --s) v = std::nextafter(v, (i & 4) ? 1e300 : -1e300);
    if (i & 8) v = -v;
    ASSERT_EQ(RoundDecimal(v, d), RoundByText(v, d)) << std::hexfloat << v << " to " << d;
    // The one-step writer rounds to four decimals only, so it is checked only when d is 4.
    if (d == 4) {
      ASSERT_EQ(RoundedInOneStep(v), RoundedTheLongWay(v)) << std::hexfloat << v;
    }
  }
}

TEST(Characters, ReadableExcerpt) {
  const std::string forty(40, 'x');
  const struct {
    std::string text;
    std::size_t max;
    std::string shown;
  } cases[] = {
      {"abc", 40, "abc"},
      {std::string("a\0b", 3), 40, R"(a\0b)"},
      {"\t\r\n\x01\x1B\x7F", 40, R"(\t\r\n\x01\x1B\x7F)"},
      {"\xC2\x85 \xC2\xA0", 40, "\\u0085 \xC2\xA0"},  // C1 control escaped, no-break space kept
      {"a\xFF\xC2"
       "b",
       40, R"(a\xFF\xC2b)"},               // not UTF-8
      {R"(C:\dir\0)", 40, R"(C:\dir\0)"},  // backslashes stay: escaping twice is harmless
      {forty, 40, forty},
      {forty + "y", 40, forty + "..."},
      {"\xC2\xB0\xE2\x80\x93\xF0\x9F\x9A\x80!", 3, "\xC2\xB0\xE2\x80\x93\xF0\x9F\x9A\x80..."},
      {"abc\x01", 4, "abc..."},  // an escape is never split
      {"abc\x01", 7, R"(abc\x01)"},
      {std::string(100'000, 'z'), std::string::npos, std::string(100'000, 'z')},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadableExcerpt(c.text, c.max), c.shown) << c.text;
}

TEST(Dates, UnixToDateAndRecordTimes) {
  EXPECT_EQ(FormatDateMDY(UnixToDate(0)), "1/1/1970 0:00:00");
  EXPECT_EQ(FormatDateMDY(UnixToDate(86399)), "1/1/1970 23:59:59");
  EXPECT_EQ(FormatDateMDY(UnixToDate(-1)), "12/31/1969 23:59:59");
  EXPECT_EQ(FormatDateMDY(UnixToDate(90010)), "1/2/1970 1:00:10");
  EXPECT_EQ(FormatDateMDY(UnixToDate(INT32_MAX)), "1/19/2038 3:14:07");
  EXPECT_EQ(FormatDateMDY(UnixToDate(INT32_MIN)), "12/13/1901 20:45:52");
  EXPECT_EQ(FormatDateMDY(0.0), "12/30/1899 0:00:00");
  // The day is the floor of the value and the fraction is the time, so -0.5 falls at noon on the
  // day before.
  EXPECT_EQ(FormatDateMDY(-0.5), "12/29/1899 12:00:00");
  EXPECT_EQ(FormatDateMDY(UnixToDate(951782400)), "2/29/2000 0:00:00");
  const CivilTime c = DateToCivil(UnixToDate(90010));
  EXPECT_EQ(c.year, 1970);
  EXPECT_EQ(c.month, 1);
  EXPECT_EQ(c.day, 2);
  EXPECT_EQ(c.hour, 1);
  EXPECT_EQ(c.minute, 0);
  EXPECT_EQ(c.second, 10);

  // Times built by adding intervals drift below the whole second in binary.
  const double start = UnixToDate(90010);
  // Adds k intervals of 60 seconds; the text must still end ":10" after 5000 steps, so it rounds
  // to the second rather than cutting to ":09".
  for (std::int64_t k = 0; k < 5000; ++k) {
    const std::int64_t s = 90010 + 60 * k;
    const std::string expected = FormatDateMDY(UnixToDate(static_cast<std::int32_t>(s)));
    ASSERT_EQ(FormatDateMDY(WodRecordTime(start, 60, k)), expected) << k;
    ASSERT_EQ(expected.substr(expected.size() - 3), ":10") << k;
  }
  std::string out = "t,";
  // Appends after what the string already holds.
  AppendDateMDY(out, start);
  EXPECT_EQ(out, "t,1/2/1970 1:00:10");
}

// Midnight prints the date alone. AP and A give AM or PM, while ap and a give am or pm; with them
// h is a 12-hour clock, and without them hh gives 14. Quoted text is copied and '' is one quote.
// Here t prints nothing, zzz gives milliseconds and zz gives one digit.
TEST(Dates, GeneralDateText) {
  const double t = UnixToDate(90010);  // Friday 2 January 1970, 01:00:10
  const double pm = UnixToDate(90010 + 13 * 3600);
  const double midnight = UnixToDate(86400);
  const struct {
    double date;
    const char* dateFormat;
    const char* timeFormat;
    const char* text;
  } cases[] = {
      {t, "M/d/yyyy", "h:mm:ss AP", "1/2/1970 1:00:10 AM"},
      {midnight, "M/d/yyyy", "h:mm:ss AP", "1/2/1970"},
      {pm, "M/d/yyyy", "h:mm:ss AP", "1/2/1970 2:00:10 PM"},
      {pm, "dd.MM.yy", "HH:mm:ss", "02.01.70 14:00:10"},
      {pm, "dd.MM.yy", "hh:mm:ss", "02.01.70 14:00:10"},
      {t, "dddd, MMMM d, yyyy", "h:mm:ss ap t", "Friday, January 2, 1970 1:00:10 am"},
      {t, "ddd d MMM yyyy", "tttt h:mm:ss.zzz", "Fri 2 Jan 1970 1:00:10.000"},
      {t, "d/M/yyyy", "H:mm:ss.zz", "2/1/1970 1:00:10.0"},
      {t, "d 'de' MMMM 'o''clock'", "H'h'mm", "2 de January o'clock 1h00"},
      {UnixToDate(12 * 3600), "yyyy-MM-dd", "h:mm a", "1970-01-01 12:00 pm"},
      {UnixToDate(30), "yyyy-MM-dd", "h:mm:ss A", "1970-01-01 12:00:30 AM"},
  };
  for (const auto& c : cases) EXPECT_EQ(GeneralDateText(c.date, c.dateFormat, c.timeFormat), c.text) << c.text;
}

}  // namespace
}  // namespace pindaro
