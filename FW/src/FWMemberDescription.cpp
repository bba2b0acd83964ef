/*
 * Holds the fields every member descriptor shares, compares them all, and decides whether INI
 * persistence covers the member.
 */
#include "FWMemberDescription.h"

FWMemberDescription::FWMemberDescription(FWString name, FWClass* owner, FWString typeName,
                                         FWVariable<int> storage, FWVariable<bool> flag)
    : name(std::move(name)),
      flag(flag),
      storage(storage),
      typeName(std::move(typeName)),
      owner(owner) {}

bool FWMemberDescription::SameDescription(const FWMemberDescription& other) const {
  // owner is compared by address, so only the same class object matches.
  return caption == other.caption && description == other.description && name == other.name &&
         flag.Equal(other.flag) && storage.Equal(other.storage) && typeName == other.typeName &&
         owner == other.owner;
}

bool FWMemberDescription::IsPersisted() const {
  // A null storage counts as persisted.
  return storage.IsNull() || storage.GetValue() == kStoragePersisted;
}
