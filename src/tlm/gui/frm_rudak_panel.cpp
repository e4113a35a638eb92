#include "tlm/gui/frm_rudak_panel.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <string>

#include "tlm/frame_samples.h"
#include "tlm/gui/frm_tlm_data.h"
#include "tlm/gui/tlm_windows.h"
#include "ui/app_context.h"
#include "ui/controls.h"
#include "ui/level_look.h"

namespace pindaro {
namespace {

constexpr QRgb kBlue = 0x0000FF;
constexpr int kFirstRowTop = 1080;
constexpr int kRowPitch = 240;
constexpr int kNumberWidth = 375;
constexpr int kTextWidth = 975;

struct PanelLayout {
  int width, height;  // client area, twips
  int columnRows;     // rows in the left column; the rest go right
  int left[2];        // number label of the left and right column
  bool minimizable;
};

// The text labels of a column sit 600, 1800 and 3000 twips right of its number.
constexpr PanelLayout kLayouts[] = {
    {9150, 6870, 24, {120, 4800}, true},  // frmRudakA
    {4485, 5160, 16, {240, 240}, true},   // frmRudakACanLan
    {4620, 7440, 26, {240, 240}, false},  // frmRudakB
    {4380, 5235, 16, {240, 240}, false},  // frmRudakBCanLan
};

// The panel's control table: the title and four labels per row, named as the
// rest of the program finds them (lblChanlData(5) ...).
ControlTable MakeControls(RudakPanel panel) {
  const RudakPanelInfo& info = RudakPanelOf(panel);
  const PanelLayout& layout = kLayouts[static_cast<std::size_t>(panel)];
  ControlTable t;
  // clang-format off
  t.Add({.name = "Label1", .kind = ControlKind::Label, .text = info.title.data(), .left = 240, .top = 480,
         .width = layout.width - 480, .height = 375, .align = Align::Center, .color = kBlue, .font = FontKind::Sans,
         .pointSize = 9.75, .bold = true});
  // Above the title: which of the unit's frames the rows show, when it is
  // not the frame on show.
  t.Add({.name = "lblFrameNote", .kind = ControlKind::Label, .left = 240, .top = 120, .width = layout.width - 480,
         .height = 255, .align = Align::Center});
  const char* const prefixes[] = {"lblChanlNum", "lblChanl", "lblChanlData", "lblUnits"};
  for (int k = 0; k < info.rows; ++k) {
    const int column = k < layout.columnRows ? 0 : 1;
    const int top = kFirstRowTop + kRowPitch * (column == 0 ? k : k - layout.columnRows);
    const int x = layout.left[column];
    const int lefts[] = {x, x + 600, x + 1800, x + 3000};
    for (int i = 0; i < 4; ++i) {
      t.Add({.name = t.Indexed(prefixes[i], k), .kind = ControlKind::Label, .left = lefts[i], .top = top,
             .width = i == 0 ? kNumberWidth : kTextWidth, .height = kRowPitch});
      // clang-format on
    }
  }
  return t;
}

const MenuSpec kMenus[] = {
    {"File", "&File", 0},
    {"Exit", "&Exit", 1},
};

std::size_t Index(RudakPanel panel) { return static_cast<std::size_t>(panel); }

}  // namespace

FrmRudakPanel::FrmRudakPanel(AppContext& app, TlmWindows& windows, RudakPanel panel)
    : app_(app), windows_(windows), panel_(panel) {
  const RudakPanelInfo& info = RudakPanelOf(panel);
  const PanelLayout& layout = kLayouts[Index(panel)];
  setObjectName(QString::fromUtf8(info.name.data(), static_cast<qsizetype>(info.name.size())));
  setWindowTitle(QString::fromUtf8(info.caption.data(), static_cast<qsizetype>(info.caption.size())));
  setAttribute(Qt::WA_DeleteOnClose);
  ReleaseOnClose(this, windows_.Panel(panel));
  Qt::WindowFlags flags =
      Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (layout.minimizable) flags |= Qt::WindowMinimizeButtonHint;
  setWindowFlags(flags);
  auto* client = new QWidget(this);
  client->setObjectName(objectName() + QStringLiteral("Client"));
  client->setFont(ProgramFont(FontKind::Sans));
  setCentralWidget(client);
  const ControlTable controls = MakeControls(panel);
  BuildControls(client, controls.Controls());
  BuildMenus(menuBar(), kMenus);
  SetClientSizeTwips(this, layout.width, layout.height, /*fixed=*/true);

  // Creation fills every row from the unit's table, with "--" for the value.
  const std::vector<RudakRowText> rows = NewRudakPanelRows(app.state.calibration, panel);
  rows_.resize(rows.size());
  auto label = [client](const char* prefix, std::size_t k) {
    return client->findChild<QLabel*>(IndexedName(prefix, static_cast<int>(k)));
  };
  for (std::size_t k = 0; k < rows.size(); ++k) {
    rows_[k] = {label("lblChanlNum", k), label("lblChanl", k), label("lblChanlData", k), label("lblUnits", k)};
    rows_[k][0]->setText(QString::fromStdString(rows[k].number));
    rows_[k][1]->setText(QString::fromStdString(rows[k].description));
    rows_[k][2]->setText(QString::fromStdString(rows[k].data));
    rows_[k][3]->setText(QString::fromStdString(rows[k].units));
  }
  values_.resize(rows_.size());
  note_ = client->findChild<QLabel*>(QStringLiteral("lblFrameNote"));
  note_->setTextFormat(Qt::PlainText);
  connect(findChild<QAction*>(QStringLiteral("Exit")), &QAction::triggered, this, &QWidget::close);
  connect(&app.dataEvents, &DataEvents::limitsChanged, this, &FrmRudakPanel::ShowRows);
  // From the moment another file or a pass replaces the frames, no row is of
  // a frame on show: each is marked as a value of the file loaded earlier.
  connect(&app.dataEvents, &DataEvents::replaced, this, [this] {
    Apply(RudakDecode{}, PanelFrame{.frame = {.generation = app_.state.loaded.gGeneration}});
  });
  onShow_.frame.generation = app.state.loaded.gGeneration;
  ShowRows();
}

void FrmRudakPanel::Apply(const RudakDecode& decode, const PanelFrame& frame) {
  onShow_ = frame;
  for (const auto& [row, value] : decode.ValuesOf(panel_)) {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) continue;
    values_[static_cast<std::size_t>(row)] = RowValue{value, frame.frame};
  }
  ShowRows();
}

bool FrmRudakPanel::RowOlder(int row) const {
  const std::optional<RowValue>& v = values_.at(static_cast<std::size_t>(row));
  return v && v->from != onShow_.frame;
}

void FrmRudakPanel::ShowRows() {
  note_->setText(QString::fromStdString(RudakPanelNote(RudakPanelOf(panel_).unit, onShow_)));
  const LimitsTable& limits = app_.state.calibration.gLimits;
  for (std::size_t k = 0; k < rows_.size(); ++k) {
    if (!values_[k]) continue;
    const RudakRowShown shown = ShowRudakRow(values_[k]->value, values_[k]->from, onShow_, limits);
    const std::array<QLabel*, 4>& labels = rows_[k];
    labels[2]->setText(QString::fromStdString(shown.text));
    // The whole row carries the note; the value alone wears the level.
    const QString note = QString::fromStdString(shown.note);
    for (QLabel* l : labels) {
      l->setToolTip(note);
      ShowValueLook(l, l == labels[2] ? shown.level.value_or(LimitLevel::Ok) : LimitLevel::Ok, shown.older);
    }
  }
}

void FrmRudakPanel::closeEvent(QCloseEvent* event) {
  // The WOD Data File window's box for this panel goes clear, and for
  // "Telemetry View" the Echo TLM panel hides: app/ connects that window.
  emit windows_.panelClosed(panel_);
  QMainWindow::closeEvent(event);
}

FrmRudakPanel* EnsureRudakPanel(AppContext& app, TlmWindows& windows, RudakPanel panel) {
  return EnsureWindow(windows.Panel(panel), [&] { return new FrmRudakPanel(app, windows, panel); });
}

FrmRudakPanel* ShowRudakPanel(AppContext& app, TlmWindows& windows, RudakPanel panel) {
  return ShowWindow(windows.Panel(panel), [&] { return new FrmRudakPanel(app, windows, panel); });
}

void ShowRudakPanelQuietly(AppContext& app, TlmWindows& windows, RudakPanel panel) {
  FrmRudakPanel* w = EnsureRudakPanel(app, windows, panel);
  if (w->isVisible()) return;
  w->setAttribute(Qt::WA_ShowWithoutActivating);
  w->show();
  w->setAttribute(Qt::WA_ShowWithoutActivating, false);
}

void HideRudakPanel(AppContext& app, TlmWindows& windows, RudakPanel panel) {
  EnsureRudakPanel(app, windows, panel)->hide();
}

namespace {

// The unit's panels for the frame on show: its last frame up to it, decoded
// (the decode empty without one). With `make`, a panel the frame has values
// for is made when it does not exist, as a decoder writes to it; otherwise
// only panels that exist follow. False when there is no frame on show.
bool FillUnitPanels(AppContext& app, TlmWindows& windows, RudakUnit unit, bool make) {
  const LoadedData& loaded = app.state.loaded;
  if (!loaded.HasTlmData()) return false;
  // No frame of this load at the index (none stored, or an index an earlier,
  // longer load left): nothing to decode, open or dump.
  const std::int32_t k = app.state.cursor.gCurrentRecord;
  if (!app.state.cursor.RecordOnShow(loaded) || k < 0 || k >= loaded.gRecordCount()) return false;
  PanelFrame frame{.frame = {.generation = loaded.gGeneration}, .onShow = k};
  RudakDecode decode;
  if (const std::optional<std::int64_t> last = windows.unitFrames.Find(loaded, unit, k)) {
    const SamplesAt samples(loaded, *last);
    decode = DecodeRudakSamples(app.state, *samples);
    frame.frame.index = *last;
    frame.frame.unixSeconds = samples->seconds ? std::optional<std::int64_t>(*samples->seconds) : std::nullopt;
  }
  for (RudakPanel panel : kRudakPanels) {
    if (RudakPanelOf(panel).unit != unit) continue;
    // A panel the frame has nothing for is made only when it has something
    // to show; one that exists still learns which frame is on show.
    if (make && !decode.ValuesOf(panel).empty())
      EnsureRudakPanel(app, windows, panel)->Apply(decode, frame);
    else if (FrmRudakPanel* existing = windows.Panel(panel))
      existing->Apply(decode, frame);
  }
  return true;
}

}  // namespace

void RunRudakDecoder(AppContext& app, TlmWindows& windows, RudakUnit unit) {
  if (!FillUnitPanels(app, windows, unit, /*make=*/true)) return;
  FrmTLMData* window = windows.frmTLMData;
  if (!window) return;
  if (window->AutoShow()) {
    for (RudakPanel panel : kRudakPanels)
      if (RudakPanelOf(panel).unit == unit) ShowRudakPanelQuietly(app, windows, panel);
  }
  if (window->RawData()) window->ShowRawRecord();
}

void FollowUnitPanels(AppContext& app, TlmWindows& windows, RudakUnit unit) {
  if (FillUnitPanels(app, windows, unit, /*make=*/false)) return;
  const PanelFrame none{.frame = {.generation = app.state.loaded.gGeneration}};
  for (RudakPanel panel : kRudakPanels)
    if (FrmRudakPanel* existing = windows.Panel(panel); existing && RudakPanelOf(panel).unit == unit)
      existing->Apply(RudakDecode{}, none);
}

void ShowNoFrameOnPanels(AppContext& app, TlmWindows& windows) {
  for (const RudakUnit unit : {RudakUnit::A, RudakUnit::B}) FollowUnitPanels(app, windows, unit);
}

}  // namespace pindaro
