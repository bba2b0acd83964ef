/*
 * Builds a hidden panel with a text field, Previous and Next buttons, a status text and a close
 * button, and reports every search through the find callback. Each edit restarts a one-shot timer,
 * so the search from the row shown runs only once typing has paused. Enter, Shift+Enter and the
 * buttons step to the next or previous match at once.
 */
#include "FindBar.h"

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

FindBar::FindBar(wxWindow* parent, wxWindow* list, std::function<void(Step step)> find)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "findbar"),
      list(list),
      find(std::move(find)),
      typingTimer(this) {
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  sizer->Add(new wxStaticText(this, wxID_ANY, _("Find:")), 0,
             wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 6);
  // wxTE_PROCESS_ENTER makes Enter a key event of the field, so OnKeyDown sees it instead of a
  // dialog default button.
  field = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(240, -1),
                         wxTE_PROCESS_ENTER, wxDefaultValidator, "findtext");
  sizer->Add(field, 0, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM, 3);
  auto* previous = new wxButton(this, wxID_ANY, _("Previous"));
  auto* next = new wxButton(this, wxID_ANY, _("Next"));
  sizer->Add(previous, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
  sizer->Add(next, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 3);
  status = new wxStaticText(this, wxID_ANY, wxString());
  sizer->Add(status, 1, wxALIGN_CENTER_VERTICAL | wxLEFT, 12);
  auto* close =
      new wxBitmapButton(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_CLOSE, wxART_BUTTON),
                         wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
  close->SetToolTip(_("Close the find bar (Escape)"));
  sizer->Add(close, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 3);
  SetSizer(sizer);

  field->Bind(wxEVT_TEXT, &FindBar::OnText, this);
  field->Bind(wxEVT_KEY_DOWN, &FindBar::OnKeyDown, this);
  previous->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { this->find(Step::Previous); });
  next->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { this->find(Step::Next); });
  close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });
  Bind(wxEVT_TIMER, &FindBar::OnTypingPaused, this, typingTimer.GetId());
  Hide();
}

void FindBar::Open() {
  if (!IsShown()) {
    Show();
    // The parent has to lay out again to make room for the bar that was hidden until now.
    GetParent()->Layout();
  }
  field->SetFocus();
  field->SelectAll();
}

void FindBar::Close() {
  // The timer is stopped even when the bar is already hidden, so a pending search cannot run after
  // closing.
  typingTimer.Stop();
  if (!IsShown()) return;
  // The focus goes back to the list before the bar is hidden.
  list->SetFocus();
  Hide();
  GetParent()->Layout();
}

wxString FindBar::GetText() const { return field->GetValue(); }

void FindBar::ShowNotFound(bool notFound) {
  status->SetLabel(notFound ? _("Not found") : wxString());
}

wxString FindBar::GetStatus() const { return status->GetLabel(); }

void FindBar::OnText(wxCommandEvent&) {
  ShowNotFound(false);
  // For example, if "555" is typed with gaps under 150 ms, one FromCurrent search runs 150 ms
  // after the last key.
  typingTimer.StartOnce(kTypingPause);
}

void FindBar::OnKeyDown(wxKeyEvent& event) {
  switch (event.GetKeyCode()) {
    case WXK_ESCAPE:
      Close();
      return;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      // Stopping the timer keeps a pending FromCurrent search from following the step.
      typingTimer.Stop();
      find(event.ShiftDown() ? Step::Previous : Step::Next);
      return;
    default:
      // Other keys go on to the field for normal editing.
      event.Skip();
  }
}

void FindBar::OnTypingPaused(wxTimerEvent&) { find(Step::FromCurrent); }
