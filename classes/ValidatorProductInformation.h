#pragma once
// The product's entries of the product information: the maker's home page,
// support address, download page, update URL and the copyright-and-contact
// block of the about dialog. The addresses are build settings (the CMake
// cache variables TARNWICK_WEB_HOST, TARNWICK_UPDATE_URL and
// TARNWICK_SUPPORT_ADDRESS).
//
// Register the hook once at start-up, before the product information is
// first used:  FWVersion::SetProductHook(&AddProductInformation);

#include <string>

class FWVersion;

// Adds HomePageURL, SupportURL, DownloadURL, UpdateURL and CompanyHTML to
// version, which is being built and already holds the version data.
void AddProductInformation(FWVersion& version);

// What --version prints: the product's name and file version, then the
// versions of the libraries its results depend on, one per line.
std::string VersionLines();
