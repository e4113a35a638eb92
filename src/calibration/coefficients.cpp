#include "calibration/coefficients.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "core/text.h"

namespace pindaro {
namespace {

constexpr int kFieldsPerRecord = 13;
constexpr int kMainRecordLimit = SharedState::kCoeffRows - 1;  // the terminator needs the last row

// ---- Character set -----------------------------------------------------------

// Length of the valid UTF-8 sequence starting at s[i], or 0 when there is none
// (overlong forms, surrogates and values above U+10FFFF count as invalid).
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

// Coefficient files come from old editors as well as new ones: a file that is
// not UTF-8 is read as Latin-1, so a degree sign shows right either way.
std::string ToUtf8(std::string_view raw) {
  if (raw.starts_with("\xEF\xBB\xBF")) raw.remove_prefix(3);
  if (IsValidUtf8(raw)) return std::string(raw);
  std::string out;
  out.reserve(raw.size() + raw.size() / 8);
  for (const char ch : raw) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out += ch;
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// ---- Fields ------------------------------------------------------------------

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Position after the line end (CR LF, LF or a lone CR) at `i`.
std::size_t SkipLineEnd(std::string_view text, std::size_t i) {
  if (i < text.size() && text[i] == '\r') {
    ++i;
    if (i < text.size() && text[i] == '\n') ++i;
  } else if (i < text.size() && text[i] == '\n') {
    ++i;
  }
  return i;
}

// Splits the text into its stream of fields. A comma or a line end (CR LF, LF
// or a lone CR) ends a field; a line with nothing on it gives no field. A
// quoted field runs to its closing quote (or, left open, to the line end) and
// whatever follows the closing quote up to the next delimiter is dropped.
std::vector<std::string> SplitFields(std::string_view text) {
  std::vector<std::string> fields;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    // At the start of a line: skip it if there is nothing on it.
    std::size_t lineEnd = i;
    while (lineEnd < n && !IsLineEnd(text[lineEnd])) ++lineEnd;
    if (Trim(text.substr(i, lineEnd - i)).empty()) {
      i = SkipLineEnd(text, lineEnd);
      continue;
    }
    // The fields of one non-empty line.
    while (true) {
      while (i < lineEnd && IsBlank(text[i])) ++i;
      if (i < lineEnd && text[i] == '"') {
        const std::size_t open = i + 1;
        std::size_t close = open;
        while (close < lineEnd && text[close] != '"') ++close;
        fields.emplace_back(text.substr(open, close - open));
        i = close;
        while (i < lineEnd && text[i] != ',') ++i;
      } else {
        const std::size_t start = i;
        while (i < lineEnd && text[i] != ',') ++i;
        fields.emplace_back(Trim(text.substr(start, i - start)));
      }
      if (i < lineEnd) {
        ++i;  // the comma; a field always follows it, empty at the line end
        continue;
      }
      break;
    }
    i = SkipLineEnd(text, lineEnd);
  }
  return fields;
}

// ---- Numbers -----------------------------------------------------------------

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Optional sign, digits with an optional point, optional exponent; nothing else.
bool IsDecimalNumber(std::string_view field) {
  const std::string_view s = Trim(field);
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == s.size();
}

void ConvertNumbers(CoeffRecord& r) {
  r.CoefA = DecimalValue(r.CoefAText);
  r.CoefB = DecimalValue(r.CoefBText);
  r.CoefC = DecimalValue(r.CoefCText);
  r.CoefD = DecimalValue(r.CoefDText);
  r.CoefE = DecimalValue(r.CoefEText);
  r.CoefF = DecimalValue(r.CoefFText);
  r.Extra1 = static_cast<float>(DecimalValue(r.Extra1Text));
  r.Extra2 = static_cast<float>(DecimalValue(r.Extra2Text));
}

// Fields 2 to 12 of a record as the texts of a row; numbers stay zero.
CoeffRecord TextsOf(const std::string* f) {
  CoeffRecord r;
  r.ChannelText = f[1];
  r.Description = f[2];
  r.CoefAText = f[3];
  r.CoefBText = f[4];
  r.CoefCText = f[5];
  r.CoefDText = f[6];
  r.CoefEText = f[7];
  r.CoefFText = f[8];
  r.Units = f[9];
  r.Extra1Text = f[10];
  r.Extra2Text = f[11];
  return r;
}

// ---- Listing -----------------------------------------------------------------

// Characters, not bytes: descriptions and units may hold a degree sign.
std::size_t CodePoints(std::string_view s) {
  std::size_t n = 0;
  for (const char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

// Builds one listing line, keeping its length in characters as it grows.
class Line {
 public:
  explicit Line(std::string& out) : out_(out) {}
  void Append(std::string_view s) {
    out_ += s;
    chars_ += CodePoints(s);
  }
  void FillTo(std::size_t n) {
    if (chars_ < n) {
      out_.append(n - chars_, ' ');
      chars_ = n;
    }
  }

 private:
  std::string& out_;
  std::size_t chars_ = 0;
};

}  // namespace

std::string CoeffError::Message() const {
  const std::string rec = std::to_string(record);
  switch (kind) {
    case CoeffErrorKind::NotANumber:
      return "Record " + rec + ", field " + std::to_string(field) + ": \"" + found +
             "\" is not a number.";
    case CoeffErrorKind::Truncated:
      return "The file ends in record " + rec + " before the NOTES record is complete.";
    case CoeffErrorKind::TooManyMain:
      return "More than " + std::to_string(kMainRecordLimit) + " channel records (record " + rec +
             ", channel \"" + found + "\").";
    case CoeffErrorKind::TooManyAlternate:
      return "More than " + std::to_string(SharedState::kCoeffAltRows) +
             " alternate channel records (record " + rec + ", channel \"" + found + "\").";
  }
  return "Record " + rec + ": unreadable.";
}

std::variant<CoefficientTables, CoeffError> ParseCoefficients(std::string_view text) {
  const std::vector<std::string> fields = SplitFields(ToUtf8(text));
  CoefficientTables t;
  int i = 0;  // next main row
  int k = 0;  // next alternate row
  for (int record = 1;; ++record) {
    const std::size_t first = static_cast<std::size_t>(record - 1) * kFieldsPerRecord;
    if (first + kFieldsPerRecord > fields.size())
      return CoeffError{CoeffErrorKind::Truncated, record, 0, {}};
    const std::string* f = fields.data() + first;

    if (f[0].find("NOTES") != std::string::npos) {
      t.gCoeff[i] = TextsOf(f);
      t.gCoeffCount = static_cast<std::int16_t>(i);
      return t;
    }

    for (const int pos : {2, 4, 5, 6, 7, 8, 9, 11, 12})
      if (!IsDecimalNumber(f[pos - 1]))
        return CoeffError{CoeffErrorKind::NotANumber, record, pos, f[pos - 1]};

    CoeffRecord row = TextsOf(f);
    const double channel = DecimalValue(row.ChannelText);
    if (channel < 100) {
      if (i == kMainRecordLimit)
        return CoeffError{CoeffErrorKind::TooManyMain, record, 2, row.ChannelText};
      ConvertNumbers(row);
      t.gCoeff[i++] = std::move(row);
    } else {
      if (k == SharedState::kCoeffAltRows)
        return CoeffError{CoeffErrorKind::TooManyAlternate, record, 2, row.ChannelText};
      row.ChannelText = PlainForm(channel - 100);
      ConvertNumbers(row);
      t.gCoeffAlt[k++] = std::move(row);
    }
  }
}

std::optional<UserMessage> LoadCoefficients(SharedState& state, FileDialogSettings& cdDataFile,
                                            const std::string& path) {
  const auto blankTables = [&state] {
    state.gCoeff = {};
    state.gCoeffAlt = {};
    state.gCoeffCount = 0;
    state.gCoeffLoaded = false;
  };
  cdDataFile.filter = "All Files (*.*)|*.*";
  cdDataFile.fileName = path;

  std::optional<std::string> content;
  for (int attempt = 0; attempt < 2 && !content; ++attempt) {
    // A second try once, as a file share can fail to answer the first time.
    if (attempt > 0) cdDataFile.fileName = path;
    std::ifstream in(cdDataFile.fileName, std::ios::binary);
    if (!in) continue;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) continue;
    content = std::move(bytes);
  }
  if (!content) {
    blankTables();
    return UserMessage{std::string(kCoeffMissingText), std::string(kCoeffErrorTitle),
                       MessageIcon::Error};
  }

  auto parsed = ParseCoefficients(*content);
  if (auto* error = std::get_if<CoeffError>(&parsed)) {
    blankTables();
    return UserMessage{error->Message(), std::string(kCoeffErrorTitle), MessageIcon::Error};
  }
  auto& tables = std::get<CoefficientTables>(parsed);
  state.gCoeff = std::move(tables.gCoeff);
  state.gCoeffAlt = std::move(tables.gCoeffAlt);
  state.gCoeffCount = tables.gCoeffCount;
  state.gCoeffLoaded = true;
  cdDataFile.fileName.clear();
  return std::nullopt;
}

std::string ListCoefficients(const SharedState& state) {
  std::string out;
  out += "Chanl   Description           a              b              c               d             e          f      Units\r\n";
  out += "-----   -----------      -----------    -----------    -----------     -----------   -----------  -------    --------\r\n";
  const int last = std::min<int>(state.gCoeffCount, SharedState::kCoeffRows - 1);
  for (int r = 0; r <= last; ++r) {
    const CoeffRecord& row = state.gCoeff[r];
    Line line(out);
    line.Append(row.ChannelText);
    if (CodePoints(row.ChannelText) == 1) line.Append(" ");
    line.Append("     ");
    line.Append(row.Description);
    line.FillTo(22);
    line.Append(row.CoefAText);
    line.FillTo(38);
    line.Append(row.CoefBText);
    line.FillTo(53);
    line.Append(row.CoefCText);
    line.FillTo(71);
    line.Append(row.CoefDText);
    line.FillTo(84);
    line.Append(row.CoefEText);
    line.FillTo(98);
    line.Append(row.CoefFText);
    line.FillTo(109);
    line.Append(row.Units);
    out += "\r\n";
  }
  return out;
}

}  // namespace pindaro
