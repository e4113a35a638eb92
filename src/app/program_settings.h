// Where the program keeps what it remembers between runs: settings under its
// own name ("pindaro", ~/.config/pindaro/pindaro.conf), not Qt's "Unknown
// Organization" that earlier versions used, whose settings are carried over
// once so that nobody loses the sources and choices kept so far.
#pragma once

#include <QString>

class QSettings;

namespace pindaro {

// Names the program's settings; then, the first time, carries over those of
// earlier versions. Call before anything reads a setting.
void UseProgramSettings();

// Copies every key of `earlier` into `settings`, unless `settings` was
// carried over before (or started after a reset); marks it either way. True
// when it copied anything.
bool CarryOverSettings(const QSettings& earlier, QSettings& settings);

struct SettingsReset {
  QString file;     // the file that held them
  QString failure;  // empty when forgotten; else the file and why it kept them
};

// Forgets everything kept, earlier versions' settings included.
SettingsReset ResetProgramSettings();

}  // namespace pindaro
