/*
 * Hosts a GaugeBoard in a scrollable window and keeps it in step with the data events. A new load
 * resets the board. Appended frames widen its spans and, while listening, show the newest frame. A
 * cursor move shows the record on show, and reread limits rejudge the gauges. The chosen channels
 * are stored in QSettings as key strings, read back when the window is created and written
 * whenever the choice changes. The choose dialog ticks the shown channels and, on OK, rebuilds the
 * choice so that existing gauges keep their order.
 */
#include "gauge/gui/frm_gauges.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QVBoxLayout>
#include <algorithm>
#include <set>

#include "gauge/gui/gauge_view.h"
#include "ui/app_context.h"
#include "ui/controls.h"
#include "ui/save_picture.h"

namespace pindaro {
namespace {

// The constructor finds each action by these object names, so a name changed here must change
// there too.
const MenuSpec kMenus[] = {
    {"mnuGauges", "&Gauges", 0},        {"mnuChooseGauges", "C&hoose Channels...", 1},
    {"mnuCopyImage", "&Copy Image", 1}, {"mnuSaveImage", "&Save Image...", 1},
    {"mnuGaugesSep", "-", 1},           {"mnuCloseGauges", "C&lose", 1},
};

QString Q(const std::string& s) { return QString::fromStdString(s); }

// What a window manager's title bar and borders may add, at most.
constexpr int kFrameRoomWidth = 16;
constexpr int kFrameRoomHeight = 48;

}  // namespace

// A repeated key keeps only its first place, and a key that no longer parses to a showable channel
// is dropped.
std::vector<GaugeChannel> RememberedGaugeChannels() {
  std::vector<GaugeChannel> channels;
  std::set<GaugeChannel> met;
  for (const QString& key : QSettings().value(QString::fromLatin1(kGaugeChannelsSetting)).toStringList()) {
    const std::optional<GaugeChannel> c = ParseGaugeChannelKey(key.toStdString());
    if (c && met.insert(*c).second) channels.push_back(*c);
  }
  return channels;
}

FrmGauges::FrmGauges(AppContext& app, GaugeWindows& windows) : app_(app) {
  setObjectName(QStringLiteral("frmGauges"));
  setWindowTitle(QStringLiteral("Pindaro Gauges"));
  // The window is deleted on close. windows.frmGauges is a QPointer, which Qt nulls when the
  // window goes, so ShowGauges builds a new one next time.
  setAttribute(Qt::WA_DeleteOnClose);
  ReleaseOnClose(this, windows.frmGauges);
  BuildMenus(menuBar(), kMenus);
  view_ = new GaugeView(board_, this);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("scrGauges"));
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(view_);
  setCentralWidget(scroll);
  // Asks for four cells across and two down, plus the menu bar and margins. FitOnScreen cuts this
  // to what the screen allows.
  FitOnScreen(QSize(4 * GaugeView::kCellWidth + 24, 2 * GaugeView::kCellHeight + menuBar()->sizeHint().height() + 8));

  const auto action = [this](const char* name) { return findChild<QAction*>(QString::fromLatin1(name)); };
  connect(action("mnuChooseGauges"), &QAction::triggered, this, &FrmGauges::ChooseChannels);
  connect(action("mnuCopyImage"), &QAction::triggered, this,
          [this] { QApplication::clipboard()->setImage(Picture()); });
  connect(action("mnuSaveImage"), &QAction::triggered, this, &FrmGauges::SaveImage);
  connect(action("mnuCloseGauges"), &QAction::triggered, this, &QWidget::close);

  DataEvents& events = app_.dataEvents;
  // The board rebuilds its spans for the new load before Follow shows the target.
  connect(&events, &DataEvents::replaced, this, [this] {
    board_.Reset(app_.state);
    Follow();
  });
  connect(&events, &DataEvents::appended, this, [this] {
    board_.Appended(app_.state);
    // While listening, the gauges follow the newest frame as frames arrive. Otherwise only the
    // spans grow and the shown values stay.
    if (app_.busy.Listening()) board_.Show(app_.state, Target());
    view_->Changed();
  });
  connect(&events, &DataEvents::cursorMoved, this, [this] {
    // Cursor moves are ignored while listening, because the target is then the newest frame.
    if (!app_.busy.Listening()) Follow();
  });
  connect(&events, &DataEvents::limitsChanged, this, [this] {
    // New limits change levels and meter spans but not values, so only Judge runs.
    board_.Judge(app_.state);
    view_->Moved();
  });

  const QFileInfo input(Q(app_.state.loaded.gInputFileName));
  saveDialog_.filter = "PNG Image (*.png)|*.png";
  saveDialog_.initialDirectory = input.absolutePath().toStdString();
  saveDialog_.fileName = "gauges.png";
  // The remembered channels are set after the event hooks, and Follow shows the current target at
  // once.
  board_.SetChannels(RememberedGaugeChannels(), app_.state);
  Follow();
}

void FrmGauges::FitOnScreen(QSize wanted) {
  // Falls back to the primary screen before the window is placed. With no screen at all, the
  // wanted size is taken as it is.
  const QScreen* screen = this->screen() != nullptr ? this->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) {
    resize(wanted);
    return;
  }
  // Room for a title bar and borders, which are not known before the first
  // show; the grid reflows and scrolls in whatever size is left.
  const QRect area = screen->availableGeometry();
  const QSize frame(kFrameRoomWidth, kFrameRoomHeight);
  // The size is held to the available area less the frame room, but never below one cell wide and
  // 100 high. For example, 1000x600 wanted on a 1280x720 area stays 1000x600, with its left edge
  // at (1280 - 1000 - 16) / 2 = 132.
  const QSize size = wanted.boundedTo(area.size() - frame).expandedTo(QSize(GaugeView::kCellWidth, 100));
  resize(size);
  move(area.left() + std::max(0, (area.width() - size.width() - frame.width()) / 2),
       area.top() + std::max(0, (area.height() - size.height() - frame.height()) / 2));
}

std::int64_t FrmGauges::Target() const {
  const LoadedData& loaded = app_.state.loaded;
  // While listening, this is the last record. An empty load gives -1, which Show treats as nothing
  // on show.
  if (app_.busy.Listening()) return loaded.gRecordCount() - 1;
  // The index an earlier load left is no record of this one until a move.
  return app_.state.cursor.RecordOnShow(loaded) ? app_.state.cursor.gCurrentRecord : -1;
}

void FrmGauges::Follow() {
  board_.Show(app_.state, Target());
  view_->Moved();
}

void FrmGauges::SetChannels(std::vector<GaugeChannel> channels) {
  QStringList keys;
  for (const GaugeChannel& c : channels) keys << Q(GaugeChannelKey(c));
  QSettings().setValue(QString::fromLatin1(kGaugeChannelsSetting), keys);
  board_.SetChannels(std::move(channels), app_.state);
  // The number of gauges may have changed, so the view's size hint may have too; updateGeometry
  // lets the scroll area lay it out again.
  view_->updateGeometry();
  Follow();
}

// The dialog is window-modal and deleted on close, so it goes whether it is accepted or cancelled.
void FrmGauges::ChooseChannels() {
  auto* dialog = new QDialog(this);
  dialog->setObjectName(QStringLiteral("frmGaugeChannels"));
  dialog->setWindowTitle(QStringLiteral("Choose Gauges"));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  auto* layout = new QVBoxLayout(dialog);
  auto* list = new QListWidget(dialog);
  list->setObjectName(QStringLiteral("lstChannels"));
  std::set<GaugeChannel> shown;
  for (const GaugeState& g : board_.gauges()) shown.insert(g.channel);
  for (const GaugeChannel& c : GaugeChoices(app_.state.calibration)) {
    auto* item = new QListWidgetItem(Q(GaugeChoiceText(app_.state.calibration, c)), list);
    // OK reads back the key stored in UserRole, not the displayed title.
    item->setData(Qt::UserRole, Q(GaugeChannelKey(c)));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(shown.count(c) ? Qt::Checked : Qt::Unchecked);
  }
  layout->addWidget(list);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdOK"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdCancel"));
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::accepted, dialog, [this, dialog, list] {
    // The gauges keep the order they had; channels ticked now follow them in
    // list order.
    std::vector<GaugeChannel> chosen;
    std::set<GaugeChannel> ticked;
    for (int r = 0; r < list->count(); ++r)
      if (list->item(r)->checkState() == Qt::Checked)
        if (auto c = ParseGaugeChannelKey(list->item(r)->data(Qt::UserRole).toString().toStdString()))
          ticked.insert(*c);
    // For example, shown gauges B3 and A1 with A1, A2 and B3 ticked give B3, A1, A2.
    for (const GaugeState& g : board_.gauges())
      if (ticked.erase(g.channel)) chosen.push_back(g.channel);
    for (const GaugeChannel& c : GaugeChoices(app_.state.calibration))
      if (ticked.count(c)) chosen.push_back(c);
    SetChannels(std::move(chosen));
    dialog->accept();
  });
  dialog->resize(360, 480);
  dialog->show();
}

QImage FrmGauges::Picture() const { return view_->Picture(); }

void FrmGauges::SaveImage() {
  SavePicturePng(
      app_, this, saveDialog_, [this] { return Picture(); }, "Pindaro Gauges");
}

FrmGauges* ShowGauges(AppContext& app, GaugeWindows& windows) {
  const bool fresh = !windows.frmGauges;
  FrmGauges* w = ShowWindow(windows.frmGauges, [&] { return new FrmGauges(app, windows); });
  // Only a newly created window with no remembered channels opens the choice at once; reopening an
  // existing window does not.
  if (fresh && w->Board().gauges().empty()) w->ChooseChannels();
  return w;
}

}  // namespace pindaro
