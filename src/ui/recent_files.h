// The files opened last, newest first, kept between runs: what "Open Recent"
// offers.
#pragma once

#include <QString>
#include <QStringList>

namespace pindaro {

inline constexpr int kRecentFiles = 10;

// `path` first, then the earlier ones without it, kRecentFiles at most.
QStringList WithRecent(const QStringList& earlier, const QString& path);

// What "Open Recent" names each of `files` by: its name, and where two or
// more share it, as much of its folder as tells it from the others
// ("sample.wod (…/pass1)").
QStringList RecentFileTexts(const QStringList& files);

QStringList RecentFiles();
void AddRecentFile(const QString& path);
void ForgetRecentFile(const QString& path);
void ClearRecentFiles();

}  // namespace pindaro
