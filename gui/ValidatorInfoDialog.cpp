#include "ValidatorInfoDialog.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/math.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/tokenzr.h>

#include <algorithm>

#include "wxtools.h"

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
  text->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { LineUpValues(); });
  auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
  sizer->Add(buttonRow, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 12);
  auto* copy = new wxButton(this, wxID_COPY, _("&Copy"), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, "copy");
  buttonRow->Add(copy, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
  copy->Bind(wxEVT_BUTTON, &ValidatorInfoDialog::OnCopy, this);
  auto* close = new wxButton(this, wxID_OK, _("Close"), wxDefaultPosition, wxDefaultSize, 0,
                             wxDefaultValidator, "button");
  buttonRow->Add(close, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 8);
  // Escape and the close box hide the window as Close does.
  SetEscapeId(wxID_OK);
  // Enter closes the dialog, as the only button promises.
  close->SetDefault();
  close->SetFocus();
  SetMinSize(GetSize());
  // 352 by 272 pixels hold the statistics in a 13-pixel font; a taller
  // desktop font gets a proportionally larger dialog, and a longer title a
  // wider one.
  const double scale = std::max(1.0, GetCharHeight() / 13.0);
  SetSize(std::max(static_cast<int>(352 * scale), CaptionWidth(this, title)),
          static_cast<int>(272 * scale));
  Centre(wxBOTH);
}

void ValidatorInfoDialog::LineUpValues() {
  int widestKey = 0;
  wxStringTokenizer lines(text->GetValue(), "\n");
  while (lines.HasMoreTokens()) {
    const wxString line = lines.GetNextToken();
    if (line.Find('\t') != wxNOT_FOUND) {
      widestKey = std::max(widestKey, text->GetTextExtent(line.BeforeFirst('\t')).GetWidth());
    }
  }
  // Tab stops are given in tenths of a millimetre; a space's width keeps
  // the longest key from touching its value.
  const int stop = widestKey + text->GetTextExtent(" ").GetWidth();
  wxArrayInt stops;
  stops.Add(wxRound(stop * 254.0 / text->GetDPI().GetWidth()));
  wxTextAttr style;
  style.SetTabs(stops);
  text->SetStyle(0, text->GetLastPosition(), style);
}

void ValidatorInfoDialog::OnCopy(wxCommandEvent&) {
  wxClipboardLocker clipboard;
  if (!clipboard) return;
  wxTheClipboard->SetData(new wxTextDataObject(text->GetValue()));
}
