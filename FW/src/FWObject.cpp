/*
 * Defaults for the base of the reflective model: Assign copies nothing, Equals answers true so
 * derived Equals can chain to it, CastFrom passes the pointer through, GetClass answers null and
 * Validate adds no message.
 */
#include "FWObject.h"

void FWObject::Assign(const FWObject&) {}

bool FWObject::Equals(const FWObject&) const { return true; }

const FWObject* FWObject::CastFrom(const FWObject* object) const { return object; }

FWObject* FWObject::CastFrom(FWObject* object) const { return object; }

void FWObject::Clear() {}

FWClass* FWObject::GetClass() const { return nullptr; }

void FWObject::Validate(FWNotificationList&) const {}
