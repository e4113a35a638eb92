#include "graph/gui/frm_graph.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QStatusBar>
#include <algorithm>
#include <cmath>

#include "core/text.h"
#include "graph/graph_data.h"
#include "graph/graph_limits.h"
#include "graph/gui/graph_picture.h"
#include "graph/gui/graph_plot.h"
#include "graph/gui/graph_traces.h"
#include "ui/app_context.h"
#include "ui/controls.h"
#include "wod/wod_csv.h"

namespace pindaro {
namespace {

using CK = ControlKind;

// Colours of the five lines' legends, parameters and units.
constexpr QRgb kLegend[] = {0x0000FF, 0xFF0000, 0x008000, 0xC000C0, 0x000000};
constexpr QRgb kLabel[] = {0x0000C0, 0xC00000, 0x008000, 0xC000C0, kNoColor};
constexpr int kListLefts[] = {1920, 3360, 4800, 6240, 7680};
constexpr int kLegendLefts[] = {2160, 3600, 5040, 6480, 7920};
constexpr int kValueTops[] = {7560, 6000, 4440, 2880, 1320};  // lblY(0) at the bottom
// The vertical grid in the inactive title bar's colour of the classic desktop,
// the horizontal grid in the window background's.
constexpr QRgb kGridX = 0x808080;
constexpr QRgb kGridY = 0xFFFFFF;

const ControlSpec kFixedControls[] = {
    // clang-format off
    {.name = "chkY", .kind = CK::CheckBox, .text = "Show Y Lines", .toolTip = "Toggle Y Axis Lines",
     .left = 120, .top = 120, .width = 1335, .height = 255},
    {.name = "chkX", .kind = CK::CheckBox, .text = "Show X Lines", .toolTip = "Toggle X Axis Lines",
     .left = 120, .top = 360, .width = 1335, .height = 255},
    {.name = "lblSel", .kind = CK::Label, .text = "Select the Channels to be Charted from Lists",
     .left = 3720, .top = 0, .width = 3255, .height = 255},
    {.name = "lblB", .kind = CK::Label, .text = "Parameter",
     .toolTip = "Parameter Name associated with Channel Selected", .left = 600, .top = 840, .width = 975,
     .height = 255, .align = Align::Right, .font = FontKind::Sans, .pointSize = 9.75},
    {.name = "lblC", .kind = CK::Label, .text = "Units", .toolTip = "Parameter Units associated with Channel Selected",
     .left = 1080, .top = 1080, .width = 495, .height = 255, .align = Align::Right, .font = FontKind::Sans,
     .pointSize = 9.75},
    {.name = "cmdView", .kind = CK::Button, .text = "Build Graph", .toolTip = "Graph the selected Channels",
     .left = 9360, .top = 0, .width = 1335, .height = 615},
    {.name = "cmdClear", .kind = CK::Button, .text = "Clear Graph", .toolTip = "Clear the Graph Setup",
     .left = 9360, .top = 720, .width = 1335, .height = 375},
    {.name = "picGraphBox", .kind = CK::Picture, .left = 960, .top = 1440, .width = 9765, .height = 6255},
    // Grid inside the plot area, in its own coordinates.
    {.name = "linex1", .kind = CK::Line, .left = 2400, .top = 0, .width = 2400, .height = 6240,
     .parent = "picGraphBox", .color = kGridX},
    {.name = "linex2", .kind = CK::Line, .left = 4920, .top = 0, .width = 4920, .height = 6240,
     .parent = "picGraphBox", .color = kGridX},
    {.name = "linex3", .kind = CK::Line, .left = 7250, .top = 120, .width = 7250, .height = 6360,
     .parent = "picGraphBox", .color = kGridX},
    {.name = "liney1", .kind = CK::Line, .left = 0, .top = 4680, .width = 9720, .height = 4680,
     .parent = "picGraphBox", .color = kGridY},
    {.name = "liney2", .kind = CK::Line, .left = 0, .top = 3120, .width = 9720, .height = 3120,
     .parent = "picGraphBox", .color = kGridY},
    {.name = "liney3", .kind = CK::Line, .left = 0, .top = 1560, .width = 9720, .height = 1560,
     .parent = "picGraphBox", .color = kGridY},
    // clang-format on
    // Tick marks below and left of the plot area.
    {.name = "Line1", .kind = CK::Line, .left = 960, .top = 7800, .width = 960, .height = 7920},
    {.name = "Line12", .kind = CK::Line, .left = 3360, .top = 7800, .width = 3360, .height = 7920},
    {.name = "Line13", .kind = CK::Line, .left = 5880, .top = 7800, .width = 5880, .height = 7920},
    {.name = "Line14", .kind = CK::Line, .left = 8250, .top = 7800, .width = 8250, .height = 7920},
    {.name = "Line2", .kind = CK::Line, .left = 10680, .top = 7800, .width = 10680, .height = 7920},
    {.name = "Line3", .kind = CK::Line, .left = 720, .top = 1440, .width = 840, .height = 1440},
    {.name = "Line7", .kind = CK::Line, .left = 720, .top = 3000, .width = 840, .height = 3000},
    {.name = "Line6", .kind = CK::Line, .left = 720, .top = 4560, .width = 840, .height = 4560},
    {.name = "Line5", .kind = CK::Line, .left = 720, .top = 6120, .width = 840, .height = 6120},
    {.name = "Line4", .kind = CK::Line, .left = 720, .top = 7680, .width = 840, .height = 7680},
    // The bracket over the lists, open where lblSel stands.
    {.name = "Line9", .kind = CK::Line, .left = 1800, .top = 600, .width = 1800, .height = 120},
    {.name = "Line8", .kind = CK::Line, .left = 1800, .top = 120, .width = 3600, .height = 120},
    {.name = "Line10", .kind = CK::Line, .left = 7080, .top = 120, .width = 9120, .height = 120},
    {.name = "Line11", .kind = CK::Line, .left = 9120, .top = 120, .width = 9120, .height = 600},
};

// The controls that come in fives: the legend, lists, parameter and units of
// each line, and the value and time labels.
ControlTable MakeControls() {
  ControlTable t;
  for (const ControlSpec& c : kFixedControls) t.Add(c);
  for (int i = 0; i < kGraphLines; ++i) {
    const std::string line = "Line " + std::to_string(i + 1);
    // clang-format off
    t.Add({.name = t.Indexed("lblGph1", i), .kind = CK::Label, .text = t.Keep(line), .left = kLegendLefts[i],
           .top = 240, .width = 615, .height = 255, .align = Align::Center, .color = kLegend[i]});
    t.Add({.name = t.Indexed("cmbLine", i), .kind = CK::ComboBox, .toolTip = t.Keep("Select Channel for " + line),
           .left = kListLefts[i], .top = 480, .width = 1335, .height = 315});
    t.Add({.name = t.Indexed("lblCnl", i), .kind = CK::Label, .left = kListLefts[i], .top = 840, .width = 1095,
           .height = 255, .align = Align::Center, .color = kLabel[i]});
    t.Add({.name = t.Indexed("lblUnits", i), .kind = CK::Label, .left = kListLefts[i], .top = 1080, .width = 1095,
           .height = 255, .align = Align::Center, .color = kLabel[i]});
    t.Add({.name = t.Indexed("lblY", i), .kind = CK::Label, .left = 120, .top = kValueTops[i], .width = 495,
           .height = 255, .align = Align::Right, .bold = i % 2 == 0});
  }
  t.Add({.name = t.Indexed("lblX", 0), .kind = CK::Label, .toolTip = "Start Time of WOD Data File", .left = 120,
         .top = 8040, .width = 1815, .height = 255, .align = Align::Center, .bold = true});
  constexpr int kQuarterLefts[] = {3000, 5520, 7920};
  for (int i = 1; i <= 3; ++i) {
    t.Add({.name = t.Indexed("lblX", i), .kind = CK::Label, .left = kQuarterLefts[i - 1], .top = 8040,
           .width = 735, .height = 255, .align = Align::Center, .bold = i == 2});
  }
  t.Add({.name = t.Indexed("lblX", 4), .kind = CK::Label, .toolTip = "End Time of WOD Data", .left = 9600,
         .top = 8040, .width = 1815, .height = 255, .align = Align::Center, .bold = true});
  // clang-format on
  return t;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The smallest type a label steps down to before its text is shortened.
constexpr double kSmallestPoints = 6.5;

// A channel's parameter or units in the room its label has: in smaller type
// where that fits, else shortened in the middle; the whole text is the tool tip.
void ShowFitted(QLabel* label, const QString& text) {
  QFont font = label->parentWidget()->font();
  const int room = label->contentsRect().width();
  while (font.pointSizeF() > kSmallestPoints && QFontMetrics(font).horizontalAdvance(text) > room)
    font.setPointSizeF(std::max(kSmallestPoints, font.pointSizeF() - 0.25));
  label->setFont(font);
  label->setText(QFontMetrics(font).elidedText(text, Qt::ElideMiddle, room));
  label->setToolTip(text);
}

// The channel names are longer than a list is wide: the list that drops down
// is as wide as its longest item, and the box tells the chosen one whole.
void FitListToItems(QComboBox* list) {
  const QFontMetrics metrics(list->view()->font());
  int widest = 0;
  for (int i = 0; i < list->count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(list->itemText(i)));
  const int scrollBar = list->view()->verticalScrollBar()->sizeHint().width();
  list->view()->setMinimumWidth(widest + scrollBar + 4 * list->view()->frameWidth() + metrics.averageCharWidth() * 2);
  const QString ask = list->toolTip();
  QObject::connect(list, &QComboBox::currentTextChanged, list,
                   [list, ask](const QString& text) { list->setToolTip(text.isEmpty() ? ask : text); });
}

}  // namespace

FrmGraph::FrmGraph(AppContext& app, GraphWindows& windows, GraphKind kind, FeedMaker makeFeed)
    : app_(app),
      kind_(kind),
      makeFeed_(std::move(makeFeed)),
      feed_(makeFeed_()),
      feedGeneration_(app.state.loaded.gGeneration) {
  setObjectName(QStringLiteral("frmGraph"));
  setWindowTitle(QStringLiteral("Pindaro Graph"));
  setAttribute(Qt::WA_DeleteOnClose);
  ReleaseOnClose(this, windows.frmGraph);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("frmGraphClient"));
  client->setFont(ProgramFont(FontKind::Sans));
  setCentralWidget(client);
  connect(&app_.dataEvents, &DataEvents::replaced, this, &FrmGraph::DataReplaced);
  connect(&app_.dataEvents, &DataEvents::appended, this, &FrmGraph::DataAppended);
  const ControlTable controls = MakeControls();
  BuildControls(client, controls.Controls());
  SetClientSizeTwips(this, 11445, 8325, /*fixed=*/true);

  // The heading sits in the gap of the bracket; with our wider stand-in font
  // it steps down rather than losing its last word.
  if (QLabel* heading = Label(QStringLiteral("lblSel"))) {
    QFont font = heading->font();
    while (QFontMetrics(font).horizontalAdvance(heading->text()) >= heading->width() && font.pointSizeF() > 6)
      font.setPointSizeF(font.pointSizeF() - 0.25);
    heading->setFont(font);
  }

  picGraphBox_ = client->findChild<QLabel*>(QStringLiteral("picGraphBox"));
  KeepTickPlaces();
  picGraphBox_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  picGraphBox_->setLineWidth(1);
  plot_ = QImage(picGraphBox_->contentsRect().size(), QImage::Format_RGB32);
  traces_ = QImage(plot_.size(), QImage::Format_ARGB32_Premultiplied);
  // Over the grid lines, so that they pass under the traces.
  plotView_ = new GraphPlot(picGraphBox_);
  plotView_->setGeometry(picGraphBox_->contentsRect());
  plotView_->raise();
  plotView_->SetReadout([this](double place) { return CursorReadout(place); });
  plotView_->SetSnap([this](double place) { return CursorSnap(place); });
  connect(plotView_, &GraphPlot::rangeChanged, this, [this] {
    if (!growing_) Redraw();
  });
  redrawLater_.setSingleShot(true);
  connect(&redrawLater_, &QTimer::timeout, this, &FrmGraph::GrowthRedraw);
  connect(plotView_, &GraphPlot::contextMenuWanted, this, &FrmGraph::ShowMenu);
  ClearPlot();

  for (int i = 0; i < kGraphLines; ++i)
    lists_[static_cast<std::size_t>(i)] = client->findChild<QComboBox*>(IndexedName("cmbLine", i));
  for (int i = 0; i < kGraphLines; ++i)
    for (const std::string& item : feed_->ListItems(i)) lists_[static_cast<std::size_t>(i)]->addItem(Q(item));
  for (QComboBox* list : lists_) FitListToItems(list);
  for (QComboBox* list : lists_) {
    list->setCurrentIndex(-1);
    // Only the user's own choice is kept: what a caller sets is its own.
    connect(list, &QComboBox::activated, this, &FrmGraph::RememberChannels);
  }
  ChooseRememberedChannels();

  for (const char* box : {"chkX", "chkY"}) {
    auto* check = client->findChild<QCheckBox*>(QString::fromLatin1(box));
    check->setChecked(true);
    const QChar axis = QLatin1Char(box[3] == 'X' ? 'x' : 'y');
    connect(check, &QCheckBox::toggled, this, [this, axis](bool on) {
      for (int n = 1; n <= 3; ++n)
        if (auto* line = picGraphBox_->findChild<QFrame*>(QStringLiteral("line") + axis + QString::number(n)))
          line->setVisible(on && (axis == QLatin1Char('y') || ticks_[static_cast<std::size_t>(n - 1)].used));
    });
  }
  connect(client->findChild<QPushButton*>(QStringLiteral("cmdView")), &QPushButton::clicked, this,
          &FrmGraph::BuildGraph);
  connect(client->findChild<QPushButton*>(QStringLiteral("cmdClear")), &QPushButton::clicked, this, [this] {
    ClearGraph();
    RememberChannels();
  });

  // A right-click on the plot area keeps the picture, or the values shown.
  const auto action = [this](const char* name, const char* text) {
    auto* a = new QAction(QString::fromLatin1(text), this);
    a->setObjectName(QString::fromLatin1(name));
    return a;
  };
  copyImage_ = action("mnuCopyImage", "Copy Image");
  saveImage_ = action("mnuSaveImage", "Save Image As...");
  fitAxis_ = action("mnuFitAxis", "Fit Value Axis");
  fitAxis_->setCheckable(true);
  showLimits_ = action("mnuShowLimits", "Show Limits");
  showLimits_->setCheckable(true);
  wholeFile_ = action("mnuWholeFile", "Show Whole File");
  copyValues_ = action("mnuCopyValues", "Copy Values");
  saveRange_ = action("mnuSaveRange", "Save Visible Range As CSV...");
  connect(copyImage_, &QAction::triggered, this, [this] { QApplication::clipboard()->setImage(Picture()); });
  connect(saveImage_, &QAction::triggered, this, &FrmGraph::SaveImage);
  connect(fitAxis_, &QAction::toggled, this, [this] {
    if (Built()) Redraw();
  });
  // Until the user says otherwise the limits show wherever the axis can
  // show them; a choice made holds for the window's life.
  connect(showLimits_, &QAction::triggered, this, [this] {
    limitsChosen_ = true;
    if (Built()) Redraw();
  });
  connect(&app_.dataEvents, &DataEvents::limitsChanged, this, [this] {
    if (Built()) Redraw();
  });
  connect(wholeFile_, &QAction::triggered, plotView_, &GraphPlot::ShowWholeFile);
  connect(copyValues_, &QAction::triggered, this, &FrmGraph::CopyValues);
  connect(saveRange_, &QAction::triggered, this, &FrmGraph::SaveVisibleRange);
  picGraphBox_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(picGraphBox_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { ShowMenu(picGraphBox_->mapToGlobal(at)); });

  const QFileInfo input(Q(app_.state.loaded.gInputFileName));
  saveDialog_.filter = "PNG Image (*.png)|*.png|SVG Drawing (*.svg)|*.svg|PDF Document (*.pdf)|*.pdf";
  saveDialog_.initialDirectory = input.absolutePath().toStdString();
  saveDialog_.fileName = (input.fileName() + QStringLiteral(".png")).toStdString();
  csvDialog_.filter = "CSV Files (*.csv)|*.csv";
  csvDialog_.initialDirectory = saveDialog_.initialDirectory;
}

void FrmGraph::ShowMenu(const QPoint& globalPos) {
  QMenu menu(this);
  menu.addAction(copyImage_);
  menu.addAction(saveImage_);
  menu.addSeparator();
  menu.addAction(fitAxis_);
  menu.addAction(showLimits_);
  menu.addAction(wholeFile_);
  menu.addSeparator();
  menu.addAction(copyValues_);
  menu.addAction(saveRange_);
  const bool built = Built();
  wholeFile_->setEnabled(built);
  copyValues_->setEnabled(built && plotView_->CursorPlace().has_value());
  saveRange_->setEnabled(built);
  showLimits_->setEnabled(built && !app_.state.calibration.gLimits.empty());
  menu.exec(globalPos);
}

QLabel* FrmGraph::Label(const QString& name) const { return findChild<QLabel*>(name); }

void FrmGraph::ClearPlot() {
  plot_.fill(picGraphBox_->palette().color(QPalette::Window));
  traces_.fill(Qt::transparent);
  ShowPlot();
}

void FrmGraph::ShowPlot() {
  picGraphBox_->setPixmap(QPixmap::fromImage(plot_));
  plotView_->SetTraces(traces_);
}

bool FrmGraph::Current() const {
  return built_ && feed_->Readable() && app_.state.loaded.gGeneration == builtGeneration_;
}

bool FrmGraph::Built() const { return Current() && plotView_->Extent().Explorable(); }

void FrmGraph::DataReplaced() {
  if (!built_ || app_.state.loaded.gGeneration == builtGeneration_) return;
  ForgetBuiltGraph();
  QPainter painter(&plot_);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(plot_.rect(), Qt::AlignCenter | Qt::TextWordWrap,
                   QStringLiteral("Another file was loaded since this graph was built.\n"
                                  "Choose Build Graph to draw its channels."));
  painter.end();
  ShowPlot();
}

void FrmGraph::BuildGraph() {
  const SharedState& s = app_.state;
  ClearPlot();
  built_ = false;
  plotView_->Reset({});
  std::array<int, kGraphLines> item{};
  bool any = false;
  for (int j = 0; j < kGraphLines; ++j) {
    QComboBox* list = lists_[static_cast<std::size_t>(j)];
    // An item with an empty text counts as no choice.
    item[static_cast<std::size_t>(j)] = list->currentText().isEmpty() ? -1 : list->currentIndex();
    if (item[static_cast<std::size_t>(j)] < 0) continue;
    any = true;
    ShowFitted(Label(IndexedName("lblUnits", j)), Q(feed_->Units(item[static_cast<std::size_t>(j)])));
    ShowFitted(Label(IndexedName("lblCnl", j)), Q(feed_->Description(item[static_cast<std::size_t>(j)])));
  }
  if (!any) {
    app_.platform.messages->ShowMessage(
        this, UserMessage{"No Channels selected to Graph", "Channel Error", MessageIcon::Error});
    return;
  }
  // The store may hold what the feed does not read: TLM frames are no WOD
  // records.
  if (!feed_->Readable()) {
    app_.platform.messages->ShowMessage(
        this,
        UserMessage{std::string(kind_ == GraphKind::Wod ? kNoWodText : kNoCaptureText), std::string(kNoDataTitle)});
    return;
  }
  // The lists keep their items; the traces read the load of now.
  if (feedGeneration_ != s.loaded.gGeneration) {
    feed_ = makeFeed_();
    feedGeneration_ = s.loaded.gGeneration;
  }
  // Each channel's series is read once; a zoom or a pan only walks it.
  feed_->Grow();
  lines_.items = item;
  std::vector<int> channels;  // each chosen channel once
  for (const int channel : lines_.items)
    if (channel >= 0 && std::find(channels.begin(), channels.end(), channel) == channels.end())
      channels.push_back(channel);
  std::vector<TimeSeries> read = feed_->SeriesOf(channels, 0);
  for (std::size_t j = 0; j < lines_.items.size(); ++j) {
    lines_.series[j].reset();
    if (lines_.items[j] < 0) continue;
    for (std::size_t i = 0; i < j && !lines_.series[j]; ++i)
      if (lines_.items[i] == lines_.items[j]) lines_.series[j] = lines_.series[i];
    if (!lines_.series[j]) {
      const auto at = std::find(channels.begin(), channels.end(), lines_.items[j]) - channels.begin();
      lines_.series[j] = std::make_shared<TimeSeries>(std::move(read[static_cast<std::size_t>(at)]));
    }
    gapMeasuredAt_[j] = lines_.series[j]->size();
  }
  readItems_ = feed_->ItemCount();
  built_ = true;
  builtGeneration_ = s.loaded.gGeneration;
  plotView_->Reset(feed_->Extent());
  ShowStatus();
  Redraw();
  // The keys that zoom and pan reach the plot without a click on it first.
  plotView_->setFocus(Qt::OtherFocusReason);
}

void FrmGraph::Redraw() {
  plot_.fill(picGraphBox_->palette().color(QPalette::Window));
  traces_.fill(Qt::transparent);
  const GraphSpan span = plotView_->Span();
  TraceDrawing& d = drawing_;
  d = TraceDrawing{};
  d.width = plot_.width();
  d.height = plot_.height();
  const bool limitsOnAxis = ReduceLines(*feed_, lines_, span, fitAxis_->isChecked(), d);
  if (!limitsChosen_) {
    const QSignalBlocker quiet(showLimits_);
    showLimits_->setChecked(limitsOnAxis);
  }
  d.drawLimits = showLimits_->isChecked();

  const auto times = feed_->AxisLabels(span.first, span.last);
  const auto values = GraphValueLabels(d.axis);
  for (int n = 0; n < 5; ++n) {
    Label(IndexedName("lblX", n))->setText(Q(times[static_cast<std::size_t>(n)]));
    Label(IndexedName("lblY", n))->setText(Q(values[static_cast<std::size_t>(n)]));
  }
  PlaceTicks(span, feed_->AxisTicks(span.first, span.last));
  // A fitted axis may need more digits than the value labels have room for:
  // they grow to the left, as captions do.
  FitCaptionsToFont(centralWidget());
  // Fewer than two records make no segment, and no axis of positive width.
  if (!plotView_->Extent().Explorable()) {
    d.shown.fill(false);
    ShowPlot();
    return;
  }
  // Drawn once, on the transparent layer that lies over the grid, then laid
  // on the plot's ground for the image the window keeps.
  QPainter painter(&traces_);
  PaintTraces(painter, d);
  painter.end();
  QPainter(&plot_).drawImage(0, 0, traces_);
  ShowPlot();
}

void FrmGraph::ForgetBuiltGraph() {
  ClearPlot();
  built_ = false;
  lines_.items.fill(-1);
  lines_.series.fill(nullptr);
  plotView_->Reset({});
  for (int n = 0; n < 5; ++n) {
    Label(IndexedName("lblY", n))->clear();
    Label(IndexedName("lblX", n))->clear();
  }
  PlaceTicks({}, std::nullopt);
}

void FrmGraph::ClearGraph() {
  ForgetBuiltGraph();
  for (int j = 0; j < kGraphLines; ++j) {
    lists_[static_cast<std::size_t>(j)]->setCurrentIndex(-1);
    for (const char* label : {"lblCnl", "lblUnits"}) {
      Label(IndexedName(label, j))->clear();
      Label(IndexedName(label, j))->setToolTip({});
    }
  }
}

QString GraphChannelsSetting(GraphKind kind) {
  return kind == GraphKind::Wod ? QStringLiteral("graph/wodChannels") : QStringLiteral("graph/captureChannels");
}

void FrmGraph::RememberChannels() const {
  QStringList chosen;
  for (const QComboBox* list : lists_) chosen.append(list->currentText());
  QSettings().setValue(GraphChannelsSetting(kind_), chosen);
}

// By name, so that a list which gained or lost channels still finds them; a
// name the list no longer holds leaves its line empty.
void FrmGraph::ChooseRememberedChannels() {
  const QStringList chosen = QSettings().value(GraphChannelsSetting(kind_)).toStringList();
  for (int j = 0; j < kGraphLines && j < chosen.size(); ++j)
    if (!chosen[j].isEmpty())
      lists_[static_cast<std::size_t>(j)]->setCurrentIndex(
          lists_[static_cast<std::size_t>(j)]->findText(chosen[j], Qt::MatchExactly));
}

QImage FrmGraph::Picture() const {
  plotView_->SetHoverDrawn(false);
  QImage picture = centralWidget()->grab().toImage();
  plotView_->SetHoverDrawn(true);
  return picture;
}

QSize FrmGraph::PictureSize() const { return centralWidget()->size(); }

void FrmGraph::PaintPicture(QPainter& painter) {
  // The controls draw themselves; the plot area shows its ground and grid,
  // and the traces go over them as lines rather than as the backing image.
  plotView_->SetHoverDrawn(false);
  plotView_->SetTracesShown(false);
  const QPixmap shown = picGraphBox_->pixmap();
  QImage ground(plot_.size(), plot_.format());
  ground.fill(picGraphBox_->palette().color(QPalette::Window));
  picGraphBox_->setPixmap(QPixmap::fromImage(ground));
  centralWidget()->render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
  // A child a pixel wide is cut to whole pixels when it is rendered at another
  // scale and may vanish: the grid lines and ticks are drawn again as filled
  // rectangles, which always cover a pixel.
  for (const QFrame* line : centralWidget()->findChildren<QFrame*>()) {
    const bool shape = line->frameShape() == QFrame::HLine || line->frameShape() == QFrame::VLine;
    if (!shape || !line->isVisibleTo(centralWidget())) continue;
    painter.fillRect(QRect(line->mapTo(centralWidget(), QPoint(0, 0)), line->size()),
                     line->palette().color(QPalette::WindowText));
  }
  if (Built()) {
    painter.save();
    painter.translate(plotView_->mapTo(centralWidget(), QPoint(0, 0)));
    painter.setClipRect(QRect(QPoint(0, 0), plot_.size()));
    TraceDrawing cut = drawing_;
    cut.cut = true;
    PaintTraces(painter, cut);
    painter.restore();
  }
  picGraphBox_->setPixmap(shown);
  plotView_->SetTracesShown(true);
  plotView_->SetHoverDrawn(true);
}

void FrmGraph::SaveImage() { SaveGraphPicture(app_, this, saveDialog_, *this); }

void FrmGraph::SaveVisibleRange() {
  if (!Built()) {
    app_.platform.messages->ShowMessage(
        this, UserMessage{"The loaded file is not the one drawn: press \"Build Graph\" again.", "Pindaro Graph"});
    return;
  }
  std::vector<int> channels;
  for (const int item : lines_.items)
    if (item >= 0) channels.push_back(item);
  csvDialog_.fileName = QFileInfo(Q(feed_->RangeFileName())).fileName().toStdString();
  if (!app_.platform.fileDialog->ShowSave(this, csvDialog_)) return;
  QString path = Q(csvDialog_.fileName);
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".csv");
  const GraphSpan span = plotView_->Span();
  if (auto failure = feed_->SaveRange(channels, span.first, span.last, path.toStdString()))
    app_.platform.messages->ShowMessage(this, *failure);
}

void ShowGraph(AppContext& app, GraphWindows& windows, GraphKind kind, const FrmGraph::FeedMaker& makeFeed) {
  if (windows.frmGraph && windows.frmGraph->Kind() != kind) {
    windows.frmGraph->close();
    windows.frmGraph = nullptr;
  }
  if (!windows.frmGraph && !app.state.loaded.gDataLoaded) {
    app.platform.messages->ShowMessage(app.DialogParent(),
                                       UserMessage{std::string(kNoDataText), std::string(kNoDataTitle)});
    return;
  }
  ShowWindow(windows.frmGraph, [&] { return new FrmGraph(app, windows, kind, makeFeed); });
}

}  // namespace pindaro
