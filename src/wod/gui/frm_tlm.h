// The Echo TLM panel: the converted channels of the WOD record on show.
#pragma once

#include <QMainWindow>
#include <array>

#include "wod/echo_panel.h"

class QLabel;
class QPushButton;

namespace pindaro {

struct AppContext;
class WodWindows;

class FrmTLM : public QMainWindow {
  Q_OBJECT
 public:
  FrmTLM(AppContext& app, WodWindows& windows);

  bool RawDisplay() const { return rawDisplay_; }
  QLabel* Line(int index) const { return lines_[static_cast<std::size_t>(index)]; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void OnToggleClicked();

  std::array<QLabel*, kEchoLines> lines_{};
  QPushButton* cmdToggle_ = nullptr;
  bool rawDisplay_ = false;
  bool placed_ = false;
};

// Refills the panel's lines from the record on show, creating the panel hidden
// if it does not exist. Before any WOD data is loaded it changes nothing.
void ShowEchoChannels(AppContext& app, WodWindows& windows);

}  // namespace pindaro
