#include "wod/wod_csv.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "core/text.h"
#include "calibration/conversion.h"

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

// Writes all of `data`; returns 0 or the errno of the failure.
int WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t put = ::write(fd, data.data(), data.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data.remove_prefix(static_cast<std::size_t>(put));
  }
  return 0;
}

// The process umask, read without changing it (changing it, even briefly, would
// race with any other thread that creates files).
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 022;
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
                                       const std::function<void(std::int32_t)>& onRecord) {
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

  // The old export stays whole until the new one is complete: write beside it,
  // then rename over it.
  std::vector<char> tempName(output.begin(), output.end());
  const std::string_view suffix = ".tmpXXXXXX";
  tempName.insert(tempName.end(), suffix.begin(), suffix.end());
  tempName.push_back('\0');
  const int fd = ::mkstemp(tempName.data());
  if (fd < 0) {
    return UserMessage{std::string(kOpenOutputText), std::string(kWriteErrorTitle),
                       MessageIcon::Error};
  }
  auto fail = [&](int err, bool open) {
    if (open) ::close(fd);
    ::unlink(tempName.data());
    return WriteFailed(output, err);
  };

  // mkstemp makes the file private; give it the mode of the export it replaces,
  // or that of a newly created file.
  struct stat old {};
  const mode_t mode =
      ::stat(output.c_str(), &old) == 0 ? (old.st_mode & 07777) : (0644 & ~CurrentUmask());
  if (::fchmod(fd, mode) != 0) return fail(errno, true);

  std::string buf;
  buf.reserve(kBlock + 64 * 1024);
  AppendHead(state, buf);
  for (std::int32_t k = 0; k < state.gRecordCount; ++k) {
    AppendRecordLine(state, k, buf);
    if (buf.size() >= kBlock) {
      if (const int err = WriteAll(fd, buf)) return fail(err, true);
      buf.clear();
    }
    if (onRecord) onRecord(k + 1);
  }
  buf += kCrLf;
  if (const int err = WriteAll(fd, buf)) return fail(err, true);
  // On the disk before the rename, so a crash cannot leave an empty export in
  // place of the old one.
  if (::fsync(fd) != 0) return fail(errno, true);
  if (::close(fd) != 0) return fail(errno, false);
  if (::rename(tempName.data(), output.c_str()) != 0) return fail(errno, false);
  return std::nullopt;
}

}  // namespace pindaro
