/*
 * Lists the sources the archive keeps, one row each, and hands a chosen one to the program to
 * open. The constructor builds the tree, three buttons and the double-click hookup, then fills the
 * list at once with Refresh. Refresh opens a connection through the shared HistoryWindows' opener,
 * asks it for its sources and keeps them in sources_ in the tree's order. OpenSelected maps the
 * current row back to its source by that index and emits openRequested on HistoryWindows. A
 * failure to open or list is shown as an error message and leaves the list empty.
 */
#include "history/gui/frm_kept.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/text.h"
#include "history/gui/history_windows.h"
#include "ui/app_context.h"
#include "ui/controls.h"

namespace pindaro {
namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A time the source lacks shows as a dash.
QString TimeText(const std::optional<std::int64_t>& t) { return t ? Q(IsoUtcText(*t)) : QStringLiteral("-"); }

}  // namespace

FrmKept::FrmKept(AppContext& app, HistoryWindows& windows) : app_(app), windows_(windows) {
  setObjectName(QStringLiteral("frmKept"));
  setWindowTitle(QStringLiteral("Pindaro Kept Files"));
  setAttribute(Qt::WA_DeleteOnClose);
  ReleaseOnClose(this, windows.frmKept);
  auto* client = new QWidget(this);
  client->setFont(ProgramFont(FontKind::Sans));
  setCentralWidget(client);
  auto* layout = new QVBoxLayout(client);
  list_ = new QTreeWidget(client);
  list_->setObjectName(QStringLiteral("lstKept"));
  list_->setRootIsDecorated(false);
  list_->setHeaderLabels({QStringLiteral("Kind"), QStringLiteral("Name"), QStringLiteral("First"),
                          QStringLiteral("Last"), QStringLiteral("Count")});
  list_->header()->setStretchLastSection(false);
  // Only the Name column stretches; Refresh fits the others to their contents after each fill.
  list_->header()->setSectionResizeMode(1, QHeaderView::Stretch);
  layout->addWidget(list_);
  auto* buttons = new QHBoxLayout;
  const auto button = [&](const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromLatin1(text), client);
    b->setObjectName(QString::fromLatin1(name));
    buttons->addWidget(b);
    return b;
  };
  buttons->addStretch();
  connect(button("cmdOpen", "Open"), &QPushButton::clicked, this, &FrmKept::OpenSelected);
  connect(button("cmdRefresh", "Refresh"), &QPushButton::clicked, this, &FrmKept::Refresh);
  connect(button("cmdClose", "Close"), &QPushButton::clicked, this, &QWidget::close);
  layout->addLayout(buttons);
  connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { OpenSelected(); });
  resize(760, 360);
  Refresh();
}

void FrmKept::Refresh() {
  // Both are cleared first, so a failure below leaves an empty list rather than rows that no
  // longer match sources_.
  list_->clear();
  sources_.clear();
  // With no opener set, the same error path is taken with a fixed text.
  auto archive = windows_.openArchive ? windows_.openArchive() : std::string("No archive is set.");
  if (auto* failed = std::get_if<std::string>(&archive)) {
    app_.platform.messages->ShowMessage(this, UserMessage{*failed, "Pindaro Kept Files", MessageIcon::Error});
    return;
  }
  // The store taken from the variant is a temporary: it lives only for this call to Sources.
  auto listed = std::get<std::unique_ptr<ArchiveStore>>(archive)->Sources();
  if (auto* failed = std::get_if<ArchiveError>(&listed)) {
    app_.platform.messages->ShowMessage(this, UserMessage{failed->text, "Pindaro Kept Files", MessageIcon::Error});
    return;
  }
  sources_ = std::move(std::get<std::vector<ArchiveSourceSummary>>(listed));
  // Rows are added in the order of sources_, so a row's index is its source's index; OpenSelected
  // depends on this.
  for (const ArchiveSourceSummary& s : sources_) {
    auto* row = new QTreeWidgetItem(list_, {Q(std::string(ArchiveSourceKindText(s.kind))), Q(s.name), TimeText(s.first),
                                            TimeText(s.last), QString::number(s.count)});
    row->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
    row->setToolTip(1, Q(s.name));
  }
  for (int c = 0; c < list_->columnCount(); ++c)
    if (c != 1) list_->resizeColumnToContents(c);
  // The first row is made current so that Open works without a click.
  if (list_->topLevelItemCount() > 0) list_->setCurrentItem(list_->topLevelItem(0));
}

void FrmKept::OpenSelected() {
  const int row = list_->indexOfTopLevelItem(list_->currentItem());
  // With no current item indexOfTopLevelItem gives -1, which returns here.
  if (row < 0 || row >= static_cast<int>(sources_.size())) return;
  const ArchiveSourceSummary& s = sources_[static_cast<std::size_t>(row)];
  // Only the kind and name are passed; the last two fields are left empty.
  emit windows_.openRequested(KeptItem{s.kind, s.name, std::nullopt, {}});
}

// A list already open is read again: files may have been kept since.
void ShowKeptList(AppContext& app, HistoryWindows& windows) {
  // Checked before ShowWindow, which may create the window: a new one has already refreshed in its
  // constructor, so only one that was already open is read again.
  const bool open = !windows.frmKept.isNull();
  FrmKept* kept = ShowWindow(windows.frmKept, [&] { return new FrmKept(app, windows); });
  if (open) kept->Refresh();
}

}  // namespace pindaro
