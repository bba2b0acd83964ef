#pragma once
// ValidatorInfoDialog: the statistics of a loaded list in a read-only,
// non-wrapping text, whose lines can be selected and copied, with a Copy
// button that copies all of them and a Close button. Each line is a key, a
// TAB and a value; the values line up at one tab stop right of the longest
// key. Shown beside the main window without blocking it: Close, Escape and
// the close box hide it, to be shown again.
//
// GUI thread only.

#include <wx/dialog.h>

class wxTextCtrl;

class ValidatorInfoDialog : public wxDialog {
 public:
  ValidatorInfoDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                      const wxPoint& position, const wxSize& size, long style);

  // The text control that shows the statistics; owned by the dialog.
  wxTextCtrl* GetText() const { return text; }

 private:
  // Sets the tab stop for the text just put in.
  void LineUpValues();
  // Puts the whole text on the clipboard.
  void OnCopy(wxCommandEvent& event);

  wxTextCtrl* text = nullptr;
};
