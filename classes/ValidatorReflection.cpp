/*
 * Describes ValidatorPreferences to the class registry, so that its values are reached by member
 * name. Each member pairs a name and a type name with the preferences' getter and setter. The
 * class is registered first, and its members are then added through the returned registration. The
 * recent-list members are expanded from kRecentListCount at compile time.
 */
#include "ValidatorReflection.h"

#include <string>
#include <utility>

#include "FWClass.h"
#include "ValidatorPreferences.h"

namespace {

// RecentList1 ... RecentList8, one member per entry of the recent lists.
template <size_t... I>
void AddRecentListMembers(FWTypedClass<ValidatorPreferences>& cls, std::index_sequence<I...>) {
  (cls.AddMember<FWString>("RecentList" + std::to_string(I + 1), "FWString",
                           &ValidatorPreferences::GetRecentList<I>,
                           &ValidatorPreferences::SetRecentList<I>),
   ...);
}

}  // namespace

void RegisterPreferencesClass() {
  using Class = FWTypedClass<ValidatorPreferences>;
  // Checked before registering, so a second call stops before a class of the same name is added.
  FW_CHECK(Class::Instance() == nullptr);
  // The registry takes ownership of the class and returns a reference to it, through which every
  // member below is added.
  auto& cls = FWClassRegistry::Register(
      std::make_unique<Class>("ValidatorPreferences", "FWObject", "Control Information", ""));

  // AddMember returns the new member, so its caption and description can be set afterwards.
  auto& proxy = cls.AddMember<FWString>("CheckForUpdatesProxy", "FWString",
                                        &ValidatorPreferences::GetCheckForUpdatesProxy,
                                        &ValidatorPreferences::SetCheckForUpdatesProxy);
  proxy.caption = "HTTP Proxy";
  proxy.description =
      "An HTTP proxy can be used to fetch Zentrix update information. Leave this setting "
      "empty when not using a proxy.";
  cls.AddMember<FWString>("FilePath", "FWString", &ValidatorPreferences::GetFilePath,
                          &ValidatorPreferences::SetFilePath);
  // The comma-operator fold adds the members in index order: the names count from 1, while the
  // getter and setter take the zero-based index.
  AddRecentListMembers(cls, std::make_index_sequence<ValidatorPreferences::kRecentListCount>());
  cls.AddMember<FWString>("SaveFolder", "FWString", &ValidatorPreferences::GetSaveFolder,
                          &ValidatorPreferences::SetSaveFolder);
  // The window's position and size, the column widths, the state and the tip index each get the
  // caption Control Information on their returned member.
  cls.AddMember<FWVariable<int>>("MainFormLeft", "FWInteger",
                                 &ValidatorPreferences::GetMainFormLeft,
                                 &ValidatorPreferences::SetMainFormLeft)
      .caption = "Control Information";
  cls.AddMember<FWVariable<int>>("MainFormTop", "FWInteger", &ValidatorPreferences::GetMainFormTop,
                                 &ValidatorPreferences::SetMainFormTop)
      .caption = "Control Information";
  cls.AddMember<FWVariable<int>>("MainFormHeight", "FWInteger",
                                 &ValidatorPreferences::GetMainFormHeight,
                                 &ValidatorPreferences::SetMainFormHeight)
      .caption = "Control Information";
  cls.AddMember<FWVariable<int>>("MainFormWidth", "FWInteger",
                                 &ValidatorPreferences::GetMainFormWidth,
                                 &ValidatorPreferences::SetMainFormWidth)
      .caption = "Control Information";
  cls.AddMember<FWString>("ColumnWidths", "FWString", &ValidatorPreferences::GetColumnWidths,
                          &ValidatorPreferences::SetColumnWidths)
      .caption = "Control Information";
  cls.AddMember<FWVariable<int>>("State", "FWInteger", &ValidatorPreferences::GetState,
                                 &ValidatorPreferences::SetState)
      .caption = "Control Information";
  cls.AddMember<FWVariable<int>>("TipIndex", "FWInteger", &ValidatorPreferences::GetTipIndex,
                                 &ValidatorPreferences::SetTipIndex)
      .caption = "Control Information";
}
