/*
 * Exercises FWIniParser's Write and Read on the registered test classes Order, PriorityOrder and
 * Line. Writing is checked as exact text: an optional FileVersion line, then for each object a
 * header in square brackets and quoted assignments for the members that differ from the defaults.
 * The objects of member objects follow their parent as Parent\Member\Class sections. Reading is
 * checked through Describe, so results can be compared without the writer, and failures are
 * compared by their FWEOperationFailed message. The fixture registers the classes in SetUp before
 * each test and shares one parser that expects version 3.0.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FWClass.h"
#include "FWException.h"
#include "FWIniParser.h"
#include "FWLogStream.h"
#include "FWPersistenceTestClasses.h"
#include "FWStringConverter.h"

namespace {

using FWPersistenceTest::Line;
using FWPersistenceTest::Order;
using FWPersistenceTest::PriorityOrder;

// Sets only the customer and the priority and leaves every other member at its default, so a
// written order shows just these two assignments unless a test sets more.
std::unique_ptr<Order> MakeOrder(std::string customer, int priority) {
  auto order = std::make_unique<Order>();
  order->SetCustomer(FWString(std::move(customer)));
  order->SetPriority(priority);
  return order;
}

// The object's class, the text of every member that is not null and the
// objects of its member objects, in the class's member order; a way to
// compare what was read without going through the writer.
std::string Describe(FWObject& object) {
  // One converter serves every member, so all member texts in a description are produced the same
  // way.
  const FWStringConverter converter(FWStringConverter::Mode::Fixed);
  const FWClass& cls = *object.GetClass();
  std::string text = cls.name + "{";
  std::string separator;
  for (const FWMember* member : cls.AllMembers()) {
    // Null members are left out, so an order read from empty quotes describes as Order{} rather
    // than listing empty values.
    if (member->IsNull(object)) continue;
    text += separator + member->name + "=" + member->ToString(object, converter);
    separator = ",";
  }
  // Member objects come after all plain members, and each contained object is described
  // recursively, for example Order{Customer=Ann,Lines:Line{Product=Pen,Quantity=3}}.
  for (const FWMemberObject* memberObject : cls.AllMemberObjects()) {
    // The end accessor is fetched once and compared with IsSame on each step, because the
    // accessors are polymorphic objects and not plain iterators.
    const auto end = memberObject->End(object);
    for (auto it = memberObject->Begin(object); !it->IsSame(*end); it->increment()) {
      text += separator + memberObject->name + ":" + Describe(*it->get());
      separator = ",";
    }
  }
  return text + "}";
}

// Keeps the list's order, so the whole result of one Read compares as a single vector of strings.
std::vector<std::string> Describe(const FWObjectList& objects) {
  std::vector<std::string> texts;
  for (const auto& object : objects) texts.push_back(Describe(*object));
  return texts;
}

// Each test gets a fresh fixture, and SetUp registers the test classes before the test body, so
// Read can look up the class names in headers.
class FWIniParserTest : public ::testing::Test {
 protected:
  void SetUp() override { FWPersistenceTest::RegisterPersistenceTestClasses(); }

  std::string Write(const FWObjectList& objects) { return parser.Write(objects); }

  // Reads into a new list. An exception thrown by Read propagates and fails the test.
  std::vector<std::string> Read(const std::string& text) {
    FWObjectList objects;
    parser.Read(objects, text);
    return Describe(objects);
  }

  // The message of the exception Read throws, which must be "parse".
  std::string ReadFailure(const std::string& text) {
    FWObjectList objects;
    try {
      parser.Read(objects, text);
    } catch (const FWEOperationFailed& e) {
      return e.GetMessage();
    }
    // Getting here means Read returned normally. The failure is recorded, and an empty message is
    // returned so that the caller's EXPECT_EQ fails as well.
    ADD_FAILURE() << "no failure for " << text;
    return {};
  }

  // Expects FileVersion 3.0. Tests that need no version line build their own parser with an empty
  // version.
  FWIniParser parser{"3.0"};
};

// ---- Writing ----

TEST_F(FWIniParserTest, WritesTheVersionLineAloneForAnEmptyList) {
  // The version line is written even when there are no objects.
  EXPECT_EQ("FileVersion=3.0\n", Write({}));
}

TEST_F(FWIniParserTest, WritesNoVersionLineWithoutAnExpectedVersion) {
  // An empty expected version drops the version line, so the text starts with the blank line that
  // comes before the first header.
  FWIniParser unversioned("");
  FWObjectList objects;
  objects.push_back(MakeOrder("Ann", 2));
  EXPECT_EQ("\n[Order]\n\nCustomer=\"Ann\"\nPriority=\"2\"\n", unversioned.Write(objects));
}

TEST_F(FWIniParserTest, WritesAnObjectEqualToTheDefaultsAsItsHeaderAlone) {
  FWObjectList objects;
  objects.push_back(std::make_unique<Order>());
  objects.push_back(std::make_unique<Line>());
  // Each section is a blank line, the header and another blank line. With no assignments, the next
  // section's leading blank line follows at once, which gives three newlines between [Order] and
  // [Line].
  EXPECT_EQ("FileVersion=3.0\n\n[Order]\n\n\n[Line]\n\n", Write(objects));
}

TEST_F(FWIniParserTest, WritesPersistedMembersThatDifferFromTheDefaultsInNameOrder) {
  FWObjectList objects;
  auto order = MakeOrder("Ann", 2);
  order->SetNote("rush");
  // Internal is not persisted, so it never appears in the output even when it is set.
  order->SetInternal("never written");
  objects.push_back(std::move(order));
  auto line = std::make_unique<Line>("Pen", 1);  // quantity 1 is the default
  objects.push_back(std::move(line));
  auto emptied = std::make_unique<Line>();
  emptied->SetQuantity(FWVariable<int>());  // null differs from the default 1
  objects.push_back(std::move(emptied));

  // The members come in name order (Customer, Note, Priority), and each value is wrapped in double
  // quotes. A null that differs from the default is written as empty quotes.
  EXPECT_EQ(
      "FileVersion=3.0\n"
      "\n[Order]\n\nCustomer=\"Ann\"\nNote=\"rush\"\nPriority=\"2\"\n"
      "\n[Line]\n\nProduct=\"Pen\"\n"
      "\n[Line]\n\nQuantity=\"\"\n",
      Write(objects));
}

TEST_F(FWIniParserTest, WritesInheritedMembersAmongTheOwnOnes) {
  FWObjectList objects;
  auto order = std::make_unique<PriorityOrder>();
  order->SetCustomer("Ann");
  order->SetEscalation(3);
  order->SetPriority(1);
  objects.push_back(std::move(order));
  // Escalation, which PriorityOrder adds, sorts between the inherited Customer and Priority, so
  // inherited and own members share one name order.
  EXPECT_EQ(
      "FileVersion=3.0\n\n[PriorityOrder]\n\nCustomer=\"Ann\"\nEscalation=\"3\"\nPriority=\"1\"\n",
      Write(objects));
}

TEST_F(FWIniParserTest, WritesTheObjectsOfMemberObjectsAfterTheirParent) {
  FWObjectList objects;
  auto first = MakeOrder("Ann", 1);
  first->Lines().push_back(std::make_unique<Line>("Pen", 3));
  first->Lines().push_back(std::make_unique<Line>("Ink", 1));
  objects.push_back(std::move(first));
  auto second = std::make_unique<PriorityOrder>();
  second->Lines().push_back(std::make_unique<Line>("Pad", 2));
  objects.push_back(std::move(second));

  // The line sections are named by parent class, member object and element class, joined by
  // backslashes, and they follow their parent in insertion order. The second order keeps all
  // defaults, so its header stands alone.
  EXPECT_EQ(
      "FileVersion=3.0\n"
      "\n[Order]\n\nCustomer=\"Ann\"\nPriority=\"1\"\n"
      "\n[Order\\Lines\\Line]\n\nProduct=\"Pen\"\nQuantity=\"3\"\n"
      "\n[Order\\Lines\\Line]\n\nProduct=\"Ink\"\n"
      "\n[PriorityOrder]\n\n"
      "\n[PriorityOrder\\Lines\\Line]\n\nProduct=\"Pad\"\nQuantity=\"2\"\n",
      Write(objects));
}

TEST_F(FWIniParserTest, WritesValuesOnOneLineWithoutEscaping) {
  struct Case {
    const char* name;
    const char* note;
    const char* line;
  };
  // LF, CR LF and a lone CR each become one space, and runs of spaces collapse to one. Quotes,
  // tabs and outer spaces pass through unchanged, because values are only wrapped in quotes and
  // never escaped.
  const Case cases[] = {
      {"LfBecomesBlank", "first\nsecond", "Note=\"first second\""},
      {"CrLfBecomesOneBlank", "first\r\nsecond", "Note=\"first second\""},
      {"LoneCrBecomesBlank", "first\rsecond", "Note=\"first second\""},
      {"BlankBeforeBreakCollapses", "first \nsecond", "Note=\"first second\""},
      {"TwoBlanksCollapse", "a  b", "Note=\"a b\""},
      {"LongRunsCollapse", "a     b", "Note=\"a b\""},
      {"QuotesStayAsTheyAre", "say \"hi\"", "Note=\"say \"hi\"\""},
      {"SingleQuote", "\"", "Note=\"\"\""},
      {"OuterBlanksStay", " padded ", "Note=\" padded \""},
      {"TabsStay", "a\t\tb", "Note=\"a\t\tb\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FWObjectList objects;
    auto order = std::make_unique<Order>();
    order->SetNote(c.note);
    objects.push_back(std::move(order));
    EXPECT_EQ(std::string("FileVersion=3.0\n\n[Order]\n\n") + c.line + "\n", Write(objects));
  }
}

// ---- Reading ----

TEST_F(FWIniParserTest, ReadsTheVersionLine) {
  struct Case {
    const char* name;
    const char* text;
  };
  // Before the version line there may be blank lines and comment lines starting with ; or #. The
  // line may have blanks around it and after the equals sign, and its value may be quoted.
  const Case passing[] = {
      {"Plain", "FileVersion=3.0\n[Order]\nCustomer=Ann"},
      {"BlanksAroundTheLine", "  FileVersion=3.0 \t\n[Order]\nCustomer=Ann"},
      {"BlanksAfterTheEquals", "FileVersion=   3.0\n[Order]\nCustomer=Ann"},
      {"Quoted", "FileVersion=\"3.0\"\n[Order]\nCustomer=Ann"},
      {"AfterCommentsAndBlankLines",
       "; settings\n\n# more\n\nFileVersion=3.0\n[Order]\nCustomer=Ann"},
      {"CrLfLines", "FileVersion=3.0\r\n\r\n[Order]\r\n\r\nCustomer=\"Ann\"\r\n"},
  };
  for (const Case& c : passing) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(std::vector<std::string>{"Order{Customer=Ann}"}, Read(c.text));
    // GetFileVersion reports the version taken from the text just read.
    EXPECT_EQ("3.0", parser.GetFileVersion());
  }

  // The key must be exactly FileVersion, followed directly by the equals sign, and the value must
  // equal the expected version as text, so 3.00 fails. A section or assignment before any version
  // line fails with the same message.
  const Case failing[] = {
      {"SectionFirst", "[Order]\nCustomer=Ann"},
      {"AssignmentFirst", "Customer=Ann\nFileVersion=3.0"},
      {"BlankBeforeTheEquals", "FileVersion =3.0\n[Order]"},
      {"OtherVersion", "FileVersion=3.00\n[Order]"},
      {"VersionIsCaseSensitive", "fileversion=3.0\n[Order]"},
      {"EmptyVersion", "FileVersion=\n[Order]"},
      {"SecondEqualsSignIsPartOfTheValue", "FileVersion==3.0\n"},
  };
  for (const Case& c : failing) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ("parse operation failed (version not supported)", ReadFailure(c.text));
  }
}

TEST_F(FWIniParserTest, ReadsNothingFromTextWithoutContent) {
  // Empty text, comments, whitespace-only lines and a bare version line, with or without a final
  // newline, all give no objects and throw nothing.
  for (const char* text : {"", "\n\n", "; only\n# comments\n\n   \n\t\n", "FileVersion=3.0",
                           "FileVersion=3.0\n; and a comment\n"}) {
    SCOPED_TRACE(text);
    EXPECT_TRUE(Read(text).empty());
  }
}

TEST_F(FWIniParserTest, WithoutAnExpectedVersionReadsTheFirstLineAsData) {
  FWIniParser unversioned("");
  FWObjectList objects;
  // With an empty expected version no version line is looked for, so the first line can be a
  // section header.
  unversioned.Read(objects, "[Order]\nCustomer=Ann\n");
  EXPECT_EQ(std::vector<std::string>{"Order{Customer=Ann}"}, Describe(objects));

  try {
    // A FileVersion line is rejected here with the version error and is not read as an assignment.
    unversioned.Read(objects, "FileVersion=3.0\n[Order]\n");
    FAIL() << "a versioned text was accepted";
  } catch (const FWEOperationFailed& e) {
    EXPECT_EQ("parse operation failed (version not supported)", e.GetMessage());
  }
}

TEST_F(FWIniParserTest, ReadsAssignments) {
  struct Case {
    const char* name;
    const char* lines;
    const char* object;
  };
  // Keys match without regard to case. Both key and value are trimmed, then one pair of outer
  // quotes is stripped only when the value starts and ends with a quote, so a lone quote or a
  // one-sided quote stays. Empty results read as null. Priority accepts decimal and 0x
  // hexadecimal, and other text becomes 0. The last assignment wins, and ; or # counts as a
  // comment only at the start of a line.
  const Case cases[] = {
      {"Quoted", "Customer=\"Ann Lee\"", "Order{Customer=Ann Lee}"},
      {"Unquoted", "Customer=Ann Lee", "Order{Customer=Ann Lee}"},
      {"BlanksAroundKeyAndValue", "  Customer \t=  \"Ann\"  ", "Order{Customer=Ann}"},
      {"BlanksInsideQuotesStay", "Customer=\" Ann \"", "Order{Customer= Ann }"},
      {"KeyIgnoresCase", "CUSTOMER=Ann", "Order{Customer=Ann}"},
      {"SingleQuoteCharacter", "Customer=\"", "Order{Customer=\"}"},
      {"EmptyQuotes", "Customer=\"\"\nPriority=\"\"", "Order{}"},
      {"EmptyValue", "Customer=", "Order{}"},
      {"InnerQuotes", "Note=\"say \"hi\"\"", "Order{Note=say \"hi\"}"},
      {"QuoteOnOneSideOnly", "Note=\"open", "Order{Note=\"open}"},
      {"EqualsInValue", "Note=a=b", "Order{Note=a=b}"},
      {"NonAscii", "Customer=\"Zoë Åberg 東京\"", "Order{Customer=Zoë Åberg 東京}"},
      {"Decimal", "Priority=\"12\"", "Order{Priority=12}"},
      {"Hexadecimal", "Priority=0x1F", "Order{Priority=31}"},
      {"NotANumberIsZero", "Priority=high", "Order{Priority=0}"},
      {"LastAssignmentWins", "Customer=Ann\nCustomer=Bob", "Order{Customer=Bob}"},
      {"CommentsBetween", "; note\nCustomer=Ann\n# end", "Order{Customer=Ann}"},
      {"CommentMarkAfterTheKeyIsData", "Note=;x", "Order{Note=;x}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case reads the lines inside one Order section that follows the version line.
    EXPECT_EQ(std::vector<std::string>{c.object},
              Read(std::string("FileVersion=3.0\n[Order]\n") + c.lines + "\n"));
  }
}

TEST_F(FWIniParserTest, ReadsSectionsIntoObjects) {
  struct Case {
    const char* name;
    const char* body;
    std::vector<std::string> objects;
  };
  // Each header creates a new object of the named class, with the name matched without regard to
  // case, and text after the closing bracket is ignored. An empty Line section still shows its
  // default Quantity=1. A Parent\Member\Class header adds a new object to the most recent
  // top-level object.
  const Case cases[] = {
      {"TwoSectionsOfOneClass",
       "[Order]\nCustomer=Ann\n[Order]\nCustomer=Bob\n",
       {"Order{Customer=Ann}", "Order{Customer=Bob}"}},
      {"TwoEmptySectionsOfOneClass", "[Line]\n[Line]\n", {"Line{Quantity=1}", "Line{Quantity=1}"}},
      {"SectionsOfSeveralClasses",
       "[Line]\nProduct=Pen\n[Order]\n[PriorityOrder]\nEscalation=2\nCustomer=Cy\n",
       {"Line{Product=Pen,Quantity=1}", "Order{}", "PriorityOrder{Customer=Cy,Escalation=2}"}},
      {"ClassNameIgnoresCase", "[order]\nCustomer=Ann\n", {"Order{Customer=Ann}"}},
      {"HeaderTextAfterTheBracketIsIgnored",
       "[Order] ; first\nCustomer=Ann\n",
       {"Order{Customer=Ann}"}},
      {"MemberObjects",
       "[Order]\nCustomer=Ann\n"
       "[Order\\Lines\\Line]\nProduct=Pen\nQuantity=3\n"
       "[Order\\Lines\\Line]\nProduct=Ink\n"
       "[Order]\nCustomer=Bob\n"
       "[Order\\Lines\\Line]\n"
       "[Line]\nProduct=Pad\n",
       {"Order{Customer=Ann,Lines:Line{Product=Pen,Quantity=3},Lines:Line{Product=Ink,Quantity=1}}",
        "Order{Customer=Bob,Lines:Line{Quantity=1}}", "Line{Product=Pad,Quantity=1}"}},
      {"MemberObjectsOfADerivedClass",
       "[PriorityOrder]\n[PriorityOrder\\Lines\\Line]\nProduct=Pen\n",
       {"PriorityOrder{Lines:Line{Product=Pen,Quantity=1}}"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.objects, Read(std::string("FileVersion=3.0\n") + c.body));
  }
}

TEST_F(FWIniParserTest, ClearsEveryObjectItCreatesBeforeReadingIt) {
  // A default Order holds no lines, so Clear matters only for classes whose
  // defaults hold parts; the lines read must be exactly those of the file.
  EXPECT_EQ(std::vector<std::string>{"Order{Lines:Line{Quantity=1}}"},
            Read("FileVersion=3.0\n[Order]\n[Order\\Lines\\Line]\n"));
}

TEST_F(FWIniParserTest, ReportsMalformedLines) {
  struct Case {
    const char* name;
    const char* body;
    const char* message;
  };
  // Each message quotes the offending line after trimming, as "  [Invoice]  " shows. A header
  // needs a closing bracket and a registered class. A member-object header also needs two
  // backslashes, a member object that exists on its class and a registered element class. A line
  // without an equals sign fails even before the first section.
  const Case cases[] = {
      {"HeaderWithoutClosingBracket", "[Order\nCustomer=Ann",
       "parse operation failed (parse error: [Order)"},
      {"UnregisteredClass", "  [Invoice]  \n", "parse operation failed (parse error: [Invoice])"},
      {"EmptySectionName", "[Order]\n[]\n[Order]\n", "parse operation failed (parse error: [])"},
      {"AssignmentWithoutEquals", "[Order]\nCustomer Ann\n",
       "parse operation failed (parse error: Customer Ann)"},
      {"AssignmentWithoutEqualsBeforeAnySection", "Customer\n",
       "parse operation failed (parse error: Customer)"},
      {"MemberObjectWithoutSecondBackslash", "[Order]\n[Order\\Line]\n",
       "parse operation failed (parse error: [Order\\Line])"},
      {"UnknownMemberObject", "[Order]\n[Order\\Items\\Line]\n",
       "parse operation failed (parse error: [Order\\Items\\Line])"},
      {"MemberObjectOfAClassWithoutAny", "[Line]\n[Line\\Lines\\Line]\n",
       "parse operation failed (parse error: [Line\\Lines\\Line])"},
      {"UnregisteredClassInAMemberObject", "[Order]\n[Order\\Lines\\Invoice]\n",
       "parse operation failed (parse error: [Order\\Lines\\Invoice])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.message, ReadFailure(std::string("FileVersion=3.0\n") + c.body));
  }
}

TEST_F(FWIniParserTest, KeepsTheObjectsCompletedBeforeAFailure) {
  struct Case {
    const char* name;
    const char* body;
    std::vector<std::string> objects;
  };
  // A failure at a header keeps both orders read so far, while a broken line inside Bob's section
  // loses Bob, so an object reaches the list only once its section ends without error.
  const Case cases[] = {
      {"FailureAtAHeader",
       "[Order]\nCustomer=Ann\n[Order]\nCustomer=Bob\n[Invoice]\n",
       {"Order{Customer=Ann}", "Order{Customer=Bob}"}},
      {"FailureInsideAnObject",
       "[Order]\nCustomer=Ann\n[Order]\nCustomer=Bob\nbroken\n",
       {"Order{Customer=Ann}"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FWObjectList objects;
    EXPECT_THROW(parser.Read(objects, std::string("FileVersion=3.0\n") + c.body),
                 FWEOperationFailed);
    EXPECT_EQ(c.objects, Describe(objects));
  }
}

TEST_F(FWIniParserTest, ReplacesTheObjectsOfTheList) {
  FWObjectList objects;
  objects.push_back(MakeOrder("Old", 1));
  // Read empties the list first, so the old order is gone and is not kept ahead of the Line.
  parser.Read(objects, "FileVersion=3.0\n[Line]\n");
  EXPECT_EQ(std::vector<std::string>{"Line{Quantity=1}"}, Describe(objects));
}

TEST_F(FWIniParserTest, LogsAndSkipsOptionsThatNameNoPersistedMember) {
  // The parser reports unknown keys through the program-wide log stream. Its memory log is
  // switched on here, and its earlier length is noted so that only the lines from this Read are
  // checked.
  FWLogStream& log = FWLogStream::Instance();
  log.SetMemoryLimit(1 << 16);
  const size_t logged = log.GetMemoryLog().size();

  // Stray comes before any section, Colour names no member and Internal is not persisted. Each one
  // is logged and skipped, while Customer is still read.
  EXPECT_EQ(std::vector<std::string>{"Order{Customer=Ann}"},
            Read("FileVersion=3.0\nStray=1\n[Order]\nColour=\"red\"\nInternal=x\nCustomer=Ann\n"));

  const std::string added = log.GetMemoryLog().substr(logged);
  // Turns the shared stream's memory log off again once the added text has been copied.
  log.SetMemoryLimit(0);
  const std::vector<std::string> expected = {"ERROR: Invalid configuration option (Stray)\n",
                                             "ERROR: Invalid configuration option (Colour)\n",
                                             "ERROR: Invalid configuration option (Internal)\n"};
  // Each expected line is searched for from the end of the previous match, so the three must
  // appear in this order, and the final size check allows nothing after the last one.
  size_t from = 0;
  for (const std::string& line : expected) {
    const size_t found = added.find(line, from);
    ASSERT_NE(std::string::npos, found) << line << " in " << added;
    from = found + line.size();
  }
  EXPECT_EQ(added.size(), from) << added;
}

// ---- Round trip ----

TEST_F(FWIniParserTest, ReadsBackWhatItWrote) {
  // The values look like the format's own syntax (quotes, =, ;, # and brackets), include non-ASCII
  // text and the int extremes, and one product equals a section header. All of them must come back
  // equal after Write and then Read.
  FWObjectList objects;
  auto order = MakeOrder("Zoë \"Z\" Åberg, 東京", -7);
  order->SetNote(" =; [not a section] # ");
  order->Lines().push_back(std::make_unique<Line>("\"", 0));
  order->Lines().push_back(std::make_unique<Line>("", 1));
  objects.push_back(std::move(order));
  auto urgent = std::make_unique<PriorityOrder>();
  urgent->SetEscalation(2147483647);
  // INT_MIN is written as -2147483647 - 1 because the literal 2147483648 does not fit in an int.
  urgent->SetPriority(FWVariable<int>(-2147483647 - 1));
  objects.push_back(std::move(urgent));
  objects.push_back(std::make_unique<Line>("[Line]", 5));

  FWObjectList read;
  parser.Read(read, parser.Write(objects));
  ASSERT_EQ(objects.size(), read.size());
  EXPECT_TRUE(FWPersistenceTest::ListsEqual(objects, read))
      << ::testing::PrintToString(Describe(read));
}

}  // namespace
