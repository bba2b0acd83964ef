#pragma once
// FWIniParser: stores lists of reflective objects as INI text.
//
//   FileVersion=3.0          only when the expected version is not empty
//                            one empty line before each section
//   [ValidatorPreferences]   a top-level object: its registered class name
//                            one empty line after each section header
//   FilePath="/home/me/"     one line per persisted member whose text differs
//   MainFormHeight="600"     from a default instance's, in member name order
//
// The objects held by a member object follow their parent's members, each in
// a section named parent section \ member object \ class, for example
// [Order\Lines\Line]. Values are written in double quotes without escaping;
// line breaks in them become blanks and runs of blanks collapse into one.
//
// Reading trims every line and skips empty lines and those starting with ';'
// or '#'. The first other line must carry the expected version; a key that
// names no persisted member is logged and skipped. Every failure throws
// FWEOperationFailed with the operation "parse".
//
// Classes are looked up in the class registry (FWClass.h). Thread rules: as
// FWParser.

#include <memory>
#include <string>
#include <string_view>

#include "FWParser.h"

class FWClass;

class FWIniParser : public FWParser {
 public:
  // version: the version a text must carry, such as "3.0"; with an empty one
  // no version line is written and a text must carry none.
  explicit FWIniParser(std::string version);

  std::string Write(const FWObjectList& objects) override;
  void Read(FWObjectList& objects, std::string_view text) override;

 private:
  // Appends the section of object, its member lines and the sections of the
  // objects in its member objects.
  void WriteObject(std::string& out, FWObject& object, const std::string& section);
  // Checks the version line and moves past it; throws when it is missing or
  // carries another version.
  void ReadVersion();
  // Reads the object that starts at the next section header belonging to
  // parentSection (any header when parentSection is empty); null when the
  // text holds none there.
  std::unique_ptr<FWObject> ReadObject(std::string parentSection);
  // Sets the member named in an assignment line.
  void ReadAssignment(const std::string& line, FWClass* cls, FWObject* object);
  [[noreturn]] void ThrowParseError(const std::string& line) const;
};
