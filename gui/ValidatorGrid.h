#pragma once
// ValidatorGrid: the read-only, row-selecting grid of the main window. TAB
// leaves the grid and Enter moves down, as in a list inside a dialog; the
// Result and Country columns are as wide as their widest expected text and
// the Phone Number column takes the rest of the window's width.
//
// GUI thread only.

#include <wx/grid.h>

class ValidatorGrid : public wxGrid {
 public:
  ValidatorGrid(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                long style, const wxString& name);

  // The grid's settings: table, no editing, fixed sizes from the label font,
  // whole-row selection. Takes ownership of table.
  void Setup(wxGridTableBase* table, const wxFont& labelFont);

  // The height of rows and column labels: 17 pixels, or the font's line
  // height and a margin when that is taller.
  static int LineHeight(wxWindow* window, const wxFont& font);

  void OnKeyDown(wxKeyEvent& event);
  void OnSize(wxSizeEvent& event);

 private:
  wxDECLARE_EVENT_TABLE();
};
