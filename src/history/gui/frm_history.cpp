/*
 * Shows the history window, which graphs archived channels over a chosen span. The flow of a graph
 * runs in order. Draw saves the list and span choices to QSettings and resolves a time range. It
 * then resets the plot and asks a HistoryReader for a view of the channels. The reader calls
 * TakeView with the result, which stores it in the feed and builds one series per line. Series are
 * shared by lines on the same channel. Redraw repaints the grid, reduces the lines into
 * `drawing_`, and lays the traces image over the plot image. `built_` keeps every handler inert
 * until the first successful Draw. Moving the plot's range redraws and requests a fresh view.
 */
#include "history/gui/frm_history.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "graph/gui/graph_plot.h"
#include "history/gui/frm_kept.h"
#include "history/gui/history_reader.h"
#include "history/gui/history_windows.h"
#include "ui/app_context.h"
#include "ui/controls.h"

namespace pindaro {
namespace {

constexpr char kTitle[] = "Pindaro History";
constexpr char kChannelsSetting[] = "history/channels";
constexpr char kSpanSetting[] = "history/span";
constexpr QRgb kLegend[] = {0x0000FF, 0xFF0000, 0x008000, 0xC000C0, 0x000000};
// Vertical time-tick lines are grey; the horizontal quarter lines are white.
constexpr QRgb kGridX = 0x808080;
constexpr QRgb kGridY = 0xFFFFFF;
// The plot area, as the graph window's, and where it lies in the window.
constexpr QRect kPlotBox{64, 92, 653, 419};
// How far from a point, in pixel columns, a double-click still opens it.
constexpr int kOpenReach = 6;

QString Q(const std::string& s) { return QString::fromStdString(s); }

constexpr int kLabelGap = 4;  // pixels kept between two time labels' texts

// The part of a label its text covers, centred as the time labels are.
QRect TextRect(const QLabel* label) {
  const int wide = label->fontMetrics().horizontalAdvance(label->text());
  const QRect r = label->geometry();
  // For example, a label at x 0 and 130 wide whose text is 60 wide gives the text rect 35 .. 95.
  return {r.center().x() - wide / 2, r.y(), wide, r.height()};
}

template <class W>
W* Place(QWidget* parent, const char* name, QRect at) {
  // The new widget's parent takes ownership of it.
  auto* w = new W(parent);
  w->setObjectName(QString::fromLatin1(name));
  w->setGeometry(at);
  return w;
}

QLabel* Text(QWidget* parent, const QString& name, const QString& text, QRect at, Qt::Alignment align) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(at);
  label->setAlignment(align);
  return label;
}

}  // namespace

FrmHistory::FrmHistory(AppContext& app, HistoryWindows& windows) : app_(app), windows_(windows), feed_(app.state) {
  setObjectName(QStringLiteral("frmHistory"));
  setWindowTitle(QString::fromLatin1(kTitle));
  setAttribute(Qt::WA_DeleteOnClose);
  // The window is deleted when closed, so it is built anew each time it is shown.
  ReleaseOnClose(this, windows.frmHistory);
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("frmHistoryClient"));
  client->setFont(ProgramFont(FontKind::Sans));
  setCentralWidget(client);
  BuildControls(client);
  BuildMenu();
  client->setFixedSize(770, 565);
  // Both images match the label's contents rect, inside its frame. The traces image has alpha so
  // it can be laid over the ground.
  plot_ = QImage(picGraphBox_->contentsRect().size(), QImage::Format_RGB32);
  traces_ = QImage(plot_.size(), QImage::Format_ARGB32_Premultiplied);
  PaintGround();
  traces_.fill(Qt::transparent);
  picGraphBox_->setPixmap(QPixmap::fromImage(plot_));
  reader_ = std::make_unique<HistoryReader>(
      [opener = windows.openArchive]() -> std::variant<std::unique_ptr<ArchiveStore>, std::string> {
        if (!opener) return std::string("No archive is set.");
        return opener();
      },
      [this](const std::shared_ptr<const HistoryView>& view) { TakeView(view); }, nullptr);
  connect(&app_.dataEvents, &DataEvents::limitsChanged, this, [this] {
    // Limits only affect a graph already drawn.
    if (built_) Redraw();
  });
}

FrmHistory::~FrmHistory() = default;

void FrmHistory::BuildControls(QWidget* client) {
  const std::vector<std::string> items = feed_.ListItems(0);
  // These are the channel texts saved by the last Draw.
  const QStringList chosen = QSettings().value(QString::fromLatin1(kChannelsSetting)).toStringList();
  for (int i = 0; i < kGraphLines; ++i) {
    const auto u = static_cast<std::size_t>(i);
    QLabel* legend = Text(client, IndexedName("lblGph1", i), QStringLiteral("Line %1").arg(i + 1),
                          {70 + i * 140, 2, 136, 18}, Qt::AlignCenter);
    // The colour is written as six zero-padded hex digits, e.g. 0x008000 becomes #008000.
    legend->setStyleSheet(QStringLiteral("color: #%1").arg(kLegend[u] & 0xFFFFFF, 6, 16, QLatin1Char('0')));
    lists_[u] = Place<QComboBox>(client, "", {70 + i * 140, 20, 136, 24});
    lists_[u]->setObjectName(IndexedName("cmbLine", i));
    lists_[u]->setToolTip(QStringLiteral("Select Channel for Line %1").arg(i + 1));
    // Index 0 is the blank "no channel" entry, so Draw subtracts 1 to get the item.
    lists_[u]->addItem(QString());  // no channel
    for (const std::string& item : items) lists_[u]->addItem(Q(item));
    // The names are longer than a list is wide: the list that drops down is as wide as its longest.
    lists_[u]->view()->setMinimumWidth(lists_[u]->view()->sizeHintForColumn(0) + 24);
    // A saved name no longer in the list gives findText -1, which is raised to the blank entry.
    if (i < chosen.size()) lists_[u]->setCurrentIndex(std::max(0, lists_[u]->findText(chosen[i])));
  }
  BuildSpanControls(client);
  BuildPlot(client);
}

void FrmHistory::BuildSpanControls(QWidget* client) {
  Text(client, QStringLiteral("lblSpan"), QStringLiteral("Span:"), {8, 58, 40, 20}, Qt::AlignVCenter);
  span_ = Place<QComboBox>(client, "cboSpan", {50, 56, 110, 24});
  for (const std::string_view text : kHistorySpanTexts)
    span_->addItem(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
  // The span defaults to choice 5 and is held to the seven choices 0 .. 6.
  span_->setCurrentIndex(std::clamp(QSettings().value(QString::fromLatin1(kSpanSetting), 5).toInt(), 0, 6));
  Text(client, QStringLiteral("lblFrom"), QStringLiteral("From (UTC):"), {168, 58, 70, 20}, Qt::AlignVCenter);
  from_ = Place<QLineEdit>(client, "txtFrom", {238, 56, 150, 24});
  Text(client, QStringLiteral("lblTo"), QStringLiteral("To:"), {394, 58, 24, 20}, Qt::AlignVCenter);
  to_ = Place<QLineEdit>(client, "txtTo", {418, 56, 150, 24});
  for (QLineEdit* edit : {from_, to_}) edit->setPlaceholderText(QStringLiteral("2026-03-01T00:00:00Z"));
  // From and To are editable only for the From/To span. This runs once now and again on each
  // change.
  const auto fromTo = [this] {
    const bool own = span_->currentIndex() == static_cast<int>(HistorySpanChoice::FromTo);
    from_->setEnabled(own);
    to_->setEnabled(own);
  };
  fromTo();
  connect(span_, &QComboBox::currentIndexChanged, this, fromTo);
  auto* draw = Place<QPushButton>(client, "cmdDraw", {584, 54, 76, 28});
  draw->setText(QStringLiteral("Draw"));
  draw->setToolTip(QStringLiteral("Graph the selected channels over the span"));
  connect(draw, &QPushButton::clicked, this, &FrmHistory::Draw);
  auto* kept = Place<QPushButton>(client, "cmdKept", {666, 54, 96, 28});
  kept->setText(QStringLiteral("Kept Files..."));
  kept->setToolTip(QStringLiteral("The files and passes the archive keeps"));
  connect(kept, &QPushButton::clicked, this, [this] { ShowKeptList(app_, windows_); });
}

void FrmHistory::BuildPlot(QWidget* client) {
  picGraphBox_ = Place<QLabel>(client, "picGraphBox", kPlotBox);
  picGraphBox_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  picGraphBox_->setLineWidth(1);
  plotView_ = new GraphPlot(picGraphBox_);
  // The GraphPlot lies exactly over the label's image and takes the mouse there.
  plotView_->setGeometry(picGraphBox_->contentsRect());
  plotView_->SetReadout(
      [this](double place) { return built_ ? LineReadout(feed_, lines_, place) : GraphPlot::Readout{}; });
  plotView_->SetSnap([this](double place) { return built_ ? LineSnap(lines_, place) : std::nullopt; });
  plotView_->SetOpen([this](double place, int column) { return OpenAt(place, column); });
  // On a range change the plot is repainted first from the data already held. A view for the new
  // range is then asked for.
  connect(plotView_, &GraphPlot::rangeChanged, this, [this] {
    if (!built_) return;
    Redraw();
    RequestView();
  });
  connect(plotView_, &GraphPlot::contextMenuWanted, this, [this](const QPoint& at) {
    QMenu menu(this);
    for (QAction* a : {fitAxis_, showLimits_, wholeView_, copyValues_}) menu.addAction(a);
    // Copy Values is enabled only when a graph is drawn and the cursor has a place.
    copyValues_->setEnabled(built_ && plotView_->CursorPlace().has_value());
    menu.exec(at);
  });
  for (int n = 0; n < 5; ++n) {
    // Y labels are centred on the quarter lines. For example, n 0 gives 92 + 419 - 9 = 502
    // (bottom), and n 4 gives 83 (top).
    const int row = kPlotBox.top() + kPlotBox.height() * (4 - n) / 4 - 9;
    yLabels_[static_cast<std::size_t>(n)] =
        Text(client, IndexedName("lblY", n), {}, {2, row, 58, 18}, Qt::AlignRight | Qt::AlignVCenter);
    xLabels_[static_cast<std::size_t>(n)] =
        Text(client, IndexedName("lblX", n), {}, {0, kPlotBox.bottom() + 4, 130, 18}, Qt::AlignCenter);
  }
  status_ = Text(client, QStringLiteral("lblStatus"), {}, {8, 540, 754, 20}, Qt::AlignVCenter | Qt::AlignLeft);
}

void FrmHistory::BuildMenu() {
  const auto action = [this](const char* name, const char* text) {
    auto* a = new QAction(QString::fromLatin1(text), this);
    a->setObjectName(QString::fromLatin1(name));
    return a;
  };
  fitAxis_ = action("mnuFitAxis", "Fit Value Axis");
  fitAxis_->setCheckable(true);
  fitAxis_->setChecked(true);
  showLimits_ = action("mnuShowLimits", "Show Limits");
  showLimits_->setCheckable(true);
  wholeView_ = action("mnuWholeFile", "Show Whole Span");
  copyValues_ = action("mnuCopyValues", "Copy Values");
  connect(fitAxis_, &QAction::toggled, this, [this] {
    if (built_) Redraw();
  });
  connect(showLimits_, &QAction::triggered, this, [this] {
    // Once the user picks Show Limits, Redraw stops setting it from the axis.
    limitsChosen_ = true;
    if (built_) Redraw();
  });
  connect(wholeView_, &QAction::triggered, this, [this] { plotView_->ShowWholeFile(); });
  connect(copyValues_, &QAction::triggered, this, [this] {
    if (const auto place = plotView_->CursorPlace(); place && built_)
      QApplication::clipboard()->setText(LineValuesText(feed_, lines_, *place));
  });
}

bool FrmHistory::Reading() const { return reader_->Reading(); }

QString FrmHistory::StatusText() const { return status_->text(); }

void FrmHistory::Tell(const std::string& text) {
  app_.platform.messages->ShowMessage(this, UserMessage{text, kTitle, MessageIcon::Error});
}

std::optional<HistoryRange> FrmHistory::ChosenRange() {
  const auto choice = static_cast<HistorySpanChoice>(span_->currentIndex());
  std::optional<HistoryRange> fromTo;
  // Both times must parse, or the user is told the expected form and nothing is drawn.
  if (choice == HistorySpanChoice::FromTo) {
    const auto from = ParseIsoUtc(from_->text().trimmed().toStdString());
    const auto to = ParseIsoUtc(to_->text().trimmed().toStdString());
    if (!from || !to) {
      Tell("From and To take times as 2026-03-01T00:00:00Z.");
      return std::nullopt;
    }
    fromTo = HistoryRange{*from, *to};
  }
  std::vector<ArchiveSourceSummary> sources;
  // Only these two spans need the archive's sources. Others pass an empty list.
  if (choice == HistorySpanChoice::LastPass || choice == HistorySpanChoice::Everything) {
    auto archive = windows_.openArchive ? windows_.openArchive() : std::string("No archive is set.");
    if (auto* failed = std::get_if<std::string>(&archive)) {
      Tell(*failed);
      return std::nullopt;
    }
    auto listed = std::get<std::unique_ptr<ArchiveStore>>(archive)->Sources();
    if (auto* failed = std::get_if<ArchiveError>(&listed)) {
      Tell(failed->text);
      return std::nullopt;
    }
    sources = std::move(std::get<std::vector<ArchiveSourceSummary>>(listed));
  }
  const std::int64_t now = QDateTime::currentSecsSinceEpoch();
  // Now is read in whole seconds since the epoch.
  std::optional<HistoryRange> range = HistoryRangeOf(choice, now, sources, fromTo);
  if (!range) {
    Tell(choice == HistorySpanChoice::LastPass ? "The archive keeps no pass."
         : choice == HistorySpanChoice::FromTo ? "To lies before From."
                                               : "The archive keeps nothing yet.");
    return std::nullopt;
  }
  // A span of a single moment still shows its record, a moment either side.
  if (range->last - range->first < 2) range = HistoryRange{range->first - 1, range->last + 1};
  return range;
}

void FrmHistory::Draw() {
  GraphLines lines;
  bool any = false;
  QStringList chosen;
  for (std::size_t j = 0; j < lists_.size(); ++j) {
    chosen.append(lists_[j]->currentText());
    // A blank choice gives -1, meaning no channel on that line.
    lines.items[j] = lists_[j]->currentIndex() - 1;  // the first item is no channel
    any = any || lines.items[j] >= 0;
  }
  // The choices are saved even when the draw then stops for no channel or a bad range.
  QSettings().setValue(QString::fromLatin1(kChannelsSetting), chosen);
  QSettings().setValue(QString::fromLatin1(kSpanSetting), span_->currentIndex());
  if (!any) {
    app_.platform.messages->ShowMessage(
        this, UserMessage{"No Channels selected to Graph", "Channel Error", MessageIcon::Error});
    return;
  }
  const std::optional<HistoryRange> range = ChosenRange();
  if (!range) return;
  lines_ = lines;
  // The reader gets a copy of the calibration as it is now.
  calibration_ = std::make_shared<const Calibration>(app_.state.calibration);
  feed_.SetRange(*range);
  // The previous view is dropped so old data is not shown against the new range.
  feed_.SetView(nullptr);
  built_ = true;
  // The plot takes the new extent before Redraw and RequestView read its span.
  plotView_->Reset(feed_.Extent());
  Redraw();
  RequestView();
  plotView_->setFocus(Qt::OtherFocusReason);
}

void FrmHistory::RequestView() {
  HistoryRequest request;
  // A channel on several lines is requested only once.
  for (const int item : lines_.items)
    if (item >= 0 &&
        std::find(request.channels.begin(), request.channels.end(), feed_.Key(item)) == request.channels.end())
      request.channels.push_back(feed_.Key(item));
  const GraphSpan span = plotView_->Span();
  // The span is widened outward to whole units, e.g. 10.3 .. 20.7 becomes 10 .. 21.
  request.range = {static_cast<std::int64_t>(std::floor(span.first)), static_cast<std::int64_t>(std::ceil(span.last))};
  // The request carries the plot's width in pixels as its column count.
  request.columns = plotView_->width();
  status_->setText(QStringLiteral("Reading..."));
  reader_->Request(std::move(request), calibration_);
}

void FrmHistory::TakeView(const std::shared_ptr<const HistoryView>& view) {
  // A view arriving before any Draw is ignored.
  if (!built_) return;
  feed_.SetView(view);
  for (std::size_t j = 0; j < lines_.items.size(); ++j) {
    lines_.series[j].reset();
    if (lines_.items[j] < 0) continue;
    // A line showing the same item as an earlier line reuses that line's series.
    for (std::size_t i = 0; i < j && !lines_.series[j]; ++i)
      if (lines_.items[i] == lines_.items[j]) lines_.series[j] = lines_.series[i];
    if (!lines_.series[j]) lines_.series[j] = std::make_shared<TimeSeries>(feed_.Series(lines_.items[j], 0));
  }
  // The status shows an error first, then the bucket width when values were bucketed, else the
  // count of items.
  if (view->error)
    status_->setText(Q(*view->error));
  else if (view->bucketWidth > 0)
    status_->setText(
        QStringLiteral("Each column: the lowest and highest value of its buckets of %1 s.").arg(view->bucketWidth));
  else
    status_->setText(QStringLiteral("%1 records and frames.").arg(view->items.size()));
  Redraw();
}

void FrmHistory::PaintGround() {
  plot_.fill(picGraphBox_->palette().color(QPalette::Window));
  QPainter painter(&plot_);
  painter.setPen(QColor::fromRgb(kGridY));
  // The white lines lie at a quarter, half and three quarters of the height, and are drawn even
  // before any Draw.
  for (int n = 1; n < 4; ++n) painter.drawLine(0, plot_.height() * n / 4, plot_.width(), plot_.height() * n / 4);
  if (!built_) return;
  const GraphSpan span = plotView_->Span();
  painter.setPen(QColor::fromRgb(kGridX));
  // Tick lines need a span, so they appear only after a Draw.
  if (const auto ticks = feed_.AxisTicks(span.first, span.last))
    for (const GraphFeed::Tick& tick : *ticks) {
      const int x = PointColumn(span, tick.place, plot_.width());
      painter.drawLine(x, 0, x, plot_.height());
    }
}

void FrmHistory::Redraw() {
  PaintGround();
  traces_.fill(Qt::transparent);
  drawing_ = TraceDrawing{};
  drawing_.width = plot_.width();
  drawing_.height = plot_.height();
  const GraphSpan span = plotView_->Span();
  // ReduceLines fills the axis and traces of `drawing_`. It also tells whether limits fall on the
  // axis.
  const bool limitsOnAxis = ReduceLines(feed_, lines_, span, fitAxis_->isChecked(), drawing_);
  if (!limitsChosen_) {
    // The blocker keeps this automatic check from reaching the action's handlers as a change.
    const QSignalBlocker quiet(showLimits_);
    showLimits_->setChecked(limitsOnAxis);
  }
  drawing_.drawLimits = showLimits_->isChecked();
  ShowAxisLabels(span, drawing_.axis);
  // With an extent that cannot be explored, the plot keeps only its ground and labels.
  if (plotView_->Extent().Explorable()) {
    QPainter painter(&traces_);
    PaintTraces(painter, drawing_);
    painter.end();
    QPainter(&plot_).drawImage(0, 0, traces_);
  }
  picGraphBox_->setPixmap(QPixmap::fromImage(plot_));
  // The plot view also gets the traces image alone, apart from the ground.
  plotView_->SetTraces(traces_);
}

void FrmHistory::ShowAxisLabels(GraphSpan span, const ValueAxis& axis) {
  const auto values = GraphValueLabels(axis);
  const auto times = feed_.AxisLabels(span.first, span.last);
  const auto ticks = feed_.AxisTicks(span.first, span.last);
  const int left = kPlotBox.left();
  for (std::size_t n = 0; n < 5; ++n) yLabels_[n]->setText(Q(values[n]));
  for (const std::size_t n : {0, 4}) {
    xLabels_[n]->setText(Q(times[n]));
    // The end labels are centred on the plot's left and right edges.
    xLabels_[n]->move((n == 0 ? left : kPlotBox.right()) - xLabels_[n]->width() / 2, xLabels_[n]->y());
  }
  const QRect start = TextRect(xLabels_[0]), end = TextRect(xLabels_[4]);
  for (std::size_t n = 1; n < 4; ++n) {
    QLabel* x = xLabels_[n];
    // Ticks fill the middle labels in order; labels without a tick are hidden.
    const bool used = ticks && n - 1 < ticks->size();
    if (used) {
      const GraphFeed::Tick& tick = (*ticks)[n - 1];
      x->setText(Q(tick.label));
      x->move(left + PointColumn(span, tick.place, plot_.width()) - x->width() / 2, x->y());
    }
    // A label the ends' own would run into is left out; its grid line stays.
    const QRect text = TextRect(x).adjusted(-kLabelGap, 0, kLabelGap, 0);
    x->setVisible(used && !text.intersects(start) && !text.intersects(end));
  }
}

// Returns true when the double-click was handled, even if only with a message.
bool FrmHistory::OpenAt(double place, int column) {
  if (!built_) return false;
  const std::optional<CursorPoints> points = LinePointsAt(lines_, place);
  if (!points) return false;
  const HistoryItem* item = feed_.ItemAt(points->item);
  if (!item) return false;
  const GraphSpan span = plotView_->Span();
  // A click more than kOpenReach columns from the nearest point opens nothing.
  if (std::abs(PointColumn(span, item->place, plot_.width()) - column) > kOpenReach) return false;
  // A point with a width stands for many samples and cannot name one record.
  if (item->width > 0) {
    status_->setText(
        QStringLiteral("That point stands for %1 samples: zoom in to open the record or frame it came from.")
            .arg(item->count));
    return true;
  }
  const ArchiveSourceSummary* source = feed_.SourceOf(points->item);
  if (!source) {
    Tell("The archive no longer names the file that point came from.");
    return true;
  }
  // The request carries the source's kind and name with the item's time and bytes.
  emit windows_.openRequested(KeptItem{source->kind, source->name, item->time, item->bytes});
  return true;
}

void ShowHistory(AppContext& app, HistoryWindows& windows) {
  // ShowWindow is given a factory, and calls it for a new window.
  ShowWindow(windows.frmHistory, [&] { return new FrmHistory(app, windows); });
}

}  // namespace pindaro
