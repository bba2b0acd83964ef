// The application object of the framework's GUI layer: the image registry,
// the shared fonts, message boxes and the last-resort error handling.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <wx/artprov.h>
#include <wx/frame.h>
#include <wx/mstream.h>
#include <wx/settings.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>

#include "EmbeddedImages.h"
#include "FWEncoders.h"
#include "FWException.h"
#include "gui/GuiTestSupport.h"
#include "wxGUIApplication.h"

namespace {

// ---- Pictures ----

// image as a PNG file in Base64, as the registry stores pictures.
std::string PngBase64(const wxImage& image) {
  // Writes the picture as PNG into memory, then copies it into a string of the stream's exact
  // length, because PNG data holds zero bytes and must not be read as a C string.
  wxMemoryOutputStream stream;
  EXPECT_TRUE(image.SaveFile(stream, wxBITMAP_TYPE_PNG));
  std::string bytes(stream.GetLength(), '\0');
  stream.CopyTo(bytes.data(), bytes.size());
  return FWEncoders::EncodeBase64(bytes);
}

// A 3 by 2 picture: red, green, blue, then white, black and olive.
wxImage ColourImage() {
  // Packed RGB triples row by row, 3 bytes per pixel: 3 × 2 pixels make 18 bytes, exactly the
  // colour buffer that memcpy fills. No alpha channel is made.
  static const unsigned char pixels[] = {255, 0,   0,   0, 255, 0, 0,   0,   255,
                                         255, 255, 255, 0, 0,   0, 128, 128, 0};
  wxImage image(3, 2);
  std::memcpy(image.GetData(), pixels, sizeof pixels);
  return image;
}

// A 2 by 2 picture in one colour.
wxImage PlainImage(unsigned char red, unsigned char green, unsigned char blue) {
  wxImage image(2, 2);
  // The rectangle covers all four pixels, so every pixel gets the one colour.
  image.SetRGB(wxRect(0, 0, 2, 2), red, green, blue);
  return image;
}

// The picture of an embedded image, decoded here.
wxImage EmbeddedPicture(const std::string& name) {
  // Scans the embedded table for an exact name match and decodes that entry from Base64 PNG. With
  // no match the test gets a non-fatal failure and an invalid image, which SamePicture then
  // reports as not valid.
  for (size_t i = 0; i < kEmbeddedImageCount; ++i) {
    if (name == kEmbeddedImages[i].name) {
      const std::string png = FWEncoders::DecodeBase64(kEmbeddedImages[i].base64);
      wxMemoryInputStream stream(png.data(), png.size());
      return wxImage(stream, wxBITMAP_TYPE_PNG);
    }
  }
  ADD_FAILURE() << "no embedded image " << name;
  return wxImage();
}

// wxWidgets' missing-image picture as the registry hands it out.
wxImage StockMissingImage() {
  wxImage image = wxArtProvider::GetBitmap(wxART_MISSING_IMAGE, wxART_OTHER).ConvertToImage();
  // A masked stock picture has its mask turned into alpha. SamePicture requires both pictures to
  // agree on having alpha, so this puts the stock picture in the registry's form.
  if (image.HasMask() && !image.HasAlpha()) image.InitAlpha();
  return image;
}

::testing::AssertionResult SamePicture(const wxImage& actual, const wxImage& expected) {
  // Checks validity, size, colour bytes and alpha in that order, and reports only the first
  // difference.
  if (!actual.IsOk() || !expected.IsOk()) {
    return ::testing::AssertionFailure() << "a picture is not valid";
  }
  if (actual.GetSize() != expected.GetSize()) {
    return ::testing::AssertionFailure()
           << "size " << actual.GetWidth() << "x" << actual.GetHeight() << ", expected "
           << expected.GetWidth() << "x" << expected.GetHeight();
  }
  // wxImage keeps 3 colour bytes and 1 alpha byte per pixel, so a 3 × 2 picture compares 18 colour
  // bytes and 6 alpha bytes.
  const size_t pixels = static_cast<size_t>(actual.GetWidth()) * actual.GetHeight();
  if (std::memcmp(actual.GetData(), expected.GetData(), pixels * 3) != 0) {
    return ::testing::AssertionFailure() << "the colours differ";
  }
  // Both must have alpha or both lack it; the alpha bytes are compared only when present.
  if (actual.HasAlpha() != expected.HasAlpha() ||
      (actual.HasAlpha() && std::memcmp(actual.GetAlpha(), expected.GetAlpha(), pixels) != 0)) {
    return ::testing::AssertionFailure() << "the transparency differs";
  }
  return ::testing::AssertionSuccess();
}

TEST(ImageRegistry, ImageKeyIsTheNameOrTheNameWithTheSize) {
  // A zero size gives the bare name; any other size appends the width, "x" and the height.
  EXPECT_EQ(ImageKey("ProductLogo", wxSize(0, 0)), "ProductLogo");
  EXPECT_EQ(ImageKey("LoadList", wxSize(16, 16)), "LoadList16x16");
  EXPECT_EQ(ImageKey("SaveList", wxSize(24, 16)), "SaveList24x16");  // width first
}

TEST(ImageRegistry, LookupsIgnoreLetterCase) {
  // Registered under mixed case and looked up under three spellings, each of which must find the
  // same picture.
  AddImage("MixedCaseDots", PngBase64(ColourImage()));
  for (const char* name : {"MixedCaseDots", "mixedcasedots", "MIXEDCASEDOTS"}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(HasImage(name));
    EXPECT_TRUE(SamePicture(GetImage(name, wxSize(0, 0)), ColourImage()));
  }
  // A name one letter short finds nothing, so a lookup matches the whole key, not a prefix.
  EXPECT_FALSE(HasImage("MixedCaseDot"));
}

TEST(ImageRegistry, APictureComesAtItsOwnSize) {
  // The size only forms the key: a picture registered under a key with a
  // size is not scaled to it.
  AddImage("OddSize16x16", PngBase64(ColourImage()));
  EXPECT_TRUE(SamePicture(GetImage("OddSize", wxSize(16, 16)), ColourImage()));
  // GetBitmap takes the same path, also under a lower-case name, and also leaves the 3 × 2 picture
  // unscaled.
  EXPECT_TRUE(SamePicture(GetBitmap("oddsize", wxSize(16, 16)).ConvertToImage(), ColourImage()));
}

TEST(ImageRegistry, AddImageReplacesAndAnAliasKeepsItsCopy) {
  AddImage("Swatch", PngBase64(PlainImage(255, 0, 0)));
  // The alias is made while the red picture is registered, and its target is given in another
  // letter case.
  AddAlias("SwatchAlias", "SWATCH");
  AddImage("swatch", PngBase64(PlainImage(0, 0, 255)));
  // Re-adding under a differently cased key replaces the picture. The alias still answers red, so
  // it holds its own copy rather than following the name.
  EXPECT_TRUE(SamePicture(GetImage("Swatch", wxSize(0, 0)), PlainImage(0, 0, 255)));
  EXPECT_TRUE(SamePicture(GetImage("SwatchAlias", wxSize(0, 0)), PlainImage(255, 0, 0)));
}

TEST(ImageRegistry, TheProgramsPicturesAreFoundByAliasAndSize) {
  guitest::RegisterProgramImages();
  struct Case {
    const char* name;
    wxSize size;
    const char* picture;
    wxSize pictureSize;
  };
  // Each case maps a requested name and size to the embedded picture it must equal and that
  // picture's own size. For example, ProductLogo at 0 × 0 must come out as the 96 × 96 embedded
  // picture.
  const Case cases[] = {
      {"ProductLogo", wxSize(0, 0), "validator96x96", wxSize(96, 96)},
      {"productlogo", wxSize(0, 0), "validator96x96", wxSize(96, 96)},
      {"ProductSmallLogo", wxSize(0, 0), "validator32x32", wxSize(32, 32)},
      {"CompanyLogo", wxSize(0, 0), "veltrobit121x32", wxSize(121, 32)},
      {"LoadList", wxSize(16, 16), "loadlist16x16", wxSize(16, 16)},
      {"LoadList", wxSize(24, 24), "loadlist24x24", wxSize(24, 24)},
      {"ShowNeedValidate", wxSize(16, 16), "showneedvalidate16x16", wxSize(16, 16)},
      {"UploadPage", wxSize(24, 24), "uploadpage24x24", wxSize(24, 24)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ImageKey(c.name, c.size));
    EXPECT_TRUE(HasImage(ImageKey(c.name, c.size)));
    const wxImage image = GetImage(c.name, c.size);
    EXPECT_EQ(image.GetSize(), c.pictureSize);
    EXPECT_TRUE(SamePicture(image, EmbeddedPicture(c.picture)));
  }
}

TEST(ImageRegistry, AMissingPictureGivesTheStockPicture) {
  // Three broken entries: an alias to a name never registered, Base64 of text that is no PNG, and
  // data that is not Base64 at all.
  AddAlias("GhostAlias", "NoSuchPicture");
  AddImage("NotAPicture", FWEncoders::EncodeBase64("hello, no PNG here"));
  AddImage("NotBase64", "*** not Base64 ***");
  const wxImage stock = StockMissingImage();
  ASSERT_TRUE(stock.IsOk());
  struct Case {
    const char* name;
    wxSize size;
    wxImage expected;
  };
  // An unregistered key with a size gets the stock picture scaled to that size, even when it is
  // not square, as 40 × 24 shows. With a zero size, and for every broken entry, the stock picture
  // comes unscaled.
  const Case cases[] = {
      {"Exit", wxSize(16, 16), stock.Scale(16, 16, wxIMAGE_QUALITY_HIGH)},
      {"Exit", wxSize(40, 24), stock.Scale(40, 24, wxIMAGE_QUALITY_HIGH)},
      {"NeverRegistered", wxSize(0, 0), stock},
      {"GhostAlias", wxSize(0, 0), stock},
      {"NotAPicture", wxSize(0, 0), stock},
      {"NotBase64", wxSize(0, 0), stock},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ImageKey(c.name, c.size));
    EXPECT_TRUE(SamePicture(GetImage(c.name, c.size), c.expected));
  }
  // Falling back to the stock picture registers nothing under the requested key.
  EXPECT_FALSE(HasImage("Exit16x16"));
  EXPECT_TRUE(HasImage("ghostalias"));  // the alias exists, without data
}

TEST(ImageRegistry, TheGreyBitmapHasTheLumaOfEachPixel) {
  AddImage("GreyDots", PngBase64(ColourImage()));
  const wxImage grey = GetGreyBitmap("GreyDots", wxSize(0, 0)).ConvertToImage();
  ASSERT_EQ(grey.GetSize(), wxSize(3, 2));
  // 0.299 red + 0.587 green + 0.114 blue
  struct Pixel {
    int x, y, luma;
  };
  // For olive, 128 red and 128 green give 0.299 × 128 + 0.587 × 128 ≈ 113.4, so 113. Pure red
  // gives 76.2, so 76.
  for (const Pixel& p :
       {Pixel{0, 0, 76}, Pixel{2, 0, 29}, Pixel{0, 1, 255}, Pixel{1, 1, 0}, Pixel{2, 1, 113}}) {
    SCOPED_TRACE(testing::Message() << "pixel " << p.x << "," << p.y);
    EXPECT_EQ(grey.GetRed(p.x, p.y), p.luma);
    EXPECT_EQ(grey.GetGreen(p.x, p.y), p.luma);
    EXPECT_EQ(grey.GetBlue(p.x, p.y), p.luma);
  }

  // A program picture with transparency: every pixel grey, the alpha kept.
  guitest::RegisterProgramImages();
  const wxImage colour = GetImage("LoadList", wxSize(24, 24));
  const wxImage greyTool = GetGreyBitmap("LoadList", wxSize(24, 24)).ConvertToImage();
  ASSERT_EQ(greyTool.GetSize(), wxSize(24, 24));
  // Counts the pixels whose three channels are equal; all 576 of the 24 × 24 must be.
  int greyPixels = 0;
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 24; ++x) {
      const bool isGrey = greyTool.GetRed(x, y) == greyTool.GetGreen(x, y) &&
                          greyTool.GetGreen(x, y) == greyTool.GetBlue(x, y);
      EXPECT_TRUE(isGrey) << "pixel " << x << "," << y;
      greyPixels += isGrey;
    }
  }
  EXPECT_EQ(greyPixels, 24 * 24);
  ASSERT_TRUE(colour.HasAlpha());
  ASSERT_TRUE(greyTool.HasAlpha());
  // The alpha bytes match one for one, so greying keeps the transparency as it was.
  EXPECT_EQ(std::memcmp(colour.GetAlpha(), greyTool.GetAlpha(), 24 * 24), 0);
}

// ---- Fonts ----

TEST(wxGUIApplication, CreateFontsDerivesTheFontsFromTheDesktopFont) {
  wxGUIApplication* app = wxGUIApplication::Get();
  ASSERT_NE(app, nullptr);
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Fonts");
  // After this call the frame carries the normal font, as the check at the end expects.
  app->CreateFonts(frame);

  const wxFont desktop = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  const int size = desktop.GetPointSize();
  struct Case {
    const char* name;
    wxFont font;
    wxFont shared;  // the same font through the free accessor
    int pointSize;
    wxFontWeight weight;
  };
  // Expected point sizes derive from the desktop font with integer arithmetic. For a 9-point
  // desktop font, small is 8 and large bold is 9 * 3 / 2 = 13.
  const Case cases[] = {
      {"normal", app->GetNormalFont(), AppNormalFont(), size, wxFONTWEIGHT_NORMAL},
      {"bold", app->GetBoldFont(), AppBoldFont(), size, wxFONTWEIGHT_BOLD},
      {"small", app->GetSmallFont(), AppSmallFont(), size - 1, wxFONTWEIGHT_NORMAL},
      {"large bold", app->GetLargeBoldFont(), AppLargeBoldFont(), size * 3 / 2, wxFONTWEIGHT_BOLD},
      {"fixed", app->GetFixedFont(), AppFixedFont(), size, wxFONTWEIGHT_NORMAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.font.IsOk());
    EXPECT_EQ(c.font, c.shared);
    EXPECT_EQ(c.font.GetPointSize(), c.pointSize);
    EXPECT_EQ(c.font.GetWeight(), c.weight);
    EXPECT_EQ(c.font.GetStyle(), wxFONTSTYLE_NORMAL);
    EXPECT_FALSE(c.font.GetUnderlined());
    // The fixed font is of the teletype family and may have another face, so only the other fonts
    // must share the desktop's face name.
    if (c.font != app->GetFixedFont()) {
      EXPECT_EQ(c.font.GetFaceName(), desktop.GetFaceName());
    }
  }
  EXPECT_EQ(app->GetFixedFont().GetFamily(), wxFONTFAMILY_TELETYPE);
  EXPECT_TRUE(app->GetFixedFont().IsFixedWidth());
  EXPECT_FALSE(app->GetNormalFont().IsFixedWidth());
  EXPECT_EQ(frame->GetFont(), app->GetNormalFont());
  // Destroy on a top-level window only schedules its deletion, so the pending work is processed
  // before the test ends.
  frame->Destroy();
  guitest::ProcessPending();
}

// ---- Figures ----

// The tests run in the C locale, which groups no digits: the English ",".
// (TranslatedWindowTest sees the German and French locales' grouping.)
TEST(GroupedDigits, GroupsInThreesByACommaWhenTheLocaleHasNoGrouping) {
  // Each value with its expected text: up to 999 there is no separator, then a comma before every
  // group of three digits counted from the right.
  const struct {
    uint64_t value;
    const char* text;
  } cases[] = {{0, "0"},
               {999, "999"},
               {1000, "1,000"},
               {30072, "30,072"},
               {969928, "969,928"},
               {1000001, "1,000,001"},
               {126000001, "126,000,001"},
               {18446744073709551615u, "18,446,744,073,709,551,615"}};
  // The last case is the largest 64-bit unsigned value: 20 digits in seven groups, with a
  // two-digit lead.
  for (const auto& c : cases) EXPECT_EQ(GroupedDigits(c.value), c.text) << c.value;
}

// ---- Message boxes ----

TEST(ShowMessage, CaptionsWithTheProductNameAndAnswersTheButton) {
  // A message box takes a parent that is on screen.
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "Parent");
  frame->Show();
  struct Case {
    long style;
    wxWindow* parent;
    int pressed;
    int answer;
  };
  // Cases mix a null parent with the shown frame. The answer must be the style flag of the button,
  // such as wxCANCEL for wxID_CANCEL, not the button's id.
  const Case cases[] = {
      {wxOK | wxICON_INFORMATION, nullptr, wxID_OK, wxOK},
      {wxOK | wxCANCEL | wxICON_ERROR, frame, wxID_CANCEL, wxCANCEL},
      {wxOK | wxCANCEL | wxICON_ERROR, nullptr, wxID_OK, wxOK},
      {wxYES_NO | wxICON_QUESTION, frame, wxID_NO, wxNO},
      {wxYES_NO | wxICON_WARNING, nullptr, wxID_YES, wxYES},
  };
  // Holds UTF-8 bytes beyond ASCII and a line break; the box's text must equal this string decoded
  // from UTF-8.
  const std::string text = "The list \xC3\xBC.csv is open.\nClose it first?";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << ", pressed " << c.pressed);
    guitest::DialogSeen seen;
    int answer = 0;
    // wxTEST_DIALOG runs the call while the expectation answers the modal box with the given
    // button and records what the box showed.
    wxTEST_DIALOG(answer = ShowMessage(text, c.style, c.parent),
                  guitest::MessageBoxAnswer(c.pressed, &seen));
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(seen.title, "Tarnwick");
    EXPECT_EQ(seen.message, wxString::FromUTF8(text));
    // Only the button and icon bits are compared; any other style bits the box carries are masked
    // off.
    EXPECT_EQ(seen.style & (wxOK | wxCANCEL | wxYES_NO | wxICON_MASK), c.style);
    // The parent is checked only when one was passed.
    if (c.parent != nullptr) {
      EXPECT_EQ(seen.parent, c.parent);
    }
    // The box is the one that draws its icon itself, and there is an icon
    // of its kind to draw, whatever icons the desktop's theme brings.
    EXPECT_TRUE(seen.generic);
    EXPECT_TRUE(wxArtProvider::GetMessageBoxIcon(c.style & wxICON_MASK).IsOk());
  }
  frame->Destroy();
  guitest::ProcessPending();
}

FWException ListError() {
  // A framework error naming a source file and line, with a cant-open code and a notification text
  // that carries UTF-8 bytes.
  return FWException("src\\Validator.cpp", 12,
                     FWNotification("cannot open \xE2\x80\x9Clist.csv\xE2\x80\x9D", kFWECantOpen,
                                    FWNotification::Exception));
}

TEST(ShowException, ShowsTheMessageWithTheErrorIcon) {
  guitest::DialogSeen seen;
  // Only the notification's text is shown, not the file or line the exception names.
  wxTEST_DIALOG(ShowException(ListError()), guitest::MessageBoxAnswer(wxID_OK, &seen));
  EXPECT_EQ(seen.count, 1);
  EXPECT_EQ(seen.title, "Tarnwick");
  EXPECT_EQ(seen.message, wxString::FromUTF8("cannot open \xE2\x80\x9Clist.csv\xE2\x80\x9D"));
  EXPECT_EQ(seen.style & (wxOK | wxCANCEL | wxYES_NO | wxICON_MASK), wxOK | wxICON_ERROR);
}

// ---- Errors of event handlers and of start-up ----

TEST(wxGUIApplication, AFrameworkErrorInAnEventHandlerLetsTheUserChoose) {
  wxGUIApplication* app = wxGUIApplication::Get();
  ASSERT_NE(app, nullptr);
  struct Case {
    int pressed;
    bool goOn;
  };
  // OK must let the main loop go on, and Cancel must end it.
  for (const Case& c : {Case{wxID_OK, true}, Case{wxID_CANCEL, false}}) {
    SCOPED_TRACE(c.pressed);
    guitest::DialogSeen seen;
    // Stays empty unless the call returns a value, so a missed call fails the comparison clearly.
    std::optional<bool> goOn;
    try {
      throw ListError();
    } catch (...) {
      // The call is made inside the catch block, where the thrown error is the current exception
      // it inspects.
      wxTEST_DIALOG(goOn = app->OnExceptionInMainLoop(),
                    guitest::MessageBoxAnswer(c.pressed, &seen));
    }
    EXPECT_EQ(goOn, c.goOn);
    // The notification text is framed by a warning and by what the two buttons mean.
    EXPECT_EQ(seen.message,
              wxString::FromUTF8("An unexpected error has occured, and it may be unsafe to "
                                 "continue:\ncannot open \xE2\x80\x9Clist.csv\xE2\x80\x9D\n\n"
                                 "Press 'OK' to ignore the error and continue, 'Cancel' to "
                                 "exit."));
    EXPECT_EQ(seen.title, "Tarnwick");
    EXPECT_EQ(seen.style & (wxOK | wxCANCEL | wxYES_NO | wxICON_MASK),
              wxOK | wxCANCEL | wxICON_ERROR);
  }
}

TEST(wxGUIApplication, OtherErrorsInAnEventHandlerGoOnUnhandled) {
  wxGUIApplication* app = wxGUIApplication::Get();
  ASSERT_NE(app, nullptr);
  guitest::TestModalHook noDialogs(__FILE__, __LINE__, "");
  try {
    throw std::out_of_range("row 7");
  } catch (...) {
    // An exception of any other type is rethrown as it was, here std::out_of_range.
    EXPECT_THROW(app->OnExceptionInMainLoop(), std::out_of_range);
  }
}

TEST(wxGUIApplication, AStartUpFailureIsShownAndEndsStartUp) {
  wxGUIApplication* app = wxGUIApplication::Get();
  ASSERT_NE(app, nullptr);
  // A file where the application-data folder has to be created.
  const std::string blocker = std::string(std::getenv("HOME")) + "/blocker";
  std::ofstream(blocker) << "a file in the way";
  const std::string saved = std::getenv("XDG_CONFIG_HOME");
  // Points the configuration folder below the file, so OnInit cannot create its application-data
  // folder.
  setenv("XDG_CONFIG_HOME", (blocker + "/config").c_str(), 1);

  guitest::DialogSeen seen;
  bool started = true;
  wxTEST_DIALOG(started = app->OnInit(), guitest::MessageBoxAnswer(wxID_OK, &seen));
  // The environment and the file are restored right after OnInit, before any check, so later tests
  // find them as before.
  setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  std::remove(blocker.c_str());

  EXPECT_FALSE(started);
  EXPECT_EQ(app->GetMainWindow(), nullptr);
  EXPECT_EQ(seen.count, 1);
  // The box names the failing mkdir with the path and the system's reason.
  EXPECT_EQ(seen.message,
            wxString::FromUTF8("mkdir: " + blocker + "/ operation failed (File exists)"));
  EXPECT_EQ(seen.title, "Tarnwick");
  EXPECT_EQ(seen.style & (wxOK | wxCANCEL | wxYES_NO | wxICON_MASK), wxOK | wxICON_ERROR);
}

}  // namespace
