#pragma once
// Registration of the program's reflective classes with the class registry
// (FWClass.h), done once during start-up before the classes are used.

// Registers ValidatorPreferences with its six members. A second call throws
// FWEInternal and leaves the first registration as it was.
void RegisterPreferencesClass();
