#include "ValidatorInfoDialog.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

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
  buttonRow->Add(new wxButton(this, wxID_OK, "Close", wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "button"),
                 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
  SetMinSize(GetSize());
  SetSize(352, 272);
  Centre(wxBOTH);
}
