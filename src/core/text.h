// Text conventions of the program: hex texts, number parsing, number and date
// renderings. Every value the program shows or writes passes through here.
//
// Rounding is decimal, as a person reads the number: a Double is first taken in
// its shortest decimal form of at most 15 significant digits (7 for a Single),
// and that text is rounded half away from zero. So 1.00005 rounds to 1.0001 and
// 2.675 to 2.68, whatever binary value lies underneath.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pindaro {

// ---- Hex and parsing -------------------------------------------------------

// Upper-case hex digits without leading zeros: 0 -> "0", 28 -> "1C", 255 -> "FF".
std::string HexText(std::uint32_t value);
// Hex text with one zero in front below 16: 5 -> "05".
std::string TwoDigitHex(std::uint8_t value);
// Value of "&H" followed by `digits`: parsing stops at the first non-hex
// character; up to four digits give a 16-bit two's-complement value, five to
// eight a 32-bit one (FFFF -> -1, 10000 -> 65536, FFFFFFFF -> -1); no digit
// gives 0. Digits beyond the eighth are ignored.
std::int32_t HexLiteralValue(std::string_view digits);
// Leading blanks and tabs skipped, then the number formed by sign, digits,
// point and an exponent (E or e, counted only when a digit follows), stopping
// at the first other character ("28" -> 28, "1C" -> 1, "A" -> 0, "-5.5x" ->
// -5.5). The point is always '.', whatever the locale.
double DecimalValue(std::string_view text);

// ---- Numbers -----------------------------------------------------------------

// Str form: leading blank for zero and positive values, minus sign otherwise;
// shortest form up to 15 (Double) or 7 (Single) significant digits; no zero
// before the point below 1 in magnitude; exponent form (1E-05, 1.5E+20) when the
// decimal exponent is below -4 or at least the digit count.
std::string StrForm(double value);
// A Single's Str form is never shown: deleted, so that a float is not taken
// silently to a Double's 15 digits.
std::string StrForm(float value) = delete;
// The Str form written at `p`, which has room for kMaxStrForm bytes; returns
// the end. WriteRoundedStrForm (core/ten_thousandths.h) writes the Str form of
// RoundDecimal(value, 4) in one step.
inline constexpr std::size_t kMaxStrForm = 48;
char* WriteStrForm(char* p, double value);
// As the Str form without the leading blank and with a zero before the point.
std::string PlainForm(double value);
// The same written at `p`, which has room for kMaxStrForm + 1 bytes.
char* WritePlainForm(char* p, double value);
std::string PlainForm(float value);

// Renders `value` with one of the patterns "#.0000", "#.00", "###.000",
// "##0.##", "##0.#", "###0", "##.0", "00" (and others of the same kind: '0' a
// digit always shown, '#' one shown only when needed, '.' the point; other
// characters are ignored). Every place after the point counts for rounding;
// the point shows whenever the pattern has one ("##0.##" of 12 gives "12.");
// a value that rounds to zero shows no minus sign.
std::string FormatPattern(double value, std::string_view pattern);
// As StrForm: no Single goes through a pattern.
std::string FormatPattern(float value, std::string_view pattern) = delete;

// Appends `field` as one field of a delimited file (RFC 4180): quoted, with
// inner quotes doubled, when it holds the delimiter, a quote, CR or LF.
void AppendCsvField(std::string& out, std::string_view field, char delimiter = ',');

// Rounds to `decimals` places exactly as rendering through a pattern with that
// many decimals and reading the text back would.
double RoundDecimal(double value, int decimals);
// How near a half a scaled value t (below 1e13) may lie before the fast
// rounding above must leave it to the 15-digit path: twice the bound on the
// two errors, and never more than the 0.02 that covers the whole range.
inline double HalfMargin(double t) { return t * 1e-14 < 0.02 ? t * 1e-14 : 0.02; }
float RoundDecimal(float value, int decimals);

// ---- Characters --------------------------------------------------------------

// Length of the valid UTF-8 sequence starting at s[i], or 0 when there is none
// (overlong forms, surrogates and values above U+10FFFF count as invalid).
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i);
bool IsValidUtf8(std::string_view s);

// Text as a message may show it: control characters as escapes (\0 \t \n \r,
// others \x01 .. \x1F and \x7F, C1 controls \u0080 .. \u009F) and bytes that
// are not UTF-8 as \xNN. Backslashes stay as they are, so escaping an escaped
// text again changes nothing. At most `maxChars` characters are kept, an
// escape counting as the characters it shows and never split; "..." follows
// when some were dropped. std::string_view::npos keeps everything.
std::string ReadableExcerpt(std::string_view text, std::size_t maxChars);

// ---- Dates -------------------------------------------------------------------
// A Date is a Double counting days since 1899-12-30 00:00.

inline constexpr double kUnixEpochDate = 25569.0;

// 25569 + n / 86400, no time zone applied.
double UnixToDate(std::int32_t seconds);
// Time of WOD record k: start + k * interval / 86400.
double WodRecordTime(double startTime, std::int32_t interval, std::int64_t k);

// "m/d/yyyy h:mm:ss", rounded to the nearest second, so that times built by
// adding intervals never show a second too few.
std::string FormatDateMDY(double date);
void AppendDateMDY(std::string& out, double date);
// The same written at `p`, which has room for kMaxDateMDY bytes; returns the end.
inline constexpr std::size_t kMaxDateMDY = 48;
char* WriteDateMDY(char* p, double date);

// ISO 8601 UTC with seconds, "2001-09-09T01:46:40Z", for seconds since
// 1970-01-01 00:00 UTC; written at `p`, which has room for kMaxIsoUtc bytes.
inline constexpr std::size_t kMaxIsoUtc = 32;
char* WriteIsoUtc(char* p, std::int64_t unixSeconds);
std::string IsoUtcText(std::int64_t unixSeconds);
// The same of a time in ms, with three decimals: "2024-03-10T09:53:03.250Z";
// kMaxIsoUtc + 4 bytes at `p` at most.
char* WriteIsoUtcMs(char* p, std::int64_t unixMs);
std::string IsoUtcMsText(std::int64_t unixMs);
// Whether a time in ms falls in years 0 to 9999, the only years that form
// writes as four digits.
constexpr bool IsoYearsHold(std::int64_t unixMs) {
  return unixMs >= -62'167'219'200'000 && unixMs <= 253'402'300'799'999;
}
// The seconds of that form, read strictly (four-digit year, a real calendar
// day, 00:00:00 to 23:59:59, the T and the Z); none for anything else.
std::optional<std::int64_t> ParseIsoUtc(std::string_view text);

// The locale's short date, one blank and its long time; a Date without a time
// part shows the date alone. The formats use the tokens d dd ddd dddd M MM MMM
// MMMM yy yyyy h hh H HH m mm s ss z zzz AP ap A a and '...' for literal text
// ('' is a quote); names are English, h and hh count 1..12 when the format
// has an AM/PM token. Time-zone tokens (t to tttt) show nothing, since a Date
// carries no zone, and blanks they leave at either end are dropped.
std::string GeneralDateText(double date, std::string_view shortDateFormat, std::string_view longTimeFormat);

// Broken-down civil time of a Date, rounded to the nearest second (proleptic
// Gregorian calendar; a negative Date counts back whole days and forward
// within the day).
struct CivilTime {
  int year, month, day, hour, minute, second;
};
CivilTime DateToCivil(double date);

}  // namespace pindaro
