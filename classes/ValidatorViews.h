#pragma once
// The four views of a list, defined once: the selector that picks a view's
// records, the name a saved view goes by, the word tarnwick-cli takes for it
// and the id of the window's View command that shows it. The window, the
// command-line tool and the model look a view up here.

#include <array>
#include <cstdint>
#include <string_view>

#include "ValidatorSelectors.h"

enum class ValidatorView : uint8_t { All, BadNumbers, Duplicates, NeedValidate };

struct ValidatorViewInfo {
  ValidatorView view;
  int commandId;          // the main window's View command
  std::string_view name;  // as in the save dialog's title, such as "Bad Addresses"
  std::string_view word;  // on tarnwick-cli's command line, such as "bad"
  const ValidatorPhoneNumberSelector& selector;
};

// The views in the order of the View menu.
const std::array<ValidatorViewInfo, 4>& ValidatorViews();
const ValidatorViewInfo& ValidatorViewInfoOf(ValidatorView view);
// The view shown by a View command, or null for any other command id.
const ValidatorViewInfo* ValidatorViewOfCommand(int commandId);
// The view a command-line word names, or null for any other word.
const ValidatorViewInfo* ValidatorViewNamed(std::string_view word);
