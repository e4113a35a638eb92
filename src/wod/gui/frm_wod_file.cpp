#include "wod/gui/frm_wod_file.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWindow>
#include <algorithm>
#include <iterator>

#include "core/text.h"
#include "ui/app_context.h"
#include "ui/controls.h"
#include "ui/system_dates.h"
#include "wod/gui/frm_tlm.h"
#include "wod/gui/wod_load.h"
#include "wod/gui/wod_windows.h"

namespace pindaro {
namespace {

constexpr QRgb kBlue = 0x0000FF;
constexpr QRgb kGreen = 0x008000;

using CK = ControlKind;

const ControlSpec kControls[] = {
    // Header group.
    // clang-format off
    {.name = "lblFileName", .kind = CK::Label, .text = "WOD Data File:",
     .left = 0, .top = 120, .width = 1215, .height = 255, .align = Align::Right, .color = kBlue},
    {.name = "lblInputFileName", .kind = CK::Label, .left = 1320, .top = 120, .width = 3855, .height = 255},
    {.name = "Line1", .kind = CK::Line, .left = 0, .top = 480, .width = 5160, .height = 480},
    {.name = "lblStartTime", .kind = CK::Label, .text = "WOD Start Time:",
     .left = 120, .top = 600, .width = 1215, .height = 255, .align = Align::Right, .color = kBlue},
    {.name = "lblStart", .kind = CK::Label, .left = 1440, .top = 600, .width = 3735, .height = 255},
    {.name = "lblStopTime", .kind = CK::Label, .text = "WOD Stop Time:",
     .left = 120, .top = 840, .width = 1215, .height = 255, .align = Align::Right, .color = kBlue},
    {.name = "lblStop", .kind = CK::Label, .left = 1440, .top = 840, .width = 3735, .height = 255},
    {.name = "lblCollInt", .kind = CK::Label, .text = "Collection  Interval:",
     .left = 480, .top = 1320, .width = 1455, .height = 255, .align = Align::Right, .color = kBlue},
    {.name = "lblCollInterval", .kind = CK::Label,
     .left = 2040, .top = 1320, .width = 615, .height = 255, .align = Align::Center},
    {.name = "lblRecord", .kind = CK::Label, .text = "Reading Record:",
     .left = 3000, .top = 1320, .width = 1215, .height = 255, .align = Align::Right, .color = kBlue},
    // Room for the seven digits of a million records and more.
    {.name = "lblReadCount", .kind = CK::Label, .left = 4320, .top = 1320, .width = 960, .height = 255},
    {.name = "lblNumChnl", .kind = CK::Label, .text = "Number of Channels:",
     .left = 360, .top = 1680, .width = 1575, .height = 255, .align = Align::Right, .color = kBlue},
    {.name = "lblNumChan", .kind = CK::Label,
     .left = 2040, .top = 1680, .width = 615, .height = 255, .align = Align::Center},
    {.name = "lblWriteRecord", .kind = CK::Label, .text = "Writing Record:",
     .left = 3000, .top = 1680, .width = 1215, .height = 255, .align = Align::Right, .color = kBlue},
    {.name = "lblWriteCount", .kind = CK::Label, .left = 4320, .top = 1680, .width = 960, .height = 255},
    {.name = "lblEstRecords", .kind = CK::Label, .text = "Estimated Record Count:",
     .left = 120, .top = 2040, .width = 1815, .height = 255, .align = Align::Right, .color = kGreen},
    {.name = "lblEstRec", .kind = CK::Label,
     .left = 2040, .top = 2040, .width = 615, .height = 255, .align = Align::Center},

    // Navigation group.
    {.name = "lblTime", .kind = CK::Label, .text = "Time Value", .toolTip = "WOD Time of Current Record",
     .left = 1080, .top = 2400, .width = 3015, .height = 255, .align = Align::Center},
    {.name = "Label1", .kind = CK::Label, .text = "REV",
     .left = 1080, .top = 2880, .width = 495, .height = 255, .align = Align::Center},
    {.name = "lblRcrd", .kind = CK::Label, .text = "Record",
     .left = 2280, .top = 2880, .width = 735, .height = 255, .align = Align::Center},
    {.name = "lblfwd", .kind = CK::Label, .text = "FWD",
     .left = 3720, .top = 2880, .width = 495, .height = 255, .align = Align::Center},
    {.name = "cmdZero", .kind = CK::Button, .text = "|<", .toolTip = "Start of Records",
     .left = 480, .top = 3120, .width = 495, .height = 375, .font = FontKind::Sans, .pointSize = 9.75, .bold = true},
    {.name = "cmdRev10", .kind = CK::Button, .text = "<<", .toolTip = "Back 10 Records",
     .left = 1080, .top = 3120, .width = 495, .height = 375, .font = FontKind::Sans, .pointSize = 9.75, .bold = true},
    {.name = "cmdRev", .kind = CK::Button, .text = "<", .toolTip = "Back 1 Record",
     .left = 1680, .top = 3120, .width = 495, .height = 375, .font = FontKind::Sans, .pointSize = 9.75, .bold = true},
    {.name = "lblPos", .kind = CK::Label, .text = "-",
     .left = 2280, .top = 3120, .width = 735, .height = 375, .align = Align::Center,
     .font = FontKind::Sans, .pointSize = 9.75, .border = true},
    {.name = "cmdFwd", .kind = CK::Button, .text = ">", .toolTip = "Fwd 1 Record",
     .left = 3120, .top = 3120, .width = 495, .height = 375, .font = FontKind::Sans, .pointSize = 9.75, .bold = true},
    {.name = "cmdFwd10", .kind = CK::Button, .text = ">>", .toolTip = "Fwd 10 Records",
     .left = 3720, .top = 3120, .width = 495, .height = 375, .font = FontKind::Sans, .pointSize = 9.75, .bold = true},
    {.name = "cmdEnd", .kind = CK::Button, .text = ">|", .toolTip = "End of Records",
     .left = 4320, .top = 3120, .width = 495, .height = 375, .font = FontKind::Sans, .pointSize = 9.75, .bold = true},
    {.name = "hscroll", .kind = CK::HScrollBar, .left = 360, .top = 3600, .width = 4575, .height = 255},
    {.name = "Line2", .kind = CK::Line, .left = 240, .top = 2760, .width = 5040, .height = 2760},
    {.name = "Line3", .kind = CK::Line, .left = 5040, .top = 2760, .width = 5040, .height = 4080},
    {.name = "Line4", .kind = CK::Line, .left = 240, .top = 4080, .width = 5040, .height = 4080},
    {.name = "Line5", .kind = CK::Line, .left = 240, .top = 2760, .width = 240, .height = 4080},
    {.name = "Line6", .kind = CK::Line, .left = 600, .top = 3000, .width = 1080, .height = 3000},
    {.name = "Line7", .kind = CK::Line, .left = 1560, .top = 3000, .width = 2040, .height = 3000},
    {.name = "Line8", .kind = CK::Line, .left = 3240, .top = 3000, .width = 3720, .height = 3000},
    {.name = "Line9", .kind = CK::Line, .left = 4200, .top = 3000, .width = 4680, .height = 3000},

    // Panel group.
    {.name = "lblView", .kind = CK::Label, .text = "View WOD Telemetry",
     .left = 1800, .top = 4200, .width = 1695, .height = 255, .align = Align::Center},
    {.name = "chkViewRudakA", .kind = CK::CheckBox, .text = "Telemetry View",
     .toolTip = "Opens Window for Rudak A WOD Viewing", .left = 840, .top = 4560, .width = 1695, .height = 255},
    {.name = "chkViewRudakB", .kind = CK::CheckBox, .text = "Rudak B",
     .toolTip = "Opens Window for Rudak B WOD Viewing", .left = 2760, .top = 4560, .width = 1575, .height = 255,
     .enabled = false},
    {.name = "chkViewRudakACanLan", .kind = CK::CheckBox, .text = "Rudak A Can/Lan",
     .toolTip = "Opens Window for Rudak A Can/Lan WOD Viewing", .left = 840, .top = 4920, .width = 1695,
     .height = 195, .enabled = false},
    {.name = "chkViewRudakBCanLan", .kind = CK::CheckBox, .text = "Rudak B Can/Lan",
     .toolTip = "Opens Window for Rudak B Can/Lan WOD Viewing", .left = 2760, .top = 4920, .width = 1695,
     .height = 195, .enabled = false},
    // clang-format on
    {.name = "Line10", .kind = CK::Line, .left = 720, .top = 4320, .width = 720, .height = 5280},
    {.name = "Line11", .kind = CK::Line, .left = 720, .top = 5280, .width = 4560, .height = 5280},
    {.name = "Line12", .kind = CK::Line, .left = 4560, .top = 5280, .width = 4560, .height = 4320},
    {.name = "Line13", .kind = CK::Line, .left = 720, .top = 4320, .width = 1680, .height = 4320},
    {.name = "Line14", .kind = CK::Line, .left = 3600, .top = 4320, .width = 4560, .height = 4320},
};

// The boxes of the RUDAK panels, in the panels' order.
constexpr const char* kPanelBoxes[] = {"chkViewRudakA", "chkViewRudakACanLan", "chkViewRudakB", "chkViewRudakBCanLan"};

const MenuSpec kMenus[] = {
    {"File", "&File", 0},
    {"Exit", "&Exit", 1},
    {"Graph", "&Graph", 0},
    {"View", "&View Graph", 1},
};

}  // namespace

FrmWODFile::FrmWODFile(AppContext& app, WodWindows& windows) : app_(app), windows_(windows) {
  setObjectName(QStringLiteral("frmWODFile"));
  setWindowTitle(QStringLiteral("WOD Data File"));
  setAttribute(Qt::WA_DeleteOnClose);
  ReleaseOnClose(this, windows_.frmWODFile);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("frmWODFileClient"));
  client->setFont(ProgramFont(FontKind::Sans));
  setCentralWidget(client);
  BuildControls(client, kControls);
  BuildMenus(menuBar(), kMenus);
  FitCaptionsToFont(client);

  lblPos_ = client->findChild<QLabel*>(QStringLiteral("lblPos"));
  lblPos_->setAlignment(Qt::AlignCenter);
  lblTime_ = client->findChild<QLabel*>(QStringLiteral("lblTime"));
  hscroll_ = client->findChild<QScrollBar*>(QStringLiteral("hscroll"));
  hscroll_->setRange(0, 32767);
  hscroll_->setPageStep(5);
  hscroll_->setSingleStep(1);
  chkViewRudakA_ = client->findChild<QCheckBox*>(QStringLiteral("chkViewRudakA"));

  const std::pair<const char*, RecordMove> buttons[] = {
      {"cmdZero", RecordMove::Zero}, {"cmdRev10", RecordMove::Rev10}, {"cmdRev", RecordMove::Rev},
      {"cmdFwd", RecordMove::Fwd},   {"cmdFwd10", RecordMove::Fwd10}, {"cmdEnd", RecordMove::End},
  };
  for (const auto& [name, move] : buttons) {
    auto* button = client->findChild<QPushButton*>(QString::fromUtf8(name));
    // A step button held down keeps stepping, so a file can be run through
    // with the panel and the gauges following every record.
    button->setAutoRepeat(move == RecordMove::Fwd || move == RecordMove::Rev);
    connect(button, &QPushButton::clicked, this, [this, m = move] { MoveBy(m); });
  }
  connect(hscroll_, &QScrollBar::valueChanged, this, &FrmWODFile::OnScrollChanged);
  // toggled fires for the user's click and for a state the program sets, but
  // only when the state changes: the same handling in both cases.
  connect(chkViewRudakA_, &QCheckBox::toggled, this, &FrmWODFile::OnViewTelemetryToggled);
  connect(findChild<QAction*>(QStringLiteral("Exit")), &QAction::triggered, this, &FrmWODFile::OnExit);
  connect(findChild<QAction*>(QStringLiteral("View")), &QAction::triggered, this, &FrmWODFile::OnViewGraph);
  // Qt sends the activation before it announces the new focus window, so at
  // activation time this still names the window the focus came from.
  // The platform announces "no focus window" only when another program takes
  // the focus; a closing window of ours leaves the focus without that notice.
  programHadFocus_ = QGuiApplication::focusWindow() != nullptr;
  connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* w) { programHadFocus_ = w != nullptr; });

  SetClientSizeTwips(this, 5325, 5385, true);
  move(TwipsToPixels(4785), TwipsToPixels(615));
}

QLabel* FrmWODFile::Label(const char* name) const { return findChild<QLabel*>(QString::fromUtf8(name)); }

// The store holds TLM frames after a TLM load, and a file may have no records:
// in both cases there is no WOD record to show and the moves do nothing.
bool FrmWODFile::HasRecords() const { return app_.state.loaded.HasWodData() && app_.state.loaded.gRecordCount() > 0; }

void FrmWODFile::MoveBy(RecordMove move) {
  if (!HasRecords()) {
    // A loaded file without records: nothing to show, and no earlier file's
    // record may pose as one of it.
    if (app_.state.loaded.HasWodData()) {
      lblPos_->setText(QStringLiteral("-"));
      recordShown_ = false;
      app_.state.cursor.ShowNoRecord();
      lblTime_->setText(QStringLiteral("Time Value"));
    }
    return;
  }
  const std::int32_t count = app_.state.loaded.gRecordCount();
  const std::int32_t target = RecordMoveTarget(move, app_.state.cursor.gCurrentRecord, count, recordShown_);
  // The index is shared with the TLM window and may lie beyond a smaller file.
  app_.state.cursor.gCurrentRecord = std::clamp(target, 0, count - 1);
  ShowRecord();
}

void FrmWODFile::ShowRecord() {
  // Setting the scroll bar runs the change handling, which shows the record
  // again from within: the move is announced once, by the outer call.
  ++showDepth_;
  ShowEchoChannels(app_, windows_);
  ShowRecordTime();
  if (--showDepth_ == 0) emit app_.dataEvents.cursorMoved();
}

void FrmWODFile::SetScrollRange() {
  // Silently: a shrinking range clamps the position, and that position is taken
  // by the caller, not by a nested change.
  const QSignalBlocker block(hscroll_);
  hscroll_->setRange(0, app_.state.loaded.gRecordCount() - 1);
}

void FrmWODFile::ShowRecordTime() {
  const SharedState& s = app_.state;
  lblTime_->setText(
      SystemGeneralDateText(WodRecordTime(s.loaded.gStartTime, s.loaded.gCollInterval, s.cursor.gCurrentRecord)));
  // Kept at 0..count-1 whenever a record is shown, so that a button move beyond
  // an earlier file's range still lands inside the scroll bar.
  SetScrollRange();
  hscroll_->setValue(s.cursor.gCurrentRecord);  // runs the change handling when it moves
  lblPos_->setText(QString::fromStdString(PlainForm(static_cast<double>(s.cursor.gCurrentRecord) + 1)));
  recordShown_ = true;
  app_.state.cursor.ShowRecordOf(s.loaded);
}

void FrmWODFile::OnScrollChanged() {
  if (!HasRecords()) return;
  SetScrollRange();
  app_.state.cursor.gCurrentRecord = hscroll_->value();
  ShowRecord();
}

void FrmWODFile::OnViewTelemetryToggled(bool checked) {
  if (checked) {
    ShowWindow(windows_.frmTLM, [this] { return new FrmTLM(app_, windows_); });
  } else if (windows_.frmTLM) {
    windows_.frmTLM->hide();
  }
}

void FrmWODFile::ClearPanelBox(int panel) {
  if (panel < 0 || panel >= static_cast<int>(std::size(kPanelBoxes))) return;
  if (auto* box = findChild<QCheckBox*>(QString::fromLatin1(kPanelBoxes[panel]))) box->setChecked(false);
}

void FrmWODFile::OnViewGraph() { emit windows_.graphRequested(); }

void FrmWODFile::OnExit() {
  // Closing the RUDAK A panel clears "Telemetry View" and so hides the Echo
  // TLM panel.
  emit windows_.exitRequested();
  close();
}

bool FrmWODFile::event(QEvent* e) {
  // The program regaining the focus from another program is no switch between
  // its own windows, and must not lose the user's place.
  // While a WOD load runs, the store still holds the data before it: the load
  // moves to the first record itself once its records are in place.
  if (e->type() == QEvent::WindowActivate && !(e->spontaneous() && !programHadFocus_) && !windows_.load)
    OnActivate();
  return QMainWindow::event(e);
}

void FrmWODFile::closeEvent(QCloseEvent* e) {
  // The RUDAK panels are hidden with their values kept; the Echo TLM panel and
  // the graph stay as they are.
  emit windows_.closing();
  QMainWindow::closeEvent(e);
}

}  // namespace pindaro
