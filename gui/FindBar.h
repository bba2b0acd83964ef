#pragma once
// FindBar: the bar below the main window's grid in which the user types a
// text to find in the rows of the view. Typing looks for it from the row
// shown, Enter for the next row that has it, Shift+Enter for the previous;
// the bar tells when no row has it. Escape closes it. The bar only takes
// the text and tells what was found: the window does the looking, through
// the callback.
//
// GUI thread only.

#include <wx/panel.h>
#include <wx/timer.h>

#include <functional>

class wxStaticText;
class wxTextCtrl;

class FindBar : public wxPanel {
 public:
  // Where a search starts: at the row shown (typing), after it or before it.
  enum class Step { FromCurrent, Next, Previous };
  // How long typing pauses before the text is looked for.
  static constexpr int kTypingPause = 150;  // milliseconds

  // list: the window that has the keyboard focus once the bar is closed.
  FindBar(wxWindow* parent, wxWindow* list, std::function<void(Step step)> find);

  // Shows the bar with the keyboard focus in its text, all of it selected.
  void Open();
  // Hides the bar; what it holds stays for the next Open.
  void Close();
  wxString GetText() const;
  wxTextCtrl* GetTextField() const { return field; }
  // Tells that no row has the text, or clears that.
  void ShowNotFound(bool notFound);
  // What the bar tells now, such as "Not found"; empty when nothing.
  wxString GetStatus() const;

 private:
  void OnText(wxCommandEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnTypingPaused(wxTimerEvent& event);

  wxWindow* list;
  std::function<void(Step step)> find;
  wxTextCtrl* field = nullptr;
  wxStaticText* status = nullptr;
  wxTimer typingTimer;
};
