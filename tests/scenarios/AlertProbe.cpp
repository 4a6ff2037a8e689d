// Dialogs for the terminal front end's test; the result goes to $PROBE_FILE. PROBE_DIALOG chooses the dialog:
// "alert" (three buttons, the default), "second" (the second-instance alert), "137" (the wizard page template with
// long texts), "nested" (the alert, while this program started again without a terminal shows "second"; its
// result goes to $PROBE_FILE.child) or "status" (the status box with a text, until $PROBE_FILE.stop exists).

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "installer/flow/InstallMessageBox.h"
#include "installer/pages/AlertDlg.h"
#include "platform/proc/TerminalChannel.h"
#include "platform/ui/afx/Afx.h"

namespace {

class PageProbe : public CDialog {
public:
    PageProbe() : CDialog(137) {}
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        SetDlgItemTextW(m_hWnd, 1008, u"Welcome heading");
        std::u16string text;
        for (int i = 1; i <= 40; ++i)
            text += u"Sentence " + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) + u" of a long page text. ";
        text += u"Final words.";
        SetDlgItemTextW(m_hWnd, 1033, text.c_str());
        return TRUE;
    }
};

class ProbeApp : public CWinApp {
public:
    BOOL InitInstance() override {
        const char* which = std::getenv("PROBE_DIALOG");
        std::string kind = which ? which : "alert";
        INT_PTR r = -1;
        if (kind == "second") {
            r = Zorv::showAlert(u"oBRI", u"Another program is being installed.",
                                u"Please wait until the installation is completed, and then try installing this "
                                u"software again.",
                                Zorv::AlertDlg::kError, u"OK", u"", u"", 0);
        } else if (kind == "nested") {
            std::thread starter([] {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                const std::string file = std::string(std::getenv("PROBE_FILE")) + ".child";
                // Started as the host starts a program: with a channel of its own to ask for the terminal on.
                vantu::proc::TerminalChannelEnd terminal;
                std::string variable = terminal.variable();
                pid_t child = ::fork();
                if (child == 0) {
                    int none = ::open("/dev/null", O_RDWR);
                    ::dup2(none, 0);
                    ::dup2(none, 1);
                    if (terminal.fd() >= 0) ::fcntl(terminal.fd(), F_SETFD, 0);
                    if (!variable.empty()) ::putenv(variable.data());
                    ::setenv("PROBE_DIALOG", "second", 1);
                    ::setenv("PROBE_FILE", file.c_str(), 1);
                    ::execl("/proc/self/exe", "alertProbe", nullptr);
                    ::_exit(127);
                }
                terminal.started(child);
                int status = 0;
                ::waitpid(child, &status, 0);
            });
            r = Zorv::showAlert(u"Probe", u"Heading text", u"Message line one\nline two", 1, u"Yes", u"No", u"Later",
                                0);
            starter.join();
        } else if (kind == "status") {
            Zorv::InstallMessageBox box;
            box.create(nullptr);
            box.showText(u"Unpacking packages...");
            std::string stop = std::string(std::getenv("PROBE_FILE") ? std::getenv("PROBE_FILE") : "") + ".stop";
            for (int i = 0; i < 600 && ::access(stop.c_str(), F_OK) != 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            box.close();
            r = 0;
        } else if (kind == "137") {
            PageProbe page;
            r = page.DoModal();
        } else {
            r = Zorv::showAlert(u"Probe", u"Heading text", u"Message line one\nline two", 1, u"Yes", u"No", u"Later",
                                0);
        }
        if (const char* file = std::getenv("PROBE_FILE")) std::ofstream(file) << r;
        return FALSE;
    }
};

ProbeApp theProbe;

}  // namespace

int main() { return AfxWinMain("Install"); }
