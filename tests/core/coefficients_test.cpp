/*
 * Tests the coefficient CSV reader and its loaders. ParseCoefficients turns the whole file text
 * into either CoefficientTables or a CoeffError, and ParseOk and ParseFails unwrap that variant,
 * logging a failure when the other alternative comes back. Records are counted by fields, thirteen
 * to a record, and a record whose leading field contains NOTES ends the table. The later tests
 * cover LoadCoefficients, which fills a Calibration from a path and returns an optional message,
 * and check that pindaro-cli prints that message on stderr.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <variant>

#include "calibration/coefficients.h"

namespace pindaro {
namespace {

// One record line of 13 fields: tag, channel, description, a..f, units, extras, trailer.
std::string Rec(const std::string& tag, const std::string& channel, const std::string& desc = "d",
                const std::string& a = "0", const std::string& b = "0", const std::string& units = "V") {
  // Only fields a and b vary; c to f are fixed at 0. The extras are fixed at 1 and 2, so a row
  // built here reads Extra2 == 2, and the trailer is the literal "end".
  return tag + "," + channel + "," + desc + "," + a + "," + b + ",0,0,0,0," + units + ",1,2,end\r\n";
}
// Terminator record: its texts land in the main row right after the last counted one (channel
// "nn"), while its numeric fields stay unconverted, so letters in them raise no error.
const std::string kNotes = "NOTES,nn,terminator text,a,b,c,d,e,f,units,1,2,3\r\n";

// Returns empty tables after a failure so that the test's later EXPECTs still run instead of
// throwing from std::get.
CoefficientTables ParseOk(const std::string& text) {
  auto parsed = ParseCoefficients(text);
  if (auto* e = std::get_if<CoeffError>(&parsed)) {
    ADD_FAILURE() << "unexpected error: " << e->Message();
    return {};
  }
  return std::get<CoefficientTables>(std::move(parsed));
}

// A default CoeffError comes back when parsing succeeds, so the caller's field checks fail as
// well, without crashing.
CoeffError ParseFails(const std::string& text) {
  auto parsed = ParseCoefficients(text);
  if (!std::holds_alternative<CoeffError>(parsed)) {
    ADD_FAILURE() << "parse succeeded on:\n" << text;
    return {};
  }
  return std::get<CoeffError>(parsed);
}

// Checks a sample of a default row: both texts empty and CoefA, CoefB and Extra1 zero. Rows the
// parser never touched must pass it.
void ExpectBlank(const CoeffRecord& r) {
  EXPECT_EQ(r.ChannelText, "");
  EXPECT_EQ(r.Description, "");
  EXPECT_EQ(r.CoefA, 0);
  EXPECT_EQ(r.CoefB, 0);
  EXPECT_EQ(r.Extra1, 0);
}

// A file that starts with the terminator counts no rows, yet row 0 holds the terminator's texts.
// The unbalanced quote after it is never parsed, so the call still succeeds.
TEST(ParseCoefficients, TerminatorFirstGivesNoRowsAndKeepsItsTexts) {
  const CoefficientTables t = ParseOk(kNotes + "notes that are never read,\"unbalanced\r\n");
  EXPECT_EQ(t.gCoeffCount, 0);
  const CoeffRecord& r = t.gCoeff[0];
  EXPECT_EQ(r.ChannelText, "nn");
  EXPECT_EQ(r.Description, "terminator text");
  EXPECT_EQ(r.CoefAText, "a");
  EXPECT_EQ(r.CoefFText, "f");
  EXPECT_EQ(r.Units, "units");
  EXPECT_EQ(r.Extra1Text, "1");
  EXPECT_EQ(r.Extra2Text, "2");
  EXPECT_EQ(r.Extra1, 0);  // the terminator's texts are never converted
  // An empty file of main rows leaves the alternate table untouched too.
  ExpectBlank(t.gCoeffAlt[0]);
}

TEST(ParseCoefficients, OnlyCapitalNotesAnywhereInTheLeadingFieldEndsTheTable) {
  struct Case {
    const char* lead;
    bool ends;
  };
  // The match is case-sensitive and may sit anywhere inside the leading field. "NOTE S" does not
  // contain the word, so it is an ordinary row.
  for (const Case c : {Case{"NOTES", true}, Case{"NOTES:", true}, Case{"SEE NOTES", true}, Case{"xNOTESx", true},
                       Case{"Notes", false}, Case{"notes", false}, Case{"NOTE S", false}}) {
    SCOPED_TRACE(c.lead);
    // When the lead ends the table, its own texts take row 0 and count stays 0. Otherwise row 0 is
    // the channel-7 record and kNotes fills row 1.
    const CoefficientTables t = ParseOk(Rec(c.lead, "7") + kNotes);
    EXPECT_EQ(t.gCoeffCount, c.ends ? 0 : 1);
    EXPECT_EQ(t.gCoeff[0].ChannelText, "7");
    EXPECT_EQ(t.gCoeff[1].ChannelText, c.ends ? "" : "nn");
  }
}

// Records with a channel of 100 or more go to the alternate table, with 100 taken off their
// channel text ("128" -> "28", "100.5" -> "0.5"). Main and alternate records each fill their own
// table in order of appearance, whatever the channel number.
TEST(ParseCoefficients, MainAndAlternateRecordsFillTheirTablesInFileOrder) {
  const CoefficientTables t =
      ParseOk(Rec("C0", "0", "zero", "1.5") + Rec("A", "128", "alt a", "2") + Rec("C1", "028", "one", "-3") +
              Rec("A", "100", "alt b") + Rec("A", "100.5", "alt c") + Rec("C2", "99.9", "two") +
              Rec("A", "128", "alt d", "9", "8") + kNotes);
  EXPECT_EQ(t.gCoeffCount, 3);
  EXPECT_EQ(t.gCoeff[0].Description, "zero");
  EXPECT_EQ(t.gCoeff[0].CoefA, 1.5);
  EXPECT_EQ(t.gCoeff[1].ChannelText, "028");  // kept as written, placed as 28
  EXPECT_EQ(t.gCoeff[1].CoefA, -3);
  EXPECT_EQ(t.gCoeff[2].ChannelText, "99.9");
  // Expected alternate channel texts, matching the records "128", "100", "100.5" and "128" after
  // 100 is taken off.
  const char* altChannels[] = {"28", "0", "0.5", "28"};
  const char* altDescriptions[] = {"alt a", "alt b", "alt c", "alt d"};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(t.gCoeffAlt[k].ChannelText, altChannels[k]);
    EXPECT_EQ(t.gCoeffAlt[k].Description, altDescriptions[k]);
  }
  EXPECT_EQ(t.gCoeffAlt[0].CoefA, 2);
  EXPECT_EQ(t.gCoeffAlt[3].CoefB, 8);
  EXPECT_EQ(t.gCoeffAlt[3].Extra2, 2.0f);
  // Four alternates were read, so slot 4 must still be blank.
  ExpectBlank(t.gCoeffAlt[4]);
  // An alternate record passed through row 3 before the terminator landed there.
  EXPECT_EQ(t.gCoeff[3].ChannelText, "nn");
  // Even though the alternate record just before it carried a = 9 and b = 8, the terminator row's
  // numbers read 0.
  EXPECT_EQ(t.gCoeff[3].CoefA, 0);
  EXPECT_EQ(t.gCoeff[3].CoefB, 0);
  ExpectBlank(t.gCoeff[4]);
}

TEST(ParseCoefficients, NumbersAreReadAsWrittenAndConverted) {
  // The parser accepts an exponent in either case, a leading sign, a leading dot and a trailing
  // dot. The text is kept exactly as written next to the converted value.
  const CoefficientTables t = ParseOk("C0,5,\"d\",1.5E-05,-.25,+3.,1e2,-2.5E+03,0.000,V,0.1,-7,end\r\n" + kNotes);
  const CoeffRecord& r = t.gCoeff[0];
  EXPECT_EQ(r.CoefAText, "1.5E-05");
  EXPECT_DOUBLE_EQ(r.CoefA, 1.5e-05);
  EXPECT_EQ(r.CoefB, -0.25);
  EXPECT_EQ(r.CoefC, 3);
  EXPECT_EQ(r.CoefD, 100);
  EXPECT_EQ(r.CoefE, -2500);
  EXPECT_EQ(r.CoefFText, "0.000");
  // The extras are floats, so they compare against float literals (0.1f is not 0.1).
  EXPECT_EQ(r.Extra1, 0.1f);
  EXPECT_EQ(r.Extra2, -7.0f);
}

TEST(ParseCoefficients, QuotesBlanksAndLineBreaksShapeTheFields) {
  // Quoted commas stay in the field; text after the closing quote is dropped;
  // blanks around unquoted fields go, blanks inside quotes stay; a record may
  // run over several lines and empty lines give no field.
  const CoefficientTables t = ParseOk(
      "  C0 ,  3 ,\"Bus, Array\"junk, 1 ,2\r\n\r\n   \r\n0,0,0,0,\" m A \",0,0,end\r\n"
      "C1,4,  \"+Tx\"  ,0,0,0,0,0,0,,0,0,\r\n" +
      kNotes);
  // Two records because fields, not lines, close a record. The first record picks up its last
  // eight fields after two empty lines, and the second ends on its thirteenth field, the empty one
  // after the final comma.
  EXPECT_EQ(t.gCoeffCount, 2);
  // The blanks around the unquoted "3" are trimmed.
  EXPECT_EQ(t.gCoeff[0].ChannelText, "3");
  EXPECT_EQ(t.gCoeff[0].Description, "Bus, Array");
  EXPECT_EQ(t.gCoeff[0].CoefAText, "1");
  EXPECT_EQ(t.gCoeff[0].CoefB, 2);
  // The blanks inside the quotes of " m A " are kept.
  EXPECT_EQ(t.gCoeff[0].Units, " m A ");
  EXPECT_EQ(t.gCoeff[1].Description, "+Tx");
  EXPECT_EQ(t.gCoeff[1].Units, "");
}

TEST(ParseCoefficients, ADoubledQuoteInAQuotedFieldIsOneQuote) {
  struct Case {
    std::string written;
    std::string read;
  };
  // Each pair gives the raw description field and the text it should read as.
  const Case cases[] = {
      {R"("Ant 5"" whip")", R"(Ant 5" whip)"},
      {R"("Ant 5"", whip")", R"(Ant 5", whip)"},
      {R"("""Bus""")", R"("Bus")"},
      {R"("""")", R"(")"},
      {R"("")", ""},
      {R"( "a""b"junk "x")", R"(a"b)"},
      {R"(5" whip)", R"(5" whip)"},  // unquoted, a quote is a plain character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    // Fields after the description must still line up, so a quote sequence cannot swallow a comma
    // or shift later fields.
    const CoefficientTables t = ParseOk("C0,3," + c.written + ",1.5,0,0,0,0,0,V,1,2,end\r\n" + kNotes);
    EXPECT_EQ(t.gCoeffCount, 1);
    EXPECT_EQ(t.gCoeff[0].Description, c.read);
    EXPECT_EQ(t.gCoeff[0].CoefA, 1.5);
    EXPECT_EQ(t.gCoeff[0].Units, "V");
  }
}

// A field with no digits reads as 0 without error. Its text is kept after trimming: a quoted blank
// stays " ", an unquoted tab becomes "".
TEST(ParseCoefficients, BlankNumericFieldsReadAsZeroAndKeepTheirText) {
  // Spreadsheets leave unused coefficients and the extras empty; a blank
  // channel is channel 0, a main row.
  const CoefficientTables t = ParseOk(
      "C0,5,d,1,,  ,\"\",\" \",0,V,,\t,end\r\n"
      "C1, ,blank channel,7,0,0,0,0,0,V,0,0,end\r\n" +
      kNotes);
  // The blank-channel record still counts as a main row, so the count is 2.
  EXPECT_EQ(t.gCoeffCount, 2);
  const CoeffRecord& r = t.gCoeff[0];
  EXPECT_EQ(r.CoefA, 1);
  EXPECT_EQ(r.CoefBText, "");
  EXPECT_EQ(r.CoefB, 0);
  EXPECT_EQ(r.CoefCText, "");
  EXPECT_EQ(r.CoefDText, "");
  EXPECT_EQ(r.CoefEText, " ");
  EXPECT_EQ(r.CoefE, 0);
  EXPECT_EQ(r.Extra1Text, "");
  EXPECT_EQ(r.Extra2Text, "");
  EXPECT_EQ(r.Extra2, 0);
  EXPECT_EQ(t.gCoeff[1].ChannelText, "");
  EXPECT_EQ(t.gCoeff[1].Description, "blank channel");
  EXPECT_EQ(t.gCoeff[1].CoefA, 7);
  ExpectBlank(t.gCoeffAlt[0]);
}

TEST(ParseCoefficients, AllLineEndsReadAlike) {
  // The same three records plus the terminator, written with CRLF endings; lf and cr below are
  // built from this string by dropping one of the two bytes.
  const std::string crlf = Rec("C0", "0", "first", "1") + Rec("A", "128", "alt") + Rec("C1", "1") + kNotes;
  std::string lf, cr;
  for (const char c : crlf) {
    if (c != '\r') lf += c;
    if (c != '\n') cr += c;
  }
  // The last variant drops the final CRLF, so the terminator ends at end of file and still counts
  // as complete.
  for (const std::string& text : {crlf, lf, cr, lf + "\n\n", crlf.substr(0, crlf.size() - 2)}) {
    const CoefficientTables t = ParseOk(text);
    EXPECT_EQ(t.gCoeffCount, 2);
    EXPECT_EQ(t.gCoeff[0].Description, "first");
    EXPECT_EQ(t.gCoeff[1].ChannelText, "1");
    EXPECT_EQ(t.gCoeffAlt[0].ChannelText, "28");
    // With two counted rows, row 2 is the terminator's, and its Extra2Text "2" checks that its
    // last fields were read.
    EXPECT_EQ(t.gCoeff[2].Extra2Text, "2");
    EXPECT_EQ(t.gCoeff[2].ChannelText, "nn");
  }
}

// Text that is valid UTF-8 is kept as is. Otherwise every byte is read as Windows-1252 and stored
// as UTF-8.
TEST(ParseCoefficients, AFileThatIsNotUtf8ReadsAsWindows1252) {
  struct Case {
    std::string written;
    std::string read;
  };
  const Case cases[] = {
      // clang-format off
      {"Temp \xC2\xB0" "C", "Temp \xC2\xB0" "C"},  // UTF-8
      {"Temp \xB0" "C", "Temp \xC2\xB0" "C"},
      {"\x93" "Ant\x94", "\xE2\x80\x9C" "Ant\xE2\x80\x9D"},
      {"1\x96" "2", "1\xE2\x80\x93" "2"},
      {"\x80" "5", "\xE2\x82\xAC" "5"},
      // clang-format on
      // The bytes Windows-1252 leaves undefined become C1 controls, as on Windows.
      {"\x81\x8D\x8F\x90\x9D", "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"},
  };
  for (const Case& c : cases) {
    // Each case runs with and without a UTF-8 byte order mark, which must not leak into the first
    // field.
    for (const std::string bom : {"", "\xEF\xBB\xBF"}) {
      SCOPED_TRACE(bom + c.written);
      const CoefficientTables t = ParseOk(bom + Rec("C0", "0", c.written, "0", "0", c.written) + kNotes);
      // With the mark present, the channel text must still be exactly "0".
      EXPECT_EQ(t.gCoeff[0].ChannelText, "0");
      EXPECT_EQ(t.gCoeff[0].Description, c.read);
      EXPECT_EQ(t.gCoeff[0].Units, c.read);
    }
  }
}

TEST(ParseCoefficients, OnlyTheBytesUpToTheTerminatorDecideTheCharacterSet) {
  // Row 0 written in UTF-8; the second check shows these same bytes re-read once a Windows-1252
  // byte appears elsewhere.
  const std::string degree = Rec("C0", "0",
                                 "Temp \xC2\xB0"
                                 "C");
  // What follows the terminator is never read, however broken.
  EXPECT_EQ(ParseOk(degree + kNotes + "\x93notes\x94,\"open\r\n\xFF\xFE\0,,,").gCoeff[0].Description,
            "Temp \xC2\xB0"
            "C");
  // One Windows-1252 byte before it and every text read is Windows-1252,
  // the terminator's too.
  // clang-format off
  const CoefficientTables t =
      ParseOk(degree + Rec("C1", "1", "1\x96" "2") + "NOTES,nn,\xB0,a,b,c,d,e,f,u,1,2,3\r\n");
  // The row-0 bytes that were valid UTF-8 are now read byte by byte as Windows-1252, so each
  // becomes its own UTF-8 sequence.
  EXPECT_EQ(t.gCoeff[0].Description, "Temp \xC3\x82\xC2\xB0" "C");
  EXPECT_EQ(t.gCoeff[1].Description, "1\xE2\x80\x93" "2");
  // clang-format on
  EXPECT_EQ(t.gCoeff[2].Description, "\xC2\xB0");
}

// Errors number records and fields from 1: record 1 is the leading Rec, the channel is field 2, a
// to f are fields 4 to 9, and the extras are 11 and 12.
TEST(ParseCoefficients, ABadNumericFieldNamesRecordFieldAndText) {
  struct Case {
    std::string record;
    int field;
    std::string found;
    CoeffErrorKind kind = CoeffErrorKind::NotANumber;
  };
  constexpr auto kOutOfRange = CoeffErrorKind::OutOfRange;
  // Bad texts include digits mixed with letters, a lone sign or dot, embedded blanks, and
  // spelled-out nan and infinity. Non-UTF-8 bytes appear in found after conversion to UTF-8.
  const Case cases[] = {
      // clang-format off
      {"C,7,d,0,abc,0,0,0,0,V,0,0,x", 5, "abc"},
      {"C,1C,d,0,0,0,0,0,0,V,0,0,x", 2, "1C"},
      {"C,1,d,1.2.3,0,0,0,0,0,V,0,0,x", 4, "1.2.3"},
      {"C,1,d,0,0,0,0,0,1E,V,0,0,x", 9, "1E"},
      {"C,1,d,0,0,0,0,0,0,V,.,0,x", 11, "."},
      {"C,1,d,0,0,0,0,0,0,V,0,--1,x", 12, "--1"},
      {"C,1,d,0,0,\"1 2\",0,0,0,V,0,0,x", 6, "1 2"},
      {"C,1,d,0,0,0,+,0,0,V,0,0,x", 7, "+"},
      {"C,1,d,nan,0,0,0,0,0,V,0,0,x", 4, "nan"},
      {"C,1,d,0,0,0,0,0,0,V,0,-Infinity,x", 12, "-Infinity"},
      {"C,1,d,\x93" "x\x94" ",0,0,0,0,0,V,0,0,x", 4, "\xE2\x80\x9C" "x\xE2\x80\x9D"},
      // clang-format on
      {"C,1,d,1E400,0,0,0,0,0,V,0,0,x", 4, "1E400", kOutOfRange},
      {"C,-1E400,d,0,0,0,0,0,0,V,0,0,x", 2, "-1E400", kOutOfRange},
      {"C,1,d,0,0,0,0,0,-.1E+999,V,0,0,x", 9, "-.1E+999", kOutOfRange},
      {"C,1,d,0,0,0,0,0,0,V,1E39,0,x", 11, "1E39", kOutOfRange},  // the extras are singles
      {"C,1,d,0,0,0,0,0,0,V,0,-3.5E38,x", 12, "-3.5E38", kOutOfRange},
      {"C,1,d,abc,1E400,0,0,0,0,V,0,0,x", 4, "abc"},  // the first bad field counts
      {"C,1,d,0,0,0,0,0,0,V,1E39,abc,x", 11, "1E39", kOutOfRange},
  };
  // Each bad record follows a good one, so every error must name record 2.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    const CoeffError e = ParseFails(Rec("C0", "0") + c.record + "\r\n" + kNotes);
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.record, 2);
    EXPECT_EQ(e.field, c.field);
    EXPECT_EQ(e.found, c.found);
  }
  // Description, units and trailer are free text; the terminator is never checked.
  EXPECT_EQ(ParseOk("C,1,12abc,0,0,0,0,0,0,7,0,0,x\r\n" + kNotes).gCoeffCount, 1);
  // The edges of range: the largest single as a single's own text writes it.
  const CoeffRecord edge = ParseOk("C,1,d,1E39,-1E308,0,0,0,1E-400,V,3.4028235E+38,-1E-50,x\r\n" + kNotes).gCoeff[0];
  EXPECT_EQ(edge.CoefA, 1e39);
  EXPECT_EQ(edge.CoefB, -1e308);
  EXPECT_EQ(edge.CoefF, 0);
  // Written with the single's own nine significant digits, the largest float is accepted rather
  // than reported as out of range.
  EXPECT_EQ(edge.Extra1, std::numeric_limits<float>::max());
  EXPECT_EQ(edge.Extra2, 0);
}

TEST(ParseCoefficients, AFileWithoutACompleteTerminatorIsTruncated) {
  struct Case {
    std::string text;
    int record;
  };
  // record is where the file ran out: 1 for an empty or blank file, 3 after two complete records,
  // and 2 for a terminator or partial record cut short in the second record.
  const Case cases[] = {
      {"", 1},
      {"\r\n\r\n", 1},
      {Rec("C0", "0") + Rec("C1", "1"), 3},
      {Rec("C0", "0") + "NOTES,nn,text\r\nnotes line\r\n", 2},
      {Rec("C0", "0") + "C1,1,d,0,0", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const CoeffError e = ParseFails(c.text);
    EXPECT_EQ(e.kind, CoeffErrorKind::Truncated);
    EXPECT_EQ(e.record, c.record);
  }
}

TEST(ParseCoefficients, TableLimitsLeaveRoomForTheTerminator) {
  // 100 main records (channels 0 to 99) and 11 alternates are exactly the capacity; the terminator
  // still needs one more main row.
  std::string mains;
  for (int ch = 0; ch < 100; ++ch) mains += Rec("C", std::to_string(ch));
  std::string alts;
  for (int k = 0; k < 11; ++k) alts += Rec("A", "128");

  const CoefficientTables full = ParseOk(mains + alts + kNotes);
  EXPECT_EQ(full.gCoeffCount, 100);
  EXPECT_EQ(full.gCoeff[99].ChannelText, "99");
  // The terminator goes in row 100, one past the last counted row.
  EXPECT_EQ(full.gCoeff[100].ChannelText, "nn");
  EXPECT_EQ(full.gCoeffAlt[10].ChannelText, "28");

  // 1 alternate + 100 mains makes the extra main record number 102.
  const CoeffError tooManyMain = ParseFails(Rec("A", "128") + mains + Rec("C", "5") + kNotes);
  EXPECT_EQ(tooManyMain.kind, CoeffErrorKind::TooManyMain);
  // The reported record is the first one that does not fit.
  EXPECT_EQ(tooManyMain.record, 102);

  // 1 main + 11 alternates makes the twelfth alternate record number 13.
  const CoeffError tooManyAlt = ParseFails(Rec("C", "0") + alts + Rec("A", "150") + kNotes);
  EXPECT_EQ(tooManyAlt.kind, CoeffErrorKind::TooManyAlternate);
  EXPECT_EQ(tooManyAlt.record, 13);
}

TEST(CoeffError, MessagesNameWhatWasFoundAndWhere) {
  // The message gives record, field and the quoted text found. The Truncated case shows only the
  // record, and the table-limit kinds show the channel as written (not less 100).
  EXPECT_EQ((CoeffError{CoeffErrorKind::NotANumber, 7, 5, "abc"}.Message()),
            "Record 7, field 5: \"abc\" is not a number.");
  EXPECT_EQ((CoeffError{CoeffErrorKind::OutOfRange, 2, 11, "1E39"}.Message()),
            "Record 2, field 11: \"1E39\" is out of range.");
  EXPECT_EQ((CoeffError{CoeffErrorKind::Truncated, 12, 0, ""}.Message()),
            "The file ends in record 12 before the NOTES record is complete.");
  EXPECT_EQ((CoeffError{CoeffErrorKind::TooManyMain, 102, 2, "5"}.Message()),
            "More than 100 channel records (record 102, channel \"5\").");
  EXPECT_EQ((CoeffError{CoeffErrorKind::TooManyAlternate, 13, 2, "150"}.Message()),
            "More than 11 alternate channel records (record 13, channel \"150\").");
}

// NUL shows as \0, tab, CR and LF as \t, \r and \n, and other control bytes as \xNN. A text over
// 40 bytes is cut to 40 followed by "...".
TEST(CoeffError, TheTextFoundIsShownShortAndWithoutControlBytes) {
  struct Case {
    std::string found;
    std::string shown;
  };
  const Case cases[] = {
      // clang-format off
      {std::string("\0" "0\0", 3), R"(\00\0)"},  // a UTF-16 file's channel
      // clang-format on
      {"a\tb\x01\r\n", R"(a\tb\x01\r\n)"},
      {std::string(1'000'000, '7'), std::string(40, '7') + "..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ((CoeffError{CoeffErrorKind::NotANumber, 3, 4, c.found}.Message()),
              "Record 3, field 4: \"" + c.shown + "\" is not a number.");
  }
}

// ---- LoadCoefficients --------------------------------------------------------

class LoadCoefficientsTest : public ::testing::Test {
 protected:
  // A folder per process and test name keeps parallel runs from sharing the file.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("pindaro-coeff-" + std::to_string(::getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    MakeStale();
  }
  // Leftovers that a failed load must clear.
  void MakeStale() {
    // Values no successful or failed load would leave behind, so ExpectBlankState proves a failed
    // load resets everything.
    calibration_.gCoeff[3].Description = "stale";
    calibration_.gCoeffAlt[1].CoefA = 4;
    calibration_.gCoeffCount = 9;
    calibration_.gCoeffLoaded = true;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const std::string& content) {
    const std::string path = (dir_ / "echocoef.csv").string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  // A failed load must leave the state of a file never loaded: the flag off, count 0 and every row
  // blank.
  void ExpectBlankState() {
    EXPECT_FALSE(calibration_.gCoeffLoaded);
    EXPECT_EQ(calibration_.gCoeffCount, 0);
    for (const CoeffRecord& r : calibration_.gCoeff) ExpectBlank(r);
    for (const CoeffRecord& r : calibration_.gCoeffAlt) ExpectBlank(r);
  }

  std::filesystem::path dir_;
  Calibration calibration_;
};

TEST_F(LoadCoefficientsTest, AFileThatCannotBeReadGivesItsMessageAndBlankTables) {
  const std::string missingText =
      "EchoCoef file is not located in the Program Directory.  This file must be added for Data "
      "to be analyzed";
  // A path that passes through a plain file can never be opened; a directory named like a CSV
  // opens but cannot be read as one.
  std::filesystem::create_directory(dir_ / "folder.csv");
  std::ofstream(dir_ / "plain") << "x";
  struct Case {
    std::string path;
    std::string text;
  };
  // A missing file, including one under a plain file, gives the fixed "not located" text. A
  // directory gives its path plus the system error.
  const Case cases[] = {
      {(dir_ / "echocoef.csv").string(), missingText},
      {(dir_ / "plain" / "echocoef.csv").string(), missingText},
      {(dir_ / "folder.csv").string(), (dir_ / "folder.csv").string() + ": Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The stale values are set again for each case so every case proves its own reset.
    MakeStale();
    const auto message = LoadCoefficients(calibration_, c.path);
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->text, c.text);
    EXPECT_EQ(message->title, "Coefficient File Read Error");
    EXPECT_EQ(message->icon, MessageIcon::Error);
    ExpectBlankState();
  }
}

TEST_F(LoadCoefficientsTest, BadContentIsReportedAndLeavesTheMissingFileState) {
  // The second record has "x" as coefficient a, its field 4.
  const std::string path = Write(Rec("C0", "0") + "C1,1,d,x,0,0,0,0,0,V,0,0,e\r\n" + kNotes);
  const auto message = LoadCoefficients(calibration_, path);
  ASSERT_TRUE(message.has_value());
  // A parse error shows up as CoeffError::Message with the same title and icon as a read error.
  EXPECT_EQ(message->text, "Record 2, field 4: \"x\" is not a number.");
  EXPECT_EQ(message->title, "Coefficient File Read Error");
  EXPECT_EQ(message->icon, MessageIcon::Error);
  ExpectBlankState();
}

TEST_F(LoadCoefficientsTest, SharedTestFileLoadsWithItsQuirks) {
  const auto message = LoadCoefficients(calibration_, std::string(PINDARO_TEST_DATA_DIR) + "/echocoef-test.csv");
  ASSERT_FALSE(message.has_value()) << message->text;
  EXPECT_TRUE(calibration_.gCoeffLoaded);
  // Forty main rows are expected, with channel texts 0 to 39 in order.
  ASSERT_EQ(calibration_.gCoeffCount, 40);
  for (int r = 0; r < 40; ++r) EXPECT_EQ(calibration_.gCoeff[r].ChannelText, std::to_string(r));
  EXPECT_EQ(calibration_.gCoeff[1].Description, "+Tx Panel");
  EXPECT_EQ(calibration_.gCoeff[5].Description, "Bus Sun, Array");
  EXPECT_EQ(calibration_.gCoeff[30].Description, "-Battery Power");
  EXPECT_EQ(calibration_.gCoeff[4].CoefBText, "1.5E-03");
  EXPECT_DOUBLE_EQ(calibration_.gCoeff[4].CoefB, 1.5e-3);
  EXPECT_EQ(calibration_.gCoeff[0].CoefC, 1e-6);
  EXPECT_EQ(calibration_.gCoeff[17].Description, "Heater Temp");  // right after the alternates
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(calibration_.gCoeffAlt[k].ChannelText, "28");
    EXPECT_EQ(calibration_.gCoeffAlt[k].Description, "Alt, range");
  }
  EXPECT_EQ(calibration_.gCoeffAlt[1].CoefA, 1.5);
  EXPECT_EQ(calibration_.gCoeffAlt[1].CoefB, 0.002);
  ExpectBlank(calibration_.gCoeffAlt[2]);
  // The terminator's texts take the row after the last counted one, and row 41 must stay blank.
  const CoeffRecord& term = calibration_.gCoeff[40];
  EXPECT_EQ(term.ChannelText, "nn");
  EXPECT_EQ(term.Description, "terminator text");
  EXPECT_EQ(term.Units, "units");
  EXPECT_EQ(term.CoefA, 0);
  ExpectBlank(calibration_.gCoeff[41]);
}

TEST_F(LoadCoefficientsTest, ShippedCoefficientFileLoads) {
  // Loads the echocoef.csv in the build's binary folder, the file pindaro-cli uses.
  const auto message = LoadCoefficients(calibration_, std::string(PINDARO_BIN_DIR) + "/echocoef.csv");
  ASSERT_FALSE(message.has_value()) << message->text;
  ASSERT_EQ(calibration_.gCoeffCount, 70);
  for (int r = 0; r < 70; ++r) EXPECT_EQ(calibration_.gCoeff[r].ChannelText, std::to_string(r));
  EXPECT_EQ(calibration_.gCoeffAlt[0].ChannelText, "28");
  EXPECT_EQ(calibration_.gCoeffAlt[1].ChannelText, "28");
  // These bytes are the UTF-8 text the shipped file's degree unit must read as.
  EXPECT_EQ(calibration_.gCoeff[4].Units,
            "\xC2\xB0"
            "C");
}

// The command-line tool writes the message as one line, whole and readable.
TEST_F(LoadCoefficientsTest, CliReportsABadCoefficientFileOnOneLine) {
  // A UTF-16LE copy: byte order mark, then every byte followed by NUL. Read byte by byte, the
  // first record's channel field becomes NUL, '0', NUL, which fails as a number.
  std::string utf16 = "\xFF\xFE";
  for (const char c : Rec("C0", "0") + kNotes) utf16 += std::string{c, '\0'};
  const std::string utf16Path = Write(utf16);
  const std::string folder = (dir_ / "folder").string();
  std::filesystem::create_directory(folder);
  struct Case {
    std::string path;
    std::string line;
  };
  // The tool prefixes its name and the path and drops the message's closing period. The control
  // bytes stay escaped, so the message fits one line.
  const Case cases[] = {
      {folder, "pindaro-cli: " + folder + ": Is a directory\n"},
      {utf16Path, "pindaro-cli: " + utf16Path +
                      R"(: Record 1, field 2: "\00\0" is not a number)"
                      "\n"},
  };
  const std::string cli = std::string(PINDARO_BIN_DIR) + "/pindaro-cli";
  const std::string err = (dir_ / "stderr.txt").string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string command =
        "'" + cli + "' export none.wod --coefficients '" + c.path + "' >/dev/null 2>'" + err + "'";
    // std::system returns a wait status, so the exit code is read through WIFEXITED and
    // WEXITSTATUS.
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    // Exit status 1 marks the failed coefficient load; "none.wod" is never reached.
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    std::ifstream in(err, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.line);
  }
}

}  // namespace
}  // namespace pindaro
