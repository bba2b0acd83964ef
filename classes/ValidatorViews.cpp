/*
 * Builds the four list views' table once, on first call, and looks entries up by view, by View
 * command id or by command-line word; the last two give null when nothing matches.
 */
#include "ValidatorViews.h"

const std::array<ValidatorViewInfo, 4>& ValidatorViews() {
  // Static, because each table entry holds a reference to its selector, which must outlive the
  // returned table.
  static const ValidatorPhoneNumberStatusSelector everyRecord;
  static const ValidatorPhoneNumberBadAddressSelector badNumbers;
  static const ValidatorPhoneNumberDuplicateSelector duplicates;
  static const ValidatorPhoneNumberStatusSelector needValidation(
      {ValidatorStatusCategory::NeedsValidation});
  static const std::array<ValidatorViewInfo, 4> views = {{
      {ValidatorView::All, 6004, "Complete", "all", everyRecord},
      {ValidatorView::BadNumbers, 6005, "Bad Addresses", "bad", badNumbers},
      {ValidatorView::Duplicates, 6006, "Duplicates", "duplicates", duplicates},
      {ValidatorView::NeedValidate, 6007, "Validate Addresses", "validate", needValidation},
  }};
  return views;
}

const ValidatorViewInfo& ValidatorViewInfoOf(ValidatorView view) {
  // Indexes by the enum's value, so the table must stay in enum order: BadNumbers, 1, gives the
  // second entry, command 6005.
  return ValidatorViews()[static_cast<size_t>(view)];
}

const ValidatorViewInfo* ValidatorViewOfCommand(int commandId) {
  for (const ValidatorViewInfo& info : ValidatorViews()) {
    if (info.commandId == commandId) return &info;
  }
  return nullptr;
}

const ValidatorViewInfo* ValidatorViewNamed(std::string_view word) {
  for (const ValidatorViewInfo& info : ValidatorViews()) {
    if (info.word == word) return &info;
  }
  return nullptr;
}
