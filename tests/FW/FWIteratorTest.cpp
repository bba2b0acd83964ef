/*
 * Checks that NullAccessor refuses every object operation by throwing FWEOperationNotAvailable,
 * and that its IsSame holds against NullAccessors and not against an accessor of another type.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "FWException.h"
#include "FWIterator.h"

namespace {

// Its methods do nothing and IsSame always returns false, so it serves only as an accessor of a
// different type that a NullAccessor must not match.
class OtherAccessor : public VirtualAccessor {
 public:
  std::unique_ptr<VirtualAccessor> Clone() const override {
    return std::make_unique<OtherAccessor>();
  }
  void decrement() override {}
  void erase() override {}
  FWObject* get() const override { return nullptr; }
  void increment() override {}
  void insert(std::unique_ptr<FWObject>) override {}
  bool IsSame(const VirtualAccessor&) const override { return false; }
};

}  // namespace

TEST(NullAccessor, EveryOperationOnObjectsIsNotAvailable) {
  NullAccessor accessor;
  // Each operation is named as it appears in the exception message, and erase is reported as
  // delete.
  const struct {
    const char* operation;
    std::function<void()> call;
  } cases[] = {
      {"decrement", [&] { accessor.decrement(); }},
      {"delete", [&] { accessor.erase(); }},
      {"get", [&] { accessor.get(); }},
      {"increment", [&] { accessor.increment(); }},
      {"insert", [&] { accessor.insert(nullptr); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operation);
    try {
      c.call();
      ADD_FAILURE() << "did not throw";
    } catch (const FWEOperationNotAvailable& e) {
      EXPECT_EQ(std::string("Operation ") + c.operation + " not available", e.GetMessage());
      // The recorded file is the header that NullAccessor's methods throw from, written with a
      // backslash separator.
      EXPECT_EQ("src\\FWIterator.h", e.GetFile());
    }
  }
}

TEST(NullAccessor, IsSameAsAnyNullAccessorOnly) {
  NullAccessor accessor;
  const std::unique_ptr<VirtualAccessor> clone = accessor.Clone();

  EXPECT_NE(nullptr, dynamic_cast<NullAccessor*>(clone.get()));
  // Equality holds in both directions between the accessor and its clone.
  EXPECT_TRUE(accessor.IsSame(*clone));
  EXPECT_TRUE(clone->IsSame(accessor));
  EXPECT_FALSE(accessor.IsSame(OtherAccessor()));
}
