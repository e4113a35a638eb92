// The one key every part names a channel by: the forms it reads, where each
// form applies, what it refuses and why, and the text it prints.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/channel_key.h"

namespace pindaro {
namespace {

using Forms = ChannelKeyForms;

struct KeyCase {
  const char* text;
  Forms forms;
  std::optional<ChannelKey> key;  // none: refused with `reason`
  const char* reason = "";
};

std::optional<ChannelKey> KeyOf(const std::variant<ChannelKey, ChannelKeyRefusal>& parsed) {
  if (const ChannelKey* key = std::get_if<ChannelKey>(&parsed)) return *key;
  return std::nullopt;
}

constexpr ChannelKey Wod(int id) { return {LimitSource::Wod, id}; }
constexpr ChannelKey A(int n) { return {LimitSource::A, n}; }
constexpr ChannelKey B(int n) { return {LimitSource::B, n}; }

TEST(ChannelKey, ReadsEachFormWhereItAppliesAndRefusesTheRest) {
  const char* const noKey = "is not a key like WOD:28 or A:5";
  const char* const badSource = "the source before the colon is none of WOD, A and B";
  const char* const badNumber = "the channel after the colon is not a number of one to three digits";
  const char* const noHex = "is neither a WOD id in hex like 1C nor a key like WOD:28";
  const char* const noRudak = "is neither a RUDAK channel like A05 nor a key like A:5";
  const KeyCase cases[] = {
      // The key's own text, in every context; the number is decimal.
      {"WOD:28", Forms::KeyOnly, Wod(28)},
      {"A:5", Forms::KeyOnly, A(5)},
      {"B:26", Forms::KeyOnly, B(26)},
      {"A:05", Forms::KeyOnly, A(5)},
      {" WOD:28\t", Forms::KeyOnly, Wod(28)},
      {"WOD:28", Forms::WodHexId, Wod(28)},
      {"A:5", Forms::RudakShort, A(5)},
      // A key names a RUDAK channel where a WOD id is read: the reader decides.
      {"A:5", Forms::WodHexId, A(5)},
      // Beyond the source's channels is still read; InChannelRange tells.
      {"A:63", Forms::KeyOnly, A(63)},
      {"WOD:999", Forms::KeyOnly, Wod(999)},
      // Bare hex ids where WOD ids are read, as the "Channel:" line shows them.
      {"1C", Forms::WodHexId, Wod(28)},
      {"1d", Forms::WodHexId, Wod(29)},
      {"A5", Forms::WodHexId, Wod(0xA5)},
      {"FFFF", Forms::WodHexId, Wod(0xFFFF)},
      // The short RUDAK form where RUDAK channels are read.
      {"A05", Forms::RudakShort, A(5)},
      {"a5", Forms::RudakShort, A(5)},
      {"B26", Forms::RudakShort, B(26)},
      {"b99", Forms::RudakShort, B(99)},
      // Refusals.
      {"", Forms::KeyOnly, std::nullopt, "names no channel"},
      {"  ", Forms::WodHexId, std::nullopt, "names no channel"},
      {"A5", Forms::KeyOnly, std::nullopt, noKey},
      {"28", Forms::KeyOnly, std::nullopt, noKey},
      {"a:5", Forms::KeyOnly, std::nullopt, badSource},
      {"wod:28", Forms::WodHexId, std::nullopt, badSource},
      {"C:1", Forms::KeyOnly, std::nullopt, badSource},
      {":5", Forms::KeyOnly, std::nullopt, badSource},
      {"A:", Forms::KeyOnly, std::nullopt, badNumber},
      {"A:5x", Forms::KeyOnly, std::nullopt, badNumber},
      {"A:-1", Forms::KeyOnly, std::nullopt, badNumber},
      {"A:+1", Forms::KeyOnly, std::nullopt, badNumber},
      {"WOD:1C", Forms::WodHexId, std::nullopt, badNumber},
      {"WOD:1000", Forms::KeyOnly, std::nullopt, badNumber},
      {"1G", Forms::WodHexId, std::nullopt, noHex},
      {"10000", Forms::WodHexId, std::nullopt, noHex},
      {"-1", Forms::WodHexId, std::nullopt, noHex},
      {"+1", Forms::WodHexId, std::nullopt, noHex},
      {"0x1C", Forms::WodHexId, std::nullopt, noHex},
      {"1 C", Forms::WodHexId, std::nullopt, noHex},
      {"1C", Forms::RudakShort, std::nullopt, noRudak},
      {"A", Forms::RudakShort, std::nullopt, noRudak},
      {"A-1", Forms::RudakShort, std::nullopt, noRudak},
      {"B+1", Forms::RudakShort, std::nullopt, noRudak},
      {"A100", Forms::RudakShort, std::nullopt, noRudak},
      {"WOD28", Forms::RudakShort, std::nullopt, noRudak},
  };
  for (const KeyCase& c : cases) {
    const auto parsed = ParseChannelKey(c.text, c.forms);
    if (c.key) {
      ASSERT_TRUE(std::holds_alternative<ChannelKey>(parsed)) << '"' << c.text << '"';
      EXPECT_EQ(std::get<ChannelKey>(parsed), *c.key) << '"' << c.text << '"';
    } else {
      ASSERT_TRUE(std::holds_alternative<ChannelKeyRefusal>(parsed)) << '"' << c.text << '"';
      EXPECT_EQ(std::get<ChannelKeyRefusal>(parsed).reason, c.reason) << '"' << c.text << '"';
    }
  }
}

TEST(ChannelKey, NameIsReadBackAsTheSameChannelInEveryContext) {
  EXPECT_EQ(ChannelKeyName(Wod(28)), "WOD:28");
  EXPECT_EQ(ChannelKeyName(A(5)), "A:5");
  EXPECT_EQ(ChannelKeyName(B(26)), "B:26");
  for (const Forms forms : {Forms::KeyOnly, Forms::WodHexId, Forms::RudakShort})
    for (const ChannelKey key : {Wod(0), Wod(28), Wod(100), A(0), A(62), B(0), B(41)})
      EXPECT_EQ(KeyOf(ParseChannelKey(ChannelKeyName(key), forms)), key) << ChannelKeyName(key);
}

TEST(ChannelKey, RangeIsEachSourcesChannels) {
  for (const ChannelKey key : {Wod(0), Wod(100), A(0), A(62), B(0), B(41)})
    EXPECT_TRUE(InChannelRange(key)) << ChannelKeyName(key);
  for (const ChannelKey key : {Wod(-1), Wod(101), A(63), B(42), Wod(0xFFFF)})
    EXPECT_FALSE(InChannelRange(key)) << ChannelKeyName(key);
}

TEST(ChannelKey, WodKeyTakesTheFirstPositionOfARepeatedId) {
  const std::uint8_t ids[] = {0x10, 0x1C, 0x05, 0x1C};
  const ByteView header(ids, sizeof ids);
  EXPECT_EQ(WodKeyPosition(header, Wod(0x1C)), 2);
  EXPECT_EQ(WodKeyPosition(header, Wod(0x05)), 3);
  EXPECT_EQ(WodKeyPosition(header, Wod(0x11)), 0);
  // A RUDAK channel has no place in a WOD record, whatever its number.
  EXPECT_EQ(WodKeyPosition(header, A(0x1C)), 0);
}

}  // namespace
}  // namespace pindaro
