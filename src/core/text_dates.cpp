// The date renderings of the text conventions; numbers, hex and characters are
// in text.cpp.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/text.h"

namespace pindaro {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Divides rounding toward negative infinity, where C++ division truncates toward zero:
// FloorDiv(-1, 86400) is -1, not 0. The remainder a - q * b then always takes b's sign, so a
// second of the day stays in 0..86399 before the epoch too.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Date rounded to whole seconds since 1899-12-30 00:00.
std::int64_t DateSeconds(double date) {
  // A NaN or infinite Date reads as 0 seconds, which is 1899-12-30 00:00.
  if (!std::isfinite(date)) return 0;
  // The clamp keeps llround's result within int64. Rounding half away from zero gives the nearest
  // second that the header promises.
  const double s = std::clamp(date * 86400.0, -9.0e15, 9.0e15);
  return std::llround(s);
}

// Days since 1970-01-01 to the proleptic Gregorian calendar (H. Hinnant).
void CivilFromDays(std::int64_t z, int& year, int& month, int& day) {
  // Moves the count to start at 0000-03-01, so a leap day falls at the end of its year. An era is
  // 400 years of 146097 days. Example: z = 0 gives era 4, doe 135080, yoe 369, doy 306, mp 10, so
  // the result is 1970-01-01.
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// Twelve bytes hold any int with its sign.
char* WriteInt(char* p, int v) { return std::to_chars(p, p + 12, v).ptr; }

// Writes only the last two decimal digits, zero-padded: 5 gives "05" and 123 gives "23". It
// expects v not to be negative.
char* Write2(char* p, int v) {
  *p++ = char('0' + v / 10 % 10);
  *p++ = char('0' + v % 10);
  return p;
}

// The sign goes before the padding, so -5 gives "-0005". Years past 9999 keep all their digits:
// 12345 gives "12345".
char* WriteYear4(char* p, int y) {
  if (y < 0) {
    *p++ = '-';
    y = -y;
  }
  if (y < 1000) *p++ = '0';
  if (y < 100) *p++ = '0';
  if (y < 10) *p++ = '0';
  return WriteInt(p, y);
}

// Indexed by weekday with 0 as Sunday. kMonthNames is indexed by month - 1.
constexpr const char* kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr const char* kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                       "July",    "August",   "September", "October", "November", "December"};

// Does the format show AM/PM (outside quoted text)? Then h and hh count 1..12.
bool HasAmPm(std::string_view fmt) {
  // A quote toggles literal text. Any lone 'a' or 'A' outside quotes counts as an AM/PM token.
  bool quoted = false;
  for (char c : fmt) {
    if (c == '\'')
      quoted = !quoted;
    else if (!quoted && (c == 'a' || c == 'A'))
      return true;
  }
  return false;
}

void TrimBlanks(std::string& s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) {
    s.clear();
    return;
  }
  // The tail goes first so that b still indexes the first non-blank. Only spaces are trimmed, not
  // tabs.
  s.erase(s.find_last_not_of(' ') + 1);
  s.erase(0, b);
}

// Renders a date or time format of the toolkit's locale (its token set);
// time-zone tokens render nothing since Dates carry no zone.
std::string RenderLocaleFormat(const CivilTime& c, int weekday, std::string_view fmt) {
  // Computed over the whole format, so an h placed before the AM/PM token also counts 1..12.
  const bool twelve = HasAmPm(fmt);
  std::string out;
  char buf[16];
  auto num = [&](int v, bool two) {
    char* e = two ? Write2(buf, v) : WriteInt(buf, v);
    out.append(buf, e);
  };
  const std::size_t size = fmt.size();
  for (std::size_t i = 0; i < size;) {
    const char ch = fmt[i];
    // An unterminated quote runs to the end of the format.
    if (ch == '\'') {  // literal text; '' is a quote inside or outside it
      if (i + 1 < size && fmt[i + 1] == '\'') {
        out += '\'';
        i += 2;
        continue;
      }
      for (++i; i < size; ++i) {
        if (fmt[i] != '\'') {
          out += fmt[i];
        } else if (i + 1 < size && fmt[i + 1] == '\'') {
          out += '\'';
          ++i;
        } else {
          ++i;
          break;
        }
      }
      continue;
    }
    // rep is the length of the run of one letter. Each case caps it, and the rest starts a new
    // token: "ddddd" renders as dddd followed by d.
    std::size_t rep = 1;
    while (i + rep < size && fmt[i + rep] == ch) ++rep;
    switch (ch) {
      case 'd':
        rep = std::min<std::size_t>(rep, 4);
        if (rep == 4)
          out += kDayNames[weekday];
        else if (rep == 3)
          out.append(kDayNames[weekday], 3);
        else
          num(c.day, rep == 2);
        break;
      case 'M':
        rep = std::min<std::size_t>(rep, 4);
        if (rep == 4)
          out += kMonthNames[c.month - 1];
        else if (rep == 3)
          out.append(kMonthNames[c.month - 1], 3);
        else
          num(c.month, rep == 2);
        break;
      case 'y':
        if (rep >= 4) {
          rep = 4;
          out.append(buf, WriteYear4(buf, c.year));
        } else if (rep >= 2) {
          rep = 2;
          // Two digits of the year, kept non-negative for years below zero: year -1 shows "99".
          num(static_cast<int>(((c.year % 100) + 100) % 100), true);
        } else {
          // A single y is copied as a letter. So "yyy" gives the two-digit year followed by 'y'.
          out += ch;
        }
        break;
      case 'h':
      case 'H': {
        rep = std::min<std::size_t>(rep, 2);
        int h = c.hour;
        // Hours 0 and 12 show 12, and hour 13 shows 1.
        if (ch == 'h' && twelve) h = h % 12 == 0 ? 12 : h % 12;
        num(h, rep == 2);
        break;
      }
      case 'm':
        rep = std::min<std::size_t>(rep, 2);
        num(c.minute, rep == 2);
        break;
      case 's':
        rep = std::min<std::size_t>(rep, 2);
        num(c.second, rep == 2);
        break;
      case 'z':                               // milliseconds: Dates are shown to the whole second
        rep = std::min<std::size_t>(rep, 3);  // z and zz: no trailing zeros
        // Only z, zz and zzz exist here: "z" and "zz" give "0", "zzz" gives "000".
        out += rep == 3 ? "000" : "0";
        break;
      case 'a':
      case 'A':
        // "ap" or "AP" is consumed as one token. The case of the output follows the first letter
        // only.
        rep = i + 1 < size && (fmt[i + 1] == 'p' || fmt[i + 1] == 'P') ? 2 : 1;
        if (ch == 'A')
          out += c.hour < 12 ? "AM" : "PM";
        else
          out += c.hour < 12 ? "am" : "pm";
        break;
      // Up to four t's are consumed and render nothing.
      case 't': rep = std::min<std::size_t>(rep, 4); break;
      // Any other character, letters included, is copied one at a time.
      default:
        rep = 1;
        out += ch;
        break;
    }
    i += rep;
  }
  TrimBlanks(out);
  return out;
}

}  // namespace

double UnixToDate(std::int32_t seconds) { return kUnixEpochDate + seconds / 86400.0; }

double WodRecordTime(double startTime, std::int32_t interval, std::int64_t k) {
  // k * interval is a 64-bit product. Example: k = 3 and interval = 600 give 1800 s, which is
  // 0.0208333 of a day.
  return startTime + static_cast<double>(k * interval) / 86400.0;
}

CivilTime DateToCivil(double date) {
  const std::int64_t total = DateSeconds(date);
  // Floor division keeps sod in 0..86399. Example: Date -0.25 gives total -21600, days -1 and sod
  // 64800, so 1899-12-29 18:00:00.
  const std::int64_t days = FloorDiv(total, kSecondsPerDay);
  const auto sod = static_cast<int>(total - days * kSecondsPerDay);
  CivilTime c{};
  // Subtracting 25569 turns days since 1899-12-30 into days since 1970-01-01.
  CivilFromDays(days - static_cast<std::int64_t>(kUnixEpochDate), c.year, c.month, c.day);
  c.hour = sod / 3600;
  c.minute = sod / 60 % 60;
  c.second = sod % 60;
  return c;
}

// Only the minutes and seconds are padded to two digits, giving text such as "3/7/2024 9:05:00".
char* WriteDateMDY(char* p, double date) {
  const CivilTime c = DateToCivil(date);
  p = WriteInt(p, c.month);
  *p++ = '/';
  p = WriteInt(p, c.day);
  *p++ = '/';
  p = WriteYear4(p, c.year);
  *p++ = ' ';
  p = WriteInt(p, c.hour);
  *p++ = ':';
  p = Write2(p, c.minute);
  *p++ = ':';
  return Write2(p, c.second);
}

void AppendDateMDY(std::string& out, double date) {
  char buf[kMaxDateMDY];
  out.append(buf, WriteDateMDY(buf, date));
}

char* WriteIsoUtc(char* p, std::int64_t unixSeconds) {
  // Beyond this the year would not fit an int; no file holds such times.
  constexpr std::int64_t kLimit = 10'000'000'000'000'000;
  const std::int64_t t = std::clamp(unixSeconds, -kLimit, kLimit);
  const std::int64_t days = FloorDiv(t, kSecondsPerDay);
  // Floor division keeps secondOfDay in 0..86399 for times before 1970.
  const auto secondOfDay = static_cast<int>(t - days * kSecondsPerDay);
  int year = 0, month = 0, day = 0;
  CivilFromDays(days, year, month, day);
  p = WriteYear4(p, year);
  *p++ = '-';
  p = Write2(p, month);
  *p++ = '-';
  p = Write2(p, day);
  *p++ = 'T';
  p = Write2(p, secondOfDay / 3600);
  *p++ = ':';
  p = Write2(p, secondOfDay / 60 % 60);
  *p++ = ':';
  p = Write2(p, secondOfDay % 60);
  *p++ = 'Z';
  return p;
}

std::optional<std::int64_t> ParseIsoUtc(std::string_view text) {
  // YYYY-MM-DDTHH:MM:SSZ, every digit where the form has one.
  constexpr std::string_view kForm = "dddd-dd-ddTdd:dd:ddZ";
  // The length and the digit positions are checked first, so number() below only ever reads
  // digits.
  if (text.size() != kForm.size()) return std::nullopt;
  for (std::size_t i = 0; i < kForm.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (kForm[i] == 'd' ? !digit : text[i] != kForm[i]) return std::nullopt;
  }
  const auto number = [&](std::size_t at, std::size_t digits) {
    int v = 0;
    for (std::size_t i = at; i < at + digits; ++i) v = v * 10 + (text[i] - '0');
    return v;
  };
  const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
  const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
  // None of the fields can be negative, so only the upper bounds and the day and month minimums
  // need checks.
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (day > kDays[month - 1] + (month == 2 && leap ? 1 : 0)) return std::nullopt;
  // Days from 1970-01-01 (H. Hinnant's days_from_civil).
  const int y = year - (month <= 2 ? 1 : 0);
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  const std::int64_t days = std::int64_t{era} * 146097 + doe - 719468;
  return days * kSecondsPerDay + std::int64_t{hour} * 3600 + std::int64_t{minute} * 60 + second;
}

std::string IsoUtcText(std::int64_t unixSeconds) {
  char buf[kMaxIsoUtc];
  return std::string(buf, WriteIsoUtc(buf, unixSeconds));
}

char* WriteIsoUtcMs(char* p, std::int64_t unixMs) {
  const std::int64_t seconds = FloorDiv(unixMs, 1000);
  const auto ms = static_cast<int>(unixMs - seconds * 1000);
  // Steps back one byte so that the fraction is written over the 'Z'. FloorDiv keeps ms in 0..999:
  // -1 ms gives 1969-12-31T23:59:59.999Z.
  p = WriteIsoUtc(p, seconds) - 1;  // over its Z
  *p++ = '.';
  *p++ = static_cast<char>('0' + ms / 100);
  p = Write2(p, ms % 100);
  *p++ = 'Z';
  return p;
}

std::string IsoUtcMsText(std::int64_t unixMs) {
  char buf[kMaxIsoUtc + 4];
  return std::string(buf, WriteIsoUtcMs(buf, unixMs));
}

std::string FormatDateMDY(double date) {
  std::string s;
  AppendDateMDY(s, date);
  return s;
}

std::string GeneralDateText(double date, std::string_view shortDateFormat, std::string_view longTimeFormat) {
  const std::int64_t total = DateSeconds(date);
  const std::int64_t days = FloorDiv(total, kSecondsPerDay);
  // 1899-12-30, day 0, was a Saturday.
  const auto weekday = static_cast<int>(((days + 6) % 7 + 7) % 7);
  const CivilTime c = DateToCivil(date);
  std::string text = RenderLocaleFormat(c, weekday, shortDateFormat);
  // The time part is added only when the rounded second of the day is not zero, so midnight shows
  // the date alone. Both parts render from the same CivilTime.
  if (total - days * kSecondsPerDay != 0) {
    text += ' ';
    text += RenderLocaleFormat(c, weekday, longTimeFormat);
  }
  return text;
}

}  // namespace pindaro
