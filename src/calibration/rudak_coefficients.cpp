/*
 * Parses the text of rudakcoef.csv into one coefficient table per unit and loads both into a
 * Calibration. ParseRudakCoefficients drops a leading byte order mark, decides the encoding once
 * and walks the lines through ForEachLine. Its lambda skips comments, blank rows and one heading,
 * reads up to ten fields, refuses extra fields that are not blank, and hands the rest to
 * Parser::Line. Parser::Line checks unit, channel, coefficients, field count and repeats in that
 * order, then fills the row. Parser keeps the tables and a map of the channels already seen; the
 * first error ends the walk. LoadRudakCoefficients commits both tables only after a complete
 * parse.
 */
#include "calibration/rudak_coefficients.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "calibration/coefficient_fields.h"
#include "core/text.h"

namespace pindaro {
namespace {

constexpr int kFields = 10;
constexpr std::size_t kExcerptChars = 40;
constexpr std::string_view kFieldNames[kFields] = {"Unit",  "Channel", "Description", "CoefA", "CoefB",
                                                   "CoefC", "CoefD",   "CoefE",       "CoefF", "Units"};

// Calls `visit(number, line)` for each line of the file, numbered from 1; a
// line end is CR LF, LF or a lone CR, as in echocoef.csv. Nothing is kept
// between lines, so blank lines cost no memory.
template <typename Visit>
std::optional<RudakCoeffError> ForEachLine(std::string_view text, Visit visit) {
  int number = 1;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    // A last line with no end is visited under its number, and its result is returned as it is.
    if (end == std::string_view::npos) return visit(number, text.substr(start));
    if (auto error = visit(number++, text.substr(start, end - start))) return error;
    // Steps past the line end. For "a\r\nb", end is 1 and the CR is followed by LF, so start
    // becomes 3. A lone CR or LF steps by 1, and two ends in a row give visit an empty line.
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return std::nullopt;
}

bool IsComment(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  // A line of blanks only is not a comment.
  return first != std::string_view::npos && line[first] == '#';
}

bool StartsWithUnitWord(std::string_view field) {
  if (field.size() < 4) return false;
  constexpr std::string_view kWord = "unit";
  for (std::size_t i = 0; i < kWord.size(); ++i)
    if ((field[i] | 0x20) != kWord[i]) return false;
  return true;
}

// The channel as a whole decimal number within 0..rows-1, or -1.
int ChannelNumber(std::string_view field, int rows) {
  // At most three digits, with no sign. With 63 rows, "62" gives 62, while "63" and "0005" give
  // -1.
  if (field.empty() || field.size() > 3) return -1;
  int value = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value < rows ? value : -1;
}

class Parser {
 public:
  explicit Parser(bool utf8) : utf8_(utf8) {}

  // The fields of a line, `given` of them read; the ones after are empty.
  // Faults are told in field order, so a short line names a bad unit first.
  std::optional<RudakCoeffError> Line(int number, std::array<std::string, kFields>& f, std::size_t given) {
    // The unit must be exactly "A" or "B"; lower case is refused.
    const bool unitA = f[0] == "A";
    if (!unitA && f[0] != "B") return Error(RudakCoeffErrorKind::BadUnit, number, 1, f[0]);
    const int rows = Calibration::RudakRows(unitA ? RudakUnit::A : RudakUnit::B);
    const int channel = ChannelNumber(f[1], rows);
    if (channel < 0) {
      RudakCoeffError e = Error(RudakCoeffErrorKind::BadChannel, number, 2, f[1]);
      // Keeps the unit so Message can name the right range.
      e.unit = f[0][0];
      return e;
    }

    RudakCoeffRecord row;
    // The pointers let one loop fill the six members in file order, CoefA first. A blank
    // coefficient leaves its member as the record's default.
    double* const coefs[] = {&row.CoefA, &row.CoefB, &row.CoefC, &row.CoefD, &row.CoefE, &row.CoefF};
    for (std::size_t i = 0; i < 6; ++i) {
      const std::string& text = f[3 + i];
      if (IsBlankText(text)) continue;
      // The 1-based field number: CoefA is field 4.
      const int field = 4 + static_cast<int>(i);
      if (!IsDecimalNumber(text)) return Error(RudakCoeffErrorKind::NotANumber, number, field, text);
      *coefs[i] = DecimalValue(text);
      // A text that IsDecimalNumber accepts can still have a value too large for a double; that is
      // reported as OutOfRange.
      if (!std::isfinite(*coefs[i])) return Error(RudakCoeffErrorKind::OutOfRange, number, field, text);
    }
    // The field count is checked after the coefficients, so a short line with a bad coefficient
    // reports the coefficient. Reaching here means f[0] held A or B, so given is at least 1 and
    // f[given - 1] is the last field present.
    if (given < kFields) {
      return Error(RudakCoeffErrorKind::TooFewFields, number, static_cast<int>(given), f[given - 1]);
    }
    // try_emplace keeps the first line's number, so a repeat sees fresh false and can name that
    // line.
    const auto [first, fresh] = firstLine_.try_emplace({unitA, channel}, number);
    if (!fresh) {
      RudakCoeffError e = Error(RudakCoeffErrorKind::Repeated, number, 2, std::to_string(channel));
      e.unit = f[0][0];
      e.firstLine = first->second;
      return e;
    }
    // Stores the channel as a plain number, so "07" becomes "7".
    row.ChannelText = std::to_string(channel);
    row.Description = Text(std::move(f[2]));
    row.Units = Text(std::move(f[9]));
    row.Loaded = true;
    const auto r = static_cast<std::size_t>(channel);
    (unitA ? tables_.a[r] : tables_.b[r]) = std::move(row);
    return std::nullopt;
  }

  RudakTables& tables() { return tables_; }

  RudakCoeffError Error(RudakCoeffErrorKind kind, int line, int field, const std::string& found) const {
    return RudakCoeffError{kind, line, field, Text(found), 0, 0};
  }

 private:
  // Converts only when the whole file failed the UTF-8 check.
  std::string Text(std::string s) const { return utf8_ ? std::move(s) : Windows1252ToUtf8(s); }

  bool utf8_;
  RudakTables tables_;
  std::map<std::pair<bool, int>, int> firstLine_;  // (unit A?, channel) -> line
};

}  // namespace

std::string RudakCoeffError::Message() const {
  // Appended rather than concatenated: GCC 12 warns falsely (-Wrestrict) on
  // "\"" + string at -O3.
  std::string shown(1, '"');
  shown += ReadableExcerpt(found, kExcerptChars);
  shown += '"';
  const std::string at = "line " + std::to_string(line);
  const std::string fieldName =
      field >= 1 && field <= kFields ? std::string(kFieldNames[static_cast<std::size_t>(field - 1)]) : std::string();
  switch (kind) {
    case RudakCoeffErrorKind::BadUnit: return at + ": unit " + shown + " is neither A nor B";
    case RudakCoeffErrorKind::BadChannel:
      // Any unit other than 'A' gets unit B's range.
      return at + ": channel " + shown + " is not a channel of unit " + (unit == 'A' ? "A (0 to 62)" : "B (0 to 41)");
    case RudakCoeffErrorKind::NotANumber: return at + ", " + fieldName + ": " + shown + " is not a number";
    case RudakCoeffErrorKind::OutOfRange: return at + ", " + fieldName + ": " + shown + " is out of range";
    case RudakCoeffErrorKind::TooManyFields: return at + ": " + shown + " follows the Units field";
    case RudakCoeffErrorKind::TooFewFields:
      return at + ": the line ends after " + fieldName + ", but a line holds all ten fields, Unit to Units";
    case RudakCoeffErrorKind::OpenQuote: return at + ", " + fieldName + ": the quote that opens it is not closed";
    case RudakCoeffErrorKind::Repeated:
      return at + ": channel " + std::string(1, unit) + found + " was given already on line " +
             std::to_string(firstLine);
  }
  // Reached only for a kind outside the listed enumerators.
  return at + ": unreadable";
}

std::variant<RudakTables, RudakCoeffError> ParseRudakCoefficients(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  Parser parser(IsValidUtf8(text));
  bool first = true;
  // f and extra are reused for every line. Fields past the count read on a line are cleared before
  // Parser sees them.
  std::array<std::string, kFields> f;
  std::string extra;
  auto error = ForEachLine(text, [&](int number, std::string_view line) -> std::optional<RudakCoeffError> {
    if (IsComment(line)) return std::nullopt;
    CoeffFieldReader reader(line);
    std::size_t n = 0;
    // Stops at ten fields; the reader keeps its place, so the loop for extra fields goes on with
    // the eleventh.
    while (n < f.size() && reader.Next(f[n])) {
      if (reader.QuoteLeftOpen())
        return parser.Error(RudakCoeffErrorKind::OpenQuote, number, static_cast<int>(n) + 1, f[n]);
      ++n;
    }
    // A blank line, or a row of empty cells as spreadsheets write them.
    if (std::all_of(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(n), IsBlankText)) return std::nullopt;
    // Only the first line left after skipping may be a heading; first is cleared either way.
    if (first && StartsWithUnitWord(f[0])) {
      first = false;
      return std::nullopt;
    }
    first = false;
    for (std::size_t k = n; k < f.size(); ++k) f[k].clear();
    // Spreadsheets pad rows with empty cells; anything more is a mistake.
    for (int k = kFields + 1; reader.Next(extra); ++k)
      if (!IsBlankText(extra) || reader.QuoteLeftOpen())
        return parser.Error(RudakCoeffErrorKind::TooManyFields, number, k, extra);
    return parser.Line(number, f, n);
  });
  // The first bad line ends the parse, and the partly filled tables are dropped.
  if (error) return *std::move(error);
  return std::move(parser.tables());
}

std::optional<UserMessage> LoadRudakCoefficients(Calibration& calibration, const std::string& path) {
  std::variant<std::string, FileReadError> content = ReadWholeFile(path);
  if (const auto* err = std::get_if<FileReadError>(&content)) {
    if (err->Missing()) return std::nullopt;
    return UserMessage{path + ": " + err->Text(), std::string(kRudakCoeffErrorTitle), MessageIcon::Error};
  }
  auto parsed = ParseRudakCoefficients(std::get<std::string>(content));
  if (const auto* error = std::get_if<RudakCoeffError>(&parsed)) {
    return UserMessage{path + ": " + error->Message() + ".", std::string(kRudakCoeffErrorTitle), MessageIcon::Error};
  }
  auto& tables = std::get<RudakTables>(parsed);
  // The calibration changes only here, after a complete parse, so a failed load leaves the old
  // tables in place.
  calibration.gRudakACoeff = std::move(tables.a);
  calibration.gRudakBCoeff = std::move(tables.b);
  return std::nullopt;
}

}  // namespace pindaro
