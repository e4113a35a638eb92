// The coefficient-file parser on any bytes: it returns tables or an error,
// and whatever it returns is fit to show and to compute with.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "calibration/coefficients.h"
#include "calibration/rudak_coefficients.h"
#include "fuzz_checks.h"

namespace pindaro {
namespace {

// Messages go into a message box or one line of standard error: short, and
// with any odd bytes from the file already escaped.
constexpr std::size_t kMessageLimit = 400;

bool IsBlankRow(const CoeffRecord& r) {
  for (const std::string* t : {&r.ChannelText, &r.Description, &r.CoefAText, &r.CoefBText, &r.CoefCText, &r.CoefDText,
                               &r.CoefEText, &r.CoefFText, &r.Units, &r.Extra1Text, &r.Extra2Text})
    if (!t->empty()) return false;
  return r.CoefA == 0 && r.CoefB == 0 && r.CoefC == 0 && r.CoefD == 0 && r.CoefE == 0 && r.CoefF == 0 &&
         r.Extra1 == 0 && r.Extra2 == 0;
}

void CheckRow(const CoeffRecord& r, const char* table, std::size_t index) {
  const std::string where = std::string(table) + " row " + std::to_string(index);
  // The conversion multiplies and adds these; one infinity or NaN turns every
  // value of the channel into "inf" or "nan" in the export.
  for (const double v : {r.CoefA, r.CoefB, r.CoefC, r.CoefD, r.CoefE, r.CoefF, static_cast<double>(r.Extra1),
                         static_cast<double>(r.Extra2)})
    FUZZ_CHECK(std::isfinite(v), where + ": " + std::to_string(v) + " from a=" + fuzz::Shown(r.CoefAText) +
                                     " b=" + fuzz::Shown(r.CoefBText) + " c=" + fuzz::Shown(r.CoefCText) +
                                     " d=" + fuzz::Shown(r.CoefDText) + " e=" + fuzz::Shown(r.CoefEText) +
                                     " f=" + fuzz::Shown(r.CoefFText) + " x1=" + fuzz::Shown(r.Extra1Text) +
                                     " x2=" + fuzz::Shown(r.Extra2Text));
  for (const std::string* t : {&r.ChannelText, &r.Description, &r.CoefAText, &r.CoefBText, &r.CoefCText, &r.CoefDText,
                               &r.CoefEText, &r.CoefFText, &r.Units, &r.Extra1Text, &r.Extra2Text})
    FUZZ_CHECK(fuzz::IsUtf8(*t), where + ": " + fuzz::Shown(*t));
}

void CheckTables(const CoefficientTables& t) {
  FUZZ_CHECK(t.gCoeffCount >= 0 && t.gCoeffCount <= 100, std::to_string(t.gCoeffCount));
  for (std::size_t i = 0; i < t.gCoeff.size(); ++i) {
    CheckRow(t.gCoeff[i], "main", i);
    // Row gCoeffCount holds the terminator record; nothing lies past it.
    if (i > static_cast<std::size_t>(t.gCoeffCount))
      FUZZ_CHECK(IsBlankRow(t.gCoeff[i]),
                 "main row " + std::to_string(i) + " past the count " + std::to_string(t.gCoeffCount));
  }
  for (std::size_t i = 0; i < t.gCoeffAlt.size(); ++i) CheckRow(t.gCoeffAlt[i], "alternate", i);
}

void CheckError(const CoeffError& e) {
  FUZZ_CHECK(e.record >= 1, std::to_string(e.record));
  FUZZ_CHECK(e.field >= 0 && e.field <= 13, std::to_string(e.field));
  const std::string m = e.Message();
  FUZZ_CHECK(!m.empty(), "");
  FUZZ_CHECK(m.size() < kMessageLimit, std::to_string(m.size()) + " bytes: " + fuzz::Shown(m));
  for (const char ch : m) {
    const auto c = static_cast<unsigned char>(ch);
    FUZZ_CHECK(c >= 0x20 && c != 0x7F, fuzz::Shown(m));
  }
  FUZZ_CHECK(fuzz::IsUtf8(m), fuzz::Shown(m));
}

// The RUDAK file's parser on the same bytes: loaded rows only where a line
// gave them, finite numbers, UTF-8 texts, one short readable message.
void CheckRudak(std::string_view text) {
  const auto parsed = ParseRudakCoefficients(text);
  if (const auto* e = std::get_if<RudakCoeffError>(&parsed)) {
    FUZZ_CHECK(e->line >= 1, std::to_string(e->line));
    const std::string m = e->Message();
    FUZZ_CHECK(!m.empty() && m.size() < kMessageLimit, fuzz::Shown(m));
    for (const char ch : m) FUZZ_CHECK(static_cast<unsigned char>(ch) >= 0x20 && ch != 0x7F, fuzz::Shown(m));
    FUZZ_CHECK(fuzz::IsUtf8(m), fuzz::Shown(m));
    return;
  }
  const RudakTables& t = std::get<RudakTables>(parsed);
  const auto check = [](const RudakCoeffRecord& r, std::size_t channel) {
    for (const double v : {r.CoefA, r.CoefB, r.CoefC, r.CoefD, r.CoefE, r.CoefF})
      FUZZ_CHECK(std::isfinite(v), "channel " + std::to_string(channel));
    for (const std::string* s : {&r.ChannelText, &r.Description, &r.Units})
      FUZZ_CHECK(fuzz::IsUtf8(*s), fuzz::Shown(*s));
    FUZZ_CHECK(r.Loaded ? r.ChannelText == std::to_string(channel) : r.ChannelText.empty(), fuzz::Shown(r.ChannelText));
  };
  for (std::size_t c = 0; c < t.a.size(); ++c) check(t.a[c], c);
  for (std::size_t c = 0; c < t.b.size(); ++c) check(t.b[c], c);
}

}  // namespace
}  // namespace pindaro

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pindaro;
  const auto parsed = ParseCoefficients(std::string_view(reinterpret_cast<const char*>(data), size));
  if (const auto* e = std::get_if<CoeffError>(&parsed)) {
    CheckError(*e);
  } else {
    CheckTables(std::get<CoefficientTables>(parsed));
  }
  CheckRudak(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
