#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <variant>

#include "calibration/coefficients.h"

namespace pindaro {
namespace {

// One record line of 13 fields: tag, channel, description, a..f, units, extras, trailer.
std::string Rec(const std::string& tag, const std::string& channel, const std::string& desc = "d",
                const std::string& a = "0", const std::string& b = "0", const std::string& units = "V") {
  return tag + "," + channel + "," + desc + "," + a + "," + b + ",0,0,0,0," + units + ",1,2,end\r\n";
}
const std::string kNotes = "NOTES,nn,terminator text,a,b,c,d,e,f,units,1,2,3\r\n";

CoefficientTables ParseOk(const std::string& text) {
  auto parsed = ParseCoefficients(text);
  if (auto* e = std::get_if<CoeffError>(&parsed)) {
    ADD_FAILURE() << "unexpected error: " << e->Message();
    return {};
  }
  return std::get<CoefficientTables>(std::move(parsed));
}

CoeffError ParseFails(const std::string& text) {
  auto parsed = ParseCoefficients(text);
  if (!std::holds_alternative<CoeffError>(parsed)) {
    ADD_FAILURE() << "parse succeeded on:\n" << text;
    return {};
  }
  return std::get<CoeffError>(parsed);
}

void ExpectBlank(const CoeffRecord& r) {
  EXPECT_EQ(r.ChannelText, "");
  EXPECT_EQ(r.Description, "");
  EXPECT_EQ(r.CoefA, 0);
  EXPECT_EQ(r.CoefB, 0);
  EXPECT_EQ(r.Extra1, 0);
}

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
  ExpectBlank(t.gCoeffAlt[0]);
}

TEST(ParseCoefficients, OnlyCapitalNotesAnywhereInTheLeadingFieldEndsTheTable) {
  struct Case {
    const char* lead;
    bool ends;
  };
  for (const Case c : {Case{"NOTES", true}, Case{"NOTES:", true}, Case{"SEE NOTES", true},
                       Case{"xNOTESx", true}, Case{"Notes", false}, Case{"notes", false},
                       Case{"NOTE S", false}}) {
    SCOPED_TRACE(c.lead);
    const CoefficientTables t = ParseOk(Rec(c.lead, "7") + kNotes);
    EXPECT_EQ(t.gCoeffCount, c.ends ? 0 : 1);
    EXPECT_EQ(t.gCoeff[0].ChannelText, "7");
    EXPECT_EQ(t.gCoeff[1].ChannelText, c.ends ? "" : "nn");
  }
}

TEST(ParseCoefficients, MainAndAlternateRecordsFillTheirTablesInFileOrder) {
  const CoefficientTables t = ParseOk(Rec("C0", "0", "zero", "1.5") + Rec("A", "128", "alt a", "2") +
                                      Rec("C1", "028", "one", "-3") + Rec("A", "100", "alt b") +
                                      Rec("A", "100.5", "alt c") + Rec("C2", "99.9", "two") +
                                      Rec("A", "128", "alt d", "9", "8") + kNotes);
  EXPECT_EQ(t.gCoeffCount, 3);
  EXPECT_EQ(t.gCoeff[0].Description, "zero");
  EXPECT_EQ(t.gCoeff[0].CoefA, 1.5);
  EXPECT_EQ(t.gCoeff[1].ChannelText, "028");  // kept as written, placed as 28
  EXPECT_EQ(t.gCoeff[1].CoefA, -3);
  EXPECT_EQ(t.gCoeff[2].ChannelText, "99.9");
  const char* altChannels[] = {"28", "0", "0.5", "28"};
  const char* altDescriptions[] = {"alt a", "alt b", "alt c", "alt d"};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(t.gCoeffAlt[k].ChannelText, altChannels[k]);
    EXPECT_EQ(t.gCoeffAlt[k].Description, altDescriptions[k]);
  }
  EXPECT_EQ(t.gCoeffAlt[0].CoefA, 2);
  EXPECT_EQ(t.gCoeffAlt[3].CoefB, 8);
  EXPECT_EQ(t.gCoeffAlt[3].Extra2, 2.0f);
  ExpectBlank(t.gCoeffAlt[4]);
  // An alternate record passed through row 3 before the terminator landed there.
  EXPECT_EQ(t.gCoeff[3].ChannelText, "nn");
  EXPECT_EQ(t.gCoeff[3].CoefA, 0);
  EXPECT_EQ(t.gCoeff[3].CoefB, 0);
  ExpectBlank(t.gCoeff[4]);
}

TEST(ParseCoefficients, NumbersAreReadAsWrittenAndConverted) {
  const CoefficientTables t =
      ParseOk("C0,5,\"d\",1.5E-05,-.25,+3.,1e2,-2.5E+03,0.000,V,0.1,-7,end\r\n" + kNotes);
  const CoeffRecord& r = t.gCoeff[0];
  EXPECT_EQ(r.CoefAText, "1.5E-05");
  EXPECT_DOUBLE_EQ(r.CoefA, 1.5e-05);
  EXPECT_EQ(r.CoefB, -0.25);
  EXPECT_EQ(r.CoefC, 3);
  EXPECT_EQ(r.CoefD, 100);
  EXPECT_EQ(r.CoefE, -2500);
  EXPECT_EQ(r.CoefFText, "0.000");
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
  EXPECT_EQ(t.gCoeffCount, 2);
  EXPECT_EQ(t.gCoeff[0].ChannelText, "3");
  EXPECT_EQ(t.gCoeff[0].Description, "Bus, Array");
  EXPECT_EQ(t.gCoeff[0].CoefAText, "1");
  EXPECT_EQ(t.gCoeff[0].CoefB, 2);
  EXPECT_EQ(t.gCoeff[0].Units, " m A ");
  EXPECT_EQ(t.gCoeff[1].Description, "+Tx");
  EXPECT_EQ(t.gCoeff[1].Units, "");
}

TEST(ParseCoefficients, AllLineEndsReadAlike) {
  const std::string crlf = Rec("C0", "0", "first", "1") + Rec("A", "128", "alt") + Rec("C1", "1") + kNotes;
  std::string lf, cr;
  for (const char c : crlf) {
    if (c != '\r') lf += c;
    if (c != '\n') cr += c;
  }
  for (const std::string& text : {crlf, lf, cr, lf + "\n\n", crlf.substr(0, crlf.size() - 2)}) {
    const CoefficientTables t = ParseOk(text);
    EXPECT_EQ(t.gCoeffCount, 2);
    EXPECT_EQ(t.gCoeff[0].Description, "first");
    EXPECT_EQ(t.gCoeff[1].ChannelText, "1");
    EXPECT_EQ(t.gCoeffAlt[0].ChannelText, "28");
    EXPECT_EQ(t.gCoeff[2].Extra2Text, "2");
    EXPECT_EQ(t.gCoeff[2].ChannelText, "nn");
  }
}

TEST(ParseCoefficients, DegreeSignReadsTheSameInUtf8AndLatin1) {
  const std::string utf8 = Rec("C0", "0", "Temp \xC2\xB0" "C", "0", "0", "\xC2\xB0" "C") + kNotes;
  const std::string latin1 = Rec("C0", "0", "Temp \xB0" "C", "0", "0", "\xB0" "C") + kNotes;
  for (const std::string& text : {utf8, latin1, "\xEF\xBB\xBF" + utf8}) {
    const CoefficientTables t = ParseOk(text);
    EXPECT_EQ(t.gCoeff[0].ChannelText, "0");
    EXPECT_EQ(t.gCoeff[0].Description, "Temp \xC2\xB0" "C");
    EXPECT_EQ(t.gCoeff[0].Units, "\xC2\xB0" "C");
  }
}

TEST(ParseCoefficients, ANumericFieldThatIsNotANumberNamesRecordFieldAndText) {
  struct Case {
    std::string record;
    int field;
    std::string found;
  };
  const Case cases[] = {
      {"C,7,d,0,abc,0,0,0,0,V,0,0,x", 5, "abc"},
      {"C,,d,0,0,0,0,0,0,V,0,0,x", 2, ""},
      {"C,1C,d,0,0,0,0,0,0,V,0,0,x", 2, "1C"},
      {"C,1,d,1.2.3,0,0,0,0,0,V,0,0,x", 4, "1.2.3"},
      {"C,1,d,0,0,0,0,0,1E,V,0,0,x", 9, "1E"},
      {"C,1,d,0,0,0,0,0,0,V,.,0,x", 11, "."},
      {"C,1,d,0,0,0,0,0,0,V,0,--1,x", 12, "--1"},
      {"C,1,d,0,0,\"1 2\",0,0,0,V,0,0,x", 6, "1 2"},
      {"C,1,d,0,0,0,+,0,0,V,0,0,x", 7, "+"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    const CoeffError e = ParseFails(Rec("C0", "0") + c.record + "\r\n" + kNotes);
    EXPECT_EQ(e.kind, CoeffErrorKind::NotANumber);
    EXPECT_EQ(e.record, 2);
    EXPECT_EQ(e.field, c.field);
    EXPECT_EQ(e.found, c.found);
  }
  // Description, units and trailer are free text; the terminator is never checked.
  EXPECT_EQ(ParseOk("C,1,12abc,0,0,0,0,0,0,7,0,0,x\r\n" + kNotes).gCoeffCount, 1);
}

TEST(ParseCoefficients, AFileWithoutACompleteTerminatorIsTruncated) {
  struct Case {
    std::string text;
    int record;
  };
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
  std::string mains;
  for (int ch = 0; ch < 100; ++ch) mains += Rec("C", std::to_string(ch));
  std::string alts;
  for (int k = 0; k < 11; ++k) alts += Rec("A", "128");

  const CoefficientTables full = ParseOk(mains + alts + kNotes);
  EXPECT_EQ(full.gCoeffCount, 100);
  EXPECT_EQ(full.gCoeff[99].ChannelText, "99");
  EXPECT_EQ(full.gCoeff[100].ChannelText, "nn");
  EXPECT_EQ(full.gCoeffAlt[10].ChannelText, "28");

  const CoeffError tooManyMain = ParseFails(Rec("A", "128") + mains + Rec("C", "5") + kNotes);
  EXPECT_EQ(tooManyMain.kind, CoeffErrorKind::TooManyMain);
  EXPECT_EQ(tooManyMain.record, 102);

  const CoeffError tooManyAlt = ParseFails(Rec("C", "0") + alts + Rec("A", "150") + kNotes);
  EXPECT_EQ(tooManyAlt.kind, CoeffErrorKind::TooManyAlternate);
  EXPECT_EQ(tooManyAlt.record, 13);
}

TEST(CoeffError, MessagesNameWhatWasFoundAndWhere) {
  EXPECT_EQ((CoeffError{CoeffErrorKind::NotANumber, 7, 5, "abc"}.Message()),
            "Record 7, field 5: \"abc\" is not a number.");
  EXPECT_EQ((CoeffError{CoeffErrorKind::Truncated, 12, 0, ""}.Message()),
            "The file ends in record 12 before the NOTES record is complete.");
  EXPECT_EQ((CoeffError{CoeffErrorKind::TooManyMain, 102, 2, "5"}.Message()),
            "More than 100 channel records (record 102, channel \"5\").");
  EXPECT_EQ((CoeffError{CoeffErrorKind::TooManyAlternate, 13, 2, "150"}.Message()),
            "More than 11 alternate channel records (record 13, channel \"150\").");
}

// ---- LoadCoefficients --------------------------------------------------------

class LoadCoefficientsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("pindaro-coeff-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    // Leftovers that a failed load must clear.
    state_.gCoeff[3].Description = "stale";
    state_.gCoeffAlt[1].CoefA = 4;
    state_.gCoeffCount = 9;
    state_.gCoeffLoaded = true;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const std::string& content) {
    const std::string path = (dir_ / "echocoef.csv").string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  void ExpectBlankState() {
    EXPECT_FALSE(state_.gCoeffLoaded);
    EXPECT_EQ(state_.gCoeffCount, 0);
    for (const CoeffRecord& r : state_.gCoeff) ExpectBlank(r);
    for (const CoeffRecord& r : state_.gCoeffAlt) ExpectBlank(r);
  }

  std::filesystem::path dir_;
  SharedState state_;
  FileDialogSettings dialog_;
};

TEST_F(LoadCoefficientsTest, MissingFileGivesTheFixedMessageAndBlankTables) {
  const std::string path = (dir_ / "echocoef.csv").string();
  const auto message = LoadCoefficients(state_, dialog_, path);
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->text,
            "EchoCoef file is not located in the Program Directory.  This file must be added for Data "
            "to be analyzed");
  EXPECT_EQ(message->title, "Coefficient File Read Error");
  EXPECT_EQ(message->icon, MessageIcon::Error);
  EXPECT_EQ(dialog_.filter, "All Files (*.*)|*.*");
  EXPECT_EQ(dialog_.fileName, path);
  ExpectBlankState();
}

TEST_F(LoadCoefficientsTest, BadContentIsReportedAndLeavesTheMissingFileState) {
  const std::string path = Write(Rec("C0", "0") + "C1,1,d,x,0,0,0,0,0,V,0,0,e\r\n" + kNotes);
  const auto message = LoadCoefficients(state_, dialog_, path);
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->text, "Record 2, field 4: \"x\" is not a number.");
  EXPECT_EQ(message->title, "Coefficient File Read Error");
  EXPECT_EQ(message->icon, MessageIcon::Error);
  EXPECT_EQ(dialog_.fileName, path);
  ExpectBlankState();
}

TEST_F(LoadCoefficientsTest, SharedTestFileLoadsWithItsQuirks) {
  dialog_.fileName = "something else";
  const auto message =
      LoadCoefficients(state_, dialog_, std::string(PINDARO_TEST_DATA_DIR) + "/echocoef-test.csv");
  ASSERT_FALSE(message.has_value()) << message->text;
  EXPECT_TRUE(state_.gCoeffLoaded);
  EXPECT_EQ(dialog_.fileName, "");
  EXPECT_EQ(dialog_.filter, "All Files (*.*)|*.*");
  ASSERT_EQ(state_.gCoeffCount, 40);
  for (int r = 0; r < 40; ++r) EXPECT_EQ(state_.gCoeff[r].ChannelText, std::to_string(r));
  EXPECT_EQ(state_.gCoeff[1].Description, "+Tx Panel");
  EXPECT_EQ(state_.gCoeff[5].Description, "Bus Sun, Array");
  EXPECT_EQ(state_.gCoeff[30].Description, "-Battery Power");
  EXPECT_EQ(state_.gCoeff[4].CoefBText, "1.5E-03");
  EXPECT_DOUBLE_EQ(state_.gCoeff[4].CoefB, 1.5e-3);
  EXPECT_EQ(state_.gCoeff[0].CoefC, 1e-6);
  EXPECT_EQ(state_.gCoeff[17].Description, "Heater Temp");  // right after the alternates
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(state_.gCoeffAlt[k].ChannelText, "28");
    EXPECT_EQ(state_.gCoeffAlt[k].Description, "Alt, range");
  }
  EXPECT_EQ(state_.gCoeffAlt[1].CoefA, 1.5);
  EXPECT_EQ(state_.gCoeffAlt[1].CoefB, 0.002);
  ExpectBlank(state_.gCoeffAlt[2]);
  const CoeffRecord& term = state_.gCoeff[40];
  EXPECT_EQ(term.ChannelText, "nn");
  EXPECT_EQ(term.Description, "terminator text");
  EXPECT_EQ(term.Units, "units");
  EXPECT_EQ(term.CoefA, 0);
  ExpectBlank(state_.gCoeff[41]);
}

TEST_F(LoadCoefficientsTest, ShippedCoefficientFileLoads) {
  const auto message =
      LoadCoefficients(state_, dialog_, std::string(PINDARO_BIN_DIR) + "/echocoef.csv");
  ASSERT_FALSE(message.has_value()) << message->text;
  ASSERT_EQ(state_.gCoeffCount, 70);
  for (int r = 0; r < 70; ++r) EXPECT_EQ(state_.gCoeff[r].ChannelText, std::to_string(r));
  EXPECT_EQ(state_.gCoeffAlt[0].ChannelText, "28");
  EXPECT_EQ(state_.gCoeffAlt[1].ChannelText, "28");
  EXPECT_EQ(state_.gCoeff[4].Units, "\xC2\xB0" "C");
}

}  // namespace
}  // namespace pindaro
