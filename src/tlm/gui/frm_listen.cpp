/*
 * Builds the Listen to TNC dialog, which takes a link source and a capture file path, remembers
 * them in QSettings and hands them to StartListening. The source list holds the recently used
 * sources, newest first. The capture field is filled in with a time-stamped file in the last-used
 * folder, and the receive-time choice is remembered as well. Listen checks the fields, saves the
 * settings, creates the folder, closes the dialog and then starts listening, while showEvent pulls
 * the dialog back wholly onto its screen.
 */
#include "tlm/gui/frm_listen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>

#include "tlm/gui/tlm_listen.h"
#include "tlm/gui/tlm_windows.h"
#include "ui/app_context.h"
#include "ui/controls.h"

namespace pindaro {
namespace {

constexpr ControlSpec kControls[] = {
    // clang-format off
    {.name = "lblSource", .kind = ControlKind::Label, .text = "TNC (HOST:PORT, agw://HOST:PORT or DEVICE:SPEED):",
     .left = 120, .top = 120, .width = 5400, .height = 255},
    {.name = "cboSource", .kind = ControlKind::EditableList,
     .toolTip = "A KISS port over TCP (localhost:8001), a software modem's AGW port (agw://localhost:8000)\n"
                "or a serial TNC (/dev/ttyUSB0:9600)",
     .left = 120, .top = 390, .width = 5400, .height = 330},
    {.name = "lblCapture", .kind = ControlKind::Label, .text = "Capture file:",
     .left = 120, .top = 840, .width = 5400, .height = 255},
    {.name = "txtCapture", .kind = ControlKind::EditBox,
     .toolTip = "Every byte the TNC sends is appended to this file",
     .left = 120, .top = 1110, .width = 4200, .height = 330},
    {.name = "cmdBrowse", .kind = ControlKind::Button, .text = "Browse...",
     .left = 4440, .top = 1095, .width = 1080, .height = 360},
    {.name = "chkTimestamps", .kind = ControlKind::CheckBox, .text = "Write each frame's receive time",
     .toolTip = "A receive-time marker (KISS command 09) before each frame in the capture file.\n"
                "Without it the file keeps exactly the bytes the TNC sent.",
     .left = 120, .top = 1590, .width = 5400, .height = 285},
    {.name = "cmdListen", .kind = ControlKind::Button, .text = "Listen",
     .left = 3120, .top = 2040, .width = 1140, .height = 420},
    {.name = "cmdCancel", .kind = ControlKind::Button, .text = "Cancel",
     .left = 4380, .top = 2040, .width = 1140, .height = 420},
    // clang-format on
};

// How many sources RememberSource keeps, the new one included.
constexpr int kRemembered = 10;
const QString kSourcesKey = QStringLiteral("listen/sources");
const QString kFolderKey = QStringLiteral("listen/folder");
const QString kTimesKey = QStringLiteral("listen/receiveTimes");

}  // namespace

QString NewPassFile(const QString& folder, const QDateTime& nowUtc) {
  // The name comes from the UTC time, so a dialog opened at 14:05:09 UTC proposes
  // pass-YYYYMMDD-140509Z.kiss in that folder.
  return QDir(folder).filePath(QStringLiteral("pass-") + nowUtc.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss")) +
                               QStringLiteral("Z.kiss"));
}

QString DefaultPassFolder() {
  // Under the platform's generic writable data location; the folder itself is made only when
  // Listen runs.
  return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
      .filePath(QStringLiteral("pindaro/passes"));
}

QStringList RememberSource(const QStringList& earlier, const QString& source) {
  // The chosen source comes first and is dropped from the earlier ones, with at most kRemembered
  // kept in all: earlier {a, b, c} with source b gives {b, a, c}.
  QStringList sources{source};
  for (const QString& s : earlier)
    if (s != source && sources.size() < kRemembered) sources << s;
  return sources;
}

void RememberListenSource(const QString& source) {
  // It reads and writes the same key, so each call reorders the stored list.
  QSettings settings;
  settings.setValue(kSourcesKey, RememberSource(settings.value(kSourcesKey).toStringList(), source));
}

FrmListen::FrmListen(AppContext& app, TlmWindows& windows) : app_(app), windows_(windows) {
  setObjectName(QStringLiteral("frmListen"));
  setWindowTitle(QStringLiteral("Listen to TNC"));
  setAttribute(Qt::WA_DeleteOnClose);
  ReleaseOnClose(this, windows.frmListen);
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("frmListenClient"));
  client->setFont(ProgramFont(FontKind::Sans));
  setCentralWidget(client);
  BuildControls(client, kControls);
  SetClientSizeTwips(this, 5640, 2640, /*fixed=*/true);
  source_ = client->findChild<QComboBox*>(QStringLiteral("cboSource"));
  capture_ = client->findChild<QLineEdit*>(QStringLiteral("txtCapture"));
  times_ = client->findChild<QCheckBox*>(QStringLiteral("chkTimestamps"));

  const QSettings settings;
  QStringList sources = settings.value(kSourcesKey).toStringList();
  // With nothing remembered yet, a local KISS-over-TCP port is offered.
  if (sources.isEmpty()) sources << QStringLiteral("localhost:8001");
  source_->addItems(sources);
  source_->setCurrentIndex(0);
  // The folder is that of the last capture, or else the default, and a fresh file name is made
  // each time the dialog opens.
  const QString folder = settings.value(kFolderKey, DefaultPassFolder()).toString();
  capture_->setText(NewPassFile(folder, QDateTime::currentDateTimeUtc()));
  times_->setChecked(settings.value(kTimesKey, false).toBool());

  auto button = [client](const char* name) { return client->findChild<QPushButton*>(QString::fromLatin1(name)); };
  connect(button("cmdBrowse"), &QPushButton::clicked, this, &FrmListen::Browse);
  connect(button("cmdListen"), &QPushButton::clicked, this, &FrmListen::Listen);
  connect(button("cmdCancel"), &QPushButton::clicked, this, &QWidget::close);
  button("cmdListen")->setDefault(true);
  // Enter in either field presses Listen, as the default button of a dialog
  // would; the source list keeps only what a pass was listened to.
  source_->setInsertPolicy(QComboBox::NoInsert);
  connect(source_->lineEdit(), &QLineEdit::returnPressed, this, &FrmListen::Listen);
  connect(capture_, &QLineEdit::returnPressed, this, &FrmListen::Listen);
}

void FrmListen::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // A dialog is of use only whole: wherever it was left (a place is kept
  // while its title bar can be gripped), it comes back wholly on the screen,
  // its buttons in reach. Before the window manager has framed it, room is
  // left for a title bar and borders.
  const QScreen* screen = this->screen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  // When frameGeometry equals geometry, the window manager has not framed the window yet, so 8
  // pixels of border and 32 of title bar are assumed.
  const QRect frame = frameGeometry() == geometry() ? geometry().marginsAdded(QMargins(8, 32, 8, 8)) : frameGeometry();
  // Clamps the frame into the available area, with the left and top edges winning when the frame
  // is larger: with an area of 0 to 1919 and a 600-wide frame at x 1500, x becomes 1320.
  const int x = std::max(area.left(), std::min(frame.x(), area.right() + 1 - frame.width()));
  const int y = std::max(area.top(), std::min(frame.y(), area.bottom() + 1 - frame.height()));
  // Moves by the difference only, so the window's own offset from its frame is kept.
  if (x != frame.x() || y != frame.y()) move(pos() + QPoint(x - frame.x(), y - frame.y()));
}

void FrmListen::Browse() {
  FileDialogSettings dialog;
  dialog.filter = "KISS captures (*.kiss)|*.kiss|All Files (*.*)|*.*";
  dialog.initialDirectory = QFileInfo(capture_->text()).absolutePath().toStdString();
  dialog.fileName = capture_->text().toStdString();
  if (app_.platform.fileDialog->ShowSave(this, dialog)) capture_->setText(QString::fromStdString(dialog.fileName));
}

void FrmListen::Listen() {
  const QString source = source_->currentText().trimmed();
  const QString capture = capture_->text().trimmed();
  // An empty source or path does nothing and leaves the dialog open.
  if (source.isEmpty() || capture.isEmpty()) return;
  RememberListenSource(source);
  const QString folder = QFileInfo(capture).absolutePath();
  QSettings().setValue(kFolderKey, folder);
  QSettings().setValue(kTimesKey, times_->isChecked());
  // The default folder may not exist yet.
  QDir().mkpath(folder);
  // With WA_DeleteOnClose, close() defers the deletion, so the checkbox can still be read on the
  // next line.
  close();
  // The capture path is made absolute, so it does not depend on the working directory.
  StartListening(app_, windows_, source.toStdString(), QFileInfo(capture).absoluteFilePath().toStdString(), {},
                 times_->isChecked());
}

FrmListen* ShowListenDialog(AppContext& app, TlmWindows& windows) {
  return ShowWindow(windows.frmListen, [&] { return new FrmListen(app, windows); });
}

}  // namespace pindaro
