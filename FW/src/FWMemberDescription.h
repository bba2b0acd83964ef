#pragma once
// FWMemberDescription: what every member descriptor records about its member,
// whether the member holds a value (FWMember) or other objects
// (FWMemberObject). Thread rules: as the descriptors that carry it.

#include "FWType.h"

class FWClass;

struct FWMemberDescription {
  // The storage mode under which INI persistence reads and writes a member.
  static constexpr int kStoragePersisted = 2;

  FWMemberDescription(FWString name, FWClass* owner, FWString typeName, FWVariable<int> storage,
                      FWVariable<bool> flag);

  // Every field equal.
  bool SameDescription(const FWMemberDescription& other) const;
  // Whether INI persistence reads and writes the member: storage 2 or null.
  bool IsPersisted() const;

  FWString caption;      // short label
  FWString description;  // long explanatory text
  FWString name;         // the key in files and lookups
  FWVariable<bool> flag;
  FWVariable<int> storage;
  FWString typeName;  // "FWString" or "FWInteger" for values
  FWClass* owner;     // the declaring class; not owned
};
