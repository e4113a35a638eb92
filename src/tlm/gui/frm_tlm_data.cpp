#include "tlm/gui/frm_tlm_data.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>

#include "core/text.h"
#include "tlm/gui/frm_rudak_panel.h"
#include "tlm/gui/tlm_windows.h"
#include "tlm/rudak_frames.h"
#include "ui/app_context.h"
#include "ui/controls.h"
#include "ui/system_dates.h"

namespace pindaro {
namespace {

constexpr QRgb kBlue = 0x0000FF;
constexpr QRgb kRed = 0xFF0000;
constexpr QRgb kBlack = 0x000000;

using CK = ControlKind;

const ControlSpec kControls[] = {
    // Header.
    // clang-format off
    {.name = "lblFileName", .kind = CK::Label, .text = "Telem Data File:",
     .left = 0, .top = 120, .width = 1575, .height = 255, .align = Align::Right, .color = kBlue},
    {.name = "lblInputFileName", .kind = CK::Label, .left = 1680, .top = 120, .width = 4395, .height = 255},
    {.name = "lblRecord", .kind = CK::Label, .text = "TLM Record Count:",
     .left = 0, .top = 480, .width = 1575, .height = 255, .align = Align::Right, .color = kBlue},
    {.name = "lblReadCount", .kind = CK::Label, .left = 1680, .top = 480, .width = 1215, .height = 255},
    {.name = "Line1", .kind = CK::Line, .left = 0, .top = 840, .width = 6195, .height = 840},

    // Navigation group.
    {.name = "lblTime", .kind = CK::Label, .text = "Time Value", .toolTip = "WOD Time of Current Record",
     .left = 1515, .top = 960, .width = 3015, .height = 255, .align = Align::Center},
    // The position label holds seven digits, as a capture may store millions
    // of frames; the buttons sit closer together to make room for it.
    {.name = "Label1", .kind = CK::Label, .text = "REV",
     .left = 1380, .top = 1440, .width = 495, .height = 255, .align = Align::Center},
    {.name = "lblRcrd", .kind = CK::Label, .text = "Record",
     .left = 2700, .top = 1440, .width = 735, .height = 255, .align = Align::Center},
    {.name = "lblfwd", .kind = CK::Label, .text = "FWD",
     .left = 4260, .top = 1440, .width = 495, .height = 255, .align = Align::Center},
    {.name = "cmdZero", .kind = CK::Button, .text = "|<", .toolTip = "Start of Records",
     .left = 810, .top = 1680, .width = 495, .height = 375, .font = FontKind::Sans, .pointSize = 9.75, .bold = true},
    {.name = "cmdRev10", .kind = CK::Button, .text = "<<", .toolTip = "Back 10 Records",
     .left = 1380, .top = 1680, .width = 495, .height = 375, .font = FontKind::Sans, .pointSize = 9.75, .bold = true},
    {.name = "cmdRev", .kind = CK::Button, .text = "<", .toolTip = "Back 1 Record",
     .left = 1950, .top = 1680, .width = 495, .height = 375, .font = FontKind::Sans, .pointSize = 9.75, .bold = true},
    {.name = "lblPos", .kind = CK::Label, .text = "-",
     .left = 2520, .top = 1680, .width = 1095, .height = 375, .align = Align::Center,
     .font = FontKind::Sans, .pointSize = 9.75, .border = true},
    {.name = "cmdFwd", .kind = CK::Button, .text = ">", .toolTip = "Fwd 1 Record",
     .left = 3690, .top = 1680, .width = 495, .height = 375, .font = FontKind::Sans, .pointSize = 9.75, .bold = true},
    {.name = "cmdFwd10", .kind = CK::Button, .text = ">>", .toolTip = "Fwd 10 Records",
     .left = 4260, .top = 1680, .width = 495, .height = 375, .font = FontKind::Sans, .pointSize = 9.75, .bold = true},
    {.name = "cmdEnd", .kind = CK::Button, .text = ">|", .toolTip = "End of Records",
     .left = 4830, .top = 1680, .width = 495, .height = 375, .font = FontKind::Sans, .pointSize = 9.75, .bold = true},
    {.name = "hscroll", .kind = CK::HScrollBar, .left = 795, .top = 2160, .width = 4575, .height = 255},
    {.name = "Line2", .kind = CK::Line, .left = 675, .top = 1320, .width = 5475, .height = 1320},
    {.name = "Line3", .kind = CK::Line, .left = 5475, .top = 1320, .width = 5475, .height = 2640},
    {.name = "Line4", .kind = CK::Line, .left = 675, .top = 2640, .width = 5475, .height = 2640},
    {.name = "Line5", .kind = CK::Line, .left = 675, .top = 1320, .width = 675, .height = 2640},
    {.name = "Line6", .kind = CK::Line, .left = 930, .top = 1560, .width = 1380, .height = 1560},
    {.name = "Line7", .kind = CK::Line, .left = 1860, .top = 1560, .width = 2310, .height = 1560},
    {.name = "Line8", .kind = CK::Line, .left = 3810, .top = 1560, .width = 4260, .height = 1560},
    {.name = "Line9", .kind = CK::Line, .left = 4740, .top = 1560, .width = 5190, .height = 1560},

    // Panel group: RUDAK A on the left, RUDAK B on the right.
    {.name = "lblView", .kind = CK::Label, .text = "View Telemetry",
     .left = 2235, .top = 2760, .width = 1695, .height = 255, .align = Align::Center},
    {.name = "chkViewRudakA", .kind = CK::CheckBox, .text = "Rudak A",
     .toolTip = "Opens Window for Rudak A WOD Viewing", .left = 1275, .top = 3120, .width = 1695, .height = 255},
    {.name = "chkViewRudakB", .kind = CK::CheckBox, .text = "Rudak B",
     .toolTip = "Opens Window for Rudak B WOD Viewing", .left = 3195, .top = 3120, .width = 1575, .height = 255},
    {.name = "chkViewRudakACanLan", .kind = CK::CheckBox, .text = "Rudak A Can/Lan",
     .toolTip = "Opens Window for Rudak A Can/Lan WOD Viewing", .left = 1275, .top = 3480, .width = 1695,
     .height = 255},
    {.name = "chkViewRudakBCanLan", .kind = CK::CheckBox, .text = "Rudak B Can/Lan",
     .toolTip = "Opens Window for Rudak B Can/Lan WOD Viewing", .left = 3195, .top = 3480, .width = 1695,
     .height = 255},
    {.name = "Line10", .kind = CK::Line, .left = 1155, .top = 2880, .width = 1155, .height = 3840},
    {.name = "Line11", .kind = CK::Line, .left = 1155, .top = 3840, .width = 4995, .height = 3840},
    {.name = "Line12", .kind = CK::Line, .left = 4995, .top = 3840, .width = 4995, .height = 2880},
    {.name = "Line13", .kind = CK::Line, .left = 1155, .top = 2880, .width = 2115, .height = 2880},
    {.name = "Line14", .kind = CK::Line, .left = 4035, .top = 2880, .width = 4995, .height = 2880},
    {.name = "chkAutoShow", .kind = CK::CheckBox, .text = "Auto Data View",
     .left = 1275, .top = 4020, .width = 1695, .height = 255},
    {.name = "chkRawData", .kind = CK::CheckBox, .text = "Show Raw Data",
     .left = 3195, .top = 4020, .width = 1695, .height = 255},
    {.name = "cmdShowGuages", .kind = CK::Button, .text = "Show Gauges", .toolTip = "Shows the chosen channels as gauges",
     .left = 5055, .top = 3120, .width = 1095, .height = 495},
    // clang-format on

    // The hex dump fills the lower half.
    {.name = "lblTemp", .kind = CK::Label, .left = 120, .top = 4440, .width = 5955, .height = 6225},
};

constexpr std::pair<const char*, RecordMove> kMoves[] = {
    {"cmdZero", RecordMove::Zero}, {"cmdRev10", RecordMove::Rev10}, {"cmdRev", RecordMove::Rev},
    {"cmdFwd", RecordMove::Fwd},   {"cmdFwd10", RecordMove::Fwd10}, {"cmdEnd", RecordMove::End},
};

// The panel check boxes in the order of kRudakPanels.
constexpr const char* kPanelBoxes[] = {"chkViewRudakA", "chkViewRudakACanLan", "chkViewRudakB", "chkViewRudakBCanLan"};

// A dump line holds 25 items. The label was sized for a font narrower than our
// stand-ins, so the font steps down until the widest line fits: a line that
// wrapped would no longer show the bytes 25 to a line.
QFont DumpFont(const QLabel* label) {
  const QString widest = QStringLiteral("DD,").repeated(25);
  const int width = label->width() - 2;
  for (double size = 8.25; size > 6; size -= 0.25) {
    const QFont font = ProgramFont(FontKind::Sans, size);
    if (QFontMetrics(font).horizontalAdvance(widest) <= width) return font;
  }
  return ProgramFont(FontKind::Sans, 6);
}

void SetTextColor(QLabel* label, QRgb color) {
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, QColor::fromRgb(color));
  label->setPalette(pal);
}

}  // namespace

const MenuSpec kMenus[] = {
    {"Graph", "&Graph", 0},
    {"View", "&View Graph", 1},
};

FrmTLMData::FrmTLMData(AppContext& app, TlmWindows& windows) : app_(app), windows_(windows) {
  setObjectName(QStringLiteral("frmTLMData"));
  setWindowTitle(QStringLiteral("Rudak Telemetry Data"));
  setAttribute(Qt::WA_DeleteOnClose);
  ReleaseOnClose(this, windows_.frmTLMData);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("frmTLMDataClient"));
  client->setFont(ProgramFont(FontKind::Sans));
  setCentralWidget(client);
  BuildControls(client, kControls);
  BuildMenus(menuBar(), kMenus);
  FitCaptionsToFont(client);

  lblPos_ = Label("lblPos");
  lblTime_ = Label("lblTime");
  lblTemp_ = Label("lblTemp");
  lblTemp_->setWordWrap(true);
  lblTemp_->setFont(DumpFont(lblTemp_));
  lblTemp_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // A path longer than its label still shows in full on hover.
  Label("lblInputFileName")->setTextFormat(Qt::PlainText);
  hscroll_ = client->findChild<QScrollBar*>(QStringLiteral("hscroll"));
  hscroll_->setRange(0, 32767);
  hscroll_->setPageStep(5);
  hscroll_->setSingleStep(1);
  chkAutoShow_ = client->findChild<QCheckBox*>(QStringLiteral("chkAutoShow"));
  chkRawData_ = client->findChild<QCheckBox*>(QStringLiteral("chkRawData"));

  for (const auto& [name, move] : kMoves) {
    auto* button = client->findChild<QPushButton*>(QString::fromLatin1(name));
    // A step button held down keeps stepping, as in the WOD Data File window.
    button->setAutoRepeat(move == RecordMove::Fwd || move == RecordMove::Rev);
    connect(button, &QPushButton::clicked, this, [this, m = move] { MoveBy(m); });
  }
  connect(hscroll_, &QScrollBar::valueChanged, this, &FrmTLMData::OnScrollChanged);
  for (int i = 0; i < static_cast<int>(std::size(kPanelBoxes)); ++i) {
    connect(client->findChild<QCheckBox*>(QString::fromLatin1(kPanelBoxes[i])), &QCheckBox::toggled, this,
            [this, i](bool checked) { OnPanelBox(i, checked); });
  }
  connect(client->findChild<QPushButton*>(QStringLiteral("cmdShowGuages")), &QPushButton::clicked, &windows_,
          &TlmWindows::gaugesRequested);
  connect(findChild<QAction*>(QStringLiteral("View")), &QAction::triggered, &windows_, &TlmWindows::graphRequested);
  SetClientSizeTwips(this, 6195, 10785, /*fixed=*/true);
}

QLabel* FrmTLMData::Label(const char* name) const { return findChild<QLabel*>(QString::fromLatin1(name)); }

void FrmTLMData::SetLoading(bool loading) {
  for (const auto& [name, move] : kMoves) findChild<QPushButton*>(QString::fromLatin1(name))->setEnabled(!loading);
  hscroll_->setEnabled(!loading);
  SetTextColor(lblTime_, loading ? kRed : kBlack);
  lblTime_->setText(loading ? QStringLiteral("Loading Telemetry Data") : QStringLiteral("Data Ready for Viewing"));
}

void FrmTLMData::ForgetFrameOnShow() {
  lblPos_->setText(QStringLiteral("-"));
  frameShown_ = false;
  app_.state.cursor.ShowNoRecord();
  lblTemp_->clear();
  {
    const QSignalBlocker block(hscroll_);
    hscroll_->setValue(0);
  }
  // The panels and the gauges no longer show the earlier frame as current.
  ShowNoFrameOnPanels(app_, windows_);
  emit app_.dataEvents.cursorMoved();
}

void FrmTLMData::ShowNoCapture() {
  // Moves would only find WOD records, which are no frames.
  for (const auto& [name, move] : kMoves) findChild<QPushButton*>(QString::fromLatin1(name))->setEnabled(false);
  hscroll_->setEnabled(false);
  SetInputFileName(QStringLiteral("No capture loaded"));
  Label("lblInputFileName")->setToolTip(QString());
  Label("lblReadCount")->clear();
  SetTextColor(lblTime_, kBlack);
  lblTime_->setText(QStringLiteral("Time Value"));
  ForgetFrameOnShow();
}

void FrmTLMData::SetInputFileName(const QString& path) { SetElidedText(Label("lblInputFileName"), path); }

void FrmTLMData::SetReadCount(std::int64_t stored) { Label("lblReadCount")->setText(QString::number(stored)); }

void FrmTLMData::SetFrameCount(std::int32_t count) {
  // The bar spans the frames from the start, so that dragging it reaches each
  // of them; the frame on show changes only when the user moves.
  const QSignalBlocker block(hscroll_);
  hscroll_->setRange(0, std::max(count - 1, 0));
}

void FrmTLMData::FollowNewest(std::int32_t before) {
  const std::int32_t count = app_.state.loaded.gRecordCount();
  if (count <= before) return;
  if (FrameOnShow() && app_.state.cursor.gCurrentRecord != before - 1) return;
  MoveBy(RecordMove::End);
}

bool FrmTLMData::AutoShow() const { return chkAutoShow_->isChecked(); }
bool FrmTLMData::RawData() const { return chkRawData_->isChecked(); }

void FrmTLMData::ShowRawRecord() {
  lblTemp_->setText(QString::fromStdString(pindaro::ShowRawRecord(app_.state)));
  lblTemp_->repaint();
}

void FrmTLMData::MoveBy(RecordMove move) {
  // After a WOD load the store holds WOD records, which are no frames.
  if (!app_.state.loaded.HasTlmData()) return;
  app_.state.cursor.gCurrentRecord =
      RecordMoveTarget(move, app_.state.cursor.gCurrentRecord, app_.state.loaded.gRecordCount(), FrameOnShow());
  ShowFrame();
}

bool FrmTLMData::FrameOnShow() const { return frameShown_; }

void FrmTLMData::ShowFrame() {
  SharedState& s = app_.state;
  const bool inStore = s.cursor.gCurrentRecord >= 0 && s.cursor.gCurrentRecord < s.loaded.gRecordCount();
  if (inStore)
    s.cursor.ShowRecordOf(s.loaded);
  else
    s.cursor.ShowNoRecord();
  emit app_.dataEvents.cursorMoved();
  // The frame's unit decodes it; the other unit's panels keep that unit's
  // last frame up to this one.
  const std::optional<RudakUnit> unit = FrameUnit(s.loaded, s.cursor.gCurrentRecord);
  for (const RudakUnit each : {RudakUnit::A, RudakUnit::B}) {
    if (each == unit)
      RunRudakDecoder(app_, windows_, each);
    else
      FollowUnitPanels(app_, windows_, each);
  }
  const SystemDateFormats formats = CurrentDateFormats();
  lblTime_->setText(QString::fromStdString(pindaro::ShowFrameTime(s, formats.shortDate, formats.longTime).text));
  // Then when a station received the frame, where its carrier said.
  QString tip = QStringLiteral("WOD Time of Current Record");
  if (const std::optional<std::int64_t> received = s.loaded.gReceived.At(s.cursor.gCurrentRecord))
    tip += QStringLiteral("\nReceived ") + QString::fromStdString(IsoUtcMsText(*received));
  lblTime_->setToolTip(tip);
  // An index without a frame (a capture without frames) shows no position,
  // and the bar stays where it is; the next move starts over as after a load.
  if (!inStore) {
    lblPos_->setText(QStringLiteral("-"));
    frameShown_ = false;
    return;
  }
  {
    // The change handling would show this same frame again; set silently.
    const QSignalBlocker block(hscroll_);
    hscroll_->setRange(0, s.loaded.gRecordCount() - 1);
    hscroll_->setValue(s.cursor.gCurrentRecord);
  }
  lblPos_->setText(QString::fromStdString(FramePositionText(s.cursor.gCurrentRecord)));
  frameShown_ = true;
}

void FrmTLMData::OnScrollChanged() {
  if (!app_.state.loaded.HasTlmData()) return;
  const std::int32_t count = app_.state.loaded.gRecordCount();
  {
    const QSignalBlocker block(hscroll_);
    hscroll_->setRange(0, std::max(count - 1, 0));
  }
  app_.state.cursor.gCurrentRecord = ScrollTarget(hscroll_->value(), count);
  ShowFrame();
}

void FrmTLMData::OnPanelBox(int index, bool checked) {
  const RudakPanel panel = kRudakPanels[static_cast<std::size_t>(index)];
  if (!checked) {
    HideRudakPanel(app_, windows_, panel);
    return;
  }
  ShowRudakPanel(app_, windows_, panel);
  // The panel shows its own unit's last frame up to the one on show, never
  // another unit's frame.
  if (frameShown_) RunRudakDecoder(app_, windows_, RudakPanelOf(panel).unit);
}

void FrmTLMData::closeEvent(QCloseEvent* event) {
  // The panels stay with their values, out of sight.
  for (RudakPanel panel : kRudakPanels) HideRudakPanel(app_, windows_, panel);
  QMainWindow::closeEvent(event);
}

FrmTLMData* ShowTlmDataWindow(AppContext& app, TlmWindows& windows) {
  return ShowWindow(windows.frmTLMData, [&app, &windows] { return new FrmTLMData(app, windows); });
}

}  // namespace pindaro
