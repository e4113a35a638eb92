// The files the archive writer still owes the archive when the program ends:
// passes whose frames it could not all write (the archive fell behind, or the
// program ended first), and files opened whose import was not done. They are
// imported at the next start. The list is a small text file of this machine,
// beside the archive rather than in it: the captures it names are this
// machine's files, and an archive a team shares would hand them to stations
// that cannot read them. One entry a line: "pass " or "file ", then the path.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pindaro {

struct PendingImport {
  bool pass = false;  // a pass's capture, imported as its live source; else a file opened
  std::string path;
  bool operator==(const PendingImport&) const = default;
};

// The list kept for the archive at `archive`: beside it, of its name.
inline std::string PendingListOf(const std::string& archive) { return archive + ".pending"; }

// The entries of the list at `file`; none when it is missing or unreadable.
// A line of neither kind is passed over.
std::vector<PendingImport> ReadPendingImports(const std::string& file);
// Replaces the list whole (a file written aside, then renamed over it, so that
// a kill leaves the old list or the new), or removes it when `imports` is
// empty. Why not, when it cannot.
std::optional<std::string> WritePendingImports(const std::string& file, const std::vector<PendingImport>& imports);

}  // namespace pindaro
