// One AX.25 frame read on its own, as any carrier of frames hands it over: its
// Debug Screen line, the source at the line's end, whether it is a RUDAK
// telemetry frame to store, and its payload.
#include "tlm/ax25_frame.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pindaro {
namespace {

ByteString operator+(ByteString a, const ByteString& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

ByteString Addresses(std::string_view dest, std::uint8_t destSsid, std::string_view source, std::uint8_t sourceSsid) {
  ByteString a;
  AppendAx25Address(a, dest, destSsid);
  AppendAx25Address(a, source, sourceSsid);
  return a;
}

const ByteString kHead = Addresses("TLMI", 0xE0, "RUDAKA", 0xE1);

struct Case {
  const char* name;
  ByteString frame;
  std::string line;  // "" when the frame is too short to read
  bool stored;
};

TEST(Ax25Frame, LineSourceStoredAndPayload) {
  const Case cases[] = {
      {"telemetry", kHead + ByteString{0x03, 0xF0, 0x01}, "TLMI - RUDAKA", true},
      {"a source SSID of code 48 adds 0", Addresses("TLMI", 0xE0, "RUDAKA", 0x61) + ByteString{0x03, 0xF0},
       "TLMI - RUDAKA0", true},
      {"any source is stored", Addresses("TLMI", 0xE0, "OTHER", 0xE1) + ByteString{0x03, 0xF0}, "TLMI - OTHER", true},
      {"the first source byte takes a lower case letter", Addresses("TLMI", 0xE0, "rUDAKA", 0xE1), "TLMI - rUDAKA",
       false},
      // The destination text decides, whatever bytes gave it.
      {"TLMI0 is another destination", Addresses("TLMI", 0x60, "RUDAKA", 0xE1) + ByteString{0x03, 0xF0},
       "TLMI0 - RUDAKA", false},
      {"TLMIX is another destination", Addresses("TLMIX", 0xE0, "RUDAKA", 0xE1) + ByteString{0x03, 0xF0},
       "TLMIX - RUDAKA", false},
      {"TLM is another destination", Addresses("TLM", 0xE0, "RUDAKA", 0xE1) + ByteString{0x03, 0xF0}, "TLM - RUDAKA",
       false},
      {"a blank inside TLMI adds nothing", Addresses("TL MI", 0xE0, "RUDAKA", 0xE1) + ByteString{0x03, 0xF0},
       "TLMI - RUDAKA", true},
      {"lower case adds nothing to a destination", Addresses("tlmi", 0xE0, "RUDAKA", 0xE1) + ByteString{0x03, 0xF0},
       " - RUDAKA", false},
      // The body decides from its first two bytes.
      {"a body of 03 F0 alone", kHead + ByteString{0x03, 0xF0}, "TLMI - RUDAKA", true},
      {"a body of 03 alone", kHead + ByteString{0x03}, "TLMI - RUDAKA", false},
      {"03 F1", kHead + ByteString{0x03, 0xF1, 0x01}, "TLMI - RUDAKA", false},
      {"F0 03", kHead + ByteString{0xF0, 0x03, 0x01}, "TLMI - RUDAKA", false},
      {"13 F0", kHead + ByteString{0x13, 0xF0, 0x01}, "TLMI - RUDAKA", false},
      {"no body: 14 bytes are a frame", kHead, "TLMI - RUDAKA", false},
      {"13 bytes are short", ByteString(kHead.begin(), kHead.end() - 1), "", false},
      {"no bytes at all", {}, "", false},
  };
  // One buffer for every frame, holding an earlier line to begin with.
  std::string line = "BEACON0 - SOMEONE0";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<ClosedFrame> read = ReadAx25Frame(c.frame, line);
    ASSERT_EQ(read.has_value(), !c.line.empty());
    if (!read) continue;
    EXPECT_EQ(read->line, c.line);
    const std::size_t dash = c.line.find(" - ");
    EXPECT_EQ(read->source, c.line.substr(dash + 3));
    EXPECT_EQ(read->source.data(), read->line.data() + dash + 3);  // the end of the line itself
    EXPECT_EQ(read->stored, c.stored);
    EXPECT_EQ(read->payload.data(), c.frame.data() + kAx25HeaderBytes);
    EXPECT_EQ(read->payload.size(), c.frame.size() - kAx25HeaderBytes);
  }
}

TEST(Ax25Frame, AddressesAsSent) {
  struct AddressCase {
    std::string_view call;
    std::uint8_t ssid;
    ByteString bytes;
  };
  const AddressCase cases[] = {
      {"TLMI", 0xE0, {0xA8, 0x98, 0x9A, 0x92, 0x40, 0x40, 0xE0}},
      {"RUDAKA", 0x61, {0xA4, 0xAA, 0x88, 0x82, 0x96, 0x82, 0x61}},
      {"RUDAKA0", 0xE1, {0xA4, 0xAA, 0x88, 0x82, 0x96, 0x82, 0x60}},
      {"RUDAKA0X", 0xE1, {0xA4, 0xAA, 0x88, 0x82, 0x96, 0x82, 0x60}},
      {"", 0xE1, {0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0xE1}},
  };
  for (const AddressCase& c : cases) {
    SCOPED_TRACE(std::string(c.call));
    ByteString out{0x7E};  // appended after what is there
    AppendAx25Address(out, c.call, c.ssid);
    EXPECT_EQ(out, ByteString{0x7E} + c.bytes);
  }
}

}  // namespace
}  // namespace pindaro
