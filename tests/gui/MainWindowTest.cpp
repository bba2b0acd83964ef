// The main window in a real window: construction, commands from the menu and
// the toolbar, loading, views, saving and closing.
#include <gtest/gtest.h>
#include <wx/testing.h>

#include "gui/GuiTestSupport.h"
#include "ValidatorGrid.h"
#include "ValidatorGridTable.h"

namespace {

TEST(MainWindow, OpensWithTheProductNameAndNoList) {
  MainWindow* window = guitest::OpenMainWindow();
  EXPECT_EQ(window->GetTitle(), "Tarnwick");
  EXPECT_EQ(window->GetGrid()->GetNumberRows(), 0);
  EXPECT_EQ(window->GetStatusBar()->GetStatusText(0), "Ready.");
  guitest::CloseWindow(window);
}

}  // namespace
