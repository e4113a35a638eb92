/*
 * Runs the Write Tidy File dialog, which turns its controls into TidyOptions and writes the loaded
 * WOD file through WriteTidyCsv. The constructor builds the controls from kControls and restores
 * the delimiter, raw flag and left-out channel ids from QSettings. It then lists the channels and
 * fills the time boxes with the file's range. Write runs ChosenOptions, which checks the times and
 * the ticked channels and refuses with a message on the first problem. Write then asks for the
 * file, saves the choices with Remember, writes, and closes. Rows sharing an id are kept ticked
 * together through ChannelChanged, guarded by syncing_.
 */
#include "wod/gui/frm_tidy_export.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <algorithm>
#include <cctype>
#include <set>
#include <vector>

#include "core/text.h"
#include "ui/app_context.h"
#include "ui/controls.h"
#include "wod/gui/wod_windows.h"
#include "wod/wod_csv.h"

namespace pindaro {
namespace {

// The controls are later found by these names with findChild, so renaming one here breaks the
// lookups in the constructor.
constexpr ControlSpec kControls[] = {
    // clang-format off
    {.name = "lblDelimiter", .kind = ControlKind::Label, .text = "Delimiter:",
     .left = 120, .top = 195, .width = 1050, .height = 255},
    {.name = "cboDelimiter", .kind = ControlKind::ComboBox,
     .toolTip = "What separates the fields; Tab writes a .tsv file",
     .left = 1230, .top = 120, .width = 1650, .height = 330},
    {.name = "chkRaw", .kind = ControlKind::CheckBox, .text = "Raw counts",
     .toolTip = "Follow each value with the raw count it was converted from",
     .left = 3120, .top = 150, .width = 1800, .height = 270},
    {.name = "lblChannels", .kind = ControlKind::Label, .text = "Channels:",
     .left = 120, .top = 600, .width = 3000, .height = 255},
    {.name = "lstChannels", .kind = ControlKind::CheckList,
     .toolTip = "The channels written, in the order of the file",
     .left = 120, .top = 870, .width = 4800, .height = 3000, .font = FontKind::Fixed, .pointSize = 9},
    {.name = "cmdAll", .kind = ControlKind::Button, .text = "All", .toolTip = "Tick every channel",
     .left = 5040, .top = 870, .width = 1140, .height = 360},
    {.name = "cmdNone", .kind = ControlKind::Button, .text = "None", .toolTip = "Clear every channel",
     .left = 5040, .top = 1320, .width = 1140, .height = 360},
    {.name = "lblFrom", .kind = ControlKind::Label, .text = "From (UTC):",
     .left = 120, .top = 4095, .width = 1050, .height = 255},
    {.name = "txtFrom", .kind = ControlKind::EditBox,
     .toolTip = "The earliest record time written, as 2001-09-09T01:46:40Z",
     .left = 1230, .top = 4020, .width = 2250, .height = 330},
    {.name = "lblTo", .kind = ControlKind::Label, .text = "To (UTC):",
     .left = 120, .top = 4515, .width = 1050, .height = 255},
    {.name = "txtTo", .kind = ControlKind::EditBox,
     .toolTip = "The latest record time written, as 2001-09-09T01:46:40Z",
     .left = 1230, .top = 4440, .width = 2250, .height = 330},
    {.name = "cmdWrite", .kind = ControlKind::Button, .text = "Write...",
     .toolTip = "Choose the file and write the records",
     .left = 3780, .top = 4980, .width = 1140, .height = 390},
    {.name = "cmdCancel", .kind = ControlKind::Button, .text = "Cancel",
     .left = 5040, .top = 4980, .width = 1140, .height = 390},
    // clang-format on
};

// Pairs the caption shown in the combo box with the key saved in settings and the character
// written between fields.
struct Delimiter {
  const char* caption;
  const char* key;  // as remembered, and as the tool's --delimiter names it
  char character;
};
// The combo box's items are added in this order, so its current index is an index into this array.
constexpr Delimiter kDelimiters[] = {{"Comma", "comma", ','}, {"Semicolon", "semicolon", ';'}, {"Tab", "tab", '\t'}};

// A combo box with no current item (-1) maps to the first entry, and any index past the end maps
// to the last, so the result is always an entry of kDelimiters.
const Delimiter& ChosenDelimiter(const QComboBox* box) {
  const auto index = static_cast<std::size_t>(std::max(box->currentIndex(), 0));
  return kDelimiters[std::min(index, std::size(kDelimiters) - 1)];
}

const QString kDelimiterKey = QStringLiteral("tidy/delimiter");
const QString kRawKey = QStringLiteral("tidy/raw");
const QString kUncheckedKey = QStringLiteral("tidy/unchecked");
constexpr char kTitle[] = "Write Tidy File";
constexpr char kTimeExample[] = "2001-09-09T01:46:40Z";
// Each list row stores its channel id under this role, because the row text cannot be parsed back.
constexpr int kIdRole = Qt::UserRole;

// The channel ids left out, remembered as the tool's --channels takes them
// ("1C,C8").
std::set<int> RememberedUnchecked(const QSettings& settings) {
  // An absent, empty or unparseable saved list gives an empty set, so every channel starts ticked.
  const std::string list = settings.value(kUncheckedKey).toString().toStdString();
  if (list.empty()) return {};
  const std::optional<std::vector<int>> ids = ParseChannelIds(list);
  return ids ? std::set<int>(ids->begin(), ids->end()) : std::set<int>();
}

// "1C  Rx Voltage (mA)"; the id is padded so that the descriptions of one- and
// two-digit ids line up in the list's fixed font.
QString ChannelRowText(const SharedState& state, std::size_t position) {
  // A one-digit hex id such as "C" becomes " C", lining it up with "1C".
  std::string text = state.loaded.gChannelHex[position];
  if (text.size() < 2) text.insert(0, 2 - text.size(), ' ');
  const int id = state.loaded.gChannelIds[position];
  // Rows for ids outside the coefficient table show only the hex id, with no description or units.
  if (id >= 0 && id < Calibration::kCoeffRows) {
    const CoeffRecord& row = state.calibration.gCoeff[static_cast<std::size_t>(id)];
    if (!row.Description.empty()) text += "  " + row.Description;
    if (!row.Units.empty()) text += " (" + row.Units + ")";
  }
  return QString::fromStdString(text);
}

}  // namespace

FrmTidyExport::FrmTidyExport(AppContext& app, WodWindows& windows, QWidget* parent)
    : QMainWindow(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                              Qt::WindowCloseButtonHint),
      app_(app) {
  setObjectName(QStringLiteral("frmTidyExport"));
  setWindowTitle(QString::fromLatin1(kTitle));
  setAttribute(Qt::WA_DeleteOnClose);
  // While the dialog is open, the other windows take no input.
  setWindowModality(Qt::ApplicationModal);
  ReleaseOnClose(this, windows.frmTidyExport);
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("frmTidyExportClient"));
  client->setFont(ProgramFont(FontKind::Sans));
  setCentralWidget(client);
  BuildControls(client, kControls);
  FitCaptionsToFont(client);
  SetClientSizeTwips(this, 6300, 5490, /*fixed=*/true);

  // The control pointers are looked up once here, and every later method relies on them.
  delimiter_ = client->findChild<QComboBox*>(QStringLiteral("cboDelimiter"));
  raw_ = client->findChild<QCheckBox*>(QStringLiteral("chkRaw"));
  channels_ = client->findChild<QListWidget*>(QStringLiteral("lstChannels"));
  from_ = client->findChild<QLineEdit*>(QStringLiteral("txtFrom"));
  to_ = client->findChild<QLineEdit*>(QStringLiteral("txtTo"));

  const QSettings settings;
  const QString delimiter = settings.value(kDelimiterKey).toString();
  // If the saved key matches none of the delimiters, or is missing, the first item (Comma) stays
  // selected, because adding the first item makes it current.
  for (const Delimiter& d : kDelimiters) {
    delimiter_->addItem(QString::fromLatin1(d.caption));
    if (delimiter == QLatin1String(d.key)) delimiter_->setCurrentIndex(delimiter_->count() - 1);
  }
  raw_->setChecked(settings.value(kRawKey, false).toBool());
  FillChannels(RememberedUnchecked(settings));

  // The whole file by default; a zero or negative interval must not make the
  // range run backwards.
  const LoadedData& loaded = app_.state.loaded;
  // With no records, last is 0, so both boxes show the time of record 0. The min and max keep From
  // no later than To even when times run backwards.
  const std::int64_t last = std::max<std::int64_t>(loaded.gRecordCount() - 1, 0);
  const std::int64_t first = WodRecordSeconds(loaded, 0), end = WodRecordSeconds(loaded, last);
  from_->setText(QString::fromStdString(IsoUtcText(std::min(first, end))));
  to_->setText(QString::fromStdString(IsoUtcText(std::max(first, end))));

  auto button = [client](const char* name) { return client->findChild<QPushButton*>(QString::fromLatin1(name)); };
  connect(button("cmdAll"), &QPushButton::clicked, this, [this] { SetAllChecked(true); });
  connect(button("cmdNone"), &QPushButton::clicked, this, [this] { SetAllChecked(false); });
  connect(button("cmdWrite"), &QPushButton::clicked, this, &FrmTidyExport::Write);
  connect(button("cmdCancel"), &QPushButton::clicked, this, &QWidget::close);
  // Return in either time box writes, just like the default button.
  connect(from_, &QLineEdit::returnPressed, this, &FrmTidyExport::Write);
  connect(to_, &QLineEdit::returnPressed, this, &FrmTidyExport::Write);
  connect(channels_, &QListWidget::itemChanged, this, &FrmTidyExport::ChannelChanged);
  button("cmdCancel")->setShortcut(QKeySequence(Qt::Key_Escape));
  button("cmdWrite")->setDefault(true);
}

void FrmTidyExport::FillChannels(const std::set<int>& unchecked) {
  const LoadedData& loaded = app_.state.loaded;
  // A channel count outside 0..kMaxChannels is clamped, so gChannelIds is read only at positions
  // 1..n.
  const int n = std::clamp<int>(loaded.gNumChannels, 0, LoadedData::kMaxChannels);
  bool anyChecked = false;
  for (int p = 1; p <= n; ++p) {
    const auto position = static_cast<std::size_t>(p);
    auto* item = new QListWidgetItem(ChannelRowText(app_.state, position), channels_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    const int id = loaded.gChannelIds[position];
    item->setData(kIdRole, id);
    // Unchecking is decided by id, so every row carrying an id that was left out starts unticked.
    const bool checked = !unchecked.contains(id);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    anyChecked = anyChecked || checked;
  }
  // A file made only of channels left out of another would open with nothing
  // to write.
  if (!anyChecked) SetAllChecked(true);
}

void FrmTidyExport::SetAllChecked(bool checked) {
  // Each setCheckState fires itemChanged, so ChannelChanged runs for every row; rows sharing an id
  // already get the same state here.
  for (int r = 0; r < channels_->count(); ++r) channels_->item(r)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// The export keeps or leaves out a channel by its id, so a file listing an id
// twice ticks both rows together.
void FrmTidyExport::ChannelChanged(QListWidgetItem* item) {
  // Setting the other rows' states fires itemChanged again; the flag stops that nested call from
  // walking the list a second time.
  if (syncing_) return;
  syncing_ = true;
  const QVariant id = item->data(kIdRole);
  for (int r = 0; r < channels_->count(); ++r) {
    QListWidgetItem* other = channels_->item(r);
    if (other != item && other->data(kIdRole) == id) other->setCheckState(item->checkState());
  }
  syncing_ = false;
}

void FrmTidyExport::Refuse(QWidget* at, const std::string& text) {
  // After the message, the offending control gets the focus, and a line edit's text is selected so
  // it can be typed over.
  app_.platform.messages->ShowMessage(this, UserMessage{.text = text, .title = kTitle});
  at->setFocus();
  if (auto* box = qobject_cast<QLineEdit*>(at)) box->selectAll();
}

std::optional<std::int64_t> FrmTidyExport::TimeIn(QLineEdit* box, const char* field) {
  // Surrounding blanks are trimmed before parsing. A failure refuses with a message like: From:
  // "yesterday" is not a time like 2001-09-09T01:46:40Z.
  const std::string text = box->text().trimmed().toStdString();
  if (std::optional<std::int64_t> seconds = ParseIsoUtc(text)) return seconds;
  Refuse(box, std::string(field) + ": \"" + text + "\" is not a time like " + kTimeExample);
  return std::nullopt;
}

// The checks run in a fixed order: From, To, their order, then the channels. The first failure
// shows its one message and stops the rest.
std::optional<TidyOptions> FrmTidyExport::ChosenOptions() {
  TidyOptions options;
  options.delimiter = ChosenDelimiter(delimiter_).character;
  options.raw = raw_->isChecked();
  options.from = TimeIn(from_, "From");
  if (!options.from) return std::nullopt;
  options.to = TimeIn(to_, "To");
  if (!options.to) return std::nullopt;
  // Equal times are accepted, giving a range of one instant.
  if (*options.from > *options.to) {
    Refuse(from_, "From " + IsoUtcText(*options.from) + " is later than To " + IsoUtcText(*options.to) + ".");
    return std::nullopt;
  }
  // Ids are collected in list order without repeats: ticked rows 1C, C8, 1C give {0x1C, 0xC8}. all
  // stays true only when every row is ticked.
  bool all = true;
  for (int r = 0; r < channels_->count(); ++r) {
    const QListWidgetItem* item = channels_->item(r);
    const int id = item->data(kIdRole).toInt();
    if (item->checkState() != Qt::Checked)
      all = false;
    else if (std::ranges::find(options.channels, id) == options.channels.end())
      options.channels.push_back(id);
  }
  if (options.channels.empty()) {
    Refuse(channels_, "No channel is ticked: tick the channels to write.");
    return std::nullopt;
  }
  // Every channel: the file's own layout, whatever ids it holds.
  if (all) options.channels.clear();
  // An empty channel list here means every channel, since the empty case was refused above.
  return options;
}

void FrmTidyExport::Write() {
  const std::optional<TidyOptions> options = ChosenOptions();
  if (!options) return;
  const std::string input = app_.state.loaded.gInputFileName;
  FileDialogSettings dialog;
  // The filter and the suggested name follow the delimiter, so Tab proposes a .tsv file.
  dialog.filter = options->delimiter == '\t' ? "TSV Files (*.tsv)|*.tsv|All Files (*.*)|*.*"
                                             : "CSV Files (*.csv)|*.csv|All Files (*.*)|*.*";
  dialog.fileName = TidyCsvPath(input, options->delimiter);
  dialog.initialDirectory = QFileInfo(QString::fromStdString(input)).absolutePath().toStdString();
  // Cancelling the save dialog leaves this dialog open and saves nothing.
  if (!app_.platform.fileDialog->ShowSave(this, dialog)) return;
  // The choices are saved before writing, so they are kept even when the write fails.
  Remember();
  // The wait cursor is restored before any message appears.
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  const std::optional<UserMessage> failure = WriteTidyCsv(app_.state, *options, dialog.fileName);
  QGuiApplication::restoreOverrideCursor();
  // On failure the dialog stays open with its choices, so the user can try again.
  if (failure) {
    app_.platform.messages->ShowMessage(this, *failure);
    return;
  }
  // A successful write of a non-empty file that kept no record within the range is still reported,
  // with the first letter of the text capitalised, before the dialog closes.
  if (app_.state.loaded.gRecordCount() > 0 && TidyKeptRecordCount(app_.state, *options) == 0) {
    std::string text(kTidyNoRecordText);
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    app_.platform.messages->ShowMessage(this, UserMessage{dialog.fileName + ":\n" + text + ".", "Write Tidy File"});
  }
  close();
}

// The ids left out of other files stay left out; this file's own rows say
// which of its ids are.
void FrmTidyExport::Remember() const {
  // The saved list is merged: ids that appear in this file take the state of their rows, and ids
  // saved from other files keep theirs.
  QSettings settings;
  settings.setValue(kDelimiterKey, QString::fromLatin1(ChosenDelimiter(delimiter_).key));
  settings.setValue(kRawKey, raw_->isChecked());
  std::set<int> unchecked = RememberedUnchecked(settings);
  for (int r = 0; r < channels_->count(); ++r) {
    const QListWidgetItem* item = channels_->item(r);
    const int id = item->data(kIdRole).toInt();
    if (item->checkState() == Qt::Checked)
      unchecked.erase(id);
    else
      unchecked.insert(id);
  }
  std::string list;
  // A std::set iterates in ascending order, so the saved list is sorted, comma-joined hex, in the
  // form --channels takes.
  for (const int id : unchecked) {
    if (!list.empty()) list += ',';
    list += HexText(static_cast<std::uint32_t>(id));
  }
  settings.setValue(kUncheckedKey, QString::fromStdString(list));
}

FrmTidyExport* ShowTidyExport(AppContext& app, WodWindows& windows) {
  // A running load is refused first, then a state that WodCsvRefusal rejects. Either refusal
  // returns nullptr without building the dialog.
  if (app.RefuseWhileLoading()) return nullptr;
  if (std::optional<UserMessage> refusal = WodCsvRefusal(app.state)) {
    app.platform.messages->ShowMessage(app.DialogParent(), *refusal);
    return nullptr;
  }
  return ShowWindow(windows.frmTidyExport, [&] { return new FrmTidyExport(app, windows, app.DialogParent()); });
}

}  // namespace pindaro
