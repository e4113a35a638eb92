#pragma once

#include <QMainWindow>

namespace pindaro {

struct AppContext;

class FrmPindaro : public QMainWindow {
  Q_OBJECT
 public:
  explicit FrmPindaro(AppContext& app);

 private:
  AppContext& app_;
};

}  // namespace pindaro
