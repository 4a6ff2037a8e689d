#pragma once
// A small always-on-top status window for the long synchronous steps before the progress page: one line of text
// framed by dots that come and go, painted by a thread of its own so it stays alive while the user-interface thread
// is blocked.

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "Y4Foundation/Y4Mutex.h"
#include "Y4Foundation/Y4String.h"
#include "Y4Foundation/Y4Thread.h"
#include "platform/ui/afx/Afx.h"

namespace Zorv {

class InstallMessageBox : public CWnd, public Y4Thread {
public:
    static constexpr uint32_t kAnimationStepMs = 1500;

    InstallMessageBox();
    // Stops and joins the thread when it still runs.
    ~InstallMessageBox() override;

    // Creates the hidden window owned by `owner` and starts the thread.
    bool create(CWnd* owner);
    // Shows the box centred on the desktop with this text and restarts the dot cycle.
    void showText(const Y4String& text);
    // Stops the thread and waits for its end; nothing when the box was never created.
    void close();

    // The line painted for a text and a dot count.
    static Y4String lineOf(const Y4String& text, int32_t dots);
    int32_t dotCount() const;

protected:
    void threadMain() override;
    void threadStopRequested() override;

private:
    void paint();

    CWnd* owner_ = nullptr;
    Y4String text_;
    int32_t dots_ = 0;
    mutable Y4Mutex textMutex_;
    bool created_ = false;
    // Quit and animate, and a manual-reset event set under eventMutex_ while either is: the thread resets it when it
    // takes them, so the event never stays set for flags already taken.
    std::mutex eventMutex_;
    HANDLE wake_ = nullptr;
    bool quit_ = false;
    bool animate_ = false;
    // Texts shown and texts the thread has painted since, so showText returns once its text is drawn.
    std::condition_variable paintedSignal_;
    uint64_t shownTexts_ = 0;
    uint64_t paintedTexts_ = 0;
    bool threadAlive_ = false;
};

}  // namespace Zorv
