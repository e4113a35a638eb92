/*
 * Draws one WOD file or capture to a picture file without showing a window. Plot first checks the
 * whole command line, then loads the calibration, the shown limits and the data file into a
 * SharedState, and maps each --channels entry to the item index of one graph line's list. It then
 * starts a QApplication on the offscreen platform and builds an FrmGraph whose message,
 * file-dialog and help services are the stubs below. Finally it sets each line's list, builds the
 * graph, narrows the span to --from and --to, and writes the picture.
 */
#include "cli/plot.h"

#include <QApplication>
#include <QComboBox>
#include <QString>
#include <QtGlobal>
#include <charconv>
#include <cmath>
#include <memory>
#include <variant>
#include <vector>

#include "cli/report.h"
#include "cli/tool_files.h"
#include "core/channel_key.h"
#include "core/file_kind.h"
#include "core/text.h"
#include "graph/gui/frm_graph.h"
#include "graph/gui/graph_picture.h"
#include "graph/gui/graph_plot.h"
#include "graph/wod_graph_feed.h"
#include "tlm/rudak_graph_feed.h"
#include "ui/app_context.h"
#include "wod/tidy_csv.h"

namespace pindaro::cli {
namespace {

// What the graph would have said in a message box is said on standard error.
struct ReportedMessages final : MessageService {
  // The file each forwarded message is reported against.
  std::string file;
  // Set by any message; Plot reads it after BuildGraph and returns 1, so a problem the window
  // would have shown is a failure.
  bool told = false;
  void ShowMessage(QWidget*, const UserMessage& message) override {
    Report(file, message.text);
    told = true;
  }
};
struct NoDialogs final : FileDialogService {
  // Both answer false and show nothing, so no file dialog ever opens.
  bool ShowOpen(QWidget*, FileDialogSettings&) override { return false; }
  bool ShowSave(QWidget*, FileDialogSettings&) override { return false; }
};
struct NoHelp final : HelpService {
  void ShowHelp(QWidget*, const QString&, int) override {}
};

// "800x600" gives QSize(800, 600). Each side must be digits that fill its part of the text and lie
// from 100 to 10000, so "800x", "800x600px" and "80x600" all give none.
std::optional<QSize> SizeOf(const std::string& text) {
  const std::size_t x = text.find('x');
  if (x == std::string::npos) return std::nullopt;
  int w = 0, h = 0;
  const char* end = text.data() + text.size();
  const auto a = std::from_chars(text.data(), text.data() + x, w);
  const auto b = std::from_chars(text.data() + x + 1, end, h);
  if (a.ec != std::errc() || a.ptr != text.data() + x || b.ec != std::errc() || b.ptr != end) return std::nullopt;
  if (w < 100 || h < 100 || w > 10000 || h > 10000) return std::nullopt;
  return QSize(w, h);
}

// Splits at every comma and trims spaces at both ends of each item, keeping empty items: "A05,
// B26" gives {"A05", "B26"} and "" gives {""}.
std::vector<std::string> Split(const std::string& list) {
  std::vector<std::string> items;
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = list.find(',', from);
    std::string item = list.substr(from, comma - from);
    while (!item.empty() && item.front() == ' ') item.erase(item.begin());
    while (!item.empty() && item.back() == ' ') item.pop_back();
    items.push_back(item);
    if (comma == std::string::npos) return items;
    from = comma + 1;
  }
}

// "A05" (or the key "A:5") as the capture graph's list item; none when it
// names no RUDAK channel.
std::optional<int> RudakItem(const std::string& id, bool& beyond) {
  const auto parsed = ParseChannelKey(id, ChannelKeyForms::RudakShort);
  const ChannelKey* key = std::get_if<ChannelKey>(&parsed);
  if (key == nullptr || key->source == LimitSource::Wod) return std::nullopt;
  // An out-of-range channel still gets an item, so the caller can tell it apart from text that
  // names no RUDAK channel.
  beyond = !InChannelRange(*key);
  // Unit A's channels come first in the list, and unit B's follow after kRudakARows rows.
  return key->source == LimitSource::A ? key->channel : Calibration::kRudakARows + key->channel;
}

}  // namespace

int Plot(const Arguments& arguments) {
  const std::vector<std::string>& operands = arguments.operands();
  if (operands.size() != 1) return arguments.UsageError("plot draws one FILE");
  if (!arguments.Has("--output")) return arguments.UsageError("plot needs -o OUT");
  if (!arguments.Has("--channels")) return arguments.UsageError("plot needs --channels");
  const std::string& file = operands[0];
  const std::string out = arguments.Value("--output");
  const std::optional<PictureFormat> format = PictureFormatOf(QString::fromStdString(out));
  if (!format) return arguments.UsageError("-o: \"" + out + "\" does not end in .png, .svg or .pdf");
  std::optional<QSize> size;
  if (arguments.Has("--size")) {
    size = SizeOf(arguments.Value("--size"));
    if (!size)
      return arguments.UsageError("--size: \"" + arguments.Value("--size") + "\" is not WxH, 100 to 10000 each");
  }
  std::string badTime;
  const std::optional<TimeRange> range = ReadTimeRange(arguments, badTime);
  if (!range) return arguments.UsageError(badTime);
  const auto [from, to] = *range;
  if (from && to && *from > *to)
    return arguments.UsageError("--from " + IsoUtcText(*from) + " is later than --to " + IsoUtcText(*to));

  const bool capture = SniffDataFilePath(file).kind == DataFileKind::Capture;
  std::vector<int> items;
  std::vector<std::string> ids = Split(arguments.Value("--channels"));
  // The count is checked before any entry is parsed, so too many entries is reported ahead of a
  // malformed one.
  if (ids.size() > kGraphLines) return arguments.UsageError("--channels: a graph has five lines at most");
  std::vector<ChannelKey> wodKeys;
  for (const std::string& id : ids) {
    if (capture) {
      bool beyond = false;
      const std::optional<int> item = RudakItem(id, beyond);
      if (!item) return arguments.UsageError("--channels: \"" + id + "\" is not a RUDAK channel like A05 or B26");
      if (beyond) {
        // The unit is the first letter of the entry as typed.
        Report(file, "there is no channel " + id + " in unit " + id.substr(0, 1));
        return 1;
      }
      items.push_back(*item);
    } else {
      const auto parsed = ParseChannelKey(id, ChannelKeyForms::WodHexId);
      const ChannelKey* key = std::get_if<ChannelKey>(&parsed);
      if (key == nullptr || key->source != LimitSource::Wod)
        return arguments.UsageError("--channels: \"" + id +
                                    "\" is not a channel id (hex, as the \"Channel:\" line shows it)");
      wodKeys.push_back(*key);
    }
  }

  SharedState state;
  ToolFiles calibrations(arguments);
  if (!(capture ? calibrations.Rudak(state.calibration) : calibrations.Wod(state.calibration))) return 1;
  // The limits the program would show, so that the picture is the window's.
  const std::optional<LimitsTable> limits = calibrations.ShownLimits();
  if (!limits) return 1;
  state.calibration.gLimits = *limits;
  if (!LoadDataFile(state, file, file, capture)) return 1;
  if (!capture) {
    // Item k of the lists stands for record position k + 1.
    for (std::size_t i = 0; i < wodKeys.size(); ++i) {
      // WodKeyPosition counts positions from 1, so a missing channel gives a negative index here.
      const int found = WodKeyPosition(state.loaded, wodKeys[i]) - 1;
      if (found < 0) {
        Report(file, "the file has no channel " + ids[i]);
        return 1;
      }
      items.push_back(found);
    }
  }

  // The graph window, drawn without being shown, on no display at all.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The toolkit's notes on its surroundings (no runtime folder, say) are no
  // concern of a script reading standard error.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) Report("plot", text.toStdString());
  });
  // Static, because QApplication keeps the argc and argv it is given for as long as it lives.
  static int argc = 1;
  static char name[] = "pindaro-cli";
  static char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  ReportedMessages messages;
  messages.file = file;
  NoDialogs dialogs;
  NoHelp help;
  AppContext app{.state = state, .platform = {.messages = &messages, .fileDialog = &dialogs, .help = &help}};
  GraphWindows windows;
  const GraphKind kind = capture ? GraphKind::Capture : GraphKind::Wod;
  auto graph = std::make_unique<FrmGraph>(app, windows, kind, [&state, capture]() -> std::unique_ptr<GraphFeed> {
    return capture ? MakeRudakGraphFeed(state) : MakeWodGraphFeed(state);
  });
  // Every line is set, so a line the window would choose itself stays empty.
  for (std::size_t j = 0; j < static_cast<std::size_t>(kGraphLines); ++j)
    graph->findChild<QComboBox*>(QStringLiteral("cmbLine(%1)").arg(j))
        ->setCurrentIndex(j < items.size() ? items[j] : -1);
  // Checked before BuildGraph, so that the axis is fitted to the data when the graph is built.
  graph->FitAxisAction()->setChecked(true);
  graph->BuildGraph();
  if (messages.told) return 1;

  // The times asked for, as places on the axis: a WOD file's records lie at
  // their numbers, a capture's frames at their times.
  GraphPlot* plot = graph->Plot();
  const GraphExtent extent = plot->Extent();
  double first = extent.first, last = extent.last;
  if (capture) {
    if (from) first = static_cast<double>(*from);
    if (to) last = static_cast<double>(*to);
  } else if (state.loaded.gCollInterval > 0 && state.loaded.gRecordCount() > 0) {
    const double start = static_cast<double>(WodRecordSeconds(state.loaded, 0));
    const double interval = state.loaded.gCollInterval;
    if (from) first = std::ceil((static_cast<double>(*from) - start) / interval);
    if (to) last = std::floor((static_cast<double>(*to) - start) / interval);
  }
  // Checked only when a bound was given: the requested span lies wholly outside the drawn extent,
  // or its bounds have crossed after rounding.
  if ((from || to) && (last < extent.first || first > extent.last || last < first)) {
    Report(file, "nothing lies between --from and --to");
    return 1;
  }
  plot->SetSpan(ClampSpan(first, last, extent));

  // Without --size an empty QSize is passed. A returned text is the reason the picture could not
  // be written.
  if (const std::optional<QString> why = WriteGraphPicture(*graph, out, *format, size.value_or(QSize()))) {
    Report(out, why->toStdString());
    return 1;
  }
  return 0;
}

}  // namespace pindaro::cli
