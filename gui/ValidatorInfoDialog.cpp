#include "ValidatorInfoDialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <algorithm>

ValidatorInfoDialog::ValidatorInfoDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                                         const wxPoint& position, const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style, "dialog") {
  SetExtraStyle(GetExtraStyle() | wxWS_EX_BLOCK_EVENTS);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  SetSizer(sizer);
  text = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                        wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL | wxTE_DONTWRAP,
                        wxDefaultValidator, "text");
  sizer->Add(text, 1, wxEXPAND | wxALL, 12);
  auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
  sizer->Add(buttonRow, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 12);
  auto* close = new wxButton(this, wxID_OK, "Close", wxDefaultPosition, wxDefaultSize, 0,
                             wxDefaultValidator, "button");
  buttonRow->Add(close, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
  // Enter closes the dialog, as the only button promises.
  close->SetDefault();
  close->SetFocus();
  SetMinSize(GetSize());
  // 352 by 272 pixels hold the statistics in a 13-pixel font; a taller
  // desktop font gets a proportionally larger dialog.
  const double scale = std::max(1.0, GetCharHeight() / 13.0);
  SetSize(static_cast<int>(352 * scale), static_cast<int>(272 * scale));
  Centre(wxBOTH);
}
