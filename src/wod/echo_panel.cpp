#include "wod/echo_panel.h"

#include <algorithm>
#include <cmath>

#include "calibration/conversion.h"
#include "core/text.h"

namespace pindaro {
namespace {

// Code points, so that a description with accented letters lines up like any other.
std::size_t CharCount(std::string_view s) {
  return static_cast<std::size_t>(
      std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void PadTo(std::string& line, std::size_t width) {
  const std::size_t n = CharCount(line);
  if (n < width) line.append(width - n, ' ');
}

constexpr std::size_t kDescriptionWidth = 13;
constexpr std::size_t kUnitsColumn = 22;

int GapFor(double v) {
  const double a = std::fabs(v);
  if (a <= 1) return 4;
  if (a <= 10) return 3;
  if (a <= 100) return 2;
  if (a <= 1000) return 1;
  return 0;
}

}  // namespace

std::string EchoChannelLine(std::string_view description, double v, std::string_view units) {
  std::string line(description);
  PadTo(line, kDescriptionWidth);
  line.append(static_cast<std::size_t>(GapFor(v)), ' ');
  // Large values keep one decimal, the rest two; the test is on v, not |v|.
  line += StrForm(RoundDecimal(v, v >= 1000 ? 1 : 2));
  PadTo(line, kUnitsColumn);
  line += units;
  return line;
}

std::string EchoRawLine(std::string_view description, int raw) {
  std::string line(description);
  PadTo(line, kDescriptionWidth);
  line += StrForm(RoundDecimal(static_cast<double>(raw), 0));
  PadTo(line, kUnitsColumn);
  line += "Raw";
  return line;
}

std::vector<std::string> ShowEchoChannelsLines(const SharedState& state, bool raw) {
  const int n = std::min<int>(state.loaded.gNumChannels, kEchoLines);
  std::vector<std::string> lines;
  if (n <= 0) return lines;
  lines.reserve(static_cast<std::size_t>(n));
  const ByteView record = state.loaded.Record(state.cursor.gCurrentRecord);
  for (int i = 1; i <= n; ++i) {
    const CoeffRecord& row = state.calibration.gCoeff[static_cast<std::size_t>(i - 1)];
    if (raw) {
      const auto p = static_cast<std::size_t>(i);
      lines.push_back(EchoRawLine(row.Description, ByteAt(record, 2 * p) * 256 + ByteAt(record, 2 * p - 1)));
    } else {
      lines.push_back(EchoChannelLine(row.Description, ConvertWodPosition(state, record, i), row.Units));
    }
  }
  return lines;
}

}  // namespace pindaro
