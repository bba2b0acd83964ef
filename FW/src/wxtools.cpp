/*
 * Supplies the program's window helpers, grouped by task: opening addresses with the desktop and a
 * fallback box, HTML windows in the application's fonts that can size themselves to their page,
 * colouring a page's body tag, the About box, a modeless progress dialog with Cancel, fitting a
 * path into a width, and posting framework notifications as wx events. Links clicked in a
 * wxBrowserHtmlWindow go through OpenURL, which shows wxBrowserFailureDialog when no browser
 * starts. The About box builds its company block with SetColouredPage and then FitToContent.
 * wxProgressTextDialog::Update shortens its text with ShortenPath and yields to the event loop,
 * which lets a Cancel click disable the button that WasCancelled reads. The forwarder hands each
 * notification to its target as a queued event copy.
 */
#include "wxtools.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/gauge.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>

#include "FWDynamicInfo.h"
#include "FWException.h"
#include "wxGUIApplication.h"

bool OpenURL(const wxString& url, wxWindow* parent) {
  bool opened = false;
  {
    wxLogNull quiet;  // the failure is told below, in the program's own words
    opened = wxLaunchDefaultBrowser(url);
  }
  // Returns false only after the user has closed the modal box below.
  if (!opened) {
    wxBrowserFailureDialog dialog(parent, url);
    dialog.ShowModal();
  }
  return opened;
}

// ---- wxBrowserFailureDialog ----

wxBrowserFailureDialog::wxBrowserFailureDialog(wxWindow* parent, const wxString& url)
    : wxDialog(parent, wxID_ANY, MessageCaption()) {
  // Layout: the error icon on the left, this text column beside it, and the OK button row under
  // both.
  auto* text = new wxBoxSizer(wxVERTICAL);
  message = new wxStaticText(this, wxID_ANY, _("No web browser could be opened for this address:"));
  text->Add(message, 0, wxBOTTOM, FromDIP(8));
  addressText =
      new wxTextCtrl(this, wxID_ANY, url, wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
  // Wide enough for the whole address.
  addressText->SetMinSize(wxSize(addressText->GetTextExtent(url + "  ").GetWidth(), -1));
  text->Add(addressText, 0, wxEXPAND | wxBOTTOM, FromDIP(8));
  text->Add(new wxStaticText(this, wxID_ANY, _("Copy it into a web browser to open the page.")));

  auto* content = new wxBoxSizer(wxHORIZONTAL);
  content->Add(
      new wxStaticBitmap(this, wxID_ANY, wxArtProvider::GetBitmap(wxART_ERROR, wxART_MESSAGE_BOX)),
      0, wxRIGHT, FromDIP(12));
  content->Add(text, 1);
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(content, 1, wxEXPAND | wxALL, FromDIP(12));
  sizer->Add(CreateStdDialogButtonSizer(wxOK), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM,
             FromDIP(12));
  SetSizerAndFit(sizer);
  // Focusing and selecting the address leaves it ready to copy with a single keystroke.
  addressText->SetFocus();
  addressText->SelectAll();
  CentreOnParent();
}

// The text of the first label, read back from the control.
wxString wxBrowserFailureDialog::GetMessage() const { return message->GetLabel(); }

// ---- wxBrowserHtmlWindow ----

wxBrowserHtmlWindow::wxBrowserHtmlWindow(wxWindow* parent, wxWindowID id, const wxPoint& position,
                                         const wxSize& size, long style, const wxString& name)
    : wxHtmlWindow(parent, id, position, size, style, name) {
  // HTML sizes 1 to 7 as they relate to an 8-point normal face: 6, the small
  // font, the normal font, the large bold font, 12, 18 and 30 points.
  const int normal = AppNormalFont().GetPointSize();
  // Integer division truncates. With a 10-point normal face this gives 7, the small size, 10, the
  // large bold size, 15, 22 and 37 points.
  const int sizes[7] = {normal * 6 / 8,  AppSmallFont().GetPointSize(),
                        normal,          AppLargeBoldFont().GetPointSize(),
                        normal * 12 / 8, normal * 18 / 8,
                        normal * 30 / 8};
  SetFonts(AppNormalFont().GetFaceName(), AppFixedFont().GetFaceName(), sizes);
  SetBorders(0);
}

// The page is laid out before its height is read, so the answer matches the given size at once.
// There is no internal representation before a page is set, and the answer is then 0.
int wxBrowserHtmlWindow::LayoutAt(const wxSize& size) {
  SetSize(size);
  CreateLayout();  // at once, not at the next size event
  return GetInternalRepresentation() != nullptr ? GetInternalRepresentation()->GetHeight() : 0;
}

void wxBrowserHtmlWindow::FitToContent(int width) {
  // Sizers lay a window out at its minimum size, so the fitted size is also
  // made the minimum.
  SetMinSize(wxDefaultSize);
  if (width != -1) {
    // The inner call lays out at the given width with ample height to measure the page. The outer
    // call then sizes the window to exactly that height.
    LayoutAt(wxSize(width, LayoutAt(wxSize(width, 5000))));
    SetMinSize(GetSize());
    return;
  }
  // Laid out 5000 pixels wide, the page is as short as it can get. Its layout width is the widest
  // the window needs and is the first upper bound.
  const int height = LayoutAt(wxSize(5000, 5000));
  int hi = GetInternalRepresentation() != nullptr ? GetInternalRepresentation()->GetWidth() : 0;
  int lo = 0;
  // Binary search for the narrowest width whose height stays at the 5000-wide height. hi always
  // fits, and lo is 0 or a width found too narrow. Example: lo 3, hi 4 gives mid 3 == lo. Without
  // the bump, lo = mid would never change and the loop would not end. With it, mid and lo become
  // 4, and the loop ends with hi 4.
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (lo == mid) {
      ++mid;
      ++lo;
    }
    if (LayoutAt(wxSize(mid, 2 * height)) > height) {
      lo = mid;
    } else {
      hi = mid;
    }
  }
  // Lays out at the width found, at the natural height.
  LayoutAt(wxSize(hi, height));
  SetMinSize(GetSize());
}

void wxBrowserHtmlWindow::OnLinkClicked(const wxHtmlLinkInfo& link) {
  // Takes the top-level parent, so a failure box is centred over the dialog or frame and not over
  // this window.
  OpenURL(link.GetHref(), wxGetTopLevelParent(this));
}

// ---- SetColouredPage ----

wxString ColouredBodyTag(const wxColour& linkColour, const wxColour& textColour,
                         const wxColour& backgroundColour) {
  // Example: only a valid text colour of (255, 0, 0) gives <body TEXT="#FF0000">. Invalid colours
  // add no attribute.
  wxString tag = "<body";
  if (linkColour.IsOk()) {
    tag += wxString::Format(" LINK=\"#%02X%02x%02X\"", linkColour.Red(), linkColour.Green(),
                            linkColour.Blue());
  }
  if (textColour.IsOk()) {
    tag += wxString::Format(" TEXT=\"#%02X%02X%02X\"", textColour.Red(), textColour.Green(),
                            textColour.Blue());
  }
  if (backgroundColour.IsOk()) {
    tag += wxString::Format(" BGCOLOR=\"#%02X%02X%02X\"", backgroundColour.Red(),
                            backgroundColour.Green(), backgroundColour.Blue());
  }
  return tag + ">";
}

namespace {

// text with its ASCII letters in lower case (so positions stay the same).
wxString AsciiLower(const wxString& text) {
  wxString lower = text;
  for (auto it = lower.begin(); it != lower.end(); ++it) {
    const wxUniChar c = *it;
    if (c >= 'A' && c <= 'Z') *it = wxUniChar(c.GetValue() + ('a' - 'A'));
  }
  return lower;
}

}  // namespace

wxString ColouredPage(const wxString& html, const wxColour& linkColour, const wxColour& textColour,
                      const wxColour& backgroundColour) {
  // Tags are searched case-insensitively in a copy whose positions match html, so the offsets
  // found there index html directly.
  const wxString lower = AsciiLower(html);
  size_t openStart = lower.find("<body");
  size_t openEnd = 0;
  if (openStart == wxString::npos) {
    openStart = 0;
  } else {
    const size_t close = lower.find('>', openStart);
    // An opening tag with no '>' runs to the end of the text.
    openEnd = close == wxString::npos ? lower.length() : close + 1;
  }
  size_t closeStart = lower.find("</body>");
  // Computed before the check. When there is no closing tag, both bounds are moved to the end on
  // the next line, so the tag is appended.
  size_t closeEnd = closeStart + 7;
  if (closeStart == wxString::npos) closeStart = closeEnd = lower.length();
  // Otherwise closeStart - openEnd would wrap below zero in the substring length.
  if (closeStart < openEnd) return html;
  // Example: "<p>Hi</p>" has neither tag and becomes the new body tag, then "<p>Hi</p>", then
  // "</body>".
  return html.substr(0, openStart) + ColouredBodyTag(linkColour, textColour, backgroundColour) +
         html.substr(openEnd, closeStart - openEnd) + "</body>" + html.substr(closeEnd);
}

void SetColouredPage(wxHtmlWindow* window, const wxString& html, const wxColour& linkColour,
                     const wxColour& textColour, const wxColour& backgroundColour) {
  window->SetPage(ColouredPage(html, linkColour, textColour, backgroundColour));
}

// ---- wxAboutDialog ----

wxAboutDialog::wxAboutDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                             const wxPoint& position, const wxSize& size, long style) {
  // Two-step construction: all building happens in Create.
  Create(parent, id, title, position, size, style);
}

bool wxAboutDialog::Create(wxWindow* parent, wxWindowID id, const wxString& title,
                           const wxPoint& position, const wxSize& size, long style) {
  wxDialog::Create(parent, id, title, position, size, style, "dialog");
  // Keeps command events from this dialog's controls from travelling up to its parent.
  SetExtraStyle(GetExtraStyle() | wxWS_EX_BLOCK_EVENTS);
  const FWRuntimeInfo& info = FWRuntimeInfo::Instance();
  // TRANSLATORS: [ProductName] stands for the product's name; keep it as it is.
  SetTitle(FromUtf8(info.Expand(ToUtf8(_("About [ProductName]")))));
  SetBackgroundColour(wxColour(255, 255, 255));

  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  sizer->Add(new wxStaticBitmap(this, wxID_ANY, GetBitmap("ProductLogo", wxSize(0, 0)),
                                wxDefaultPosition, wxDefaultSize, 0, "staticBitmap"),
             0, wxLEFT | wxTOP | wxBOTTOM, 12);

  auto* textColumn = new wxBoxSizer(wxVERTICAL);
  // Lookup answers a pair; its second member is the value shown.
  auto* productName = new wxStaticText(this, wxID_ANY, FromUtf8(info.Lookup("FileName").second),
                                       wxDefaultPosition, wxDefaultSize, 0, "staticText");
  productName->SetFont(AppLargeBoldFont());
  productName->SetForegroundColour(AppLinkColour());
  textColumn->Add(productName, 0, wxBOTTOM, 4);
  auto* versionLine =
      new wxStaticText(this, wxID_ANY, FromUtf8(info.Expand("[FileName] V[FileVersion][Status]")),
                       wxDefaultPosition, wxDefaultSize, 0, "staticText");
  versionLine->SetFont(AppBoldFont());
  textColumn->Add(versionLine, 0, wxBOTTOM, 4);
  textColumn->Add(new wxStaticBitmap(this, wxID_ANY, GetBitmap("CompanyLogo", wxSize(0, 0)),
                                     wxDefaultPosition, wxDefaultSize, 0, "staticBitmap"),
                  0, wxBOTTOM, 4);
  auto* company = new wxBrowserHtmlWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                          wxHW_SCROLLBAR_NEVER | wxHW_SCROLLBAR_AUTO, "htmlWindow");
  SetColouredPage(company, FromUtf8(info.Lookup("CompanyHTML").second), AppLinkColour(),
                  wxNullColour, wxNullColour);
  // The company block takes the narrowest width that keeps its natural height, so its lines are
  // not wrapped further.
  company->FitToContent(-1);
  textColumn->Add(company, 0, wxALL, 0);
  sizer->Add(textColumn, 0, wxALL | wxALIGN_CENTER_VERTICAL, 12);

  // The column is as tall as its button; its place in the row puts it at the
  // bottom.
  buttonColumn = new wxBoxSizer(wxVERTICAL);
  // The wxID_OK id lets the dialog's standard handling close it.
  auto* close = new wxButton(this, wxID_OK, _("Close"), wxDefaultPosition, wxDefaultSize, 0,
                             wxDefaultValidator, "button");
  buttonColumn->Add(close, 0, 0, 0);
  close->SetDefault();  // Enter closes the dialog
  close->SetFocus();
  sizer->Add(buttonColumn, 0, wxRIGHT | wxTOP | wxBOTTOM | wxALIGN_BOTTOM, 12);

  SetSizerAndFit(sizer);
  Centre(wxBOTH);
  return true;
}

// ---- wxProgressTextDialog ----

namespace {
constexpr int kMinimumProgressWidth = 300;
// A caption's icon and its three buttons, with the space around them.
constexpr int kCaptionDecorationWidth = 100;
}  // namespace

// Example: a title measuring 180 pixels in the bold font needs 280.
int CaptionWidth(wxWindow* window, const wxString& title) {
  wxClientDC dc(window);
  dc.SetFont(AppBoldFont());
  return dc.GetTextExtent(title).GetWidth() + kCaptionDecorationWidth;
}

wxBEGIN_EVENT_TABLE(wxProgressTextDialog, wxDialog)
  EVT_BUTTON(wxID_CANCEL, wxProgressTextDialog::OnCancel)
wxEND_EVENT_TABLE()

wxProgressTextDialog::wxProgressTextDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                                           const wxPoint& position, const wxSize& size, long style)
    : wxDialog(parent, id, title, position, size, style, "dialog") {
  // Being transient, the dialog is not chosen as the default parent of windows created while it is
  // up.
  SetExtraStyle(GetExtraStyle() | wxWS_EX_BLOCK_EVENTS | wxWS_EX_TRANSIENT);

  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->AddSpacer(16);

  textPanel =
      new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_STATIC, "panel");
  auto* panelSizer = new wxBoxSizer(wxHORIZONTAL);
  textLabel = new wxStaticText(textPanel, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                               wxST_NO_AUTORESIZE, "staticText");
  panelSizer->Add(textLabel, 1, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
  textPanel->SetSizer(panelSizer);
  // 24 pixels, or the font's line height and a margin when that is taller.
  textPanel->SetMinSize(wxSize(-1, std::max(24, textLabel->GetCharHeight() + 4 + 4)));
  sizer->Add(textPanel, 0, wxEXPAND | wxFIXED_MINSIZE | wxLEFT | wxRIGHT | wxBOTTOM, 16);

  gauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxSize(-1, 24),
                      wxGA_HORIZONTAL | wxGA_SMOOTH, wxDefaultValidator, "gauge");
  // Starts a third full, but is seen only after ShowGauge.
  gauge->SetValue(33);
  sizer->Add(gauge, 0, wxEXPAND | wxFIXED_MINSIZE | wxLEFT | wxRIGHT | wxBOTTOM, 16);
  sizer->Hide(gauge);

  auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
  cancelButton = new wxButton(this, wxID_CANCEL, _("Cancel"), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "button");
  buttonRow->Add(cancelButton, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 16);
  sizer->Add(buttonRow, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT | wxBOTTOM, 16);
  cancelButton->SetDefault();

  // Example: wxDefaultSize gives 300, and a requested size 420 wide gives 420.
  minimumWidth = size == wxDefaultSize ? kMinimumProgressWidth : size.GetWidth();
  // Only the sizer is set here. SetTitle below sets the minimum width and fits the dialog to it.
  SetSizer(sizer);
  SetTitle(title);
  Centre(wxBOTH);
}

void wxProgressTextDialog::SetTitle(const wxString& title) {
  wxDialog::SetTitle(title);
  // Example: a title needing 350 pixels beats the 300 minimum, so the dialog is at least 350 wide.
  // A shorter title lets it shrink back to 300.
  GetSizer()->SetMinSize(wxSize(std::max(minimumWidth, CaptionWidth(this, title)), -1));
  GetSizer()->SetSizeHints(this);
}

// Resetting the disabler re-enables the windows it disabled.
wxProgressTextDialog::~wxProgressTextDialog() { disabler.reset(); }

void wxProgressTextDialog::EnableOthers(bool enable) {
  // The first top-level ancestor is the only window toggled, and the disabler is then left alone.
  // Without such an ancestor, a wxWindowDisabler that spares this dialog does the work. It is made
  // once and dropped on enable.
  for (wxWindow* ancestor = GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent()) {
    if (ancestor->IsTopLevel()) {
      ancestor->Enable(enable);
      return;
    }
  }
  if (enable) {
    disabler.reset();
  } else if (!disabler) {
    disabler = std::make_unique<wxWindowDisabler>(this);
  }
}

bool wxProgressTextDialog::Show(bool show) {
  // Re-enables the rest before hiding, so the program never stays disabled behind a hidden dialog.
  if (!show) EnableOthers(true);
  return wxDialog::Show(show);
}

void wxProgressTextDialog::ShowGauge() {
  GetSizer()->Show(gauge);
  GetSizer()->SetSizeHints(this);
}

void wxProgressTextDialog::Update(const wxString& text, int value, bool shorten) {
  if (GetSizer()->IsShown(textPanel)) {
    if (shorten) {
      // Shortens to the label's current width, which the sizer fixed.
      textLabel->SetLabel(ShortenPath(text, textLabel, textLabel->GetSize().GetWidth()));
      textLabel->SetToolTip(text);
    } else {
      textLabel->SetLabel(text);
    }
  }
  if (GetSizer()->IsShown(gauge)) gauge->SetValue(value);
  // Lets queued events, Cancel clicks among them, run during the caller's work. Passing true skips
  // the yield when one is already in progress.
  wxTheApp->Yield(true);
}

// The cancel state lives in the button itself; no separate flag is kept.
bool wxProgressTextDialog::WasCancelled() const { return !cancelButton->IsEnabled(); }

void wxProgressTextDialog::OnCancel(wxCommandEvent& event) {
  // Disabling makes further clicks do nothing and marks the dialog as cancelled.
  cancelButton->Disable();
  event.Skip();  // the dialog's standard handling hides it
}

// ---- ShortenPath ----

wxString ShortenPath(const wxString& text, wxWindow* window, int maxWidth) {
  if (text.empty()) return text;
  wxClientDC dc(window);
  const wxFont font = window->GetFont();
  dc.SetFont(font.IsOk() ? font : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  wxArrayInt ext;
  dc.GetPartialTextExtents(text, ext);
  const size_t length = text.length();
  // Each entry must be the width of the text up to and including that character, since the indexes
  // below are character positions.
  if (ext.size() != length) FW_THROW(FWEInternal, "ShortenPath: character widths");
  // A separator at the very end puts the kept tail at the end of the text.
  auto width = [&](size_t end) { return ext[std::min(end, length - 1)]; };
  const int total = ext[length - 1];
  if (total <= maxWidth) return text;
  // The budget can go negative for very small widths. The loop then runs until the break.
  const int budget = maxWidth - dc.GetTextExtent("...").GetWidth();

  const wxUniChar separator = '/';
  size_t s = 0;
  size_t e = 0;
  // The search starts after position 0, so a leading '/' does not count and the first folder is
  // kept. Example: "/home/user/docs/file.txt" gives s = e = 6.
  size_t current = text.find(separator, 1);
  bool haveSeparator = current != wxString::npos;
  if (haveSeparator) s = e = current + 1;
  while (total - (width(e) - width(s)) > budget) {
    if (haveSeparator) {
      const size_t next = text.find(separator, current + 1);
      if (next != wxString::npos && next != length - 1) {
        // Drops one more whole folder. Example: e moves to 10 and then 15, giving
        // "/home/.../docs/file.txt" and then "/home/.../file.txt".
        e = current = next;
        continue;
      }
      // A separator at the very end is never used, because it would leave only "/" as the tail.
      haveSeparator = false;
    }
    // Once folders run out, characters go from before the "..." first, then from after it. Without
    // any separator, s is 0 and the text is cut from the front only.
    if (s > 0) {
      --s;
    } else if (e < length - 1) {
      ++e;
    } else {
      break;
    }
  }
  return text.substr(0, s) + "..." + text.substr(e);
}

// ---- Notification bridge ----

wxDEFINE_EVENT(wxEVT_FW_NOTIFICATION, wxFWNotificationEvent);

wxFWNotificationEvent::wxFWNotificationEvent(const FWNotification& notification)
    : wxEvent(0, wxEVT_FW_NOTIFICATION), notification(notification) {}

wxFWNotificationForwarder::~wxFWNotificationForwarder() { UnsubscribeAll(); }

void wxFWNotificationForwarder::Notify(const FWNotification& notification, FWPublisher*) {
  // Deep in the program's shut-down there is no event loop to post to.
  if (target == nullptr || wxTheApp == nullptr) return;
  // AddPendingEvent queues a clone of this local event for the target's thread, so the local may
  // end here.
  wxFWNotificationEvent event(notification);
  target->AddPendingEvent(event);
}
