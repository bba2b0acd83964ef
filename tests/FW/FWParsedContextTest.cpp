/*
 * Tests FWParsedContext with an FWIniParser for version "3.0", turning object lists into INI text
 * and back. With a path, saves write the file and loads read it, and the mustExist flag decides
 * whether a missing file fails or loads as empty. Open, parse, cast and write errors come back as
 * FWEOperationFailed with a "load operation failed" or "save operation failed" prefix. Without a
 * path, only the in-memory content held by GetContent changes.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <memory>
#include <string>

#include "FWException.h"
#include "FWFileTestSupport.h"
#include "FWIniParser.h"
#include "FWParsedContext.h"
#include "FWPersistenceTestClasses.h"

namespace {

using FWFileTestSupport::ReadBytes;
using FWFileTestSupport::TempFolder;
using FWFileTestSupport::WriteBytes;
using FWPersistenceTest::Line;
using FWPersistenceTest::Order;

// The file form of TwoOrders(): Ann's line is a nested section whose name includes its Order and
// Lines parents.
constexpr const char* kTwoOrders =
    "FileVersion=3.0\n"
    "\n[Order]\n\nCustomer=\"Ann\"\n"
    "\n[Order\\Lines\\Line]\n\nProduct=\"Pen\"\n"
    "\n[Order]\n\nCustomer=\"Bob\"\n";

FWObjectList TwoOrders() {
  FWObjectList objects;
  auto ann = std::make_unique<Order>();
  ann->SetCustomer("Ann");
  ann->Lines().push_back(std::make_unique<Line>("Pen", 1));
  objects.push_back(std::move(ann));
  auto bob = std::make_unique<Order>();
  bob->SetCustomer("Bob");
  objects.push_back(std::move(bob));
  return objects;
}

// Limits the size of the files this process writes for one scope; a write
// beyond it fails with EFBIG (as on a full disk) instead of raising SIGXFSZ.
class ScopedFileSizeLimit {
 public:
  // Lowers only the soft limit and ignores SIGXFSZ, saving both first. The destructor restores
  // them, and copying is deleted so the restore happens once.
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved);
    previousHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved;
    limit.rlim_cur = bytes;
    EXPECT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
  }
  ~ScopedFileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previousHandler);
  }
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

 private:
  rlimit saved{};
  sighandler_t previousHandler;
};

class FWParsedContextTest : public ::testing::Test {
 protected:
  void SetUp() override { FWPersistenceTest::RegisterPersistenceTestClasses(); }

  // The message of the FWEOperationFailed that action throws.
  template <class Action>
  std::string FailureOf(Action action) {
    try {
      action();
    } catch (const FWEOperationFailed& e) {
      // Checks the notification code as well as the message.
      EXPECT_EQ(kFWEOperationFailed, e.GetNotification().GetCode());
      return e.GetMessage();
    }
    ADD_FAILURE() << "no failure";
    return {};
  }

  TempFolder folder;
  const std::string path = folder / "orders.ini";
  // Declared after path and folder, which must exist first.
  FWParsedContext context{std::make_unique<FWIniParser>("3.0")};
};

TEST_F(FWParsedContextTest, SavesTheListToTheFile) {
  context.SetPath(path, false);
  context.SaveObjects(TwoOrders());
  EXPECT_EQ(kTwoOrders, ReadBytes(path));
  EXPECT_EQ(kTwoOrders, context.GetContent());
}

TEST_F(FWParsedContextTest, LoadsTheFileIntoTheList) {
  WriteBytes(path, kTwoOrders);
  context.SetPath(path, true);
  FWObjectList objects;
  // Loading replaces the list, so this Line is gone afterwards.
  objects.push_back(std::make_unique<Line>("replaced", 1));
  context.LoadObjects(objects);
  EXPECT_TRUE(FWPersistenceTest::ListsEqual(TwoOrders(), objects));
  EXPECT_EQ(kTwoOrders, context.GetContent());
}

TEST_F(FWParsedContextTest, LoadsAMissingFileAsEmptyUnlessItMustExist) {
  // Without mustExist, a missing file gives an empty list and empty content. With it, the same
  // load fails with the open error.
  context.SetPath(path, false);
  FWObjectList objects = TwoOrders();
  context.LoadObjects(objects);
  EXPECT_TRUE(objects.empty());
  EXPECT_EQ("", context.GetContent());

  context.SetPath(path, true);
  EXPECT_EQ(
      "load operation failed (Cannot open file " + path + " mode=read (No such file or directory))",
      FailureOf([&] { context.LoadObjects(objects); }));
}

TEST_F(FWParsedContextTest, AFileThatIsThereButCannotBeReadFailsEvenWhenItNeedNotExist) {
  // A directory at the path exists but cannot be read as a file, so both flag values fail.
  std::filesystem::create_directory(path);
  for (const bool mustExist : {false, true}) {
    SCOPED_TRACE(mustExist);
    context.SetPath(path, mustExist);
    FWObjectList objects;
    EXPECT_EQ("load operation failed (Cannot open file " + path + " mode=read (Is a directory))",
              FailureOf([&] { context.LoadObjects(objects); }));
  }
}

TEST_F(FWParsedContextTest, WrapsParseFailuresAsLoadFailures) {
  struct Case {
    const char* name;
    const char* content;
    const char* message;
  };
  // Each bad file fails the same way whether a list or a single object is loaded.
  const Case cases[] = {
      {"OtherVersion", "FileVersion=2.0\n[Order]\n",
       "load operation failed (parse operation failed (version not supported))"},
      {"NoVersion", "[Order]\n",
       "load operation failed (parse operation failed (version not supported))"},
      {"UnregisteredClass", "FileVersion=3.0\n[Invoice]\n",
       "load operation failed (parse operation failed (parse error: [Invoice]))"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(path, c.content);
    context.SetPath(path, false);
    FWObjectList objects;
    EXPECT_EQ(c.message, FailureOf([&] { context.LoadObjects(objects); }));
    Order order;
    EXPECT_EQ(c.message, FailureOf([&] { context.LoadObject(order); }));
  }
}

TEST_F(FWParsedContextTest, ReportsAFailedSaveAndKeepsThePreviousFile) {
  WriteBytes(path, kTwoOrders);
  context.SetPath(path, false);
  FWObjectList objects = TwoOrders();
  // The 4096-byte note pushes the file past the 1024-byte limit, so the write fails with "File too
  // large". The old file is still intact, and it is the only entry in the folder.
  dynamic_cast<Order&>(*objects.front()).SetNote(std::string(4096, 'x'));
  {
    ScopedFileSizeLimit limit(1024);
    EXPECT_EQ("save operation failed (write operation failed (File too large))",
              FailureOf([&] { context.SaveObjects(objects); }));
  }
  EXPECT_EQ(kTwoOrders, ReadBytes(path));
  // No temporary file is left behind.
  EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(folder.Path()),
                             std::filesystem::directory_iterator()));
}

TEST_F(FWParsedContextTest, ReportsASaveIntoAMissingFolder) {
  const std::string missing = folder / "missing/orders.ini";
  context.SetPath(missing, false);
  EXPECT_EQ("save operation failed (Cannot open file " + missing +
                " mode=write (No such file or directory))",
            FailureOf([&] { context.SaveObjects(TwoOrders()); }));
}

TEST_F(FWParsedContextTest, WithoutAPathOnlyConverts) {
  // Without a path, the save only sets the content and the load parses that content back, so
  // nothing is written to the folder.
  context.SaveObjects(TwoOrders());
  EXPECT_EQ(kTwoOrders, context.GetContent());
  FWObjectList objects;
  context.LoadObjects(objects);
  EXPECT_TRUE(FWPersistenceTest::ListsEqual(TwoOrders(), objects));
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST_F(FWParsedContextTest, SetPathForgetsTheContent) {
  context.SaveObjects(TwoOrders());
  // Setting a path clears the content, so a following load empties the list.
  context.SetPath("", false);
  EXPECT_EQ("", context.GetContent());
  FWObjectList objects = TwoOrders();
  context.LoadObjects(objects);
  EXPECT_TRUE(objects.empty());
}

TEST_F(FWParsedContextTest, LoadsTheFirstObjectIntoAGivenObject) {
  WriteBytes(path, kTwoOrders);
  context.SetPath(path, true);
  Order order;
  // Only the first saved object, Ann with her line, is copied into the given order.
  context.LoadObject(order);
  EXPECT_TRUE(order.Equals(*TwoOrders().front()));
}

TEST_F(FWParsedContextTest, ResetsAGivenObjectWhenTheFileHoldsNone) {
  context.SetPath(path, false);
  Order order;
  order.SetCustomer("Ann");
  order.Lines().push_back(std::make_unique<Line>());
  // With no file and no objects, the given order is reset to a default one, including its lines.
  context.LoadObject(order);
  EXPECT_TRUE(order.Equals(Order()));
}

TEST_F(FWParsedContextTest, SavesAGivenObjectAlone) {
  context.SetPath(path, false);
  // The file holds only the given object.
  context.SaveObject(*TwoOrders().back());
  EXPECT_EQ("FileVersion=3.0\n\n[Order]\n\nCustomer=\"Bob\"\n", ReadBytes(path));
}

TEST_F(FWParsedContextTest, LoadingAnObjectOfAnotherClassFailsAsALoad) {
  WriteBytes(path, "FileVersion=3.0\n[Line]\n");
  context.SetPath(path, true);
  Order order;
  // The file holds a Line, which cannot be cast to Order, and this is reported as a load failure.
  EXPECT_EQ("load operation failed (Cannot cast to Order)",
            FailureOf([&] { context.LoadObject(order); }));
}

}  // namespace
