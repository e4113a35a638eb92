/*
 * Turns a channel's text into a ChannelKey and back. ParseChannelKey drops blanks around the text
 * and reads any text holding a colon as SOURCE:number; otherwise it tries the one short form the
 * caller's ChannelKeyForms allows. Each refusal carries a reason to follow the quoted text.
 * ChannelKeyName writes the colon form, which the parser reads back. The other functions answer
 * questions about a key once it is made.
 */
#include "core/channel_key.h"

#include <charconv>

namespace pindaro {
namespace {

std::string_view Trimmed(std::string_view s) {
  const std::size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  // Once one non-blank exists, find_last_not_of cannot return npos, so the length is at least one:
  // "  A5 " gives "A5".
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Digits only, at most `most` of them, in the base: no sign, no blank, no prefix.
std::optional<int> Number(std::string_view digits, std::size_t most, int base) {
  if (digits.empty() || digits.size() > most) return std::nullopt;
  int value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  // from_chars accepts a leading minus for int, so "-5" would pass the first two checks; the front
  // test refuses it. A partial read such as "5x" leaves end short and is refused too.
  if (ec != std::errc() || end != digits.data() + digits.size() || digits.front() == '-') return std::nullopt;
  return value;
}

std::variant<ChannelKey, ChannelKeyRefusal> Keyed(std::string_view text, std::size_t colon) {
  const std::string_view source = text.substr(0, colon);
  ChannelKey key;
  // Source names are matched in upper case only here, unlike ChannelSourceOf, so "wod:28" is
  // refused.
  if (source == "WOD")
    key.source = LimitSource::Wod;
  else if (source == "A")
    key.source = LimitSource::A;
  else if (source == "B")
    key.source = LimitSource::B;
  else
    return ChannelKeyRefusal{"the source before the colon is none of WOD, A and B"};
  // Everything after the first colon must be digits, so "A:5:6" is refused and "WOD:028" reads as
  // channel 28.
  const std::optional<int> number = Number(text.substr(colon + 1), 3, 10);
  if (!number) return ChannelKeyRefusal{"the channel after the colon is not a number of one to three digits"};
  key.channel = *number;
  return key;
}

std::optional<ChannelKey> RudakShort(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const char unit = text.front();
  if (unit != 'A' && unit != 'a' && unit != 'B' && unit != 'b') return std::nullopt;
  // At most two digits follow the letter: "A05" is channel 5, "A100" is refused.
  const std::optional<int> number = Number(text.substr(1), 2, 10);
  if (!number) return std::nullopt;
  return ChannelKey{(unit == 'A' || unit == 'a') ? LimitSource::A : LimitSource::B, *number};
}

}  // namespace

std::string ChannelKeyName(ChannelKey key) {
  return std::string(SourceName(key.source)) + ":" + std::to_string(key.channel);
}

std::variant<ChannelKey, ChannelKeyRefusal> ParseChannelKey(std::string_view text, ChannelKeyForms forms) {
  text = Trimmed(text);
  if (text.empty()) return ChannelKeyRefusal{"names no channel"};
  // A colon decides the key form whatever `forms` says, so the short forms only ever see text
  // without one.
  if (const std::size_t colon = text.find(':'); colon != std::string_view::npos) return Keyed(text, colon);
  switch (forms) {
    case ChannelKeyForms::KeyOnly: break;
    case ChannelKeyForms::WodHexId:
      if (const std::optional<int> id = Number(text, 4, 16)) return ChannelKey{LimitSource::Wod, *id};
      return ChannelKeyRefusal{"is neither a WOD id in hex like 1C nor a key like WOD:28"};
    case ChannelKeyForms::RudakShort:
      if (const std::optional<ChannelKey> key = RudakShort(text)) return *key;
      return ChannelKeyRefusal{"is neither a RUDAK channel like A05 nor a key like A:5"};
  }
  return ChannelKeyRefusal{"is not a key like WOD:28 or A:5"};
}

bool InChannelRange(ChannelKey key) { return key.channel >= 0 && key.channel < LimitsTable::Channels(key.source); }

std::optional<LimitSource> ChannelSourceOf(std::string_view field) {
  std::string upper(field);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (upper == "WOD") return LimitSource::Wod;
  if (upper == "A") return LimitSource::A;
  if (upper == "B") return LimitSource::B;
  return std::nullopt;
}

int WodKeyPosition(ByteView ids, ChannelKey key) {
  return key.source == LimitSource::Wod ? WodChannelPosition(ids, key.channel) : 0;
}

int WodKeyPosition(const LoadedData& loaded, ChannelKey key) {
  return key.source == LimitSource::Wod ? WodChannelPosition(loaded, key.channel) : 0;
}

}  // namespace pindaro
