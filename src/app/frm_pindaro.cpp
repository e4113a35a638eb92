#include "app/frm_pindaro.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <variant>

#include "app/frm_about.h"
#include "app/handed_file.h"
#include "app/program_windows.h"
#include "calibration/coefficients.h"
#include "calibration/gui/frm_coeff_view.h"
#include "calibration/limits_file.h"
#include "calibration/rudak_coefficients.h"
#include "core/data_files.h"
#include "history/gui/frm_history.h"
#include "history/gui/frm_kept.h"
#include "tlm/gui/capture_run.h"
#include "tlm/gui/frm_debug.h"
#include "tlm/gui/frm_listen.h"
#include "tlm/gui/tlm_commands.h"
#include "tlm/gui/tlm_listen.h"
#include "tlm/gui/tlm_windows.h"
#include "ui/app_context.h"
#include "ui/controls.h"
#include "ui/recent_files.h"
#include "ui/state_line.h"
#include "wod/gui/frm_tidy_export.h"
#include "wod/gui/wod_commands.h"

namespace pindaro {
namespace {

constexpr ControlSpec kControls[] = {
    // clang-format off
    {.name = "frameDecode", .kind = ControlKind::Frame, .text = "Decode Options",
     .left = 120, .top = 240, .width = 2415, .height = 1575},
    {.name = "optMode(0)", .kind = ControlKind::OptionButton, .text = "Decode Real Time Telem",
     .left = 120, .top = 360, .width = 2175, .height = 255, .parent = "frameDecode"},
    {.name = "optMode(1)", .kind = ControlKind::OptionButton, .text = "Extract Telemetry File",
     .left = 120, .top = 720, .width = 2175, .height = 255, .parent = "frameDecode"},
    {.name = "optMode(2)", .kind = ControlKind::OptionButton, .text = "Extract WOD File",
     .toolTip = "Selects Extract WOD File Mode",
     .left = 120, .top = 1080, .width = 2175, .height = 255, .parent = "frameDecode"},
    {.name = "cmdOpenFile", .kind = ControlKind::Button, .text = "Open File", .toolTip = "Open WOD Telemetry File",
     .left = 480, .top = 1920, .width = 735, .height = 495},
    {.name = "cmdWriteFile", .kind = ControlKind::Button, .text = "Write File",
     .toolTip = "Writes Comma Delimited File", .left = 1560, .top = 1920, .width = 735, .height = 495},
    // clang-format on
};

constexpr MenuSpec kMenus[] = {
    {"File", "&File", 0},
    {"mnuOpenTLM", "Open &TLM Data File", 1},
    {"mnuOpenFile", "Open &WOD File", 1},
    {"mnuListen", "&Listen to TNC...", 1},
    {"mnuStopListen", "&Stop Listening", 1},
    {"seperator", "-", 1},
    {"mnuExit", "&Exit", 1},
    {"Export", "&Export", 0},
    {"mnucommadelim", "&Write Comma Delimited File", 1},
    {"mnuTidy", "Write &Tidy File...", 1},
    {"View", "&View", 0},
    {"mnuCoeff", "&Coefficients", 1},
    {"mnuDebugScreen", "&Debug Screen", 1},
    {"mnuTlmData", "&Rudak Telemetry Data", 1},
    {"mnuReloadLimits", "Reload &Limits", 1},
    {"mnuHistory", "&History", 1},
    {"mnuKept", "&Kept Files", 1},
    {"helpmenu", "&Help", 0},
    {"mnuHelp", "&Help", 1},
    {"mnuAbout", "&About", 1},
};

// The status bar's margins and spacing around the state line, in pixels.
constexpr int kStateLineRoom = 16;

template <class T>
T* Child(const QObject* window, const char* name) {
  return window->findChild<T*>(QString::fromLatin1(name));
}

}  // namespace

FrmPindaro::FrmPindaro(AppContext& app, ProgramWindows& windows) : app_(app), windows_(windows) {
  setObjectName(QStringLiteral("frmPindaro"));
  setWindowTitle(QStringLiteral("Pindaro"));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  // The controls are sized for the 8.25 point sans-serif font of the system
  // the layout was drawn on; larger default fonts clip their captions.
  setFont(ProgramFont(FontKind::Sans));
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("frmPindaroClient"));
  setCentralWidget(client);
  BuildControls(client, kControls);
  BuildMenus(menuBar(), kMenus);
  SetClientSizeTwips(this, 4245, 2715, /*fixed=*/true);

  auto on = [this](const char* name, auto handler) {
    connect(Child<QAction>(this, name), &QAction::triggered, this, handler);
  };
  on("mnuOpenTLM", [this] { OpenTlmFile(app_, windows_.tlm); });
  on("mnuOpenFile", [this] { OpenWodFile(app_, windows_.wod); });
  on("mnuListen", [this] { OpenListenDialog(); });
  on("mnuStopListen", [this] { StopListening(windows_.tlm); });
  on("mnuExit", [this] { app_.RequestEnd(); });
  on("mnucommadelim", [this] { WriteFileClicked(); });
  on("mnuTidy", [this] { ShowTidyExport(app_, windows_.wod); });
  on("mnuCoeff", [this] { ShowCoeffView(app_, windows_.calibration); });
  // The live view's windows may be closed during a pass or a load: these
  // bring them back for as long as there is a capture to show.
  on("mnuDebugScreen", [this] {
    if (CaptureOnShow()) ShowDebugScreen(windows_.tlm);
  });
  on("mnuTlmData", [this] {
    if (CaptureOnShow()) ShowCaptureWindow(app_, windows_.tlm);
  });
  // Limits are edited while the program runs, a pass on show.
  on("mnuReloadLimits", [this] { LoadLimits(app_, /*asked=*/true); });
  on("mnuHistory", [this] { ShowHistory(app_, windows_.history); });
  on("mnuKept", [this] { ShowKeptList(app_, windows_.history); });
  connect(Child<QMenu>(this, "View"), &QMenu::aboutToShow, this, &FrmPindaro::UpdateViewCommands);
  connect(&app_.dataEvents, &DataEvents::replaced, this, &FrmPindaro::UpdateViewCommands);
  on("mnuHelp", [this] { app_.platform.help->ShowHelp(this, app_.helpFile, HelpService::kHelpContents); });
  on("mnuAbout", [this] { ShowAbout(windows_.frmAbout); });
  connect(Child<QPushButton>(this, "cmdOpenFile"), &QPushButton::clicked, this, [this] { OpenFileClicked(); });
  for (const char* mode : {"optMode(0)", "optMode(1)", "optMode(2)"})
    connect(Child<QRadioButton>(this, mode), &QRadioButton::toggled, this, &FrmPindaro::UpdateModeCommands);
  connect(Child<QPushButton>(this, "cmdWriteFile"), &QPushButton::clicked, this, [this] { WriteFileClicked(); });

  // The link's state stays in view while it runs, and is kept up to date
  // every second (the time since the last frame grows by itself).
  listenState_ = new StateLine(this);
  listenState_->setObjectName(QStringLiteral("lblListenState"));
  statusBar()->addWidget(listenState_, 1);
  statusBar()->setSizeGripEnabled(false);
  statusBar()->hide();
  listenClock_.setInterval(1000);
  connect(&listenClock_, &QTimer::timeout, this, &FrmPindaro::ShowListenState);
  connect(&windows_.tlm, &TlmWindows::listenChanged, this, &FrmPindaro::ShowListenState);
  // A file opened after a pass is what the program shows now: the ended
  // pass's state (or where the last file was written) no longer stands.
  connect(&app_.dataEvents, &DataEvents::fileOpened, this, [this] {
    if (!Listening(windows_.tlm)) HideStateLine();
  });
  // Limits reloaded during a pass judge its newest values again at once.
  connect(&app_.dataEvents, &DataEvents::limitsChanged, this, [this] {
    if (Listening(windows_.tlm)) ShowListenState();
  });
  Child<QAction>(this, "mnuStopListen")->setEnabled(false);
  BuildRecentMenu();
  // The keys every desktop program has, shown in the menus beside their
  // commands; Ctrl+O goes with the mode (UpdateModeCommands).
  Child<QAction>(this, "mnuListen")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  Child<QAction>(this, "mnucommadelim")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  Child<QAction>(this, "mnuHelp")->setShortcut(QKeySequence(Qt::Key_F1));
  Child<QAction>(this, "mnuExit")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  UpdateModeCommands();
  UpdateViewCommands();

  app_.frmPindaro = this;
  RunStartup(app_, *this);
}

// "Open Recent" after the open commands: the files opened last, newest
// first, each with its folder in its tool tip (and in its text when names
// repeat), filled as the menu opens.
void FrmPindaro::BuildRecentMenu() {
  auto* file = Child<QMenu>(this, "File");
  auto* recent = new QMenu(QStringLiteral("Open &Recent"), file);
  recent->setObjectName(QStringLiteral("mnuRecent"));
  recent->menuAction()->setObjectName(QStringLiteral("mnuRecentTitle"));
  recent->setToolTipsVisible(true);
  file->insertMenu(Child<QAction>(this, "mnuListen"), recent);
  connect(recent, &QMenu::aboutToShow, this, [this, recent] { FillRecentMenu(recent); });
  connect(&app_.dataEvents, &DataEvents::fileOpened, this, [](const QString& path) { AddRecentFile(path); });
  FillRecentMenu(recent);
}

void FrmPindaro::FillRecentMenu(QMenu* recent) {
  recent->clear();
  const QStringList files = RecentFiles();
  const QStringList texts = RecentFileTexts(files);
  for (int i = 0; i < files.size(); ++i) {
    const QFileInfo info(files[i]);
    // "&1 orbit.wod": the digit picks it from the keyboard; an ampersand in a
    // name is shown, not taken for one.
    QString name = texts[i];
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    QAction* open = recent->addAction(i < 9 ? QStringLiteral("&%1 %2").arg(i + 1).arg(name) : name);
    open->setObjectName(QStringLiteral("mnuRecentFile(%1)").arg(i));
    open->setToolTip(info.absolutePath());
    connect(open, &QAction::triggered, this, [this, path = files[i]] { OpenRecentFile(path); });
  }
  if (files.isEmpty()) recent->addAction(QStringLiteral("No Recent Files"))->setEnabled(false);
  recent->addSeparator();
  QAction* clear = recent->addAction(QStringLiteral("&Clear Recent Files"));
  clear->setObjectName(QStringLiteral("mnuClearRecent"));
  clear->setEnabled(!files.isEmpty());
  connect(clear, &QAction::triggered, this, [] { ClearRecentFiles(); });
}

// A file opened from the list goes the way of a handed file: its kind from
// its content, the same refusals. One that is gone is said so and dropped.
void FrmPindaro::OpenRecentFile(const QString& path) {
  if (!QFileInfo::exists(path)) {
    ForgetRecentFile(path);
    app_.platform.messages->ShowMessage(
        this, UserMessage{"The file " + path.toStdString() + " is no longer there; it is taken off the recent files.",
                          "Open Recent", MessageIcon::Error});
    return;
  }
  OpenHandedFile(app_, windows_, path);
}

bool FrmPindaro::CaptureOnShow() const { return app_.state.loaded.HasTlmData() || app_.busy.Any(); }

void FrmPindaro::UpdateViewCommands() {
  for (const char* name : {"mnuDebugScreen", "mnuTlmData"}) Child<QAction>(this, name)->setEnabled(CaptureOnShow());
}

void FrmPindaro::OpenListenDialog() {
  if (app_.RefuseWhileLoading()) return;
  ShowListenDialog(app_, windows_.tlm);
}

void FrmPindaro::ShowListenState() {
  UpdateViewCommands();
  const bool listening = Listening(windows_.tlm);
  Child<QAction>(this, "mnuStopListen")->setEnabled(listening);
  if (listening && !listenClock_.isActive()) listenClock_.start();
  if (!listening) listenClock_.stop();
  const ListenState& state = CurrentListenState(windows_.tlm);
  // The reason a link was lost may be long: it is in the tool tip.
  QString text = ListenStateText(state, listening);
  QString toolTip = ListenStateText(state, listening, true);
  if (const QString levels = ListenLevelsText(state, app_.state.calibration.gLimits); listening && !levels.isEmpty()) {
    text += QLatin1Char('\n') + levels;
    toolTip += QLatin1Char('\n') + levels;
  }
  ShowStateLine(text, toolTip);
}

void FrmPindaro::ShowStateLine(const QString& text, const QString& toolTip) {
  listenState_->setText(text);
  listenState_->setToolTip(toolTip.isEmpty() ? text : toolTip);
  if (statusBar()->isHidden()) {
    baseHeight_ = height();
    statusBar()->show();
  }
  // The window's width is fixed; its height follows the lines the state
  // needs, below the controls, which keep their places.
  const int lines = listenState_->heightForWidth(width() - kStateLineRoom);
  statusBar()->setFixedHeight(lines + kStateLineRoom / 2);
  setFixedHeight(baseHeight_ + statusBar()->height());
}

void FrmPindaro::HideStateLine() {
  if (statusBar()->isHidden()) return;
  statusBar()->hide();
  setFixedHeight(baseHeight_);
}

bool FrmPindaro::ModeSelected(int mode) const {
  const char* names[] = {"optMode(0)", "optMode(1)", "optMode(2)"};
  return Child<QRadioButton>(this, names[mode])->isChecked();
}

// Listening and the capture modes need no WOD coefficients: in their modes the
// buttons work even after a start-up that found none.
void FrmPindaro::UpdateModeCommands() {
  const bool coefficients = app_.state.calibration.gCoeffLoaded;
  const bool anyMode = ModeSelected(0) || ModeSelected(1) || ModeSelected(2);
  Child<QPushButton>(this, "cmdOpenFile")->setEnabled(coefficients || anyMode);
  const bool write = coefficients || ModeSelected(1);
  Child<QPushButton>(this, "cmdWriteFile")->setEnabled(write);
  Child<QAction>(this, "mnucommadelim")->setEnabled(write);
  // Ctrl+O opens what the mode reads: a capture in "Extract Telemetry File",
  // a WOD file otherwise; Ctrl+Shift+O always a capture.
  const QKeySequence open(Qt::CTRL | Qt::Key_O), openTlm(Qt::CTRL | Qt::SHIFT | Qt::Key_O);
  const bool tlm = ModeSelected(1);
  Child<QAction>(this, "mnuOpenTLM")
      ->setShortcuts(tlm ? QList<QKeySequence>{open, openTlm} : QList<QKeySequence>{openTlm});
  Child<QAction>(this, "mnuOpenFile")->setShortcuts(tlm ? QList<QKeySequence>{} : QList<QKeySequence>{open});
}

void FrmPindaro::OpenFileClicked() {
  if (ModeSelected(2)) OpenWodFile(app_, windows_.wod);
  if (ModeSelected(1)) OpenTlmFile(app_, windows_.tlm);
  if (ModeSelected(0)) OpenListenDialog();
}

// A loaded capture is written as its RUDAK frames whatever the mode, since
// the WOD layout would misread them; a WOD file only in its own mode.
void FrmPindaro::WriteFileClicked() {
  std::optional<std::string> written;
  if (app_.state.loaded.HasTlmData() || ModeSelected(1))
    written = WriteRudakCsvCommand(app_);
  else if (ModeSelected(2))
    written = WriteWodCsvCommand(app_, windows_.wod);
  // Where the file went, until the state line has news of a link.
  if (written) ShowStateLine(QStringLiteral("Wrote ") + QString::fromStdString(*written));
}

void FrmPindaro::closeEvent(QCloseEvent* event) {
  event->accept();
  app_.RequestEnd();
}

void LoadLimits(AppContext& app, bool asked) {
  const QString path =
      app.DataFile(QString::fromLatin1(kLimitsFileName.data(), static_cast<qsizetype>(kLimitsFileName.size())));
  if (asked && !QFileInfo::exists(path)) {
    const std::vector<std::string> dirs =
        app.dataDirs.empty() ? std::vector<std::string>{app.programDir.toStdString()} : app.dataDirs;
    app.platform.messages->ShowMessage(
        app.DialogParent(), UserMessage{"There is no " + std::string(kLimitsFileName) + " in " + JoinSearchDirs(dirs) +
                                            ".\n\nPindaro shows no limits.",
                                        "Reload Limits"});
  }
  auto read = ReadLimitsFile(path.toStdString());
  if (const LimitsError* error = std::get_if<LimitsError>(&read)) {
    // A table with a fault would judge wrongly: none is better.
    app.state.calibration.gLimits = LimitsTable{};
    app.platform.messages->ShowMessage(
        app.DialogParent(),
        UserMessage{error->Text(path.toStdString()) + ".\n\nUntil it is mended, Pindaro shows no limits.",
                    std::string(kLimitsErrorTitle), MessageIcon::Error});
  } else {
    app.state.calibration.gLimits = std::get<LimitsTable>(std::move(read));
  }
  emit app.dataEvents.limitsChanged();
}

void RunStartup(AppContext& app, FrmPindaro& window) {
  app.helpFile = app.DataFile(QStringLiteral("Pindaro.hlp"));
  app.state.calibration.gCoeffLoaded = false;
  // Beside the executable, else the user's data folder, else the installed one.
  const QString coeffPath = app.DataFile(QString::fromLatin1(kCoeffFileName.data(), kCoeffFileName.size()));
  const std::string coeffFile = coeffPath.toStdString();
  const auto message = LoadCoefficients(app.state.calibration, coeffFile);
  // A coefficient file that failed stays in the dialog, so that the next open
  // dialog starts in the folder that needs a good one.
  app.cdDataFile.filter = "All Files (*.*)|*.*";
  app.cdDataFile.fileName = message ? coeffFile : std::string();
  if (message) app.platform.messages->ShowMessage(app.DialogParent(), *message);
  // The RUDAK calibration is optional: without it the channels show raw counts.
  const QString rudakPath =
      app.DataFile(QString::fromLatin1(kRudakCoeffFileName.data(), static_cast<qsizetype>(kRudakCoeffFileName.size())));
  if (auto rudakMessage = LoadRudakCoefficients(app.state.calibration, rudakPath.toStdString())) {
    rudakMessage->text += "\n\nUntil it is mended, the RUDAK channels show raw counts.";
    app.platform.messages->ShowMessage(app.DialogParent(), *rudakMessage);
  }

  LoadLimits(app);

  auto* wodMode = Child<QRadioButton>(&window, "optMode(2)");
  if (app.state.calibration.gCoeffLoaded) {
    app.state.loaded.gDataLoaded = false;
    app.state.cursor.gActiveUnit = RudakUnit::A;
    wodMode->setChecked(true);
    return;
  }
  // An exclusive option cannot be cleared directly.
  wodMode->setAutoExclusive(false);
  wodMode->setChecked(false);
  wodMode->setAutoExclusive(true);
  wodMode->setEnabled(false);
  Child<QPushButton>(&window, "cmdOpenFile")->setEnabled(false);
  Child<QPushButton>(&window, "cmdWriteFile")->setEnabled(false);
  for (const char* item : {"mnuOpenFile", "mnucommadelim", "mnuTidy", "mnuCoeff"})
    Child<QAction>(&window, item)->setEnabled(false);
}

FrmPindaro* CreateMainWindow(AppContext& app, ProgramWindows& windows) { return new FrmPindaro(app, windows); }

}  // namespace pindaro
