// The update check in the GUI against the loopback HTTPS test server:
// interactive checks with their progress dialog and messages, automatic
// checks through the notification bridge, and checks that replace or abandon
// one another.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/html/htmlcell.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "FWException.h"
#include "FWThread.h"
#include "FWVersion.h"
#include "gui/GuiTestSupport.h"
#include "net/NetTestServer.h"
#include "wxUpdateCheck.h"
#include "wxtools.h"

namespace {

const auto* const netEnvironment = ::testing::AddGlobalTestEnvironment(new nettest::Environment);

// The test server's https listener, by host name so that its certificate is
// checked against the name.
std::string ServerUrl(const std::string& path) {
  return nettest::Environment::Server().Url("https", "https", path, "localhost");
}

// A closed port on this machine.
std::string RefusingUrl() {
  return "https://127.0.0.1:" + std::to_string(nettest::FreePort()) + "/data/tarnwick";
}

// The page of the test server's newer version.
const wxString kNewerText = "New";
const wxString kNewerLink = "https://example.invalid/";

// The addresses the links of window's page go to, in their order.
std::vector<wxString> Links(const wxHtmlWindow* window) {
  std::vector<wxString> links;
  const wxHtmlContainerCell* root = window->GetInternalRepresentation();
  if (root == nullptr) return links;
  for (wxHtmlTerminalCellsInterator cell(root->GetFirstTerminal(), root->GetLastTerminal()); cell;
       ++cell) {
    const wxHtmlLinkInfo* link = cell->GetLink();
    if (link != nullptr && (links.empty() || links.back() != link->GetHref())) {
      links.push_back(link->GetHref());
    }
  }
  return links;
}

// What the update dialog showed when it was shown modally.
struct UpdateDialogSeen {
  int count = 0;
  const wxUpdateCheckDialog* dialog = nullptr;  // to compare only
  wxString text;
  std::vector<wxString> links;
  wxWindow* parent = nullptr;
};

// wxTEST_DIALOG's expectation of the update dialog: records it and presses OK.
class ExpectUpdateDialog : public wxExpectModalBase<wxUpdateCheckDialog, ExpectUpdateDialog> {
 public:
  explicit ExpectUpdateDialog(UpdateDialogSeen* seen) : seen(seen) {}

 protected:
  int OnInvoked(wxUpdateCheckDialog* dialog) const override {
    ++seen->count;
    seen->dialog = dialog;
    seen->text = dialog->GetHtmlWindow()->ToText();
    seen->links = Links(dialog->GetHtmlWindow());
    seen->parent = dialog->GetParent();
    return wxID_OK;
  }

 private:
  UpdateDialogSeen* seen;
};

long MessageStyle(const guitest::DialogSeen& seen) {
  return seen.style & (wxOK | wxCANCEL | wxYES_NO | wxICON_MASK);
}

bool NoCheckRunning() { return wxUpdateCheckThread::RunningCount() == 0; }

// A shown frame as the application's top window, the parent of the update
// dialogs, and the update server at a path of the test server.
class UpdateCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    guitest::GuardDialogs();
    frame = new wxFrame(nullptr, wxID_ANY, "Tarnwick");
    frame->Show();
    wxTheApp->SetTopWindow(frame);
    ASSERT_EQ(wxUpdateCheckDialog::Current(), nullptr);
  }

  void TearDown() override {
    // Abandoned checks end on their own; none may read the update URL while
    // the next test sets it.
    EXPECT_TRUE(guitest::RunUntil(NoCheckRunning, std::chrono::seconds(60)));
    wxTheApp->SetTopWindow(nullptr);
    frame->Destroy();
    guitest::ProcessPending();
    EXPECT_EQ(wxUpdateCheckDialog::Current(), nullptr);  // a hidden dialog goes with its parent
    updateUrl = saved;
  }

  void UpdateAt(const std::string& url) { updateUrl = url; }

  wxFrame* frame = nullptr;

 private:
  std::string& updateUrl = FWVersion::Instance().Value("UpdateURL");
  const std::string saved = updateUrl;
};

// Presses Cancel on the progress dialog of an interactive check as soon as
// it is up, after letting look see it.
class CancelWhenShown {
 public:
  explicit CancelWhenShown(std::function<void(wxProgressTextDialog*)> look = {}) {
    timer.Bind(wxEVT_TIMER, [this, look](wxTimerEvent&) {
      for (wxWindow* window : wxTopLevelWindows) {
        auto* shown = dynamic_cast<wxProgressTextDialog*>(window);
        if (shown == nullptr || !shown->IsShown()) continue;
        timer.Stop();
        progress = shown;
        dialog = wxUpdateCheckDialog::Current();
        if (look) look(shown);
        auto* cancel = dynamic_cast<wxButton*>(shown->FindWindow(wxID_CANCEL));
        ASSERT_NE(cancel, nullptr);
        wxCommandEvent click(wxEVT_BUTTON, wxID_CANCEL);
        click.SetEventObject(cancel);
        cancel->GetEventHandler()->ProcessEvent(click);
        return;
      }
    });
    timer.Start(10);
  }

  wxWeakRef<wxProgressTextDialog> progress;  // the one cancelled
  wxWeakRef<wxUpdateCheckDialog> dialog;     // the update dialog of its check

 private:
  wxTimer timer;
};

// Notes the update dialog of the running interactive check: it is the
// current one while the check polls the toolkit.
class CurrentDialogWatch {
 public:
  CurrentDialogWatch() {
    wxTheApp->CallAfter([this] {
      dialog = wxUpdateCheckDialog::Current();
      seen = dialog != nullptr;
    });
  }

  wxWeakRef<wxUpdateCheckDialog> dialog;
  bool seen = false;
};

TEST_F(UpdateCheckTest, AnInteractiveCheckSaysWhenTheVersionIsUpToDate) {
  UpdateAt(ServerUrl("/update/same"));
  CurrentDialogWatch watch;
  guitest::DialogSeen seen;
  wxTEST_DIALOG(StartUpdateCheck("", "", true), guitest::MessageBoxAnswer(wxID_OK, &seen));
  EXPECT_EQ(seen.count, 1);
  EXPECT_EQ(seen.message, "Your Tarnwick version is up-to-date.");
  EXPECT_EQ(seen.title, "Tarnwick");
  EXPECT_EQ(MessageStyle(seen), wxOK | wxICON_INFORMATION);
  EXPECT_EQ(seen.parent, frame);

  ASSERT_TRUE(watch.seen);
  EXPECT_EQ(wxUpdateCheckDialog::Current(), nullptr);
  EXPECT_TRUE(guitest::RunUntil([&] { return !watch.dialog; }));
  EXPECT_TRUE(frame->IsEnabled());
}

TEST_F(UpdateCheckTest, AnInteractiveCheckShowsTheServersPageOfANewerVersion) {
  UpdateAt(ServerUrl("/update/newer"));
  CurrentDialogWatch watch;
  UpdateDialogSeen seen;
  wxTEST_DIALOG(StartUpdateCheck("", "", true), ExpectUpdateDialog(&seen));
  EXPECT_EQ(seen.count, 1);
  EXPECT_EQ(seen.text, kNewerText);
  EXPECT_EQ(seen.links, std::vector<wxString>{kNewerLink});
  EXPECT_EQ(seen.parent, frame);

  ASSERT_TRUE(watch.seen);
  EXPECT_EQ(seen.dialog, watch.dialog.get());
  EXPECT_EQ(wxUpdateCheckDialog::Current(), nullptr);
  EXPECT_TRUE(guitest::RunUntil([&] { return !watch.dialog; }));
  EXPECT_TRUE(frame->IsEnabled());
}

TEST_F(UpdateCheckTest, AnInteractiveCheckReportsItsFailure) {
  struct Case {
    const char* name;
    std::string url;
    std::vector<wxString> messages;  // one of them
  };
  const Case cases[] = {
      {"HTTP error", ServerUrl("/404"), {"Check for Updates:\nprotocol error: Not Found"}},
      {"no version in the answer",
       ServerUrl("/update/nocolon"),
       {"Check for Updates:\nprotocol error: update check failed"}},
      {"a certificate for another host",
       nettest::Environment::Server().Url("https", "wronghost", "/update/newer", "localhost"),
       {"Check for Updates:\n(SSL_connect) certificate verify failed: hostname mismatch"}},
      // The system reports the refusal at once or when the connection completes.
      {"connection refused",
       RefusingUrl(),
       {"Check for Updates:\n(connect) Connection refused",
        "Check for Updates:\n(connecting) Connection refused"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateAt(c.url);
    CurrentDialogWatch watch;
    guitest::DialogSeen seen;
    wxTEST_DIALOG(StartUpdateCheck("", "", true), guitest::MessageBoxAnswer(wxID_OK, &seen));
    EXPECT_EQ(seen.count, 1);
    EXPECT_NE(std::find(c.messages.begin(), c.messages.end(), seen.message), c.messages.end())
        << seen.message.utf8_str();
    EXPECT_EQ(seen.title, "Tarnwick");
    EXPECT_EQ(MessageStyle(seen), wxOK | wxICON_ERROR);
    EXPECT_EQ(seen.parent, frame);
    EXPECT_EQ(wxUpdateCheckDialog::Current(), nullptr);
    EXPECT_TRUE(guitest::RunUntil([&] { return !watch.dialog; }));
  }
}

TEST_F(UpdateCheckTest, AnAutomaticCheckShowsANewerVersionWhenItEnds) {
  UpdateAt(ServerUrl("/update/newer"));
  StartUpdateCheck("", "", false);
  // The check runs in the background with a hidden dialog.
  wxWeakRef<wxUpdateCheckDialog> dialog = wxUpdateCheckDialog::Current();
  ASSERT_TRUE(dialog);
  EXPECT_FALSE(dialog->IsShown());
  EXPECT_EQ(dialog->GetParent(), frame);
  EXPECT_EQ(dialog->GetHtmlWindow()->GetName(), "htmlWindow");
  EXPECT_EQ(dialog->GetHtmlWindow()->GetSize(), wxSize(400, 300));
  const wxUpdateCheckDialog* const hidden = dialog.get();

  UpdateDialogSeen seen;
  wxTEST_DIALOG(guitest::RunUntil([&] { return seen.count > 0; }), ExpectUpdateDialog(&seen));
  EXPECT_EQ(seen.count, 1);
  EXPECT_EQ(seen.dialog, hidden);
  EXPECT_EQ(seen.text, kNewerText);
  EXPECT_EQ(seen.links, std::vector<wxString>{kNewerLink});
  EXPECT_TRUE(guitest::RunUntil([&] { return !dialog; }));
  EXPECT_EQ(wxUpdateCheckDialog::Current(), nullptr);
}

TEST_F(UpdateCheckTest, AnAutomaticCheckShowsNothingElse) {
  struct Case {
    const char* name;
    std::string url;
    std::vector<int> codes;  // the thread's notifications as the dialog receives them
    bool dialogStays;        // a failed check leaves its hidden dialog to the next one
  };
  const Case cases[] = {
      {"up to date",
       ServerUrl("/update/same"),
       {FWThread::kEventStarting, FWThread::kEventReturned},
       false},
      {"HTTP error", ServerUrl("/404"), {FWThread::kEventStarting, kFWEProtocolError}, true},
      {"connection refused", RefusingUrl(), {FWThread::kEventStarting, kFWESocketError}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    guitest::TestModalHook noDialogs(__FILE__, __LINE__, "");
    UpdateAt(c.url);
    StartUpdateCheck("", "", false);
    wxWeakRef<wxUpdateCheckDialog> dialog = wxUpdateCheckDialog::Current();
    ASSERT_TRUE(dialog);
    std::vector<int> codes;
    dialog->Bind(wxEVT_FW_NOTIFICATION, [&](wxFWNotificationEvent& event) {
      codes.push_back(event.GetNotification().GetCode());
      event.Skip();
    });
    ASSERT_TRUE(guitest::RunUntil([&] { return codes.size() >= c.codes.size(); }));
    guitest::ProcessPending();
    EXPECT_EQ(codes, c.codes);
    if (c.dialogStays) {
      EXPECT_EQ(wxUpdateCheckDialog::Current(), dialog.get());
      ASSERT_TRUE(dialog);
      EXPECT_FALSE(dialog->IsShown());
    } else {
      EXPECT_TRUE(guitest::RunUntil([&] { return !dialog; }));
      EXPECT_EQ(wxUpdateCheckDialog::Current(), nullptr);
    }
  }
}

TEST_F(UpdateCheckTest, ASecondCheckReplacesTheFirst) {
  // Both find a newer version, after a while; only the second may say so.
  UpdateAt(ServerUrl("/update/slow"));
  StartUpdateCheck("", "", false);
  wxWeakRef<wxUpdateCheckDialog> first = wxUpdateCheckDialog::Current();
  ASSERT_TRUE(first);
  StartUpdateCheck("", "", false);
  wxWeakRef<wxUpdateCheckDialog> second = wxUpdateCheckDialog::Current();
  ASSERT_TRUE(second);
  EXPECT_NE(second.get(), first.get());
  const wxUpdateCheckDialog* const secondDialog = second.get();

  UpdateDialogSeen seen;
  const auto bothChecksOver = [&] {
    EXPECT_TRUE(guitest::RunUntil([&] { return seen.count > 0 && NoCheckRunning(); }));
    guitest::ProcessPending();
  };
  wxTEST_DIALOG(bothChecksOver(), ExpectUpdateDialog(&seen));
  EXPECT_EQ(seen.count, 1);
  EXPECT_EQ(seen.dialog, secondDialog);
  EXPECT_EQ(seen.text, kNewerText);
  EXPECT_FALSE(first);
  EXPECT_TRUE(guitest::RunUntil([&] { return !second; }));
  EXPECT_EQ(wxUpdateCheckDialog::Current(), nullptr);
}

TEST_F(UpdateCheckTest, CancellingTheProgressDialogAbandonsTheCheck) {
  UpdateAt(ServerUrl("/update/slow"));
  guitest::TestModalHook noDialogs(__FILE__, __LINE__, "");

  wxString title, text;
  bool frameDisabled = false;
  {
    CancelWhenShown user([&](wxProgressTextDialog* shown) {
      title = shown->GetTitle();
      text = shown->GetTextLabel()->GetLabel();
      frameDisabled = !frame->IsEnabled();
    });
    StartUpdateCheck("", "", true);

    ASSERT_TRUE(user.progress);
    EXPECT_EQ(title, "Check for Updates");
    EXPECT_EQ(text, "Connecting...");
    EXPECT_TRUE(frameDisabled);
    EXPECT_TRUE(frame->IsEnabled());
    EXPECT_EQ(wxUpdateCheckDialog::Current(), nullptr);
    EXPECT_TRUE(guitest::RunUntil([&] { return !user.progress && !user.dialog; }));
  }
  // The abandoned check finds the newer version later and shows nothing.
  EXPECT_TRUE(guitest::RunUntil(NoCheckRunning, std::chrono::seconds(60)));
  guitest::ProcessPending();
}

TEST_F(UpdateCheckTest, ACheckThatReplacesAWaitingOneShowsItsOwnAnswerAlone) {
  // Check For Updates while the automatic check still waits for a slow
  // server, and Check, Cancel, Check: the replaced check goes on beside the
  // new one and finds the newer version too, but only the new one says so.
  struct Case {
    const char* name;
    std::function<void()> startFirst;
  };
  const Case cases[] = {
      {"the automatic check", [] { StartUpdateCheck("", "", false); }},
      {"a cancelled check",
       [] {
         CancelWhenShown user;
         StartUpdateCheck("", "", true);
         EXPECT_TRUE(user.progress);
       }},
  };
  UpdateAt(ServerUrl("/update/slow"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      guitest::TestModalHook noDialogs(__FILE__, __LINE__, "");
      c.startFirst();
    }
    wxWeakRef<wxUpdateCheckDialog> first = wxUpdateCheckDialog::Current();

    CurrentDialogWatch watch;
    UpdateDialogSeen seen;
    wxTEST_DIALOG(StartUpdateCheck("", "", true), ExpectUpdateDialog(&seen));
    EXPECT_EQ(seen.count, 1);
    ASSERT_TRUE(watch.seen);
    EXPECT_EQ(seen.dialog, watch.dialog.get());
    EXPECT_EQ(seen.text, kNewerText);
    EXPECT_EQ(seen.links, std::vector<wxString>{kNewerLink});

    guitest::TestModalHook noDialogs(__FILE__, __LINE__, "");
    EXPECT_TRUE(guitest::RunUntil(NoCheckRunning, std::chrono::seconds(60)));
    guitest::ProcessPending();
    EXPECT_FALSE(first);
    EXPECT_EQ(wxUpdateCheckDialog::Current(), nullptr);
  }
}

TEST_F(UpdateCheckTest, ACheckStartedWhileTheUserWaitsForOneLeavesItToReport) {
  UpdateAt(ServerUrl("/update/slow"));
  UpdateDialogSeen seen;
  // The first idle event's automatic check arrives while the interactive
  // check polls its thread.
  const wxUpdateCheckDialog* waiting = nullptr;
  wxTimer idle;
  idle.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (wxUpdateCheckDialog::Current() == nullptr || !wxUpdateCheckDialog::Current()->IsWaiting()) {
      return;
    }
    idle.Stop();
    waiting = wxUpdateCheckDialog::Current();
    StartUpdateCheck("", "", false);
    EXPECT_EQ(wxUpdateCheckDialog::Current(), waiting);
  });
  idle.Start(10);
  wxTEST_DIALOG(StartUpdateCheck("", "", true), ExpectUpdateDialog(&seen));
  idle.Stop();

  ASSERT_NE(waiting, nullptr);
  EXPECT_EQ(seen.count, 1);
  EXPECT_EQ(seen.dialog, waiting);
  EXPECT_EQ(seen.text, kNewerText);
}

}  // namespace
