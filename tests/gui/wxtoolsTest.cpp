// The framework's window helpers: coloured HTML pages, the HTML window that
// opens links on the desktop, the about dialog, the progress dialog with
// ShortenPath, and the bridge that carries notifications from worker threads
// into the GUI thread.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/html/htmlcell.h>
#include <wx/html/winpars.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/tooltip.h>

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "FWPublishSubscribe.h"
#include "FWThread.h"
#include "FWVersion.h"
#include "gui/GuiTestSupport.h"
#include "wxGUIApplication.h"
#include "wxtools.h"

namespace {

// The link colour that SetUp gives the application. The expected pages spell it as hex 8D C3 21,
// which is 141, 195 and 33. The about dialog's title text is checked against it too.
const wxColour kLinkColour(141, 195, 33);

// A shown frame, with the application's fonts, link colour and pictures set
// up as the main window sets them up.
class WindowTest : public ::testing::Test {
 protected:
  // Sets the link colour before the frame exists. Creates the fonts from the frame. Registers the
  // pictures before any test builds a window that shows them, such as the about dialog's logos.
  void SetUp() override {
    wxGUIApplication* app = wxGUIApplication::Get();
    ASSERT_NE(app, nullptr);
    app->SetLinkColour(kLinkColour);
    frame = new wxFrame(nullptr, wxID_ANY, "Tools");
    app->CreateFonts(frame);
    guitest::RegisterProgramImages();
    frame->Show();
  }
  // Destroy on a top-level window only schedules its deletion, so pending work is processed here
  // before the next test builds its own frame.
  void TearDown() override {
    frame->Destroy();
    guitest::ProcessPending();
  }

  // Parent of most windows the tests create. Those children go with the frame in TearDown, which
  // is why tests that parent to it seldom destroy their own windows.
  wxFrame* frame = nullptr;
};

// Puts a product-information entry back when the test is over.
class SavedProductValue {
 public:
  // value binds to the entry that FWVersion hands out by reference. Because value is declared
  // before saved, it is bound first, and saved then copies the entry as it stands.
  explicit SavedProductValue(const std::string& name)
      : value(FWVersion::Instance().Value(name)), saved(value) {}
  ~SavedProductValue() { value = saved; }

  // Tests assign through this reference to change what the dialogs read. The destructor writes the
  // copy back, so the FWVersion entry must outlive this object.
  std::string& value;

 private:
  std::string saved;
};

// The children of window of type T with the given name, in creation order.
template <typename T>
std::vector<T*> Children(wxWindow* window, const wxString& name) {
  // Matches on both the C++ type and the wx window name, so the tests rely on the default names wx
  // gives each control class. A child created under another name is not found.
  std::vector<T*> found;
  for (wxWindow* child : window->GetChildren()) {
    T* typed = dynamic_cast<T*>(child);
    // dynamic_cast also accepts classes derived from T, so a count of one wxButton would include
    // any derived button.
    if (typed != nullptr && child->GetName() == name) found.push_back(typed);
  }
  return found;
}

// Presses button as a click does.
void Press(wxButton* button) {
  // ProcessEvent runs the handlers synchronously, so their effects are visible as soon as Press
  // returns; the native control itself is not involved.
  wxCommandEvent click(wxEVT_BUTTON, button->GetId());
  click.SetEventObject(button);
  button->GetEventHandler()->ProcessEvent(click);
}

// The first cell of window's page that links to href.
const wxHtmlCell* LinkCell(const wxHtmlWindow* window, const wxString& href) {
  // Null when no page has been laid out yet. Only terminal cells, such as words, are searched,
  // because they are the cells that carry link info.
  const wxHtmlContainerCell* root = window->GetInternalRepresentation();
  if (root == nullptr) return nullptr;
  for (wxHtmlTerminalCellsInterator cell(root->GetFirstTerminal(), root->GetLastTerminal()); cell;
       ++cell) {
    const wxHtmlLinkInfo* link = cell->GetLink();
    // Returns the first match only. The href must match exactly, scheme included.
    if (link != nullptr && link->GetHref() == href) return *cell;
  }
  return nullptr;
}

// A left click in the middle of cell, as the mouse gives it to window.
void Click(wxHtmlWindow* window, const wxHtmlCell* cell) {
  // GetAbsPos is in page coordinates. CalcScrolledPosition turns it into window coordinates, so
  // the click still hits the cell if the page is scrolled.
  const wxPoint middle = cell->GetAbsPos() + wxPoint(cell->GetWidth() / 2, cell->GetHeight() / 2);
  // Both press and release are sent, because the HTML window acts on a release that follows a
  // press on the same cell.
  for (const wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
    wxMouseEvent event(type);
    event.SetEventObject(window);
    event.SetPosition(window->CalcScrolledPosition(middle));
    event.SetLeftDown(type == wxEVT_LEFT_DOWN);
    window->GetEventHandler()->ProcessEvent(event);
  }
}

// Predicate for RunUntil. Opening a URL on the desktop may happen after the triggering call
// returns, so tests wait until guitest has recorded at least one.
bool SomethingOpened() { return !guitest::OpenedURLs().empty(); }

// ---- SetColouredPage ----

TEST(ColouredPage, GivesTheBodyTagTheColours) {
  // A default-constructed wxColour is invalid; the cases use it to mean that this attribute is
  // left out.
  const wxColour none;
  struct Case {
    const char* name;
    std::string html;  // UTF-8
    wxColour link, text, background;
    std::string expected;
  };
  // The first "</body>" here sits inside a quoted attribute of the opening tag. The case expects
  // such a page to come back unchanged.
  const std::string unchanged = "<body title=\"</body>\">x";
  // From the cases: the body tag is rewritten as lowercase "<body". Its old attributes are
  // dropped, and only the valid colours are written, in the order LINK, TEXT, BGCOLOR. A missing
  // closing tag or ">" is added, and only the first body is touched. The comparison is an exact
  // string match, so the letter case of every hex digit is checked as well.
  const Case cases[] = {
      {"no body tags", "Hello", kLinkColour, none, none, "<body LINK=\"#8Dc321\">Hello</body>"},
      {"a body tag with colours of its own",
       "<p>before</p><body BGCOLOR=\"#000000\" TEXT=\"#111111\">inside</body><p>after</p>",
       kLinkColour, none, none, "<p>before</p><body LINK=\"#8Dc321\">inside</body><p>after</p>"},
      {"all colours invalid", "<BODY bgcolor=\"red\">x</BODY>", none, none, none, "<body>x</body>"},
      {"all three colours", "<body>x</body>", wxColour(0xAB, 0xCD, 0xEF),
       wxColour(0xAB, 0xCD, 0xEF), wxColour(1, 2, 3),
       "<body LINK=\"#ABcdEF\" TEXT=\"#ABCDEF\" BGCOLOR=\"#010203\">x</body>"},
      {"background only", "<body>x</body>", none, none, wxColour(255, 255, 255),
       "<body BGCOLOR=\"#FFFFFF\">x</body>"},
      {"closing tag inside the opening tag", unchanged, kLinkColour, none, none, unchanged},
      {"no closing tag", "<html><Body>text", kLinkColour, none, none,
       "<html><body LINK=\"#8Dc321\">text</body>"},
      {"opening tag without its end", "text<body", kLinkColour, none, none,
       "text<body LINK=\"#8Dc321\"></body>"},
      {"tags in any letter case", "<html><BoDy Link=\"#000000\">a</bOdY></html>", kLinkColour, none,
       none, "<html><body LINK=\"#8Dc321\">a</body></html>"},
      {"only the first body", "<body>a</body><body>b</body>", kLinkColour, none, none,
       "<body LINK=\"#8Dc321\">a</body><body>b</body>"},
      {"positions in characters",
       "Gr\xC3\xBC\xC3\x9F"
       "e<body>\xC3\xA4</body>\xC3\xB6",
       kLinkColour, none, none,
       "Gr\xC3\xBC\xC3\x9F"
       "e<body LINK=\"#8Dc321\">\xC3\xA4</body>\xC3\xB6"},
  };
  // The last case puts multibyte characters before the tag, so byte and character positions differ
  // there. The UTF-8 round trip makes the comparison exact in bytes.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ToUtf8(ColouredPage(wxString::FromUTF8(c.html), c.link, c.text, c.background)),
              c.expected);
  }
}

// The background colour goes to the window itself, while the page's own black BGCOLOR is replaced.
// ToText confirms that the page content still shows.
TEST_F(WindowTest, SetColouredPageShowsThePageWithOurBackground) {
  const wxString black = "<body BGCOLOR=\"#000000\"><p>inside</p></body>";
  auto* own = new wxBrowserHtmlWindow(frame, wxID_ANY, wxDefaultPosition, wxSize(200, 100),
                                      wxHW_SCROLLBAR_NEVER, "htmlWindow");
  SetColouredPage(own, black, kLinkColour, wxNullColour, wxColour(1, 2, 3));
  EXPECT_EQ(own->GetBackgroundColour(), wxColour(1, 2, 3));
  EXPECT_EQ(own->ToText().Strip(wxString::both), "inside");

  // Without a background colour of ours the page's own one is gone too.
  auto* none = new wxBrowserHtmlWindow(frame, wxID_ANY, wxDefaultPosition, wxSize(200, 100),
                                       wxHW_SCROLLBAR_NEVER, "htmlWindow");
  SetColouredPage(none, black, kLinkColour, wxNullColour, wxNullColour);
  // With no background colour of ours, the page's black is dropped rather than kept, so the window
  // must not turn black.
  EXPECT_NE(none->GetBackgroundColour(), wxColour(0, 0, 0));
}

// ---- wxBrowserHtmlWindow ----

// An HTML window that lays its page out at a given width on request.
class ProbeHtmlWindow : public wxBrowserHtmlWindow {
 public:
  // Never shows scrollbars, so the page width is exactly the window width.
  explicit ProbeHtmlWindow(wxWindow* parent)
      : wxBrowserHtmlWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxHW_SCROLLBAR_NEVER, "htmlWindow") {}

  // The page's height when the window is width pixels wide.
  int HeightAt(int width) {
    // The 5000-pixel height keeps vertical room from ever limiting the layout. This resizes the
    // window, so callers must read the fitted size before calling it.
    SetSize(width, 5000);
    CreateLayout();
    return GetInternalRepresentation()->GetHeight();
  }
};

// Proves that the fitted width is minimal. At that width the height equals the page height when
// unconstrained, 5000 wide, and one pixel less makes a line wrap.
TEST_F(WindowTest, FitToContentFindsTheNarrowestWidthThatKeepsTheHeight) {
  struct Case {
    const char* name;
    wxString page;
  };
  const Case cases[] = {
      {"short address",
       "<p>Web: www.veltrobit.example</p><p>Support: support@veltrobit.example</p>"},
      {"long address",
       "<p>Web: www.veltrobit.example</p>"
       "<p>Support: customer-support-desk-for-all-questions@veltrobit.example</p>"},
  };
  std::vector<wxSize> fitted;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* html = new ProbeHtmlWindow(frame);
    html->SetPage(c.page);
    html->FitToContent(-1);
    // Read before HeightAt, which resizes the window.
    const wxSize size = html->GetSize();
    const int height = html->HeightAt(5000);
    EXPECT_EQ(size.GetHeight(), height);
    EXPECT_EQ(html->HeightAt(size.GetWidth()), height);
    EXPECT_GT(html->HeightAt(size.GetWidth() - 1), height);  // a line wraps
    fitted.push_back(size);
    html->Destroy();
  }
  // The longer address line widens the page; the number of lines stays.
  EXPECT_GT(fitted[1].GetWidth(), fitted[0].GetWidth());
  EXPECT_EQ(fitted[1].GetHeight(), fitted[0].GetHeight());
}

TEST_F(WindowTest, FitToContentWithAWidthTakesThePagesHeightAtIt) {
  auto* html = new ProbeHtmlWindow(frame);
  html->SetPage("<p>Web: www.veltrobit.example</p><p>Support: support@veltrobit.example</p>");
  html->FitToContent(120);
  const wxSize size = html->GetSize();
  const int wrapped = html->HeightAt(120);
  EXPECT_EQ(size, wxSize(120, wrapped));
  EXPECT_GT(wrapped, html->HeightAt(5000));
}

// The parser needs a DC before CreateCurrentFont can build fonts. Bold, italic and underline are
// reset so the font compared is the plain one.
TEST_F(WindowTest, TheHtmlWindowUsesTheApplicationsFonts) {
  auto* html = new wxBrowserHtmlWindow(frame, wxID_ANY, wxDefaultPosition, wxSize(200, 100),
                                       wxHW_SCROLLBAR_NEVER, "htmlWindow");
  html->SetPage("x");
  wxHtmlWinParser* parser = html->GetParser();
  wxClientDC dc(html);
  parser->SetDC(&dc);
  parser->SetFontBold(false);
  parser->SetFontItalic(false);
  parser->SetFontUnderlined(false);
  // HTML sizes 1 to 7 in proportion to the normal font, as 6, 7, 8, 12, 12,
  // 18 and 30 points relate to an 8-point face, for the desktop font sizes
  // the tests may meet.
  const std::map<int, std::array<int, 7>> pointsByNormalSize = {
      {8, {6, 7, 8, 12, 12, 18, 30}},    {9, {6, 8, 9, 13, 13, 20, 33}},
      {10, {7, 9, 10, 15, 15, 22, 37}},  {11, {8, 10, 11, 16, 16, 24, 41}},
      {12, {9, 11, 12, 18, 18, 27, 45}},
  };
  // Worked example for a 10-point face: size 4 is 12 × 10 / 8 = 15 points, and size 3 always
  // equals the normal size. Desktop sizes missing from the table stop the test with a message
  // instead of guessing.
  const int normal = AppNormalFont().GetPointSize();
  const auto points = pointsByNormalSize.find(normal);
  ASSERT_NE(points, pointsByNormalSize.end())
      << "no expected sizes for a " << normal << "-point desktop font";
  parser->SetFontFixed(false);
  for (int size = 1; size <= 7; ++size) {
    SCOPED_TRACE(testing::Message() << "<font size=" << size << ">");
    parser->SetFontSize(size);
    const wxFont* font = parser->CreateCurrentFont();
    EXPECT_EQ(font->GetPointSize(), points->second[size - 1]);
    EXPECT_EQ(font->GetFaceName(), AppNormalFont().GetFaceName());
  }
  // The fixed-pitch font at size 3 takes the normal point size, but the application's fixed face.
  parser->SetFontFixed(true);
  parser->SetFontSize(3);
  const wxFont* fixed = parser->CreateCurrentFont();
  EXPECT_EQ(fixed->GetPointSize(), normal);
  EXPECT_EQ(fixed->GetFaceName(), AppFixedFont().GetFaceName());
  // Detaches the local dc so the parser does not keep pointing at it during the later layout.
  parser->SetDC(nullptr);

  // No page borders: the text starts at the left edge.
  html->SetPage("x");
  // Any page border would push the first word right of zero.
  EXPECT_EQ(html->GetInternalRepresentation()->GetFirstTerminal()->GetAbsPos().x, 0);
}

TEST_F(WindowTest, AClickedLinkGoesToTheDesktopAndLoadsNothing) {
  // Collects the URLs the desktop is asked to open, so the check below sees only this test's.
  guitest::TestModalHook noDialogs(__FILE__, __LINE__, "");  // such as a failed load's
  guitest::ClearOpenedURLs();
  auto* html = new wxBrowserHtmlWindow(frame, wxID_ANY, wxDefaultPosition, wxSize(300, 100),
                                       wxHW_SCROLLBAR_NEVER, "htmlWindow");
  html->SetPage("<p>Download: <a href=\"https://www.veltrobit.example/\">here</a></p>");
  const wxString text = html->ToText();
  const std::string url = "https://www.veltrobit.example/download/index.html?ref=Tarnwick&lang=en";
  // Called directly with a URL that differs from the page's href, including a query string. This
  // shows the clicked link's URL is passed on unchanged.
  html->OnLinkClicked(wxHtmlLinkInfo(wxString::FromUTF8(url)));
  ASSERT_TRUE(guitest::RunUntil(SomethingOpened));
  EXPECT_EQ(guitest::OpenedURLs(), std::vector<std::string>{url});
  // Unchanged text and no opened page mean that the window loaded nothing itself.
  EXPECT_EQ(html->ToText(), text);
  EXPECT_EQ(html->GetOpenedPage(), "");
}

// ---- wxAboutDialog ----

TEST_F(WindowTest, TheAboutDialogShowsTheProductAndItsVersion) {
  // Restored when the test ends, after the loop has overwritten the entry.
  SavedProductValue status("Status");
  const std::string support = FWVersion::Instance().Lookup("SupportURL").second;
  ASSERT_EQ(support.rfind("mailto:", 0), 0u);
  // The build's own status, then those of a debug build and of pre-releases.
  for (const std::string& value : {std::string(status.value), std::string(), std::string("D"),
                                   std::string(" (beta)"), std::string("D (beta)")}) {
    SCOPED_TRACE("status \"" + value + "\"");
    status.value = value;
    // Built anew on the stack for each status, so each dialog reads the entry as just set.
    wxAboutDialog dialog(frame, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                         wxDEFAULT_DIALOG_STYLE);
    EXPECT_EQ(dialog.GetTitle(), "About Tarnwick");
    EXPECT_EQ(dialog.GetBackgroundColour(), wxColour(255, 255, 255));

    const std::vector<wxStaticText*> texts = Children<wxStaticText>(&dialog, "staticText");
    // Exactly two labels, in creation order: the product name, then the version line.
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->GetLabel(), "Tarnwick");
    EXPECT_EQ(texts[0]->GetFont(), AppLargeBoldFont());
    EXPECT_EQ(texts[0]->GetForegroundColour(), kLinkColour);
    EXPECT_EQ(ToUtf8(texts[1]->GetLabel()), "Tarnwick V1.0.1.2" + value);
    EXPECT_EQ(texts[1]->GetFont(), AppBoldFont());

    // The product's logo, then the maker's.
    const std::vector<wxStaticBitmap*> logos = Children<wxStaticBitmap>(&dialog, "staticBitmap");
    ASSERT_EQ(logos.size(), 2u);
    // The exact pixel sizes of the registered pictures.
    EXPECT_EQ(logos[0]->GetBitmap().GetSize(), wxSize(96, 96));
    EXPECT_EQ(logos[1]->GetBitmap().GetSize(), wxSize(121, 32));

    const std::vector<wxBrowserHtmlWindow*> company =
        Children<wxBrowserHtmlWindow>(&dialog, "htmlWindow");
    ASSERT_EQ(company.size(), 1u);
    EXPECT_NE(company[0]->ToText().Find(wxString::FromUTF8(support.substr(7))), wxNOT_FOUND);
    EXPECT_NE(LinkCell(company[0], wxString::FromUTF8(support)), nullptr);

    const std::vector<wxButton*> buttons = Children<wxButton>(&dialog, "button");
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0]->GetId(), wxID_OK);
    EXPECT_EQ(buttons[0]->GetLabel(), "Close");
  }
}

TEST_F(WindowTest, TheAboutDialogsCloseButtonEndsItsModalLoop) {
  // On the stack, since ShowModal returns before the test ends.
  wxAboutDialog dialog(frame, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                       wxDEFAULT_DIALOG_STYLE);
  const std::vector<wxButton*> buttons = Children<wxButton>(&dialog, "button");
  ASSERT_EQ(buttons.size(), 1u);
  bool wasModal = false;
  // CallAfter runs once ShowModal's loop handles events, so IsModal is checked from inside the
  // loop, and the press ends that loop with wxID_OK.
  wxTheApp->CallAfter([&] {
    wasModal = dialog.IsModal();
    Press(buttons[0]);
  });
  // Should the button not end the loop, the test fails instead of waiting.
  wxTimer guard;
  // After 30 seconds the timer ends the loop with wxID_ABORT, so a button that fails shows up as a
  // wrong return code.
  guard.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (dialog.IsModal()) dialog.EndModal(wxID_ABORT);
  });
  guard.StartOnce(30000);
  EXPECT_EQ(dialog.ShowModal(), wxID_OK);
  EXPECT_TRUE(wasModal);
}

TEST_F(WindowTest, TheAboutDialogsMailLinkOpensTheMailProgram) {
  guitest::TestModalHook noDialogs(__FILE__, __LINE__, "");  // such as a failed load's
  guitest::ClearOpenedURLs();
  const std::string support = FWVersion::Instance().Lookup("SupportURL").second;
  wxAboutDialog dialog(frame, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                       wxDEFAULT_DIALOG_STYLE);
  // Shown so the page is laid out and the link cell has a position to click.
  dialog.Show();
  const std::vector<wxBrowserHtmlWindow*> company =
      Children<wxBrowserHtmlWindow>(&dialog, "htmlWindow");
  ASSERT_EQ(company.size(), 1u);
  const wxString text = company[0]->ToText();
  const wxHtmlCell* mail = LinkCell(company[0], wxString::FromUTF8(support));
  ASSERT_NE(mail, nullptr);

  // Goes through mouse events, so this checks that the laid-out link reacts to a click, not just
  // that it exists.
  Click(company[0], mail);
  ASSERT_TRUE(guitest::RunUntil(SomethingOpened));
  EXPECT_EQ(guitest::OpenedURLs(), std::vector<std::string>{support});
  // The dialog stays open and its page unchanged: the link only hands the address to the desktop.
  EXPECT_TRUE(dialog.IsShown());
  EXPECT_EQ(company[0]->ToText(), text);
}

TEST_F(WindowTest, ALongerAddressLineWidensTheAboutDialog) {
  SavedProductValue companyHtml("CompanyHTML");
  struct Fitted {
    int dialog;
    int page;
  };
  // Uses EXPECT rather than ASSERT because the lambda returns a value. It reports a page width of
  // 0 when the HTML window is missing.
  const auto fit = [&](const std::string& html) {
    companyHtml.value = html;
    wxAboutDialog dialog(frame, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                         wxDEFAULT_DIALOG_STYLE);
    const std::vector<wxBrowserHtmlWindow*> company =
        Children<wxBrowserHtmlWindow>(&dialog, "htmlWindow");
    EXPECT_EQ(company.size(), 1u);
    return Fitted{dialog.GetSize().GetWidth(),
                  company.empty() ? 0 : company[0]->GetSize().GetWidth()};
  };
  const Fitted usual =
      fit("<html><body><p>Web: www.veltrobit.example<br>"
          "Support: support@veltrobit.example</p></body></html>");
  const Fitted longer =
      fit("<html><body><p>Web: www.veltrobit.example<br>"
          "Support: customer-support-desk-for-all-questions@veltrobit.example</p></body></html>");
  EXPECT_GT(longer.page, usual.page);
  // The dialog grows by exactly the amount the page grows, so nothing else in the layout absorbs
  // or adds width.
  EXPECT_EQ(longer.dialog - usual.dialog, longer.page - usual.page);
}

// ---- ShortenPath ----

TEST_F(WindowTest, ShortenPathDropsWholeFoldersBeforeCharacters) {
  // In a fixed-pitch face every character has the same width, so a width that
  // keeps n characters beside the "..." is exact.
  auto* label = new wxStaticText(frame, wxID_ANY, wxString());
  // A fixed-pitch face makes every character the same width, so the widths computed below are
  // exact.
  label->SetFont(AppFixedFont());
  wxClientDC dc(label);
  dc.SetFont(label->GetFont());
  const int dots = dc.GetTextExtent("...").GetWidth();
  const int pitch = dc.GetTextExtent("x").GetWidth();
  const wxString path = "/home/alice/projects/phone-lists/2024/march/customers.csv";
  wxArrayInt extents;
  dc.GetPartialTextExtents(path, extents);
  ASSERT_EQ(extents.size(), path.length());
  for (size_t i = 0; i < extents.size(); ++i) {
    // Every prefix must measure i + 1 characters wide, or the computed limits would not be exact.
    ASSERT_EQ(extents[i], static_cast<int>(i + 1) * pitch) << "the fixed face has no fixed pitch";
  }
  const int full = static_cast<int>(path.length()) * pitch;
  // The width that keeps the characters of shortened other than its "...".
  const auto fitting = [&](const wxString& shortened) {
    // Counts every character except the three dots. For example, "/home/.../march/customers.csv"
    // has 29 characters, so it keeps 26 and fits in dots + 26 × pitch.
    return dots + static_cast<int>(shortened.length() - 3) * pitch;
  };

  struct Case {
    const char* name;
    wxString text;
    int maxWidth;
    wxString expected;
  };
  // From the cases: whole folders after the head "/home/" are dropped first. Then characters come
  // off the head's end, and then off the tail's start. At least one character stays beside the
  // "..." even when the dots alone are too wide.
  const Case cases[] = {
      {"fits exactly", path, full, path},
      {"fits easily", "list.csv", 1000, "list.csv"},
      {"one pixel too wide", path, full - 1,
       "/home/.../projects/phone-lists/2024/march/customers.csv"},
      {"folders dropped", path, fitting("/home/.../march/customers.csv"),
       "/home/.../march/customers.csv"},
      {"all folders dropped", path, fitting("/home/.../customers.csv"), "/home/.../customers.csv"},
      {"then the head's end", path, fitting("/hom.../customers.csv"), "/hom.../customers.csv"},
      {"then the tail's start", path, fitting("...stomers.csv"), "...stomers.csv"},
      {"narrower than the dots", path, dots - 1, "...v"},
      {"no folder after the first character", "/phonelist-without-separators.txt",
       fitting("...separators.txt"), "...separators.txt"},
      {"a trailing separator is no folder", "/home/alice/projects/", fitting("/home.../projects/"),
       "/home.../projects/"},
      {"empty", "", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ShortenPath(c.text, label, c.maxWidth), c.expected);
  }
}

// ---- wxProgressTextDialog ----

wxProgressTextDialog* NewProgressDialog(wxWindow* parent) {
  // The caller owns the dialog and must Destroy it, since tests create it with no parent.
  return new wxProgressTextDialog(parent, wxID_ANY, "Check for Updates", wxDefaultPosition,
                                  wxDefaultSize, wxDEFAULT_DIALOG_STYLE);
}

TEST_F(WindowTest, AProgressDialogStartsHiddenWithItsGaugeHidden) {
  wxProgressTextDialog* dialog = NewProgressDialog(nullptr);
  EXPECT_FALSE(dialog->IsShown());
  EXPECT_EQ(dialog->GetTitle(), "Check for Updates");
  EXPECT_EQ(dialog->GetTextLabel()->GetLabel(), "");
  const std::vector<wxGauge*> gauges = Children<wxGauge>(dialog, "gauge");
  ASSERT_EQ(gauges.size(), 1u);
  EXPECT_FALSE(gauges[0]->IsShown());
  const std::vector<wxButton*> buttons = Children<wxButton>(dialog, "button");
  ASSERT_EQ(buttons.size(), 1u);
  EXPECT_EQ(buttons[0]->GetId(), wxID_CANCEL);
  EXPECT_EQ(buttons[0]->GetLabel(), "Cancel");
  EXPECT_TRUE(buttons[0]->IsEnabled());
  EXPECT_FALSE(dialog->WasCancelled());
  // Wide enough for its title in the bold font, and for the caption's
  // buttons beside it.
  wxClientDC dc(dialog);
  dc.SetFont(AppBoldFont());
  // There are three lower bounds on the client width: the title in the bold font plus 30 pixels,
  // 300 pixels, and CaptionWidth.
  EXPECT_GE(dialog->GetClientSize().GetWidth(),
            dc.GetTextExtent("Check for Updates").GetWidth() + 30);
  EXPECT_GE(dialog->GetClientSize().GetWidth(), 300);
  EXPECT_GE(dialog->GetClientSize().GetWidth(), CaptionWidth(dialog, "Check for Updates"));

  // The hidden gauge keeps its value.
  dialog->Update("Connecting...", 80, false);
  EXPECT_EQ(gauges[0]->GetValue(), 33);
  dialog->Destroy();
}

// A translated title may be longer than the dialog: the dialog grows for it,
// and shrinks back for a shorter one.
TEST_F(WindowTest, AProgressDialogIsAsWideAsItsTitleNeeds) {
  wxProgressTextDialog* dialog = NewProgressDialog(nullptr);
  const int width = dialog->GetSize().GetWidth();
  const wxString longTitle = "Enregistrer la liste de num\u00e9ros de t\u00e9l\u00e9phone";
  dialog->SetTitle(longTitle);
  EXPECT_EQ(dialog->GetTitle(), longTitle);
  EXPECT_GE(dialog->GetSize().GetWidth(), CaptionWidth(dialog, longTitle));
  EXPECT_GT(dialog->GetSize().GetWidth(), width);
  dialog->SetTitle("Check for Updates");
  // Back to exactly the original width, so the width is worked out from the title each time rather
  // than only ever grown.
  EXPECT_EQ(dialog->GetSize().GetWidth(), width);
  dialog->Destroy();
}

TEST_F(WindowTest, UpdateShowsTheTextAndShortensItOnRequest) {
  wxProgressTextDialog* dialog = NewProgressDialog(nullptr);
  dialog->Show();
  wxStaticText* label = dialog->GetTextLabel();
  const wxString path =
      "/home/alice/projects/phone-lists/2024/march/a-rather-long-name-for-the-customers.csv";

  dialog->Update(path, 0, false);
  EXPECT_EQ(label->GetLabel(), path);

  // With shortening on, the label shows ShortenPath at its own current width, and the full text
  // goes to the tooltip.
  dialog->Update(path, 0, true);
  EXPECT_NE(label->GetLabel(), path);
  EXPECT_EQ(label->GetLabel(), ShortenPath(path, label, label->GetSize().GetWidth()));
  ASSERT_NE(label->GetToolTip(), nullptr);
  EXPECT_EQ(label->GetToolTip()->GetTip(), path);

  // Short text is shown whole, and the tooltip still follows the new text.
  dialog->Update("Connecting...", 0, true);
  EXPECT_EQ(label->GetLabel(), "Connecting...");
  EXPECT_EQ(label->GetToolTip()->GetTip(), "Connecting...");

  // It lets the toolkit handle what is pending.
  bool handled = false;
  // The CallAfter handler can only run if Update processes pending events before returning.
  wxTheApp->CallAfter([&] { handled = true; });
  dialog->Update("Connecting...", 0, false);
  EXPECT_TRUE(handled);
  dialog->Destroy();
}

TEST_F(WindowTest, CancelDisablesTheButtonHidesTheDialogAndEnablesTheOthers) {
  wxFrame* other = new wxFrame(nullptr, wxID_ANY, "Other");
  other->Show();
  struct Case {
    const char* name;
    bool withParent;
    bool closeBox;
  };
  const Case cases[] = {
      {"no parent, Cancel", false, false},
      {"no parent, close box", false, true},
      {"parent, Cancel", true, false},
      {"parent, close box", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wxProgressTextDialog* dialog = NewProgressDialog(c.withParent ? frame : nullptr);
    const std::vector<wxButton*> buttons = Children<wxButton>(dialog, "button");
    ASSERT_EQ(buttons.size(), 1u);
    // Called before Show, so the windows are disabled when the dialog appears.
    dialog->EnableOthers(false);
    dialog->Show();
    // Without a parent every other window is disabled, with one its parent.
    EXPECT_FALSE(frame->IsEnabled());
    // With a parent, only that parent is disabled and the unrelated frame stays enabled.
    EXPECT_EQ(other->IsEnabled(), c.withParent);
    EXPECT_FALSE(dialog->WasCancelled());

    // The close box and the Cancel button must leave the same state behind.
    if (c.closeBox) {
      dialog->Close();
    } else {
      Press(buttons[0]);
    }
    EXPECT_TRUE(dialog->WasCancelled());
    EXPECT_FALSE(buttons[0]->IsEnabled());
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_TRUE(frame->IsEnabled());
    EXPECT_TRUE(other->IsEnabled());
    dialog->Destroy();
    // Lets the destroyed dialog go away before the next case builds another.
    guitest::ProcessPending();
  }
  other->Destroy();
}

// ---- Notification bridge ----

// Keeps the notifications that reach it as events, in their order.
class NotificationSink : public wxEvtHandler {
 public:
  // Bound in the constructor, so events are recorded from the start. They are handled on the GUI
  // thread in the order they were queued.
  NotificationSink() { Bind(wxEVT_FW_NOTIFICATION, &NotificationSink::OnNotification, this); }

  std::vector<FWNotification> received;
  std::vector<int> ids;

 private:
  void OnNotification(wxFWNotificationEvent& event) {
    received.push_back(event.GetNotification());
    // Kept separately so a test can check the id each event carries.
    ids.push_back(event.GetId());
  }
};

// A worker that publishes count notifications of its own.
class Announcer : public FWThread {
 public:
  explicit Announcer(int count) : count(count) {}
  ~Announcer() override { Stop(); }

 protected:
  // Runs on the worker thread. Codes start at 1000, so they cannot collide with the thread's own
  // start and end notifications.
  int32_t Execute() override {
    for (int i = 0; i < count; ++i) {
      Publish(FWNotification("step " + std::to_string(i), 1000 + i, FWNotification::Trace));
    }
    return 0;
  }

 private:
  int count;
};

TEST(wxFWNotificationForwarder, WithoutATargetItPostsNothing) {
  int posted = 0;
  const auto count = [&](wxFWNotificationEvent&) { ++posted; };
  // Any event that reached the application would raise posted. The forwarder has no target, so
  // nothing should.
  wxTheApp->Bind(wxEVT_FW_NOTIFICATION, count);
  {
    FWPublisher publisher;
    wxFWNotificationForwarder forwarder;
    Subscribe(&publisher, &forwarder);
    std::thread worker(
        [&] { publisher.Publish(FWNotification("lost", 7, FWNotification::Error)); });
    // Joined before the block ends, so the forwarder and publisher are destroyed only after the
    // worker's notification was published.
    worker.join();
  }
  guitest::ProcessPending();
  // Unbound before the check, so the lambda, which refers to the local posted, is never called
  // after the test.
  wxTheApp->Unbind(wxEVT_FW_NOTIFICATION, count);
  EXPECT_EQ(posted, 0);
}

TEST(wxFWNotificationForwarder, AWorkersNotificationsArriveInTheirOrder) {
  NotificationSink sink;
  Announcer worker(300);
  wxFWNotificationForwarder forwarder;
  forwarder.target = &sink;
  Subscribe(&worker, &forwarder);
  worker.Run();
  // Wait returns Execute's result, so 0 means the body ran to its end.
  EXPECT_EQ(worker.Wait(), 0);
  // The thread's start, its body's notifications, its normal end.
  const size_t expected = 1 + 300 + 1;
  ASSERT_TRUE(guitest::RunUntil([&] { return sink.received.size() >= expected; }));
  // Runs the queue once more after the count is reached, so any extra events would show in the
  // exact size check.
  guitest::ProcessPending();
  ASSERT_EQ(sink.received.size(), expected);
  EXPECT_EQ(sink.received.front().GetCode(), FWThread::kEventStarting);
  for (int i = 0; i < 300; ++i) {
    const FWNotification& notification = sink.received[1 + i];
    ASSERT_EQ(notification.GetCode(), 1000 + i);
    EXPECT_EQ(notification.GetMessage(), "step " + std::to_string(i));
    EXPECT_EQ(notification.GetSeverity(), FWNotification::Trace);
  }
  EXPECT_EQ(sink.received.back().GetCode(), FWThread::kEventReturned);
  // Every forwarded event carries id 0.
  EXPECT_EQ(sink.ids, std::vector<int>(expected, 0));
}

TEST(wxFWNotificationForwarder, WithdrawingItWhileAThreadPublishesIsSafe) {
  // Each round withdraws the forwarder at another point of a stream of
  // notifications that goes on afterwards.
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    NotificationSink sink;
    FWPublisher publisher;
    auto forwarder = std::make_unique<wxFWNotificationForwarder>();
    forwarder->target = &sink;
    Subscribe(&publisher, forwarder.get());
    std::atomic<bool> stop{false};
    std::atomic<int> published{0};
    std::thread worker([&] {
      for (int i = 0; !stop; ++i) {
        publisher.Publish(FWNotification(i));
        published = i + 1;
      }
    });
    while (published < 50 * (round + 1)) std::this_thread::yield();

    // Withdrawn while the worker is still publishing.
    forwarder.reset();
    // Queued after everything the forwarder posted before it went.
    sink.AddPendingEvent(wxFWNotificationEvent(FWNotification(-1)));
    const int withdrawnAt = published;
    while (published < withdrawnAt + 2000) std::this_thread::yield();
    stop = true;
    worker.join();

    ASSERT_TRUE(guitest::RunUntil(
        [&] { return !sink.received.empty() && sink.received.back().GetCode() == -1; }));
    guitest::ProcessPending();
    ASSERT_EQ(sink.received.back().GetCode(), -1) << "posted after the forwarder was withdrawn";
    const size_t forwarded = sink.received.size() - 1;
    // Nothing published before the withdrawal may be lost.
    EXPECT_GE(forwarded, static_cast<size_t>(50 * (round + 1)));
    for (size_t i = 0; i < forwarded; ++i) {
      // Codes from 0 up without gaps or swaps: the forwarded events kept their order.
      ASSERT_EQ(sink.received[i].GetCode(), static_cast<int>(i));
    }
  }
}

}  // namespace
