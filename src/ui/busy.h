// What the program is busy with, if anything: a capture or a WOD file being
// read, or a pass being heard. While it is, no other file may be opened or exported and no
// other link started. One scope at a time holds it (BusyScope), so no way out
// of a load or a link leaves it behind.
#pragma once

#include <QLatin1StringView>
#include <QString>
#include <utility>

namespace pindaro {

class Busy {
 public:
  enum class Kind { None, Loading, Listening };

  bool Any() const { return kind_ != Kind::None; }
  bool Loading() const { return kind_ == Kind::Loading; }
  bool Listening() const { return kind_ == Kind::Listening; }
  // The source listened to, while listening; while loading, kWodFile for a
  // WOD file and nothing for a capture.
  const QString& source() const { return source_; }
  static constexpr QLatin1StringView kWodFile{"WOD"};

 private:
  friend class BusyScope;
  Kind kind_ = Kind::None;
  QString source_;
};

class BusyScope {
 public:
  BusyScope(Busy& busy, Busy::Kind kind, QString source = {}) : busy_(busy) {
    busy_.kind_ = kind;
    busy_.source_ = std::move(source);
  }
  ~BusyScope() {
    busy_.kind_ = Busy::Kind::None;
    busy_.source_.clear();
  }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  Busy& busy_;
};

}  // namespace pindaro
