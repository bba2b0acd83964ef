/*
 * Tests the class registry and its descriptors. The test classes are registered once per process
 * under call_once. The tests then look them up by name, walk members through registered base
 * names, and read and write object fields through member descriptors. They also check the
 * exceptions and messages raised by wrong casts, null classes and a second registration. Several
 * tests register extra classes only on the first run in a process, because the registry keeps them
 * and refuses a second registration; the checks after that branch hold on every run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "FWClass.h"
#include "FWException.h"
#include "FWMember.h"
#include "FWMemberObject.h"
#include "FWObjectListMember.h"
#include "FWStringConverter.h"
#include "FWStringUtils.h"
#include "FWType.h"

namespace {

// Shared by the text tests; with it, 0x24 reads as 36 and 36 writes back as 36.
const FWStringConverter converter(FWStringConverter::Mode::Fixed);

// Registered as "TestPerson", base "FWObject": Name and Age.
class TestPerson : public FWObject {
 public:
  // NewInstance returns a default object and Clone a copy of this one; CreateObject on the
  // descriptor is checked to give a default TestEmployee.
  std::unique_ptr<FWObject> NewInstance() const override { return std::make_unique<TestPerson>(); }
  std::unique_ptr<FWObject> Clone() const override { return std::make_unique<TestPerson>(*this); }
  void Assign(const FWObject& other) override {
    // Casts other to TestPerson, with the class name for the cast's error, before either field is
    // copied; assigning an object to itself then copies nothing.
    const TestPerson& o = FWObjectCast<TestPerson>(other, "TestPerson");
    if (&o == this) return;
    name = o.name;
    age = o.age;
  }
  bool Equals(const FWObject& other) const override {
    const TestPerson& o = FWObjectCast<TestPerson>(other, "TestPerson");
    // The base part is compared first, then both fields.
    return FWObject::Equals(o) && name == o.name && age.Equal(o.age);
  }
  // Null for an object of another class; the const and non-const overloads differ only in
  // constness.
  const FWObject* CastFrom(const FWObject* object) const override {
    return dynamic_cast<const TestPerson*>(object);
  }
  FWObject* CastFrom(FWObject* object) const override { return dynamic_cast<TestPerson*>(object); }
  // Null until RegisterPerson runs, as its check relies on; after that it is the registry's
  // descriptor.
  FWClass* GetClass() const override { return FWTypedClass<TestPerson>::Instance(); }

  FWString GetName() const { return name; }
  void SetName(const FWString& value) { name = value; }
  FWVariable<int> GetAge() const { return age; }
  void SetAge(const FWVariable<int>& value) { age = value; }

 private:
  FWString name;
  FWVariable<int> age;
};

// Registered as "TestEmployee", base "TestPerson": Salary and Department.
class TestEmployee : public TestPerson {
 public:
  std::unique_ptr<FWObject> NewInstance() const override {
    return std::make_unique<TestEmployee>();
  }
  std::unique_ptr<FWObject> Clone() const override { return std::make_unique<TestEmployee>(*this); }
  FWClass* GetClass() const override { return FWTypedClass<TestEmployee>::Instance(); }

  FWVariable<int> GetSalary() const { return salary; }
  void SetSalary(const FWVariable<int>& value) { salary = value; }
  FWString GetDepartment() const { return department; }
  void SetDepartment(const FWString& value) { department = value; }

 private:
  // Starts at 1000, which CreateObjectMakesADefaultInstance reads back to show the created object
  // is default-constructed.
  FWVariable<int> salary{1000};
  FWString department;
};

// Registered as "TestOrder", base "TestOrderBase" (registered late by a
// test): Number and the member object Lines.
class TestOrder : public FWObject {
 public:
  TestOrder() = default;
  // Each line is cloned, so a copy owns its own line objects and Clone gives a deep copy.
  TestOrder(const TestOrder& other) : FWObject(other), number(other.number) {
    for (const auto& line : other.lines) lines.push_back(line->Clone());
  }
  std::unique_ptr<FWObject> NewInstance() const override { return std::make_unique<TestOrder>(); }
  std::unique_ptr<FWObject> Clone() const override { return std::make_unique<TestOrder>(*this); }
  // Empties the lines only; number keeps its value.
  void Clear() override { lines.clear(); }
  FWClass* GetClass() const override { return FWTypedClass<TestOrder>::Instance(); }

  FWVariable<int> GetNumber() const { return number; }
  void SetNumber(const FWVariable<int>& value) { number = value; }

  // Public, because the registration outside the class takes a pointer to lines for the member
  // object.
  FWVariable<int> number;
  FWObjectList lines;
};

// An object of a class without a descriptor.
class Unregistered : public FWObject {
 public:
  // It has no GetClass of its own, so its class is null, which both the GetClass test and the
  // IsKindOf null tests rely on.
  std::unique_ptr<FWObject> NewInstance() const override {
    return std::make_unique<Unregistered>();
  }
  std::unique_ptr<FWObject> Clone() const override { return std::make_unique<Unregistered>(); }
};

void RegisterPerson() {
  // Fails when TestPerson already has a descriptor. A second call therefore throws FWEInternal
  // before the registry is touched, which RegisteringAClassTwiceFailsAndKeepsTheFirst expects.
  FW_CHECK(FWTypedClass<TestPerson>::Instance() == nullptr);
  auto& cls = FWClassRegistry::Register(
      std::make_unique<FWTypedClass<TestPerson>>("TestPerson", "FWObject", "People", ""));
  // Register returns the stored descriptor, and members are added to it; the caption set here is
  // read back by RegisteredMembersCarryTheirDescription.
  cls.AddMember<FWString>("Name", "FWString", &TestPerson::GetName, &TestPerson::SetName).caption =
      "Full name";
  // The type name FWInteger is the one cast errors name, as in Cannot cast to FWInteger.
  cls.AddMember<FWVariable<int>>("Age", "FWInteger", &TestPerson::GetAge, &TestPerson::SetAge);
}

void RegisterClasses() {
  // Registers on the first SetUp only: the registry outlives each test, and registering again
  // would throw.
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterPerson();
    auto& employee = FWClassRegistry::Register(std::make_unique<FWTypedClass<TestEmployee>>(
        "TestEmployee", "TestPerson", "Staff", "Employee"));
    employee.AddMember<FWVariable<int>>("Salary", "FWInteger", &TestEmployee::GetSalary,
                                        &TestEmployee::SetSalary);
    employee.AddMember<FWString>("Department", "FWString", &TestEmployee::GetDepartment,
                                 &TestEmployee::SetDepartment);
    // TestOrderBase is not registered here, so TestOrder has only its own members until
    // BaseRegisteredLaterAddsItsMembers registers that base.
    auto& order = FWClassRegistry::Register(
        std::make_unique<FWTypedClass<TestOrder>>("TestOrder", "TestOrderBase", "Orders", ""));
    order.AddMember<FWVariable<int>>("Number", "FWInteger", &TestOrder::GetNumber,
                                     &TestOrder::SetNumber);
    // The member object gets its owning descriptor and a pointer to the lines field.
    order.AddMemberObject(
        std::make_unique<FWListMemberObject<TestOrder>>("Lines", &order, &TestOrder::lines));
  });
}

class FWClassTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterClasses(); }

  static FWClass& Class(const char* name) {
    FWClass* cls = FWClassRegistry::FindClass(name);
    // Throws instead of returning null, so a missing class fails the test with its name rather
    // than with a null dereference.
    if (cls == nullptr) throw std::logic_error(std::string("not registered: ") + name);
    return *cls;
  }
  static FWMember& Member(const char* className, const char* memberName) {
    FWMember* member = Class(className).FindMember(memberName);
    // The lookup includes registered bases, as FindMember does.
    if (member == nullptr) throw std::logic_error(std::string("no member: ") + memberName);
    return *member;
  }
};

std::vector<std::string> Names(const std::vector<FWMember*>& members) {
  std::vector<std::string> names;
  for (const FWMember* member : members) names.push_back(member->name);
  return names;
}

template <class Exception>
std::string MessageOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const Exception& e) {
    return e.GetMessage();
  }
  return "no exception";
}

}  // namespace

// Registry

TEST_F(FWClassTest, FindClassIgnoresCase) {
  // A null found means the lookup must fail. The cases cover a prefix, an extension, the empty
  // name and FWObject, which is a base name that is never registered.
  const struct {
    const char* wanted;
    const char* found;  // null: not found
  } cases[] = {
      {"TestPerson", "TestPerson"}, {"testperson", "TestPerson"}, {"TESTEMPLOYEE", "TestEmployee"},
      {"TestPerso", nullptr},       {"TestPersons", nullptr},     {"", nullptr},
      {"FWObject", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wanted);
    const FWClass* cls = FWClassRegistry::FindClass(c.wanted);
    if (c.found == nullptr) {
      EXPECT_EQ(nullptr, cls);
    } else {
      ASSERT_NE(nullptr, cls);
      EXPECT_EQ(c.found, cls->name);
    }
  }
}

TEST_F(FWClassTest, RegistryIsSortedByNameIgnoringCase) {
  std::vector<std::string> names;
  // Classes that other tests registered are included, so the order holds across every registration
  // made in the process.
  for (const auto& cls : FWClassRegistry::Classes()) names.push_back(cls->name);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const auto& a, const auto& b) {
    return FWStringUtils::LessIgnoreCase(a, b);
  }));
}

TEST_F(FWClassTest, RegisteringAClassTwiceFailsAndKeepsTheFirst) {
  FWClass& first = Class("TestPerson");

  // The typed registration fails first, then a dummy descriptor whose name differs only in case;
  // afterwards the first descriptor and its two members remain.
  try {
    RegisterPerson();
    ADD_FAILURE() << "no exception";
  } catch (const FWEInternal& e) {
    // Only the start of the message is compared: the internal error text and the file of the
    // failed check, not the line after the colon.
    const std::string prefix = "internal consistency error (tests\\FW\\FWClassTest.cpp:";
    EXPECT_EQ(prefix, e.GetMessage().substr(0, prefix.size()));
  }
  EXPECT_THROW(FWClassRegistry::Register(std::make_unique<FWDummyClass>("TESTPERSON")),
               FWEInternal);

  EXPECT_EQ(&first, FWClassRegistry::FindClass("TestPerson"));
  EXPECT_EQ(&first, FWTypedClass<TestPerson>::Instance());
  EXPECT_EQ((std::vector<std::string>{"Age", "Name"}), Names(first.AllMembers()));
}

TEST_F(FWClassTest, GetClassReturnsTheRegisteredDescriptor) {
  EXPECT_EQ(&Class("TestPerson"), TestPerson().GetClass());
  EXPECT_EQ(&Class("TestEmployee"), TestEmployee().GetClass());
  EXPECT_EQ(nullptr, Unregistered().GetClass());
  // Descriptors are objects themselves, but neither a class nor a member descriptor has a class.
  EXPECT_EQ(nullptr, Class("TestPerson").GetClass());
  EXPECT_EQ(nullptr, Member("TestPerson", "Name").GetClass());
}

TEST_F(FWClassTest, CreateObjectMakesADefaultInstance) {
  const std::unique_ptr<FWObject> object = Class("TestEmployee").CreateObject();

  const auto* employee = dynamic_cast<const TestEmployee*>(object.get());
  ASSERT_NE(nullptr, employee);
  EXPECT_EQ(1000, employee->GetSalary().GetValue());
  // A dummy descriptor has no type to construct, so CreateObject returns null.
  EXPECT_EQ(nullptr, FWDummyClass("TestPerson").CreateObject());
}

// Members

TEST_F(FWClassTest, AllMembersIncludeRegisteredBasesSortedByName) {
  // Own and base members are merged and sorted by name, not grouped by class.
  EXPECT_EQ((std::vector<std::string>{"Age", "Department", "Name", "Salary"}),
            Names(Class("TestEmployee").AllMembers()));
  // The base name "FWObject" is not registered: only its own members.
  EXPECT_EQ((std::vector<std::string>{"Age", "Name"}), Names(Class("TestPerson").AllMembers()));
}

TEST_F(FWClassTest, FindMemberIgnoresCaseAndSearchesBases) {
  FWClass& employee = Class("TestEmployee");
  const struct {
    const char* wanted;
    const char* found;
  } cases[] = {
      {"salary", "Salary"}, {"NAME", "Name"}, {"Age", "Age"},     {"Ag", nullptr},
      {"Ages", nullptr},    {"", nullptr},    {"Lines", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wanted);
    const FWMember* member = employee.FindMember(c.wanted);
    if (c.found == nullptr) {
      EXPECT_EQ(nullptr, member);
    } else {
      ASSERT_NE(nullptr, member);
      EXPECT_EQ(c.found, member->name);
    }
  }
  // A base does not see the members of a class derived from it.
  EXPECT_EQ(nullptr, Class("TestPerson").FindMember("salary"));
}

TEST_F(FWClassTest, RegisteredMembersCarryTheirDescription) {
  const FWMember& name = Member("TestPerson", "Name");
  EXPECT_EQ("Full name", name.caption);
  EXPECT_EQ("", name.description);
  EXPECT_EQ("FWString", name.typeName);
  EXPECT_EQ(2, name.storage.GetValue());
  EXPECT_FALSE(name.flag.GetValue());
  EXPECT_TRUE(name.IsPersisted());
  EXPECT_EQ(&Class("TestPerson"), name.owner);
  EXPECT_EQ("FWInteger", Member("TestPerson", "Age").typeName);
}

TEST_F(FWClassTest, BaseRegisteredLaterAddsItsMembers) {
  FWClass& order = Class("TestOrder");
  // Only the first run registers the base, so the member list before it is checked only then. The
  // later checks hold on every run and show that a base registered after its derived class is
  // still found.
  if (FWClassRegistry::FindClass("TestOrderBase") == nullptr) {  // first run in this process
    EXPECT_EQ(std::vector<std::string>{"Number"}, Names(order.AllMembers()));
    auto base = std::make_unique<FWDummyClass>("TestOrderBase");
    base->AddMember(std::make_unique<FWDummyMember>("Created"));
    FWClassRegistry::Register(std::move(base));
  }

  EXPECT_EQ((std::vector<std::string>{"Created", "Number"}), Names(order.AllMembers()));
  // IsKindOf follows the base name to the late-registered class too.
  EXPECT_TRUE(IsKindOf(&Class("TestOrderBase"), &order));
}

TEST_F(FWClassTest, MembersAddedToABaseLaterAppearInDerivedClasses) {
  if (FWClassRegistry::FindClass("TestGrowingBase") == nullptr) {  // first run in this process
    FWClassRegistry::Register(std::make_unique<FWDummyClass>("TestGrowingBase"));
    auto derived = std::make_unique<FWDummyClass>("TestGrowingDerived");
    derived->baseName = "TestGrowingBase";
    derived->AddMember(std::make_unique<FWDummyMember>("Own"));
    FWClassRegistry::Register(std::move(derived));
    // Walked once before the base grows.
    EXPECT_EQ(std::vector<std::string>{"Own"}, Names(Class("TestGrowingDerived").AllMembers()));
    EXPECT_EQ(nullptr, Class("TestGrowingDerived").FindMemberObject("Parts"));
    // Members added after the first walk still appear, so AllMembers and both lookups reflect the
    // base as it is now.
    Class("TestGrowingBase").AddMember(std::make_unique<FWDummyMember>("Added"));
    Class("TestGrowingBase").AddMemberObject(std::make_unique<FWDummyMemberObject>("Parts"));
  }

  const FWClass& derived = Class("TestGrowingDerived");
  EXPECT_EQ((std::vector<std::string>{"Added", "Own"}), Names(derived.AllMembers()));
  EXPECT_NE(nullptr, derived.FindMember("added"));
  EXPECT_NE(nullptr, derived.FindMemberObject("parts"));
}

TEST_F(FWClassTest, TypedMemberReadsAndWritesText) {
  TestEmployee employee;
  FWMember& name = Member("TestEmployee", "Name");
  FWMember& age = Member("TestEmployee", "Age");

  // A fresh TestEmployee has a null age, which ToString writes as empty text.
  EXPECT_TRUE(age.IsNull(employee));
  EXPECT_EQ("", age.ToString(employee, converter));
  name.FromString(employee, "Ada Lovelace", converter);
  // The converter reads 0x24 as hexadecimal, so age becomes 36, and ToString writes it back in
  // decimal.
  age.FromString(employee, "0x24", converter);

  EXPECT_EQ("Ada Lovelace", employee.GetName());
  EXPECT_EQ(36, employee.GetAge().GetValue());
  EXPECT_EQ("36", age.ToString(employee, converter));
  EXPECT_FALSE(age.IsNull(employee));

  // Empty text makes the value null again.
  age.FromString(employee, "", converter);
  EXPECT_TRUE(employee.GetAge().IsNull());
}

TEST_F(FWClassTest, TypedMemberReadsAndWritesValues) {
  TestPerson person;
  FWMember& name = Member("TestPerson", "Name");
  FWMember& age = Member("TestPerson", "Age");

  // SetValue takes a variant; SetValueFrom and GetValueInto take a typed value of the member's
  // type.
  name.SetValue(person, FWVariant(FWString("Grace")));
  age.SetValueFrom(person, FWVariable<int>(85));

  EXPECT_EQ("Grace", name.GetValue(person).As<FWString>());
  FWVariable<int> into;
  age.GetValueInto(person, into);
  EXPECT_EQ(85, into.GetValue());
  FWString nameInto;
  name.GetValueInto(person, nameInto);
  EXPECT_EQ("Grace", nameInto);

  // A string member set from a variant of another type becomes empty.
  name.SetValue(person, FWVariant(FWVariable<int>(1)));
  EXPECT_EQ("", person.GetName());
  // An empty variant makes the integer member null.
  age.SetValue(person, FWVariant());
  EXPECT_TRUE(person.GetAge().IsNull());
}

TEST_F(FWClassTest, TypedMemberRefusesObjectsOfAnotherClass) {
  TestOrder order;
  const FWMember& name = Member("TestPerson", "Name");
  FWMember& age = Member("TestPerson", "Age");
  const struct {
    const char* name;
    std::function<void()> call;
  } cases[] = {
      {"ToString", [&] { name.ToString(order, converter); }},
      {"GetValue", [&] { name.GetValue(order); }},
      {"FromString", [&] { name.FromString(order, "x", converter); }},
      {"SetValue", [&] { age.SetValue(order, FWVariant(FWVariable<int>(1))); }},
      {"IsNull", [&] { age.IsNull(order); }},
  };
  // Each accessor casts the object to the member's owning class first, so a TestOrder fails with
  // the same message on every path.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ("Cannot cast to TestPerson", MessageOf<FWEBadCast>(c.call));
  }
}

TEST_F(FWClassTest, TypedMemberRefusesValuesOfAnotherType) {
  TestPerson person;
  const FWMember& name = Member("TestPerson", "Name");
  const FWMember& age = Member("TestPerson", "Age");
  FWVariable<int> number;
  FWString text;

  // A typed value of the wrong type fails with the member's own type name.
  EXPECT_EQ("Cannot cast to FWString",
            MessageOf<FWEBadCast>([&] { name.GetValueInto(person, number); }));
  EXPECT_EQ("Cannot cast to FWString",
            MessageOf<FWEBadCast>([&] { name.SetValueFrom(person, number); }));
  EXPECT_EQ("Cannot cast to FWInteger",
            MessageOf<FWEBadCast>([&] { age.GetValueInto(person, text); }));
  // Setting the integer member from a string variant throws, unlike the string member, which
  // becomes empty when set from an integer variant.
  EXPECT_EQ("Cannot cast to FWInteger",
            MessageOf<FWEBadCast>([&] { age.SetValue(person, FWVariant(FWString("1"))); }));
}

TEST_F(FWClassTest, DummyMemberReadsEmptyAndIgnoresWrites) {
  TestPerson person;
  person.SetName("Kept");
  // A dummy member reads as null and empty text and leaves both the object and the target value
  // untouched, even though its name matches a member of the class.
  FWDummyMember dummy("Name");
  FWString value("unchanged");

  EXPECT_EQ("", dummy.ToString(person, converter));
  EXPECT_TRUE(dummy.GetValue(person).IsNull());
  EXPECT_TRUE(dummy.IsNull(person));
  dummy.FromString(person, "x", converter);
  dummy.SetValue(person, FWVariant(FWString("x")));
  dummy.SetValueFrom(person, FWString("x"));
  dummy.GetValueInto(person, value);

  EXPECT_EQ("Kept", person.GetName());
  EXPECT_EQ("unchanged", value);
}

// Descriptors as objects

TEST_F(FWClassTest, DescriptorsCannotBeInstantiatedGenerically) {
  const FWClass& cls = Class("TestPerson");
  const FWMember& member = Member("TestPerson", "Name");
  const FWMemberObject& lines = *Class("TestOrder").FindMemberObject("Lines");

  // Descriptors refuse NewInstance and Clone with a bad cast that names the descriptor's kind.
  EXPECT_EQ("Cannot cast to FWClass", MessageOf<FWEBadCast>([&] { cls.NewInstance(); }));
  EXPECT_EQ("Cannot cast to FWClass", MessageOf<FWEBadCast>([&] { cls.Clone(); }));
  EXPECT_EQ("Cannot cast to FWMember", MessageOf<FWEBadCast>([&] { member.NewInstance(); }));
  EXPECT_EQ("Cannot cast to FWMember", MessageOf<FWEBadCast>([&] { member.Clone(); }));
  EXPECT_EQ("Cannot cast to FWMemberObject", MessageOf<FWEBadCast>([&] { lines.Clone(); }));
}

TEST_F(FWClassTest, MemberAssignAndEqualsCoverEveryField) {
  const FWMember& name = Member("TestPerson", "Name");
  FWDummyMember copy("Other");
  EXPECT_FALSE(copy.Equals(name));

  // Assign copies every field, caption and owner included; changing flag alone makes the two
  // differ again.
  copy.Assign(name);

  EXPECT_TRUE(copy.Equals(name));
  EXPECT_EQ("Full name", copy.caption);
  EXPECT_EQ(name.owner, copy.owner);
  copy.flag = true;
  EXPECT_FALSE(copy.Equals(name));
  // Assigning from or comparing with an object of another kind throws instead of doing nothing or
  // answering false.
  EXPECT_EQ("Cannot cast to FWMember",
            MessageOf<FWEBadCast>([&] { copy.Assign(Class("TestPerson")); }));
  EXPECT_EQ("Cannot cast to FWMember", MessageOf<FWEBadCast>([&] { copy.Equals(TestPerson()); }));
}

TEST_F(FWClassTest, ClassAssignCopiesTextsAndFailsOnMembers) {
  FWDummyClass target("Target");
  FWDummyClass plain("Plain");
  plain.baseName = "Base";
  plain.description = "Description";
  plain.caption = "Caption";

  // Between dummy descriptors, Assign copies name, base, description and caption.
  target.Assign(plain);
  EXPECT_TRUE(target.Equals(plain));
  EXPECT_EQ("Base", target.baseName);

  // From a registered class with members it throws, and the name stays the one taken from Plain.
  EXPECT_EQ("Cannot cast to FWMember",
            MessageOf<FWEBadCast>([&] { target.Assign(Class("TestPerson")); }));
  EXPECT_EQ("Plain", target.name);
  EXPECT_FALSE(target.Equals(Class("TestPerson")));
  EXPECT_EQ("Cannot cast to FWClass", MessageOf<FWEBadCast>([&] { target.Assign(TestPerson()); }));
}

TEST_F(FWClassTest, ClassEqualsComparesMembers) {
  FWDummyClass a("Same");
  FWDummyClass b("Same");
  EXPECT_TRUE(a.Equals(b));

  a.AddMember(std::make_unique<FWDummyMember>("X"));
  EXPECT_FALSE(a.Equals(b));
  b.AddMember(std::make_unique<FWDummyMember>("X"));
  EXPECT_TRUE(a.Equals(b));
  // Members are compared field by field, so a changed caption on one side is enough to make the
  // classes differ.
  b.GetMembers()[0]->caption = "different";
  EXPECT_FALSE(a.Equals(b));

  // Clear removes the own members, and with them every lookup of X.
  a.Clear();
  EXPECT_TRUE(a.GetMembers().empty());
  EXPECT_TRUE(a.AllMembers().empty());
  EXPECT_EQ(nullptr, a.FindMember("X"));
}

// Kinds

TEST_F(FWClassTest, IsKindOfFollowsRegisteredBaseNames) {
  const FWClass* person = &Class("TestPerson");
  const FWClass* employee = &Class("TestEmployee");
  const FWDummyClass unregistered("Unregistered");

  // IsKindOf(base, derived) is true when the second is the first or reaches it through registered
  // base names; an unregistered class matches only itself.
  EXPECT_TRUE(IsKindOf(employee, employee));
  EXPECT_TRUE(IsKindOf(person, employee));
  EXPECT_FALSE(IsKindOf(employee, person));
  EXPECT_FALSE(IsKindOf(&Class("TestOrder"), employee));
  EXPECT_TRUE(IsKindOf(&unregistered, &unregistered));  // no lookup needed
  EXPECT_FALSE(IsKindOf(person, &unregistered));

  const TestEmployee employeeObject;
  const TestPerson personObject;
  // Given an object, its class decides.
  EXPECT_TRUE(IsKindOf(person, &employeeObject));
  EXPECT_FALSE(IsKindOf(employee, &personObject));
}

TEST_F(FWClassTest, IsKindOfWithoutAClassThrowsCastFromNull) {
  const FWClass* person = &Class("TestPerson");
  const Unregistered unregistered;
  const struct {
    const char* name;
    std::function<void()> call;
  } cases[] = {
      {"null class", [&] { IsKindOf(person, static_cast<const FWClass*>(nullptr)); }},
      {"null object", [&] { IsKindOf(person, static_cast<const FWObject*>(nullptr)); }},
      {"object without class", [&] { IsKindOf(person, &unregistered); }},
  };
  // A null class, a null object and an object whose class is null all throw FWECastFromNull
  // instead of answering false.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ("Illegal cast from null value", MessageOf<FWECastFromNull>(c.call));
  }
}

TEST_F(FWClassTest, IsKindOfEndsOnACycleOfBaseNames) {
  if (FWClassRegistry::FindClass("TestCycleA") == nullptr) {  // first run in this process
    // Two classes that name each other as base: the walk must stop rather than loop, answering
    // false and listing no members.
    auto first = std::make_unique<FWDummyClass>("TestCycleA");
    first->baseName = "TestCycleB";
    auto second = std::make_unique<FWDummyClass>("TestCycleB");
    second->baseName = "TestCycleA";
    FWClassRegistry::Register(std::move(first));
    FWClassRegistry::Register(std::move(second));
  }
  FWClass& a = Class("TestCycleA");

  EXPECT_FALSE(IsKindOf(&Class("TestPerson"), &a));
  EXPECT_TRUE(a.AllMembers().empty());
}

// Member objects

TEST_F(FWClassTest, MemberObjectsAreFoundIgnoringCase) {
  FWClass& order = Class("TestOrder");

  FWMemberObject* lines = order.FindMemberObject("LINES");

  ASSERT_NE(nullptr, lines);
  EXPECT_EQ("Lines", lines->name);
  EXPECT_EQ(&order, lines->owner);
  EXPECT_TRUE(lines->IsPersisted());
  // Exactly one member object, found in any case; the prefix Line is not found, and TestPerson has
  // none.
  EXPECT_EQ(1u, order.AllMemberObjects().size());
  EXPECT_EQ(nullptr, order.FindMemberObject("Line"));
  EXPECT_EQ(nullptr, Class("TestPerson").FindMemberObject("Lines"));
}

TEST_F(FWClassTest, MemberObjectAccessorsWalkAndFillTheHeldObjects) {
  TestOrder order;
  const FWMemberObject& lines = *Class("TestOrder").FindMemberObject("Lines");
  for (const char* name : {"first", "second"}) {
    auto line = std::make_unique<TestPerson>();
    line->SetName(name);
    // An End accessor inserts at the end, so the walk below sees the lines in the order they were
    // added.
    lines.End(order)->insert(std::move(line));
  }

  std::vector<std::string> walked;
  const std::unique_ptr<VirtualAccessor> end = lines.End(order);
  // The walk stops when the moving accessor is at the same position as end.
  for (auto at = lines.Begin(order); !at->IsSame(*end); at->increment()) {
    walked.push_back(dynamic_cast<TestPerson&>(*at->get()).GetName());
  }

  EXPECT_EQ((std::vector<std::string>{"first", "second"}), walked);
  // Begin on an object that is not a TestOrder throws with the owning class's name.
  EXPECT_EQ("Cannot cast to TestOrder",
            MessageOf<FWEBadCast>([&] { lines.Begin(*std::make_unique<TestPerson>()); }));
}

TEST_F(FWClassTest, DummyMemberObjectHasNullAccessors) {
  TestOrder order;
  FWDummyMemberObject dummy("Lines");

  const std::unique_ptr<VirtualAccessor> begin = dummy.Begin(order);

  // Begin and End are at the same position, so a walk is empty, and get on such an accessor
  // throws.
  EXPECT_TRUE(begin->IsSame(*dummy.End(order)));
  EXPECT_EQ("Operation get not available",
            MessageOf<FWEOperationNotAvailable>([&] { begin->get(); }));
}
