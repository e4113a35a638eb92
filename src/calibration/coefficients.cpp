#include "calibration/coefficients.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>

#include "calibration/coefficient_fields.h"
#include "core/text.h"

namespace pindaro {
namespace {

constexpr int kFieldsPerRecord = 13;
constexpr int kMainRecordLimit = Calibration::kCoeffRows - 1;  // the terminator needs the last row
constexpr std::size_t kExcerptChars = 40;                      // of a field's text quoted in a message

// ---- Numbers -----------------------------------------------------------------

// The extras are singles. Anything below FLT_MAX plus half its last step still
// rounds to FLT_MAX, which matters because a single's own shortest text for
// FLT_MAX, 3.4028235E+38, lies a little above it.
constexpr double kSingleLimit = 0x1.ffffffp127;
constexpr double kSingleMax = std::numeric_limits<float>::max();

struct BadField {
  CoeffErrorKind kind;
  int position;
  const std::string* text;
};

// Converts the numeric fields of a data record in field order. A blank field
// reads as 0, as spreadsheets leave unused coefficients empty.
std::optional<BadField> ConvertNumbers(CoeffRecord& r, double& channel) {
  struct Field {
    int position;
    const std::string& text;
    double* value;
    float* single;
  };
  const Field fields[] = {
      {2, r.ChannelText, &channel, nullptr},  {4, r.CoefAText, &r.CoefA, nullptr},
      {5, r.CoefBText, &r.CoefB, nullptr},    {6, r.CoefCText, &r.CoefC, nullptr},
      {7, r.CoefDText, &r.CoefD, nullptr},    {8, r.CoefEText, &r.CoefE, nullptr},
      {9, r.CoefFText, &r.CoefF, nullptr},    {11, r.Extra1Text, nullptr, &r.Extra1},
      {12, r.Extra2Text, nullptr, &r.Extra2},
  };
  for (const Field& f : fields) {
    double v = 0;
    if (!IsBlankText(f.text)) {
      if (!IsDecimalNumber(f.text)) return BadField{CoeffErrorKind::NotANumber, f.position, &f.text};
      v = DecimalValue(f.text);
    }
    if (f.single ? !(std::fabs(v) < kSingleLimit) : !std::isfinite(v))
      return BadField{CoeffErrorKind::OutOfRange, f.position, &f.text};
    if (f.single)
      *f.single = static_cast<float>(std::clamp(v, -kSingleMax, kSingleMax));
    else
      *f.value = v;
  }
  return std::nullopt;
}

using RecordFields = std::array<std::string, kFieldsPerRecord>;

// Fields 2 to 12 of a record as the texts of a row; numbers stay zero.
CoeffRecord TextsOf(RecordFields& f) {
  CoeffRecord r;
  r.ChannelText = std::move(f[1]);
  r.Description = std::move(f[2]);
  r.CoefAText = std::move(f[3]);
  r.CoefBText = std::move(f[4]);
  r.CoefCText = std::move(f[5]);
  r.CoefDText = std::move(f[6]);
  r.CoefEText = std::move(f[7]);
  r.CoefFText = std::move(f[8]);
  r.Units = std::move(f[9]);
  r.Extra1Text = std::move(f[10]);
  r.Extra2Text = std::move(f[11]);
  return r;
}

void ReadAsWindows1252(CoeffRecord& r) {
  for (std::string* s : {&r.ChannelText, &r.Description, &r.CoefAText, &r.CoefBText, &r.CoefCText, &r.CoefDText,
                         &r.CoefEText, &r.CoefFText, &r.Units, &r.Extra1Text, &r.Extra2Text})
    *s = Windows1252ToUtf8(*s);
}

// ---- Reading -----------------------------------------------------------------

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
  // The text found may be anything, a whole binary file even: shown short and
  // with its control bytes escaped, it keeps the message one readable line.
  const std::string rec = std::to_string(record);
  // Appended rather than concatenated: GCC 12 warns falsely (-Wrestrict) on
  // "\"" + string at -O3.
  std::string shown(1, '"');
  shown += ReadableExcerpt(found, kExcerptChars);
  shown += '"';
  const std::string where = "Record " + rec + ", field " + std::to_string(field) + ": ";
  switch (kind) {
    case CoeffErrorKind::NotANumber: return where + shown + " is not a number.";
    case CoeffErrorKind::OutOfRange: return where + shown + " is out of range.";
    case CoeffErrorKind::Truncated: return "The file ends in record " + rec + " before the NOTES record is complete.";
    case CoeffErrorKind::TooManyMain:
      return "More than " + std::to_string(kMainRecordLimit) + " channel records (record " + rec + ", channel " +
             shown + ").";
    case CoeffErrorKind::TooManyAlternate:
      return "More than " + std::to_string(Calibration::kCoeffAltRows) + " alternate channel records (record " + rec +
             ", channel " + shown + ").";
  }
  return "Record " + rec + ": unreadable.";
}

std::variant<CoefficientTables, CoeffError> ParseCoefficients(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  CoeffFieldReader reader(text);
  // A file that is not UTF-8 is Windows-1252, as old editors write it. Only
  // the bytes read decide, from the start to the end of the terminator record
  // (or of the record that stopped the load): the notes after the terminator
  // are never read, so a stray byte there cannot garble a UTF-8 file.
  const auto readIsUtf8 = [&] { return IsValidUtf8(text.substr(0, reader.Consumed())); };

  CoefficientTables t;
  RecordFields f;
  int i = 0;  // next main row
  int k = 0;  // next alternate row
  for (int record = 1;; ++record) {
    for (std::string& field : f)
      if (!reader.Next(field)) return CoeffError{CoeffErrorKind::Truncated, record, 0, {}};

    CoeffRecord row = TextsOf(f);
    if (f[0].find("NOTES") != std::string::npos) {
      t.gCoeff[i] = std::move(row);
      t.gCoeffCount = static_cast<std::int16_t>(i);
      if (!readIsUtf8()) {
        for (int r = 0; r <= i; ++r) ReadAsWindows1252(t.gCoeff[r]);
        for (int r = 0; r < k; ++r) ReadAsWindows1252(t.gCoeffAlt[r]);
      }
      return t;
    }

    double channel = 0;
    if (const auto bad = ConvertNumbers(row, channel)) {
      std::string found = *bad->text;
      if (!readIsUtf8()) found = Windows1252ToUtf8(found);
      return CoeffError{bad->kind, record, bad->position, std::move(found)};
    }
    if (channel < 100) {
      if (i == kMainRecordLimit) return CoeffError{CoeffErrorKind::TooManyMain, record, 2, row.ChannelText};
      t.gCoeff[i++] = std::move(row);
    } else {
      if (k == Calibration::kCoeffAltRows)
        return CoeffError{CoeffErrorKind::TooManyAlternate, record, 2, row.ChannelText};
      row.ChannelText = PlainForm(channel - 100);
      t.gCoeffAlt[k++] = std::move(row);
    }
  }
}

std::optional<UserMessage> LoadCoefficients(Calibration& calibration, const std::string& path) {
  const auto blankTables = [&calibration] {
    calibration.gCoeff = {};
    calibration.gCoeffAlt = {};
    calibration.gCoeffCount = 0;
    calibration.gCoeffLoaded = false;
  };
  std::variant<std::string, FileReadError> content = FileReadError{};
  for (int attempt = 0; attempt < 2; ++attempt) {
    // A second try once, as a file share can fail to answer the first time.
    content = ReadWholeFile(path);
    if (std::holds_alternative<std::string>(content)) break;
  }
  if (const auto* err = std::get_if<FileReadError>(&content)) {
    blankTables();
    // A file that is not there has its own fixed message; one that is there
    // but cannot be read (a folder, a device, a disk error) says which and why.
    std::string text = err->Missing() ? std::string(kCoeffMissingText) : path + ": " + err->Text();
    return UserMessage{std::move(text), std::string(kCoeffErrorTitle), MessageIcon::Error};
  }

  auto parsed = ParseCoefficients(std::get<std::string>(content));
  if (auto* error = std::get_if<CoeffError>(&parsed)) {
    blankTables();
    return UserMessage{error->Message(), std::string(kCoeffErrorTitle), MessageIcon::Error};
  }
  auto& tables = std::get<CoefficientTables>(parsed);
  calibration.gCoeff = std::move(tables.gCoeff);
  calibration.gCoeffAlt = std::move(tables.gCoeffAlt);
  calibration.gCoeffCount = tables.gCoeffCount;
  calibration.gCoeffLoaded = true;
  return std::nullopt;
}

std::string ListCoefficients(const Calibration& calibration) {
  std::string out;
  // clang-format off
  out += "Chanl   Description           a              b              c               d             e          f      Units\r\n";
  out += "-----   -----------      -----------    -----------    -----------     -----------   -----------  -------    --------\r\n";
  // clang-format on
  const int last = std::min<int>(calibration.gCoeffCount, Calibration::kCoeffRows - 1);
  for (int r = 0; r <= last; ++r) {
    const CoeffRecord& row = calibration.gCoeff[r];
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
