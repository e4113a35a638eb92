// What the History window and the kept list ask of the program: the archive,
// and a kept file opened in the windows that show it, at a record or frame.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include "archive/archive_store.h"
#include "history/kept_item.h"

namespace pindaro {

struct AppContext;
struct ProgramWindows;

// A connection of the caller's own to the archive at its usual place; the
// reason when there is none there yet or it cannot be opened. An archive is
// never made by looking at it.
std::variant<std::unique_ptr<ArchiveStore>, std::string> OpenArchiveForReading();

// Opens the item's file as a file handed to the program is opened; once it
// is loaded, its window moves to the item's record or frame. A live pass,
// or a file gone from its place, gets a message instead.
void OpenKeptItem(AppContext& app, ProgramWindows& windows, const KeptItem& item);

}  // namespace pindaro
