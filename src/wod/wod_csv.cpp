#include "wod/wod_csv.h"

#include <algorithm>
#include <cstring>

#include "calibration/conversion.h"
#include "core/text.h"
#include "wod/export_file.h"

namespace pindaro {
namespace {

constexpr std::string_view kCrLf = "\r\n";
// Text is handed to the file in blocks of about this size.
constexpr std::size_t kBlock = std::size_t{1} << 20;

int ChannelPositions(const SharedState& s) {
  return std::clamp<int>(s.gNumChannels, 0, SharedState::kMaxChannels);
}

const std::string& DescriptionOf(const SharedState& s, int id) {
  static const std::string kNone;
  return (id >= 0 && id < SharedState::kCoeffRows) ? s.gCoeff[static_cast<std::size_t>(id)].Description
                                                   : kNone;
}

// Lines 1 to 13: the header block and the column titles.
void AppendHead(const SharedState& s, std::string& out) {
  const int n = ChannelPositions(s);
  out += "Filename:\r\n";
  out += s.gInputFileName;
  out += "\r\n\r\nStart Time\r\n";
  AppendDateMDY(out, s.gStartTime);
  out += "\r\nCollection Interval\r\n";
  out += PlainForm(static_cast<double>(s.gCollInterval));
  // The interval line ends in a lone CR: readers of these files expect it.
  out += "\rNumber of Channels\r\n";
  out += PlainForm(static_cast<double>(s.gNumChannels));
  out += "\r\nChannel: ";
  for (int p = 1; p <= n; ++p) {
    out += ',';
    out += s.gChannelHex[static_cast<std::size_t>(p)];
  }
  out += "\r\n \r\n\r\nEcho Time";
  for (int p = 1; p <= n; ++p) {
    const std::string& d = DescriptionOf(s, s.gChannelIds[static_cast<std::size_t>(p)]);
    out += (!d.empty() && (d[0] == '+' || d[0] == '-')) ? ", " : ",";
    out += d;
  }
  out += kCrLf;
}

void AppendRecordLine(const SharedState& s, std::int32_t k, std::string& out) {
  const int n = ChannelPositions(s);
  const ByteView record = s.Record(k);
  AppendDateMDY(out, WodRecordTime(s.gStartTime, s.gCollInterval, k));
  for (int p = 1; p <= n; ++p) {
    out += ',';
    AppendStrForm(out, ConvertWodPosition(s, record, p));
  }
  out += kCrLf;
}

UserMessage WriteFailed(const std::string& output, int err) {
  return UserMessage{"Unable to write the file " + output + ":\n" + std::strerror(err) + ".",
                     std::string(kWriteErrorTitle), MessageIcon::Error};
}

}  // namespace

std::string WodCsvText(const SharedState& state) {
  std::string out;
  AppendHead(state, out);
  for (std::int32_t k = 0; k < state.gRecordCount; ++k) AppendRecordLine(state, k, out);
  out += kCrLf;
  return out;
}

std::optional<UserMessage> WriteWodCsv(const SharedState& state, FileDialogSettings& cdDataFile,
                                       const WodCsvHooks& hooks) {
  if (!state.gDataLoaded) {
    return UserMessage{std::string(kNoDataText), std::string(kNoDataTitle), MessageIcon::None};
  }
  // The store may hold TLM frames, which the WOD channel layout would misread.
  if (state.gLoadedKind != DataKind::Wod) {
    return UserMessage{std::string(kNoWodText), std::string(kNoDataTitle), MessageIcon::None};
  }

  const std::string output = state.gInputFileName + ".csv";
  cdDataFile.filter = "Text Files (*.CSV)|*.CSV";
  cdDataFile.fileName = output;

  ExportFile file(hooks.onTempFile);
  if (!file.Open(output)) {
    return UserMessage{std::string(kOpenOutputText), std::string(kWriteErrorTitle),
                       MessageIcon::Error};
  }
  std::string buf;
  buf.reserve(kBlock + 64 * 1024);
  AppendHead(state, buf);
  for (std::int32_t k = 0; k < state.gRecordCount; ++k) {
    AppendRecordLine(state, k, buf);
    if (buf.size() >= kBlock) {
      if (const int err = file.Write(buf)) return WriteFailed(output, err);
      buf.clear();
    }
    if (hooks.onRecord) hooks.onRecord(k + 1);
  }
  buf += kCrLf;
  if (const int err = file.Write(buf)) return WriteFailed(output, err);
  if (const int err = file.Commit()) return WriteFailed(output, err);
  return std::nullopt;
}

std::optional<UserMessage> WriteWodCsv(const SharedState& state, FileDialogSettings& cdDataFile,
                                       const std::function<void(std::int32_t)>& onRecord) {
  return WriteWodCsv(state, cdDataFile, WodCsvHooks{.onRecord = onRecord, .onTempFile = {}});
}

}  // namespace pindaro
