#pragma once
// The framework's window helpers:
//   wxBrowserHtmlWindow  an HTML window in the application's fonts whose links
//                        open in the desktop's browser or mail program
//   SetColouredPage      shows a page after giving its body tag our colours
//   wxAboutDialog        the product's logo, name, version and company block
//   wxProgressTextDialog a modeless status line with Cancel for long work
//   wxBrowserFailureDialog tells that no browser could be opened, with the
//                        address to copy
//   ShortenPath          fits a path into a width with "..." in its middle
//   CaptionWidth         how wide a dialog must be to show its whole title
//   wxFWNotificationEvent / wxFWNotificationForwarder
//                        carry framework notifications from worker threads
//                        into the GUI thread's event loop
//
// Thread rules: everything but wxFWNotificationForwarder::Notify runs on the
// GUI thread.

#include <wx/dialog.h>
#include <wx/event.h>
#include <wx/html/htmlwin.h>

#include <memory>
#include <mutex>
#include <string>

#include "FWNotification.h"
#include "FWPublishSubscribe.h"

class wxButton;
class wxGauge;
class wxPanel;
class wxStaticText;
class wxTextCtrl;
class wxWindowDisabler;

// Hands url to the desktop's default handler (browser, mail program); the
// answer is whether that could be started. When it could not, a
// wxBrowserFailureDialog over parent says so.
bool OpenURL(const wxString& url, wxWindow* parent = nullptr);

// The box OpenURL shows when no browser could be opened: captioned with the
// product name like every message box, with the address in a read-only text
// that the user can select and copy.
class wxBrowserFailureDialog : public wxDialog {
 public:
  wxBrowserFailureDialog(wxWindow* parent, const wxString& url);

  wxString GetMessage() const;
  wxTextCtrl* GetAddressText() const { return addressText; }

 private:
  wxStaticText* message;
  wxTextCtrl* addressText;
};

class wxBrowserHtmlWindow : public wxHtmlWindow {
 public:
  // Uses the application's normal and fixed faces, HTML sizes in proportion
  // to the normal font, and no page borders.
  wxBrowserHtmlWindow(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                      long style, const wxString& name);

  // Sizes the window to its page: with width -1, the narrowest width at which
  // the page is no taller than when laid out 5000 pixels wide; otherwise
  // width by the page's height at that width.
  void FitToContent(int width);

  // Opens the link's target with the desktop; nothing loads in the window.
  void OnLinkClicked(const wxHtmlLinkInfo& link) override;

 private:
  // Lays the page out at size and answers the page's height.
  int LayoutAt(const wxSize& size);
};

// The body tag html gets from SetColouredPage: the link, text and background
// attributes of the valid colours; "<body>" when none is valid.
wxString ColouredBodyTag(const wxColour& linkColour, const wxColour& textColour,
                         const wxColour& backgroundColour);
// html with its first body tag replaced by ColouredBodyTag (inserted at the
// start when there is none) and a closing tag added when missing; unchanged
// when the closing tag lies inside the opening one.
wxString ColouredPage(const wxString& html, const wxColour& linkColour, const wxColour& textColour,
                      const wxColour& backgroundColour);
// Shows ColouredPage(html, ...) in window.
void SetColouredPage(wxHtmlWindow* window, const wxString& html, const wxColour& linkColour,
                     const wxColour& textColour, const wxColour& backgroundColour);

class wxAboutDialog : public wxDialog {
 public:
  wxAboutDialog(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
                const wxSize& size, long style);
  bool Create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position,
              const wxSize& size, long style);

 private:
  wxBoxSizer* buttonColumn = nullptr;  // owned by the dialog's sizer
};

class wxProgressTextDialog : public wxDialog {
 public:
  wxProgressTextDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                       const wxPoint& position, const wxSize& size, long style);
  ~wxProgressTextDialog() override;

  // With false disables the rest of the program (the top-level parent, or
  // every other top-level window when there is none); true enables it again.
  void EnableOthers(bool enable);
  // A new title; the dialog grows, or shrinks back, to show it whole.
  void SetTitle(const wxString& title) override;
  // Hiding enables the rest of the program again first.
  bool Show(bool show = true) override;
  // Shows text (shortened to the line with the full text as its tooltip when
  // shorten is true) and lets the toolkit process pending events.
  void Update(const wxString& text, int value, bool shorten);
  // Whether Cancel was pressed.
  bool WasCancelled() const;

  wxStaticText* GetTextLabel() const { return textLabel; }
  // The gauge under the text, hidden until ShowGauge, for work whose
  // progress is known.
  wxGauge* GetGauge() const { return gauge; }
  void ShowGauge();

 private:
  void OnCancel(wxCommandEvent& event);

  int minimumWidth = 0;  // without regard to the title
  wxPanel* textPanel = nullptr;
  wxStaticText* textLabel = nullptr;
  wxGauge* gauge = nullptr;
  wxButton* cancelButton = nullptr;
  std::unique_ptr<wxWindowDisabler> disabler;

  wxDECLARE_EVENT_TABLE();
};

// The width a top-level window needs to show title whole in its caption:
// the title in the bold font that captions commonly use, and room for the
// window manager's icon and buttons beside it.
int CaptionWidth(wxWindow* window, const wxString& title);

// text, or a form with "..." in its middle that fits maxWidth pixels in
// window's font: whole folders after the first are dropped before single
// characters. Throws FWEInternal when the toolkit measures a number of
// characters other than the text's.
wxString ShortenPath(const wxString& text, wxWindow* window, int maxWidth);

// A framework notification as a wxWidgets event (type wxEVT_FW_NOTIFICATION,
// id 0); the event owns a copy.
class wxFWNotificationEvent : public wxEvent {
 public:
  explicit wxFWNotificationEvent(const FWNotification& notification);
  FWNotification GetNotification() const { return notification; }
  wxEvent* Clone() const override { return new wxFWNotificationEvent(notification); }

 private:
  FWNotification notification;
};

wxDECLARE_EVENT(wxEVT_FW_NOTIFICATION, wxFWNotificationEvent);

typedef void (wxEvtHandler::*wxFWNotificationEventFunction)(wxFWNotificationEvent&);
#define wxFWNotificationEventHandler(func) wxEVENT_HANDLER_CAST(wxFWNotificationEventFunction, func)
#define EVT_FW_NOTIFICATION(func) \
  wx__DECLARE_EVT0(wxEVT_FW_NOTIFICATION, wxFWNotificationEventHandler(func))

// Posts every notification of the publishers it is subscribed to as a
// wxFWNotificationEvent to target. Set target before subscribing it.
//
// Destroying it is safe while a publisher on another thread may still
// publish: the destructor unlinks it first (waiting for a delivery in
// progress), so nothing is posted through a destroyed forwarder. Its owner
// (the target) destroys it before itself, and wxWidgets drops the events
// still queued for a destroyed handler.
class wxFWNotificationForwarder : public FWSubscriber {
 public:
  wxFWNotificationForwarder() = default;
  ~wxFWNotificationForwarder() override;

  void Notify(const FWNotification& notification, FWPublisher* publisher) override;

  wxEvtHandler* target = nullptr;  // not owned
};
