#include "installer/pages/InstallServiceDlg.h"

#include <algorithm>

#include "Y4Foundation/Y4DebugTrace.h"
#include "installer/pages/AlertDlg.h"
#include "installer/shared/Translator.h"
#include "installer/worker/PackageInstaller.h"
#include "oKALService/ProductIdentity.h"
#include "platform/win/CommCtrl.h"
#include "platform/win/SyncApi.h"

namespace Zorv {
namespace {

constexpr DWORD kEndDelayMs = 100;
// Posted by the initialisation: the worker starts once the page's modal loop runs, so the page is on screen
// before any alert of the worker.
constexpr UINT kStartWorker = WM_USER + 0x130;

// Bits of the server components; each adds a step, and the first one the service manager's as well.
constexpr ComponentMask kServerStepBits =
    0x2 | 0x4 | 0x10 | 0x20 | 0x40 | 0x80 | 0x100 | 0x200 | 0x400 | 0x800 | 0x1000 | 0x2000 | 0x4000 | 0x8000;

// A translated text formatted with the foundation's flavour (%S UTF-16).
template <class... A>
Y4String y4Text(int32_t id, const A&... args) {
    auto a = y4MakeFormatArgs(args...);
    std::u16string out;
    y4VFormat(Y4FormatFlavour::y4String, out, translated(id), a.data(), a.size());
    return Y4String(std::u16string_view(out));
}

// A translated text formatted with the framework's flavour (%s UTF-16).
template <class... A>
std::u16string frameworkText(int32_t id, const A&... args) {
    auto a = y4MakeFormatArgs(args...);
    std::u16string out;
    y4VFormat(Y4FormatFlavour::framework, out, translated(id), a.data(), a.size());
    return out;
}

}  // namespace

InstallServiceDlg::InstallServiceDlg(const char16_t* previousFolder, const char16_t* targetFolder, int32_t programType,
                                     ComponentMask mask, const char16_t* stagingFolder, CWnd* parent)
    : BaseInstallDlg(IDD, parent),
      previousFolder_(previousFolder ? previousFolder : u""),
      targetFolder_(targetFolder ? targetFolder : u""),
      worker_(previousFolder, targetFolder, programType, mask, stagingFolder, ProductIdentity::current()),
      stepsTotal_(stepsTotalOf(mask)) {}

InstallServiceDlg::~InstallServiceDlg() {
    AfxSetEndHandler(nullptr);
    worker_.stop();
    worker_.waitUntilFinished();
}

int32_t InstallServiceDlg::stepsTotalOf(ComponentMask mask) {
    int32_t total = 7;
    if (mask & (kVantu | kOBRI)) return total;
    if (mask & kVantuClient) ++total;
    int32_t servers = 0;
    for (ComponentMask bit = 0x2; bit <= 0x8000; bit <<= 1)
        if ((mask & kServerStepBits & bit) != 0) ++servers;
    return total + servers + (servers > 0 ? 1 : 0);
}

BOOL InstallServiceDlg::OnInitDialog() {
    BaseInstallDlg::OnInitDialog();
    caption_ = Y4String(static_cast<LPCWSTR>(title()));
    ::SetWindowTextW(::GetDlgItem(m_hWnd, kHeading), frameworkText(3064, caption_.c_str()).c_str());
    ::SetWindowTextW(::GetDlgItem(m_hWnd, kBody), frameworkText(3061, caption_.c_str()).c_str());
    status_ = ::GetDlgItem(m_hWnd, kStatus);
    progress_ = ::GetDlgItem(m_hWnd, kProgress);
    ::SendMessageW(progress_, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    PostMessage(kStartWorker);
    return TRUE;
}

BOOL InstallServiceDlg::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    if (message == kStartWorker) {
        startWorker();
        return TRUE;
    }
    return BaseInstallDlg::OnWndMsg(message, wParam, lParam, result);
}

void InstallServiceDlg::startWorker() {
    worker_.setListener(this);
    worker_.run(false);
    // A signal or a lost display is the close box's Cancel, with no screen left: the worker stops while nothing of
    // the product has changed, or runs on to its record; the page then ends without an alert.
    AfxSetEndHandler([this] {
        if (!stopAsked_.exchange(true)) stopWorker();
    });
}

void InstallServiceDlg::stopWorker() { worker_.stop(); }

void InstallServiceDlg::joinWorker() { worker_.waitUntilFinished(); }

bool InstallServiceDlg::workerStopped() const { return worker_.stopped(); }

// Neither Enter nor Escape may end the page: only the install's result does (or the close box's Cancel).
BOOL InstallServiceDlg::PreTranslateMessage(MSG* msg) {
    if (msg->message == WM_KEYDOWN) return TRUE;
    return BaseInstallDlg::PreTranslateMessage(msg);
}

// OK and Cancel come from the worker's last report, once the install has ended, or from the close box while it
// runs: that asks the worker to stop and leaves the page open until its last report. The worker updates the page
// while the user-interface thread goes on, so nothing here waits for a worker that is still at work.
void InstallServiceDlg::onNext() {
    if (finished_.load()) end();
}

void InstallServiceDlg::onCancel() {
    if (finished_.load()) {
        end();
    } else if (!stopAsked_.exchange(true)) {
        stopWorker();
    }
}

void InstallServiceDlg::end() {
    AfxSetEndHandler(nullptr);
    joinWorker();
    if (succeeded_.load())
        BaseInstallDlg::onNext();
    else
        BaseInstallDlg::onCancel();
}

void InstallServiceDlg::OnDestroy() {
    debugTrace(debugTraceBuffer(), u"InstallServiceDlg::onDestroy()");
    BaseInstallDlg::OnDestroy();
}

void InstallServiceDlg::step(const std::u16string& status) {
    if (status_) ::SetWindowTextW(status_, status.c_str());
    const int32_t done = stepsDone_.fetch_add(1) + 1;
    {
        Y4ScopedLock<Y4RecursiveLock> hold(progressLock_);
        phaseExtent_ = 0;
        ticks_ = 0;
    }
    moveBar(std::clamp(done * 100 / stepsTotal_, 1, 100));
}

void InstallServiceDlg::moveBar(int32_t position) {
    position_.store(position);
    if (progress_) ::SendMessageW(progress_, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void InstallServiceDlg::onCopyingPreviousData() { step(translated(3062)); }
void InstallServiceDlg::onUnpackingPackages() { step(translated(3069)); }
void InstallServiceDlg::onInstallingPrerequisites() { step(translated(3065)); }
void InstallServiceDlg::onStoppingPreviousPrograms() { step(translated(3067)); }
void InstallServiceDlg::onInstallingServices() { step(translated(3066)); }
void InstallServiceDlg::onInitializingProgram() { step(translated(3063)); }

void InstallServiceDlg::onInstallingPackage(const char16_t* packageName) {
    step(frameworkText(3070, packageName ? packageName : u""));
}

// A reset starts a new phase of the current package step; an extent of 0 announces nothing to measure.
void InstallServiceDlg::onProgressReset(int start, int extent) {
    if (extent <= 0) return;
    Y4ScopedLock<Y4RecursiveLock> hold(progressLock_);
    phaseStart_ = start;
    phaseExtent_ = extent;
    ticks_ = 0;
}

// Within a package step the bar runs from the step's position towards the next step's, never back.
void InstallServiceDlg::onProgressStep(int ticks) {
    int32_t target = 0;
    {
        Y4ScopedLock<Y4RecursiveLock> hold(progressLock_);
        if (phaseExtent_ <= 0) return;
        ticks_ = std::clamp<int64_t>(ticks_ + ticks, 0, phaseExtent_);
        const int32_t done = stepsDone_.load();
        const int32_t from = std::clamp(done * 100 / stepsTotal_, 1, 100);
        const int32_t to = std::clamp((done + 1) * 100 / stepsTotal_, 1, 100);
        target = from + static_cast<int32_t>((to - from) * ticks_ / phaseExtent_);
    }
    if (target > position_.load()) moveBar(std::min(target, 100));
}

void InstallServiceDlg::alert(const Y4String& heading, const Y4String& message) {
    showAlert(caption_, heading, message, AlertDlg::kError, Y4String(translated(281)), Y4String(), Y4String(), 0);
}

bool InstallServiceDlg::onInstallFailed(int failedStep) {
    switch (failedStep) {
        case kFailedCopyingPreviousData: {
            const Y4String question = y4Text(3038, previousFolder_.c_str(), targetFolder_.c_str());
            if (showAlert(caption_, Y4String(translated(3037)), question, AlertDlg::kError, Y4String(u"Yes"),
                          Y4String(u"No"), Y4String(), 0) == 0)
                return true;
            alert(Y4String(translated(3054)), Y4String());
            return false;
        }
        case kFailedUnpacking:
            alert(Y4String(translated(3057)), y4Text(3058, targetFolder_.c_str()));
            return false;
        default:
            alert(Y4String(translated(3039)), Y4String(translated(3040)));
            return false;
    }
}

void InstallServiceDlg::onInstallError(int kind, const char16_t* text, int code) {
    switch (kind) {
        case kErrorAccess:
            alert(code != 0 ? y4Text(3043, text ? text : u"", code) : Y4String(translated(3041)),
                  Y4String(translated(3042)));
            break;
        case kErrorStopPrograms:
            alert(Y4String(translated(3052)), Y4String(translated(3053)));
            break;
        case kErrorService:
            alert(y4Text(3050, code), Y4String(translated(3051)));
            break;
        case kErrorPackage:
            alert(y4Text(3047, text ? text : u"", code), Y4String(translated(3721)));
            break;
        default:
            alert(Y4String(translated(3039)), Y4String(translated(3040)));
            break;
    }
}

// The page ends by the install's result: an error that did not stop the install (a firewall exception on the
// client road) still ends with OK.
void InstallServiceDlg::onInstallFinished(bool succeeded) {
    // A stop the worker honoured: the user learns that nothing more was done.
    if (!succeeded && stopAsked_.load() && workerStopped()) alert(Y4String(translated(3054)), Y4String());
    succeeded_.store(succeeded);
    finished_.store(true);
    Sleep(kEndDelayMs);
    PostMessage(WM_COMMAND, succeeded ? IDOK : IDCANCEL);
}

}  // namespace Zorv
