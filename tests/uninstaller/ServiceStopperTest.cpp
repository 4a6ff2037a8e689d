// The service stopper on a host with the stand-in programs: the two stop commands end the client programs, a
// server that outlasts its wait is ended, and the listener hears of the end once.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "installer/shared/PackageUtil.h"
#include "platform/host/Clock.h"
#include "platform/host/Utf.h"
#include "tests/support/StandInHost.h"
#include "tests/support/WaitUntil.h"
#include "uninstaller/CUninstallApp.h"
#include "uninstaller/ServiceStopper.h"

namespace {

using vantu::test::StandInHost;

class Listener : public Zorv::ServiceStopperListener {
public:
    void stoppingFinished() override { ++calls; }
    std::atomic<int> calls{0};
};

void startProgram(const std::u16string& path) {
    std::u16string line = u"\"" + path + u"\"";
    ASSERT_EQ(Zorv::runProcess(line.data(), nullptr, 0, 1, 2000000), 0u);
}

class ServiceStopperTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char16_t* program : {u"Client\\Tiwane.exe", u"Client\\D4Uzidiv.exe", u"Server\\KorvaneService.exe",
                                        u"Server\\DurnelService.exe"})
            sih.putProgram(std::u16string(u"C:\\P\\") + program);
        theUninstallApp.installFolder = Zorv::Y4String(u"C:\\P");
    }
    void TearDown() override { theUninstallApp.installFolder = Zorv::Y4String(); }

    void runStopper() {
        Listener listener;
        Zorv::ServiceStopper stopper;
        stopper.setListener(&listener);
        ASSERT_TRUE(stopper.run(false));
        EXPECT_TRUE(vantu::test::waitUntil([&] { return listener.calls != 0; }, std::chrono::seconds(60),
                                           std::chrono::milliseconds(10)));
        stopper.waitUntilFinished();
        EXPECT_EQ(listener.calls, 1);
    }

    StandInHost sih;
};

TEST_F(ServiceStopperTest, StopCommandsEndTheClientsAndAStubbornServerIsEnded) {
    startProgram(u"C:\\P\\Client\\Tiwane.exe");
    startProgram(u"C:\\P\\Client\\D4Uzidiv.exe");
    startProgram(u"C:\\P\\Server\\KorvaneService.exe");
    // 1200 waits of 500 ms are 0.6 s of real time here.
    vantu::host::ScopedTimeScale scale(0.001);
    runStopper();

    // The last one was ended with a wait of 0.5 ms of real time: give a loaded machine time to see it gone.
    for (const char16_t* name : {u"Tiwane.exe", u"D4Uzidiv.exe", u"KorvaneService.exe"}) {
        EXPECT_TRUE(vantu::test::waitUntil([&] { return !Zorv::findProcessByName(name); }, std::chrono::seconds(10)))
            << vantu::host::toUtf8(name);
    }
    // The ended server's exit record is written by whoever reaps it: wait for it rather than racing the reaper.
    auto journal = sih.journal();
    vantu::test::waitUntil(
        [&] {
            journal = sih.journal();
            for (const auto& e : journal)
                if (e.commandLine == "\"C:\\P\\Server\\KorvaneService.exe\"" && e.exitCode) return true;
            return false;
        },
        std::chrono::seconds(10));
    bool tiwaneStop = false, clientStop = false;
    for (const auto& e : journal) {
        if (e.commandLine == "\"C:\\P\\Client\\Tiwane.exe\" stop") {
            tiwaneStop = true;
            EXPECT_EQ(e.folder, "C:\\P\\Client");
            EXPECT_EQ(e.showWindow, 5);
        }
        if (e.commandLine == "\"C:\\P\\Client\\D4Uzidiv.exe\" /stop") clientStop = true;
        // The server ignored nothing: it was never asked, so it had to be ended (with the running exit code).
        if (e.commandLine == "\"C:\\P\\Server\\KorvaneService.exe\"") {
            EXPECT_EQ(e.exitCode, std::optional<uint32_t>(259));
        }
    }
    EXPECT_TRUE(tiwaneStop);
    EXPECT_TRUE(clientStop);
}

TEST_F(ServiceStopperTest, WithoutInstallFolderNothingStartsFromTheDriveRoot) {
    sih.putProgram(u"C:\\Client\\Tiwane.exe");
    sih.putProgram(u"C:\\Client\\D4Uzidiv.exe");
    theUninstallApp.installFolder = Zorv::Y4String();
    runStopper();
    EXPECT_TRUE(sih.commandLines().empty());
}

}  // namespace
