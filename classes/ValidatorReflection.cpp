#include "ValidatorReflection.h"

#include "FWClass.h"
#include "ValidatorPreferences.h"

void RegisterPreferencesClass() {
  using Class = FWTypedClass<ValidatorPreferences>;
  FW_CHECK(Class::Instance() == nullptr);
  auto& cls = FWClassRegistry::Register(
      std::make_unique<Class>("ValidatorPreferences", "FWObject", "Control Information", ""));

  auto& proxy = cls.AddMember<FWString>("CheckForUpdatesProxy", "FWString",
                                        &ValidatorPreferences::GetCheckForUpdatesProxy,
                                        &ValidatorPreferences::SetCheckForUpdatesProxy);
  proxy.caption = "HTTP Proxy";
  proxy.description =
      "An HTTP proxy can be used to fetch Zentrix update information. Leave this setting "
      "empty when not using a proxy.";
  cls.AddMember<FWString>("FilePath", "FWString", &ValidatorPreferences::GetFilePath,
                          &ValidatorPreferences::SetFilePath);
  cls.AddMember<FWVariable<int>>("MainFormHeight", "FWInteger",
                                 &ValidatorPreferences::GetMainFormHeight,
                                 &ValidatorPreferences::SetMainFormHeight)
      .caption = "Control Information";
  cls.AddMember<FWVariable<int>>("MainFormWidth", "FWInteger",
                                 &ValidatorPreferences::GetMainFormWidth,
                                 &ValidatorPreferences::SetMainFormWidth)
      .caption = "Control Information";
  cls.AddMember<FWVariable<int>>("State", "FWInteger", &ValidatorPreferences::GetState,
                                 &ValidatorPreferences::SetState)
      .caption = "Control Information";
  cls.AddMember<FWVariable<int>>("TipIndex", "FWInteger", &ValidatorPreferences::GetTipIndex,
                                 &ValidatorPreferences::SetTipIndex)
      .caption = "Control Information";
}
