#include "ValidatorGrid.h"

#include <wx/dcclient.h>
#include <wx/settings.h>

#include <algorithm>

wxBEGIN_EVENT_TABLE(ValidatorGrid, wxGrid)
  EVT_KEY_DOWN(ValidatorGrid::OnKeyDown)
  EVT_SIZE(ValidatorGrid::OnSize)
wxEND_EVENT_TABLE()

ValidatorGrid::ValidatorGrid(wxWindow* parent, wxWindowID id, const wxPoint& position,
                             const wxSize& size, long style, const wxString& name)
    : wxGrid(parent, id, position, size, style, name) {
  SetCellHighlightPenWidth(0);
  // The cell area takes the keyboard focus. On GTK the grid's own window
  // would take it too, right after the cells, so TAB would stop there once
  // before leaving the grid.
  SetCanFocus(false);
}

int ValidatorGrid::LineHeight(wxWindow* window, const wxFont& font) {
  wxClientDC dc(window);
  dc.SetFont(font);
  return std::max(17, dc.GetCharHeight() + 4);
}

void ValidatorGrid::Setup(wxGridTableBase* table, const wxFont& labelFont) {
  SetTable(table, true, wxGridSelectCells);
  EnableEditing(false);
  SetCellHighlightPenWidth(0);
  const int lineHeight = std::max(LineHeight(this, labelFont), LineHeight(this, GetDefaultCellFont()));
  SetDefaultColSize(64, false);
  SetDefaultRowSize(lineHeight, false);
  SetColLabelAlignment(wxALIGN_LEFT, wxALIGN_CENTER_VERTICAL);
  SetColLabelSize(lineHeight);
  SetLabelFont(labelFont);
  SetRowLabelAlignment(wxALIGN_RIGHT, wxALIGN_CENTER_VERTICAL);
  SetRowLabelSize(64);
  EnableDragColSize(false);
  EnableDragGridSize(false);
  EnableDragRowSize(false);
  SetScrollRate(1, lineHeight);
  SetSelectionMode(wxGridSelectRows);
}

void ValidatorGrid::OnKeyDown(wxKeyEvent& event) {
  switch (event.GetKeyCode()) {
    case WXK_TAB:
      Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward
                                 : wxNavigationKeyEvent::IsForward);
      return;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
      DisableCellEditControl();
      MoveCursorDown(event.ShiftDown());
      return;
    default:
      event.Skip();
  }
}

void ValidatorGrid::OnSize(wxSizeEvent& event) {
  DisableCellEditControl();
  int yStep = 0;
  GetScrollPixelsPerUnit(nullptr, &yStep);
  SetScrollRate(1, yStep);

  wxClientDC dc(this);
  const wxFont font = GetLabelFont();
  dc.SetFont(font.IsOk() ? font : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  auto width = [&dc](const wxString& text) { return dc.GetTextExtent(text).GetWidth() + 8; };
  const int labelWidth = width("999999");
  const int resultWidth = width("Need Online Validate");
  const int countryWidth = width("Country");
  const int phoneWidth = std::max(width("Phone Number"),
                                  GetClientSize().GetWidth() - labelWidth - resultWidth -
                                      countryWidth);
  SetRowLabelSize(labelWidth);
  SetColSize(0, resultWidth);
  SetColSize(1, countryWidth);
  SetColSize(2, phoneWidth);
  event.Skip();
}
