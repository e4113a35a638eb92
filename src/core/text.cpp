#include "core/text.h"
#include "core/ten_thousandths.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace pindaro {
namespace {

// ---- Decimal form ------------------------------------------------------------

// A finite value as decimal digits: value = (neg ? -1 : 1) x 0.d[0]d[1]..d[n-1] x 10^point.
// No trailing zeros; zero has n == 0 and is never negative.
struct Decimal {
  bool neg = false;
  int n = 0;
  int point = 0;
  char d[40];
};

constexpr int kDoubleDigits = 15;
constexpr int kSingleDigits = 7;

// Reads what std::to_chars writes in scientific notation ("-1.25e-05").
Decimal ParseScientific(const char* p, const char* end) {
  Decimal x;
  if (*p == '-') {
    x.neg = true;
    ++p;
  }
  for (; p < end && *p != 'e'; ++p)
    if (*p != '.') x.d[x.n++] = *p;
  int e = 0;
  if (p < end) {
    ++p;  // 'e'
    const bool eneg = *p == '-';
    for (++p; p < end; ++p) e = e * 10 + (*p - '0');
    if (eneg) e = -e;
  }
  x.point = e + 1;
  while (x.n > 0 && x.d[x.n - 1] == '0') --x.n;
  if (x.n == 0) x.neg = false;
  return x;
}

// The shortest round-trip form when it has at most `digits` significant
// digits, else the value correctly rounded to `digits` digits. The shortest
// form of at most `digits` digits is the one a `digits`-digit rendering gives:
// the value's half-ulp lies below half a unit of that last digit.
template <typename T>
Decimal DecimalOf(T value, int digits) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  Decimal x = ParseScientific(buf, r.ptr);
  if (x.n > digits) {
    r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, digits - 1);
    x = ParseScientific(buf, r.ptr);
  }
  return x;
}

// Rounds half away from zero to `decimals` places after the point.
void RoundAt(Decimal& x, int decimals) {
  // Past +-400 places every finite double is either kept whole or gone.
  const int k = x.point + std::clamp(decimals, -400, 400);  // digits kept
  if (k >= x.n) return;
  if (k < 0) {
    x.n = 0;
    x.neg = false;
    return;
  }
  const bool up = x.d[k] >= '5';
  x.n = k;
  if (up) {
    int i = k - 1;
    while (i >= 0 && x.d[i] == '9') --i;
    if (i < 0) {  // 999.5 -> 1000 (or nothing kept: one unit of the last place)
      x.d[0] = '1';
      x.n = 1;
      ++x.point;
    } else {
      ++x.d[i];
      x.n = i + 1;
    }
  }
  while (x.n > 0 && x.d[x.n - 1] == '0') --x.n;
  if (x.n == 0) x.neg = false;
}

// Reads the decimal back as the nearest T, as reading its text would.
template <typename T>
T ValueOf(const Decimal& x) {
  if (x.n == 0) return T(0);
  char buf[64];
  char* p = buf;
  if (x.neg) *p++ = '-';
  std::memcpy(p, x.d, x.n);
  p += x.n;
  *p++ = 'e';
  p = std::to_chars(p, buf + sizeof buf, x.point - x.n).ptr;
  T v{};
  std::from_chars(buf, p, v);
  return v;
}

// ---- Str and plain forms -----------------------------------------------------

char* WriteNonFinite(char* p, double v, bool strForm) {
  const std::string_view s = std::isnan(v) ? "NaN" : (v < 0 ? "-Inf" : "Inf");
  if (strForm && s.front() != '-') *p++ = ' ';
  return std::copy(s.begin(), s.end(), p);
}

// Writes the Str form (strForm) or the plain form; at most 32 characters.
char* WriteForm(char* p, const Decimal& x, int digits, bool strForm) {
  if (x.neg)
    *p++ = '-';
  else if (strForm)
    *p++ = ' ';
  if (x.n == 0) {
    *p++ = '0';
    return p;
  }
  const int e = x.point - 1;
  if (e < -4 || e >= digits) {
    *p++ = x.d[0];
    if (x.n > 1) {
      *p++ = '.';
      std::memcpy(p, x.d + 1, x.n - 1);
      p += x.n - 1;
    }
    *p++ = 'E';
    *p++ = e < 0 ? '-' : '+';
    const int a = std::abs(e);
    if (a >= 100) *p++ = char('0' + a / 100);
    *p++ = char('0' + a / 10 % 10);
    *p++ = char('0' + a % 10);
    return p;
  }
  if (x.point <= 0) {
    if (!strForm) *p++ = '0';
    *p++ = '.';
    for (int i = x.point; i < 0; ++i) *p++ = '0';
    std::memcpy(p, x.d, x.n);
    return p + x.n;
  }
  for (int i = 0; i < x.point; ++i) *p++ = i < x.n ? x.d[i] : '0';
  if (x.n > x.point) {
    *p++ = '.';
    std::memcpy(p, x.d + x.point, x.n - x.point);
    p += x.n - x.point;
  }
  return p;
}

template <typename T>
std::string Form(T value, int digits, bool strForm) {
  char buf[48];
  char* end = std::isfinite(value) ? WriteForm(buf, DecimalOf(value, digits), digits, strForm)
                                   : WriteNonFinite(buf, value, strForm);
  return std::string(buf, end);
}

// ---- Patterns ----------------------------------------------------------------

std::string RenderPattern(double value, std::string_view pattern) {
  if (!std::isfinite(value)) return Form(value, kDoubleDigits, false);
  // '0' before the point: integer digits always shown; after it: the places up
  // to the last '0' are always shown, '#' places only when not zero.
  int minInt = 0, decimals = 0, minDec = 0;
  bool point = false;
  for (char c : pattern) {
    if (c == '.' && !point) {
      point = true;
    } else if (c == '0') {
      if (point)
        minDec = ++decimals;
      else
        ++minInt;
    } else if (c == '#' && point) {
      ++decimals;
    }
  }
  Decimal x = DecimalOf(value, kDoubleDigits);
  RoundAt(x, decimals);

  std::string out;
  if (x.neg) out += '-';
  const int intDigits = x.n == 0 ? 0 : std::max(x.point, 0);  // zero has no digit of its own
  if (intDigits < minInt) out.append(minInt - intDigits, '0');
  for (int i = 0; i < intDigits; ++i) out += i < x.n ? x.d[i] : '0';
  if (point) {
    out += '.';
    int shown = decimals;
    auto fracDigit = [&](int j) {
      const int idx = x.point + j;
      return idx >= 0 && idx < x.n ? x.d[idx] : '0';
    };
    while (shown > minDec && fracDigit(shown - 1) == '0') --shown;
    for (int j = 0; j < shown; ++j) out += fracDigit(j);
  }
  return out;
}

}  // namespace

// ---- Hex and parsing -------------------------------------------------------

std::string HexText(std::uint32_t value) {
  char buf[8];
  char* end = std::to_chars(buf, buf + sizeof buf, value, 16).ptr;
  for (char* p = buf; p < end; ++p)
    if (*p >= 'a') *p = char(*p - 'a' + 'A');
  return std::string(buf, end);
}

std::string TwoDigitHex(std::uint8_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string{kDigits[value >> 4], kDigits[value & 15]};
}

std::int32_t HexLiteralValue(std::string_view digits) {
  std::uint32_t v = 0;
  int count = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else
      break;
    if (count == 8) break;
    v = v << 4 | static_cast<std::uint32_t>(d);
    ++count;
  }
  if (count <= 4) return static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
  return static_cast<std::int32_t>(v);
}

double DecimalValue(std::string_view text) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  auto isDigit = [&](std::size_t k) { return k < n && text[k] >= '0' && text[k] <= '9'; };
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool neg = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) neg = text[i++] == '-';
  const std::size_t start = i;
  std::size_t mantDigits = 0;
  for (; isDigit(i); ++i) ++mantDigits;
  if (i < n && text[i] == '.')
    for (++i; isDigit(i); ++i) ++mantDigits;
  if (mantDigits == 0) return 0.0;
  std::size_t end = i;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t k = i + 1;
    if (k < n && (text[k] == '+' || text[k] == '-')) ++k;
    if (isDigit(k)) {
      while (isDigit(k)) ++k;
      end = k;
    }
  }
  double v = 0.0;
  const auto r = std::from_chars(text.data() + start, text.data() + end, v);
  if (r.ec == std::errc::result_out_of_range) {
    // Too large a magnitude gives infinity, too small zero: only the side of
    // the decimal exponent matters this far out.
    long long intSig = 0, fracZeros = 0;
    bool seen = false, afterPoint = false;
    std::size_t k = start;
    for (; k < end && text[k] != 'e' && text[k] != 'E'; ++k) {
      if (text[k] == '.') {
        afterPoint = true;
      } else if (!seen && text[k] == '0') {
        if (afterPoint) ++fracZeros;
      } else {
        seen = true;
        if (!afterPoint) ++intSig;
      }
    }
    const long long mag = intSig > 0 ? intSig - 1 : -(fracZeros + 1);
    long long e = 0;
    if (k < end) {
      ++k;
      const bool eneg = text[k] == '-';
      if (text[k] == '+' || text[k] == '-') ++k;
      for (; k < end; ++k) e = std::min(e * 10 + (text[k] - '0'), 1000000000LL);
      if (eneg) e = -e;
    }
    v = mag + e > 0 ? HUGE_VAL : 0.0;
  }
  return neg ? -v : v;
}

// ---- Numbers -----------------------------------------------------------------

std::string StrForm(double value) { return Form(value, kDoubleDigits, true); }
std::string PlainForm(double value) { return Form(value, kDoubleDigits, false); }
std::string PlainForm(float value) { return Form(value, kSingleDigits, false); }

char* WriteStrForm(char* p, double value) {
  // Most exported values are converted counts rounded to four decimals: when
  // the value is exactly the double nearest n / 10^4, that decimal (at most 13
  // digits) is its shortest form, since two decimals of 15 digits or fewer
  // never share a double.
  if (std::fabs(value) < 1e9) {
    const double x = value * 1e4;
    const auto n = static_cast<std::int64_t>(x < 0 ? x - 0.5 : x + 0.5);
    if (static_cast<double>(n) / 1e4 == value) return ten_thousandths::Write(p, n);
  }
  return std::isfinite(value) ? WriteForm(p, DecimalOf(value, kDoubleDigits), kDoubleDigits, true)
                              : WriteNonFinite(p, value, true);
}

char* WritePlainForm(char* p, double value) {
  char str[kMaxStrForm];
  const char* end = WriteStrForm(str, value);
  const char* s = str;
  if (*s == ' ') ++s;
  if (*s == '-') *p++ = *s++;
  if (*s == '.') *p++ = '0';
  return std::copy(s, end, p);
}

std::string FormatPattern(double value, std::string_view pattern) { return RenderPattern(value, pattern); }

double RoundDecimal(double value, int decimals) {
  // Fast path for the export's four-decimal rounding: the 15-digit form
  // differs from the value by at most half a unit of its 15th digit, which in
  // units of the last kept decimal is below t * 0.5e-14 (t the scaled value)
  // and, below 1e9, below 0.005; the scaling itself adds at most t * 1.2e-16.
  // So unless the scaled value lies within HalfMargin(t) of a half, both round
  // the same way, and n / 10^d with exact n and 10^d is one correctly rounded
  // division, the same double as reading "n e-d" back.
  static constexpr double kPow10[] = {1.0, 10.0, 100.0, 1000.0, 10000.0};
  const double a = std::fabs(value);
  if (decimals >= 0 && decimals <= 4 && a < 1e9) {
    const double t = a * kPow10[decimals];
    const auto f = static_cast<std::int64_t>(t);
    const double off = t - static_cast<double>(f) - 0.5;
    if (std::fabs(off) > HalfMargin(t)) {
      const std::int64_t n = off > 0 ? f + 1 : f;
      if (n == 0) return 0.0;
      const double r = static_cast<double>(n) / kPow10[decimals];
      return value < 0 ? -r : r;
    }
  }
  if (!std::isfinite(value)) return value;
  Decimal x = DecimalOf(value, kDoubleDigits);
  RoundAt(x, decimals);
  return ValueOf<double>(x);
}

float RoundDecimal(float value, int decimals) {
  if (!std::isfinite(value)) return value;
  Decimal x = DecimalOf(value, kSingleDigits);
  RoundAt(x, decimals);
  return ValueOf<float>(x);
}

// ---- Characters --------------------------------------------------------------

std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = byte(i);
  if (c < 0x80) return 1;
  std::size_t len;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (i + len > s.size()) return 0;
  if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < len; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  return len;
}

bool IsValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t len = Utf8SequenceLength(s, i);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string ReadableExcerpt(std::string_view text, std::size_t maxChars) {
  std::string out;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t len = Utf8SequenceLength(text, i);
    std::string shown;
    if (len == 0) {
      len = 1;
      shown = "\\x" + TwoDigitHex(c);
    } else if (len == 1 && (c < 0x20 || c == 0x7F)) {
      switch (c) {
        case '\0': shown = "\\0"; break;
        case '\t': shown = "\\t"; break;
        case '\n': shown = "\\n"; break;
        case '\r': shown = "\\r"; break;
        default: shown = "\\x" + TwoDigitHex(c);
      }
    } else if (len == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      // C1 controls: some terminals still act on them.
      shown = "\\u00" + TwoDigitHex(static_cast<std::uint8_t>(text[i + 1]));
    }
    const std::size_t width = shown.empty() ? 1 : shown.size();
    if (chars + width > maxChars) return out + "...";
    if (shown.empty())
      out.append(text.substr(i, len));
    else
      out += shown;
    chars += width;
    i += len;
  }
  return out;
}

void AppendCsvField(std::string& out, std::string_view field, char delimiter) {
  if (field.find_first_of(std::string{delimiter, '"', '\r', '\n'}) == std::string_view::npos) {
    out += field;
    return;
  }
  out += '"';
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace pindaro
