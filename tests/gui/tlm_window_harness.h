// What the Rudak Telemetry Data window tests and the RUDAK panel tests share:
// frames built in the test, a harness that loads them through the windows
// offscreen, and its probes of the windows.
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <string>
#include <string_view>
#include <vector>

#include "app/program_windows.h"
#include "core/text.h"
#include "kiss_bytes.h"
#include "test_support.h"
#include "tlm/gui/frm_debug.h"
#include "tlm/gui/frm_rudak_panel.h"
#include "tlm/gui/frm_tlm_data.h"
#include "tlm/gui/tlm_commands.h"
#include "ui/app_context.h"
#include "ui/controls.h"
#include "ui/system_dates.h"
#include "wod/gui/frm_tlm.h"
#include "wod/gui/frm_wod_file.h"
#include "wod/gui/wod_commands.h"

namespace pindaro::testing_tlm {

constexpr std::int32_t kT0 = 86400 + 3600 + 10;  // 1/2/1970 1:00:10

struct Triplet {
  std::uint8_t channel, high, low;
};

using testing::Address;
using testing::KissFrame;

// A payload: 03 F0, the time in little-endian seconds, the triplets.
inline QByteArray Payload(std::int32_t seconds, std::initializer_list<Triplet> triplets) {
  QByteArray b("\x03\xF0", 2);
  for (int i = 0; i < 4; ++i) b.append(static_cast<char>((static_cast<std::uint32_t>(seconds) >> (8 * i)) & 0xFF));
  for (const Triplet& t : triplets) {
    b.append(static_cast<char>(t.channel));
    b.append(static_cast<char>(t.high));
    b.append(static_cast<char>(t.low));
  }
  return b;
}

struct Frame {
  std::string source;
  QByteArray payload;  // stored as it stands
};

// The frames to TLMI as a KISS capture.
inline QByteArray Capture(const std::vector<Frame>& frames) {
  QByteArray out(1, '\xC0');
  for (const Frame& f : frames) out += KissFrame(Address("TLMI", 0xE0), Address(f.source, 0xE1), f.payload) + '\xC0';
  return out;
}

// `n` RUDAKA frames; frame k is timed kT0 + 60 k and reads k on channel 1.
inline std::vector<Frame> Counting(int n) {
  std::vector<Frame> frames;
  for (int k = 0; k < n; ++k)
    frames.push_back(
        {"RUDAKA", Payload(kT0 + 60 * k, {{1, static_cast<std::uint8_t>(k >> 8), static_cast<std::uint8_t>(k)}})});
  return frames;
}

inline QString TimeText(std::int32_t seconds) { return SystemGeneralDateText(UnixToDate(seconds)); }

constexpr const char* kMoveButtons[] = {"cmdZero", "cmdRev10", "cmdRev", "cmdFwd", "cmdFwd10", "cmdEnd"};
constexpr const char* kPanelBoxes[] = {"chkViewRudakA", "chkViewRudakACanLan", "chkViewRudakB", "chkViewRudakBCanLan"};

constexpr RudakPanel kA = RudakPanel::A;
constexpr RudakPanel kACanLan = RudakPanel::ACanLan;
constexpr RudakPanel kB = RudakPanel::B;
constexpr RudakPanel kBCanLan = RudakPanel::BCanLan;

struct Harness {
  QTemporaryDir dir;
  SharedState state;
  testing::FakePlatform fake;
  AppContext app{.state = state, .platform = fake.platform()};
  ProgramWindows windows{app};
  int files = 0;

  // Every RUDAK table row converts to the raw count itself and names its unit
  // and channel in its texts.
  Harness() {
    app.programDir = QStringLiteral("/program/dir");
    state.cursor.gActiveUnit = RudakUnit::A;
    for (int c = 0; c < Calibration::kRudakARows; ++c) {
      RudakCoeffRecord& r = state.calibration.gRudakACoeff[static_cast<std::size_t>(c)];
      r.ChannelText = "A" + std::to_string(c);
      r.Description = "Rudak A channel " + std::to_string(c);
      r.Units = "uA" + std::to_string(c);
      (c <= 46 ? r.CoefB : r.CoefE) = 1;
      r.Loaded = true;
    }
    for (int c = 0; c < Calibration::kRudakBRows; ++c) {
      RudakCoeffRecord& r = state.calibration.gRudakBCoeff[static_cast<std::size_t>(c)];
      r.ChannelText = "B" + std::to_string(c);
      r.Description = "Rudak B channel " + std::to_string(c);
      r.Units = "uB" + std::to_string(c);
      (c <= 25 ? r.CoefB : r.CoefE) = 1;
      r.Loaded = true;
    }
  }
  ~Harness() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete windows.tlm.frmDebug.data();
    delete windows.tlm.frmTLMData.data();
    for (auto& panel : windows.tlm.rudakPanels) delete panel.data();
    delete windows.wod.frmWODFile.data();
    delete windows.wod.frmTLM.data();
    delete windows.gauges.frmGauges.data();
  }

  QString Write(const QByteArray& bytes) {
    const QString path = dir.filePath(QStringLiteral("capture%1.kiss").arg(++files));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write the capture");
    return path;
  }
  void Load(const std::vector<Frame>& frames) {
    fake.fileDialog.answers.push_back(Write(Capture(frames)));
    OpenTlmFile(app, windows.tlm);
    testing::WaitForLoad(app);
  }

  // A WOD file of `records` one-channel records, interval 60, from kT0.
  QString WriteWod(int records) {
    QByteArray wod;
    for (int i = 0; i < 4; ++i) wod.append(static_cast<char>((kT0 >> (8 * i)) & 0xFF));
    wod.append("\0\0\0\0\x3c\0\x01\0", 8);  // interval 60, one channel, id 0
    for (int k = 0; k < records; ++k) wod.append("\x05\x00", 2);
    const QString path = dir.filePath(QStringLiteral("orbit%1.wod").arg(++files));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(wod) != wod.size()) qFatal("cannot write the WOD file");
    return path;
  }

  FrmTLMData* tlm() const { return windows.tlm.frmTLMData.data(); }
  // The six navigation buttons and the scroll bar, each enabled or not.
  QList<bool> NavigationEnabled() const {
    QList<bool> on;
    for (const char* b : kMoveButtons) on << tlm()->findChild<QPushButton*>(QString::fromLatin1(b))->isEnabled();
    on << Scroll()->isEnabled();
    return on;
  }
  QString Text(const char* label) const { return tlm()->Label(label)->text(); }
  // The capture's path as the window shows it (the label may shorten it).
  QString ShownFile() const { return testing::ShownPath(tlm()->Label("lblInputFileName")); }
  QString Pos() const { return Text("lblPos"); }
  void Click(const char* button) const { tlm()->findChild<QPushButton*>(QString::fromLatin1(button))->click(); }
  QCheckBox* Box(const char* name) const { return tlm()->findChild<QCheckBox*>(QString::fromLatin1(name)); }
  QScrollBar* Scroll() const { return tlm()->findChild<QScrollBar*>(QStringLiteral("hscroll")); }

  FrmRudakPanel* Panel(RudakPanel p) const {
    return static_cast<FrmRudakPanel*>(windows.tlm.rudakPanels[static_cast<std::size_t>(p)].data());
  }
  // A panel row's value, or "(none)" while the panel does not exist.
  QString Data(RudakPanel p, int row) const {
    const FrmRudakPanel* w = Panel(p);
    return w ? w->DataLabel(row)->text() : QStringLiteral("(none)");
  }
  bool Shown(RudakPanel p) const { return Panel(p) && Panel(p)->isVisible(); }

  // What a look at the window and the panels shows, to compare before and after.
  QStringList Snapshot() const {
    QStringList s{Pos(), Text("lblTime"), Text("lblTemp"), QString::number(state.loaded.gStartTime, 'g', 17)};
    for (RudakPanel p : kRudakPanels) s << Data(p, 0) << Data(p, 5) << Data(p, 6);
    return s;
  }
};

inline FrmWODFile* AddWodWindow(Harness& h) {
  h.windows.wod.frmWODFile = new FrmWODFile(h.app, h.windows.wod);
  return h.windows.wod.frmWODFile.data();
}
inline QCheckBox* WodBox(Harness& h, const char* name) {
  return h.windows.wod.frmWODFile->findChild<QCheckBox*>(QString::fromLatin1(name));
}

// Closes a window by its close box or its File Exit, then lets it go.
inline void ClosePanel(FrmRudakPanel* panel, bool byExit) {
  if (byExit) {
    panel->findChild<QAction*>(QStringLiteral("Exit"))->trigger();
  } else {
    panel->close();
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace pindaro::testing_tlm
