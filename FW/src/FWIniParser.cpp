#include "FWIniParser.h"

#include "FWClass.h"
#include "FWLogStream.h"
#include "FWStringUtils.h"

namespace {

constexpr std::string_view kVersionKey = "FileVersion=";

bool IsIgnored(std::string_view line) {
  return line.empty() || line.front() == ';' || line.front() == '#' || line.front() == '\r';
}

// A value as it goes between the quotes of its line: line breaks become
// blanks and runs of blanks collapse into one, so the value stays on one line.
std::string ValueText(std::string text) {
  FWStringUtils::ReplaceAll(text, "\r", " ");
  FWStringUtils::ReplaceAll(text, "\n", " ");
  while (FWStringUtils::ReplaceAll(text, "  ", " ") > 0) {
  }
  return text;
}

// The class name of a section: the part after its last backslash.
std::string SectionClassName(const std::string& section) {
  const size_t last = section.rfind('\\');
  return last == std::string::npos ? section : section.substr(last + 1);
}

FWClass& ClassOf(const FWObject& object) {
  FWClass* cls = object.GetClass();
  FW_CHECK(cls != nullptr);
  return *cls;
}

}  // namespace

FWIniParser::FWIniParser(std::string version) : FWParser(std::move(version)) {}

// ---- Writing ----

std::string FWIniParser::Write(const FWObjectList& objects) {
  std::string out;
  if (!version.empty()) out.append(kVersionKey).append(version) += '\n';
  for (const auto& object : objects) WriteObject(out, *object, ClassOf(*object).name);
  return out;
}

void FWIniParser::WriteObject(std::string& out, FWObject& object, const std::string& section) {
  const FWClass& cls = ClassOf(object);
  out += "\n[" + section + "]\n\n";

  const std::unique_ptr<FWObject> defaults = object.NewInstance();
  for (const FWMember* member : cls.AllMembers()) {
    if (!member->IsPersisted()) continue;
    const std::string text = ValueText(member->ToString(object, converter));
    if (text == ValueText(member->ToString(*defaults, converter))) continue;
    out += member->name + "=\"" + text + "\"\n";
  }

  for (const FWMemberObject* memberObject : cls.AllMemberObjects()) {
    if (!memberObject->IsPersisted()) continue;
    const std::unique_ptr<VirtualAccessor> end = memberObject->End(object);
    for (std::unique_ptr<VirtualAccessor> it = memberObject->Begin(object); !it->IsSame(*end);
         it->increment()) {
      FWObject& child = *it->get();
      WriteObject(out, child, section + "\\" + memberObject->name + "\\" + ClassOf(child).name);
    }
  }
}

// ---- Reading ----

void FWIniParser::Read(FWObjectList& objects, std::string_view text) {
  objects.clear();
  StartReading(text);
  ReadVersion();
  while (std::unique_ptr<FWObject> object = ReadObject({})) objects.push_back(std::move(object));
}

void FWIniParser::ReadVersion() {
  fileVersion.clear();
  while (!AtEnd() && IsIgnored(FWStringUtils::Trim(PeekLine()))) ConsumeLine();
  if (AtEnd()) return;  // nothing but comments: no objects

  const std::string line = FWStringUtils::Trim(PeekLine());
  if (line.find(kVersionKey) == std::string::npos) {
    // Without an expected version the first line is already data.
    if (version.empty()) return;
    FW_THROW(FWEOperationFailed, "parse", "version not supported");
  }
  fileVersion = FWStringUtils::Unquote(FWStringUtils::Trim(line.substr(line.find('=') + 1)));
  if (fileVersion != version) FW_THROW(FWEOperationFailed, "parse", "version not supported");
  ConsumeLine();
}

// A header that names the current section again starts the next object of
// the same kind; a header outside parentSection belongs to an outer level.
// Both end the object without being consumed.
std::unique_ptr<FWObject> FWIniParser::ReadObject(std::string parentSection) {
  std::string currentSection;
  FWClass* cls = nullptr;
  std::unique_ptr<FWObject> object;
  while (!AtEnd()) {
    const std::string line = FWStringUtils::Trim(PeekLine());
    if (IsIgnored(line)) {
      ConsumeLine();
      continue;
    }
    if (line.front() != '[') {
      ReadAssignment(line, cls, object.get());
      ConsumeLine();
      continue;
    }

    const size_t close = line.find(']');
    if (close == std::string::npos) ThrowParseError(line);
    const std::string name = line.substr(1, close - 1);
    // An empty name would end the reading silently and lose the sections
    // after it; it names no class.
    if (name.empty()) ThrowParseError(line);
    if (name == currentSection) break;
    currentSection = name;
    // Only the object's own header and those of the objects it holds belong
    // here. (A plain substring test would take the header of a class whose
    // name contains this one's, [BigOrder] after [Order], for a member object
    // of the Order and fail on it.)
    if (!parentSection.empty() && name != parentSection &&
        !name.starts_with(parentSection + '\\')) {
      break;
    }

    if (parentSection.empty() || name == parentSection) {
      // The header of the object itself.
      cls = FWClassRegistry::FindClass(SectionClassName(name));
      if (cls == nullptr) ThrowParseError(line);
      object = cls->CreateObject();
      FW_CHECK(object != nullptr);
      object->Clear();
      ConsumeLine();
      parentSection = name;
      continue;
    }

    // The header of an object held by a member object of this object, named
    // between the last two backslashes.
    const size_t last = name.rfind('\\');
    const size_t before =
        last == std::string::npos || last == 0 ? std::string::npos : name.rfind('\\', last - 1);
    if (before == std::string::npos || cls == nullptr) ThrowParseError(line);
    const FWMemberObject* memberObject =
        cls->FindMemberObject(name.substr(before + 1, last - before - 1));
    if (memberObject == nullptr || !memberObject->IsPersisted()) ThrowParseError(line);
    if (std::unique_ptr<FWObject> child = ReadObject(name)) {
      memberObject->End(*object)->insert(std::move(child));
    }
    currentSection = parentSection;
  }
  return object;
}

void FWIniParser::ReadAssignment(const std::string& line, FWClass* cls, FWObject* object) {
  const size_t equals = line.find('=');
  if (equals == std::string::npos) ThrowParseError(line);
  const std::string key = FWStringUtils::Trim(line.substr(0, equals));
  const FWMember* member = cls != nullptr ? cls->FindMember(key) : nullptr;
  if (member == nullptr || !member->IsPersisted()) {
    FWLogStream::Instance().Log(
        FWNotification("Invalid configuration option (" + key + ")", 0, FWNotification::Error));
    return;
  }
  const std::string value = FWStringUtils::Unquote(FWStringUtils::Trim(line.substr(equals + 1)));
  member->FromString(*object, value, converter);
}

void FWIniParser::ThrowParseError(const std::string& line) const {
  FW_THROW(FWEOperationFailed, "parse", "parse error: " + line);
}
