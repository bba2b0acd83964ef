#include "ValidatorLibraryMetadata.h"

#include <cstddef>

// Declared by the library in a header it does not install.
namespace i18n::phonenumbers {
int metadata_size();
const void* metadata_get();
}  // namespace i18n::phonenumbers

std::string_view ValidatorLibraryMetadata() {
  return std::string_view(static_cast<const char*>(i18n::phonenumbers::metadata_get()),
                          static_cast<size_t>(i18n::phonenumbers::metadata_size()));
}
