// The Write Tidy File dialog: delimiter, raw counts, channels and time range
// of the tidy export of the loaded WOD file. It blocks the other windows while
// it is open, so the file it lists cannot be replaced under it; it is shown,
// not run in a loop of its own, so tests drive it as a user would. The
// delimiter, raw counts and the channels left out are remembered; the times
// start at the loaded file's range each time.
#pragma once

#include <QMainWindow>
#include <optional>
#include <set>

#include "wod/tidy_csv.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace pindaro {

struct AppContext;
class WodWindows;

class FrmTidyExport : public QMainWindow {
  Q_OBJECT
 public:
  // Lists the channels of the file loaded now; `parent` (the main window, or
  // none) is the window it stands over.
  FrmTidyExport(AppContext& app, WodWindows& windows, QWidget* parent);

 private:
  // Ticked but for the ids `unchecked` names.
  void FillChannels(const std::set<int>& unchecked);
  void SetAllChecked(bool checked);
  void ChannelChanged(QListWidgetItem* item);
  // The options the controls give; nothing, once the user has been told why,
  // when they give none.
  std::optional<TidyOptions> ChosenOptions();
  std::optional<std::int64_t> TimeIn(QLineEdit* box, const char* field);
  void Refuse(QWidget* at, const std::string& text);
  void Write();
  void Remember() const;

  AppContext& app_;
  QComboBox* delimiter_ = nullptr;
  QCheckBox* raw_ = nullptr;
  QListWidget* channels_ = nullptr;
  QLineEdit* from_ = nullptr;
  QLineEdit* to_ = nullptr;
  bool syncing_ = false;  // a tick being copied to the rows of the same id
};

// "Write Tidy File...": refused while a load runs, and, as the written export
// is, when no WOD file is loaded; otherwise the dialog, which it returns.
FrmTidyExport* ShowTidyExport(AppContext& app, WodWindows& windows);

}  // namespace pindaro
