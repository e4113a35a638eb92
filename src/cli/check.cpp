#include "cli/check.h"

#include <unistd.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "cli/report.h"
#include "cli/tool_files.h"
#include "cli/write_all.h"
#include "core/channel_key.h"
#include "core/file_kind.h"
#include "core/limit_watch.h"
#include "core/text.h"
#include "tlm/capture_reader.h"
#include "tlm/rudak_limits.h"
#include "wod/wod_limits.h"
#include "wod/wod_reader.h"

namespace pindaro::cli {
namespace {

// "FILE<TAB>N<TAB>TIME<TAB>SOURCE:CHANNEL<TAB>VALUE<TAB>LEVEL", the time
// empty when the frame holds none.
void AppendChangeLine(std::string& out, std::string_view file, const LimitChange& change) {
  char buffer[kMaxIsoUtc + 24];
  out += file;
  out += '\t';
  out.append(buffer, std::to_chars(std::begin(buffer), std::end(buffer), change.number).ptr);
  out += '\t';
  if (change.unixSeconds) out.append(buffer, WriteIsoUtc(buffer, *change.unixSeconds));
  out += '\t';
  out += ChannelKeyName({change.source, change.channel});
  out += '\t';
  out += change.value;
  out += '\t';
  out += LevelName(change.level);
  out += '\n';
}

// The levels as they lie along the scale of values.
constexpr std::array<LimitLevel, kLimitLevels> kScale = {LimitLevel::RedLow, LimitLevel::YellowLow, LimitLevel::Ok,
                                                         LimitLevel::YellowHigh, LimitLevel::RedHigh};

// "WOD:28: 124 records: 120 ok, 3 yellow-high, 1 red-high".
std::string TallyText(const LimitTally& tally, std::string_view unit) {
  const std::int64_t total = tally.Total();
  std::string text = ChannelKeyName({tally.source, tally.channel}) + ": " + std::to_string(total) + " " +
                     std::string(unit) + (total == 1 ? "" : "s") + ":";
  const char* separator = " ";
  for (const LimitLevel level : kScale) {
    if (tally.At(level) == 0) continue;
    text += separator + std::to_string(tally.At(level)) + " " + std::string(LevelName(level));
    separator = ", ";
  }
  return text;
}

struct Outcome {
  bool read = false;                 // something of the file was judged or could have been
  std::optional<std::string> error;  // what stopped the file, if anything
};

Outcome CheckWod(const std::string& file, std::string_view shown, const Calibration& calibration, LimitWatch& watch,
                 Output& out) {
  std::optional<WodLimitCheck> check;
  const LimitChangeFn onChange = [&out, shown](const LimitChange& c) { AppendChangeLine(out.Pending(), shown, c); };
  const WodStream stream{
      .onHeader =
          [&](const WodHeader& header) {
            check.emplace(calibration, header, watch);
            for (const int id : check->unconverted())
              Report(file, "WOD:" + std::to_string(id) + " has limits but no row in the coefficient file; not judged");
          },
      .onRecords =
          [&](ByteView records, std::int64_t first) {
            check->Judge(records, first, onChange);
            return out.Flush();
          },
  };
  const std::optional<WodError> error = StreamWodFile(file, stream);
  out.Flush();
  return {check.has_value(), error ? std::optional<std::string>(error->reason) : std::nullopt};
}

// Passes the frames on, naming a frame archive's bad lines to the user.
class NamedBadLines final : public FrameSink {
 public:
  NamedBadLines(FrameSink& inner, std::string file) : inner_(inner), file_(std::move(file)) {}
  void OnFrame(const ClosedFrame& frame) override { inner_.OnFrame(frame); }
  void OnMalformed(MalformedFrame why) override { inner_.OnMalformed(why); }
  void OnBadLine(std::int64_t line) override { ReportBadArchiveLine(file_, line); }

 private:
  FrameSink& inner_;
  std::string file_;
};

Outcome CheckCapture(const std::string& file, std::string_view shown, const Calibration& calibration, LimitWatch& watch,
                     Output& out) {
  RudakLimitCheck check(calibration, watch,
                        [&out, shown](const LimitChange& c) { AppendChangeLine(out.Pending(), shown, c); });
  NamedBadLines named(check, file);
  const std::optional<CaptureError> error =
      StreamCaptureFile(file, named, [&out](std::int64_t) { return out.Flush(); });
  if (error && error->NothingRead()) return {false, error->reason};
  return {true, error ? std::optional<std::string>(error->reason) : std::nullopt};
}

}  // namespace

// Each file's lines are printed a block at a time as its records or frames
// stream past, so a file of any size is checked in bounded memory.
int Check(const Arguments& arguments) {
  ToolFiles files(arguments);
  const std::optional<LimitsTable> limits = files.Limits();
  if (!limits) return 1;
  Calibration calibration;
  Output out(STDOUT_FILENO);
  bool failed = false;
  bool leftOk = false;
  for (const std::string& file : arguments.operands()) {
    // A capture is known by its content, as export tells them apart;
    // anything else is read as a WOD file, whose reader says what is wrong.
    const bool capture = SniffDataFilePath(file).kind == DataFileKind::Capture;
    if (!(capture ? files.Rudak(calibration) : files.Wod(calibration))) {
      failed = true;
      continue;
    }
    LimitWatch watch(*limits);
    const std::string shown = ReadableExcerpt(file, std::string::npos);
    const Outcome outcome =
        capture ? CheckCapture(file, shown, calibration, watch, out) : CheckWod(file, shown, calibration, watch, out);
    if (out.error() != 0) {
      // Nothing more can be told: the other files are left alone.
      Report("standard output", std::strerror(out.error()));
      return 1;
    }
    if (outcome.read && !watch.AnyEntered()) Report(file, "no value of a channel with limits; nothing was judged");
    for (const LimitTally& tally : watch.LeftOk()) Report(file, TallyText(tally, capture ? "frame" : "record"));
    if (outcome.error) {
      Report(file, *outcome.error);
      failed = true;
    }
    leftOk = leftOk || watch.AnyLeftOk();
  }
  if (failed) return 1;
  return leftOk ? kLimitsLeftStatus : 0;
}

}  // namespace pindaro::cli
