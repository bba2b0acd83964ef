// The list information dialog: the statistics of a list, their values lined
// up at one tab stop.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/textctrl.h>

#include <string>

#include "FWFileTestSupport.h"
#include "ValidatorGridTable.h"
#include "ValidatorInfoDialog.h"
#include "gui/GuiTestSupport.h"
#include "wxGUIApplication.h"
#include "wxtools.h"

namespace {

using FWFileTestSupport::TempFolder;
using FWFileTestSupport::WriteBytes;

// The statistics of a list, as the window shows them after loading it.
std::string StatisticsOf(const std::string& bytes) {
  TempFolder folder;
  const std::string list = folder / "numbers.csv";
  WriteBytes(list, bytes);
  ValidatorGridTable table;
  FWNotification error;
  // EXPECT_TRUE rather than ASSERT_TRUE, since gtest's ASSERT macros only work in functions
  // returning void; a failed load is reported and the table's statistics are still returned.
  EXPECT_TRUE(table.Load(list, error)) << error.GetMessage();
  return table.GetStatisticsText();
}

TEST(ValidatorInfoDialog, TheValuesLineUpAtOneTabStop) {
  guitest::GuardDialogs();
  // Both statistics texts are built here, each from its own temporary list, before any dialog
  // exists.
  const struct {
    const char* what;
    std::string statistics;
  } cases[] = {
      {"a list with header and columns",
       StatisticsOf(
           "Phone;Country;Locale\r\n+49 30 1111111;DE;de_DE\r\n+49 30 1111111;DE;de_DE\r\n")},
      {"an empty list", StatisticsOf("")},
  };
  // Each case gets a fresh dialog, which is destroyed at the end of the pass.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto* dialog = new ValidatorInfoDialog(nullptr, wxID_ANY, "Phone List Info", wxDefaultPosition,
                                           wxDefaultSize, wxDEFAULT_DIALOG_STYLE);
    wxTextCtrl* text = dialog->GetText();
    text->SetValue(FromUtf8(c.statistics));
    dialog->Show();
    // The dialog must be on screen and laid out before character positions are turned into
    // coordinates.
    guitest::RunUntil([&] { return dialog->IsShownOnScreen(); });
    guitest::ProcessPending();

    // Where the first character after the TAB of each line is drawn.
    int valueX = -1;
    int lines = 0;
    for (int line = 0; line < text->GetNumberOfLines(); ++line) {
      const wxString content = text->GetLineText(line);
      const int tab = content.Find('\t');
      // Lines without a TAB, such as headings or blank lines, are neither measured nor counted.
      if (tab == wxNOT_FOUND) continue;
      ++lines;
      // The character right after the TAB is compared with the TAB itself, so key.x < value.x
      // means the TAB takes up width.
      const long position = text->XYToPosition(tab + 1, line);
      const wxPoint value = text->PositionToCoords(position);
      const wxPoint key = text->PositionToCoords(text->XYToPosition(tab, line));
      EXPECT_LT(key.x, value.x) << content.utf8_str();
      // The first tabbed line sets the reference x, and every later line must match it exactly.
      if (valueX < 0) valueX = value.x;
      EXPECT_EQ(value.x, valueX) << content.utf8_str();
    }
    // Even the empty list must give at least nine key and value lines.
    EXPECT_GE(lines, 9);
    // A top-level window's Destroy is deferred, so pending events are handled to finish deleting
    // it before the next case.
    dialog->Destroy();
    guitest::ProcessPending();
  }
}

// The statistics take a fixed width; a longer title, as a translation may
// have, widens the dialog so that its caption shows it whole.
TEST(ValidatorInfoDialog, IsAsWideAsItsTitleNeeds) {
  guitest::GuardDialogs();
  // Zero means no width is recorded yet: the first title records its width, and the longer second
  // title must give a strictly wider dialog.
  int shortWidth = 0;
  for (const wxString& title :
       {wxString("Phone List Info"),
        wxString::FromUTF8("Informations d\u00e9taill\u00e9es sur la liste de num\u00e9ros de "
                           "t\u00e9l\u00e9phone charg\u00e9e")}) {
    SCOPED_TRACE(title.utf8_string());
    auto* dialog = new ValidatorInfoDialog(nullptr, wxID_ANY, title, wxDefaultPosition,
                                           wxDefaultSize, wxDEFAULT_DIALOG_STYLE);
    const int width = dialog->GetSize().GetWidth();
    // The dialog must be at least as wide as CaptionWidth says its title needs.
    EXPECT_GE(width, CaptionWidth(dialog, title));
    if (shortWidth == 0) {
      shortWidth = width;
    } else {
      EXPECT_GT(width, shortWidth);
    }
    dialog->Destroy();
    guitest::ProcessPending();
  }
}

// The Copy button puts the whole text on the clipboard.
TEST(ValidatorInfoDialog, CopyPutsTheWholeTextOnTheClipboard) {
  guitest::GuardDialogs();
  const std::string statistics =
      StatisticsOf("Phone;Country\r\n+49 30 1111111;DE\r\n+49 30 1111111;DE\r\n");
  auto* dialog = new ValidatorInfoDialog(nullptr, wxID_ANY, "Phone List Info", wxDefaultPosition,
                                         wxDefaultSize, wxDEFAULT_DIALOG_STYLE);
  dialog->GetText()->SetValue(FromUtf8(statistics));
  dialog->Show();
  {
    // The clipboard is seeded with a different text, so a Copy that does nothing can't pass; each
    // locker scope opens and closes the clipboard.
    wxClipboardLocker clipboard;
    wxTheClipboard->SetData(new wxTextDataObject("before"));
  }
  auto* copy = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_COPY));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetLabel(), "&Copy");
  // The button event goes straight to the button's handler, which is what a click would do.
  wxCommandEvent press(wxEVT_BUTTON, wxID_COPY);
  press.SetEventObject(copy);
  copy->GetEventHandler()->ProcessEvent(press);
  wxString copied;
  {
    wxClipboardLocker clipboard;
    wxTextDataObject data;
    ASSERT_TRUE(wxTheClipboard->GetData(data));
    copied = data.GetText();
  }
  // The copy must match the statistics byte for byte after the UTF-8 round trip.
  EXPECT_EQ(ToUtf8(copied), statistics);
  dialog->Destroy();
  guitest::ProcessPending();
}

}  // namespace
