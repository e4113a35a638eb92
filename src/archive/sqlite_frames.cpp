#include "archive/sqlite_frames.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace pindaro {

namespace {

// Frames looked up by one query at most.
constexpr std::size_t kChunk = 128;

std::string Rows(std::string head, std::size_t rows, std::string_view row, std::string_view tail) {
  for (std::size_t k = 0; k < rows; ++k) (head += k == 0 ? "" : ", ") += row;
  return head + std::string(tail);
}

std::string_view Key(ByteView bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

// What the chunk holds of one frame's bytes, and what the table holds of it.
struct Distinct {
  std::size_t first = 0;                   // its first place in the chunk
  std::optional<std::int64_t> earliest{};  // its earliest receive time in the chunk
  std::int64_t id = 0;                     // 0 while the table holds none
  bool fresh = false;                      // added by the chunk
  bool ownTime = false;
  std::optional<std::int64_t> place{};
};

}  // namespace

bool FrameRows::Prepare() {
  static_assert(kChunk == kWidest);
  // An earlier receipt of a frame without its own time moves it back.
  place_ = std::make_unique<Statement>(db_, "UPDATE frames SET place_ms = ? WHERE id = ?");
  lastId_ = std::make_unique<Statement>(db_, "SELECT MAX(id) FROM frames");
  bool ok = place_->ok() && lastId_->ok();
  for (std::size_t s = 0; s < kSizes; ++s) {
    find_[s] = std::make_unique<Statement>(
        db_, Rows("SELECT id, frame_bytes, frame_time IS NOT NULL, place_ms FROM frames WHERE frame_bytes IN (",
                  std::size_t{1} << s, "?", ")"));
    ok = ok && find_[s]->ok();
    insertFrames_[s] =
        std::make_unique<Statement>(db_, Rows("INSERT INTO frames (id, frame_bytes, frame_time, place_ms) VALUES ",
                                              std::size_t{1} << s, "(?, ?, ?, ?)", ""));
    insertReceipts_[s] = std::make_unique<Statement>(
        db_, Rows("INSERT INTO receipts (frame_id, source_id, received_known, received_ms) VALUES ",
                  std::size_t{1} << s, "(?, ?, ?, ?)", " ON CONFLICT DO NOTHING"));
    ok = ok && insertFrames_[s]->ok() && insertReceipts_[s]->ok();
  }
  return ok;
}

bool FrameRows::Add(std::int64_t source, std::span<const ArchiveFrameIn> frames, std::vector<ArchiveAdded>& added,
                    std::int64_t& receipts) {
  added.clear();
  receipts = 0;
  for (std::size_t at = 0; at < frames.size(); at += kChunk)
    if (!AddChunk(source, frames.subspan(at, std::min(kChunk, frames.size() - at)), added, receipts)) return false;
  return true;
}

namespace {

// Looks up the distinct frames `keys` (1 to kChunk of them), noting the ids
// and places of those the table holds. The statement that fits is filled up
// with the last key again.
bool Find(const std::unique_ptr<Statement>* statements, const std::vector<std::string_view>& keys,
          std::unordered_map<std::string_view, Distinct>& distinct) {
  const std::size_t size = std::bit_ceil(keys.size());
  Statement& find = *statements[static_cast<std::size_t>(std::countr_zero(size))];
  for (std::size_t k = 0; k < size; ++k) {
    const std::string_view key = keys[std::min(k, keys.size() - 1)];
    find.Bind(static_cast<int>(k + 1), ByteView(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()));
  }
  int rc = SQLITE_ROW;
  while ((rc = find.Step()) == SQLITE_ROW) {
    const auto it = distinct.find(Key(find.Blob(1)));
    if (it == distinct.end()) continue;
    it->second.id = find.Int(0);
    it->second.ownTime = find.Int(2) != 0;
    it->second.place = find.MaybeInt(3);
  }
  find.Reset();
  return rc == SQLITE_DONE;
}

// Runs `bind` for rows [from, from + count) of `rows` through the widest
// statements that fit; `changes` adds what they changed.
template <typename BindRow>
bool InsertRows(sqlite3* db, const std::unique_ptr<Statement>* statements, std::size_t widest, std::size_t count,
                BindRow bind, std::int64_t* changes) {
  for (std::size_t done = 0; done < count;) {
    const std::size_t size = std::bit_floor(std::min(count - done, widest));
    Statement& insert = *statements[static_cast<std::size_t>(std::countr_zero(size))];
    for (std::size_t k = 0; k < size; ++k) bind(insert, static_cast<int>(k), done + k);
    const int rc = insert.Step();
    insert.Reset();
    if (rc != SQLITE_DONE) return false;
    if (changes != nullptr) *changes += sqlite3_changes(db);
    done += size;
  }
  return true;
}

}  // namespace

bool FrameRows::AddChunk(std::int64_t source, std::span<const ArchiveFrameIn> frames, std::vector<ArchiveAdded>& added,
                         std::int64_t& receipts) {
  std::unordered_map<std::string_view, Distinct> distinct;
  std::vector<std::string_view> keys;
  for (std::size_t k = 0; k < frames.size(); ++k) {
    const auto [it, first] = distinct.try_emplace(Key(frames[k].bytes), Distinct{.first = k});
    if (first) keys.push_back(it->first);
    const auto r = frames[k].receivedMs;
    if (r && (!it->second.earliest || *r < *it->second.earliest)) it->second.earliest = r;
  }
  if (!Find(find_.data(), keys, distinct)) return false;
  std::vector<std::string_view> fresh;
  for (const std::string_view key : keys)
    if (distinct[key].id == 0) fresh.push_back(key);
  // The new frames take the ids after the last: the write transaction keeps
  // every other writer out, so that none can take them meanwhile (and one
  // that did would make the insert fail, never a frame take another's id).
  if (!fresh.empty()) {
    const int rc = lastId_->Step();
    const std::int64_t last = rc == SQLITE_ROW ? lastId_->MaybeInt(0).value_or(0) : 0;
    lastId_->Reset();
    if (rc != SQLITE_ROW) return false;
    for (std::size_t k = 0; k < fresh.size(); ++k) {
      Distinct& d = distinct[fresh[k]];
      d.id = last + 1 + static_cast<std::int64_t>(k);
      d.fresh = true;
    }
  }
  // A new frame stands at its own time, else at its earliest receipt.
  const auto bindFrame = [&](Statement& s, int row, std::size_t k) {
    const Distinct& d = distinct[fresh[k]];
    const ArchiveFrameIn& f = frames[d.first];
    s.Bind(4 * row + 1, d.id);
    s.Bind(4 * row + 2, f.bytes);
    s.Bind(4 * row + 3, f.frameTime);
    s.Bind(4 * row + 4, f.frameTime ? std::optional<std::int64_t>(*f.frameTime * 1000) : d.earliest);
  };
  if (!InsertRows(db_, insertFrames_.data(), kWidest, fresh.size(), bindFrame, nullptr)) return false;
  for (const std::string_view key : keys) {
    Distinct& d = distinct[key];
    const bool kept = !d.fresh;
    if (kept && !d.ownTime && d.earliest && (!d.place || *d.earliest < *d.place)) {
      place_->Bind(1, *d.earliest);
      place_->Bind(2, d.id);
      const int rc = place_->Step();
      place_->Reset();
      if (rc != SQLITE_DONE) return false;
    }
    if (kept) d.first = frames.size();  // no frame of the chunk is its first
  }
  for (std::size_t k = 0; k < frames.size(); ++k)
    added.push_back(distinct[Key(frames[k].bytes)].first == k ? ArchiveAdded::Added : ArchiveAdded::Kept);
  const auto bindReceipt = [&](Statement& s, int row, std::size_t k) {
    const ArchiveFrameIn& f = frames[k];
    s.Bind(4 * row + 1, distinct[Key(f.bytes)].id);
    s.Bind(4 * row + 2, source);
    s.Bind(4 * row + 3, std::int64_t{f.receivedMs ? 1 : 0});
    s.Bind(4 * row + 4, f.receivedMs.value_or(0));
  };
  return InsertRows(db_, insertReceipts_.data(), kWidest, frames.size(), bindReceipt, &receipts);
}

}  // namespace pindaro
