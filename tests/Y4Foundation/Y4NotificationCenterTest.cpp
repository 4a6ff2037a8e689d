/*
 * Tests matching and delivery in Y4NotificationCenter. An observer registers a target, a callback,
 * an exact name and an optional sender, and postNotification calls each matching observer; here
 * they are called in registration order. Callbacks run without the centre's lock, so they can
 * re-enter it, and deliveriesInFlight counts a target's running deliveries. toString lists the
 * patterns and their targets. Y4ThreadManager posts its thread notifications through the default
 * centre.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Y4Foundation/Y4NotificationCenter.h"
#include "Y4Foundation/Y4Thread.h"
#include "Y4Foundation/Y4ThreadManager.h"

namespace Zorv {
namespace {

// A target that prints as its label.
class Target : public Y4Object {
public:
    explicit Target(const char16_t* label) : label_(label) {}
    ~Target() override = default;
    Y4String toString() const override { return label_; }

private:
    Y4String label_;
};

TEST(Y4NotificationCenterTest, PostWithoutObserversCallsNothing) {
    Y4NotificationCenter center;
    Target sender(u"S");
    center.postNotification(Y4Notification(Y4String(u"Nobody"), &sender, 0));
    EXPECT_EQ(center.toString(), u"");
}

TEST(Y4NotificationCenterTest, MatchesByExactNameAndSenderFilter) {
    Y4NotificationCenter center;
    Target a(u"A"), b(u"B"), anyTarget(u"any"), fromA(u"fromA");
    std::vector<std::u16string> seen;
    // Each call records target:name/sender, so both the delivery order and the chosen targets can
    // be compared.
    auto record = [&seen](Y4Object* target, const Y4Notification& n) {
        seen.push_back(target->toString().str() + u":" + n.name().str() + u"/" + n.sender()->toString().str());
    };
    center.addObserver(&anyTarget, record, Y4String(u"Ping"));
    center.addObserver(&fromA, record, Y4String(u"Ping"), &a);

    center.postNotification(Y4Notification(Y4String(u"Ping"), &a, 0));
    // Only the unfiltered observer matches a post from B.
    center.postNotification(Y4Notification(Y4String(u"Ping"), &b, 0));
    center.postNotification(Y4Notification(Y4String(u"ping"), &a, 0));  // names are case-sensitive

    std::vector<std::u16string> expected = {u"any:Ping/A", u"fromA:Ping/A", u"any:Ping/B"};
    EXPECT_EQ(seen, expected);
    // The count is zero once the posts have returned.
    EXPECT_EQ(center.deliveriesInFlight(&anyTarget), 0);
}

TEST(Y4NotificationCenterTest, ObserverRunsWithoutTheCentreLockAndCountsItsDelivery) {
    Y4NotificationCenter center;
    Target target(u"T"), sender(u"S");
    int inFlightDuringCall = -1;
    center.addObserver(
        &target,
        [&](Y4Object* t, const Y4Notification&) {
            // Re-entering the centre from an observer must not dead-lock.
            inFlightDuringCall = center.deliveriesInFlight(t);
            center.postNotification(Y4Notification(Y4String(u"Other"), &sender, 0));
        },
        Y4String(u"Ping"));
    center.postNotification(Y4Notification(Y4String(u"Ping"), &sender, 0));
    // The running delivery counts as 1 during the callback and drops back to 0 afterwards. The
    // nested Other post matches no observer.
    EXPECT_EQ(inFlightDuringCall, 1);
    EXPECT_EQ(center.deliveriesInFlight(&target), 0);
}

TEST(Y4NotificationCenterTest, RemovedObserverIsNoLongerCalled) {
    Y4NotificationCenter center;
    Target target(u"T"), sender(u"S");
    int calls = 0;
    center.addObserver(
        &target, [&](Y4Object*, const Y4Notification&) { ++calls; }, Y4String(u"Ping"));
    center.postNotification(Y4Notification(Y4String(u"Ping"), &sender, 0));
    center.removeObserver(&target);
    center.postNotification(Y4Notification(Y4String(u"Ping"), &sender, 0));
    EXPECT_EQ(calls, 1);
    // With its only observer removed, the centre lists nothing.
    EXPECT_EQ(center.toString(), u"");
}

TEST(Y4NotificationCenterTest, ToStringListsPatternsAndTargets) {
    Y4NotificationCenter center;
    Target t1(u"t1"), t2(u"t2"), sender(u"S");
    auto nothing = [](Y4Object*, const Y4Notification&) {};
    center.addObserver(&t1, nothing, Y4String(u"A"), &sender);
    center.addObserver(&t2, nothing, Y4String(u"A"), &sender);
    // Observers that share a name and a sender are grouped under one pattern.
    EXPECT_EQ(center.toString(), u"[\"A\":S] = { [t1], [t2] }");
    center.addObserver(&t1, nothing, Y4String(u"B"));
    // A pattern with no sender prints (null).
    EXPECT_EQ(center.toString(), u"[\"A\":S] = { [t1], [t2] }, [\"B\":(null)] = { [t1] }");
}

TEST(Y4NotificationCenterTest, NotificationToString) {
    Target sender(u"S");
    // The value prints in hex after the name and the sender.
    EXPECT_EQ(Y4Notification(Y4String(u"N"), &sender, 0x2a).toString(), u"\"N\":S (0x2a)");
    EXPECT_EQ(Y4Notification(Y4String(u"N"), nullptr, 0).toString(), u"\"N\":(null) (0x0)");
}

TEST(Y4NotificationCenterTest, ManagerAnnouncesRegistrationAndPrintsItsThreads) {
    Y4ThreadManager manager(Y4String(u"M"));
    Target observer(u"O");
    std::vector<std::u16string> seen;
    auto record = [&](Y4Object*, const Y4Notification& n) {
        seen.push_back(n.name().str());
        EXPECT_EQ(n.sender(), &manager);
    };
    auto& center = Y4NotificationCenter::defaultCenter();
    // The observer is registered on the process-wide default centre and filtered to this manager
    // as sender.
    center.addObserver(&observer, record, Y4ThreadRegisteredNotification, &manager);
    center.addObserver(&observer, record, Y4ThreadUnregisteredNotification, &manager);
    // With no threads, the braces hold only spaces.
    EXPECT_EQ(manager.toString(), u"\"M\"={  }");
    // Removing even a null thread posts the unregistered notification, and no registered
    // notification is posted.
    manager.removeThread(nullptr);
    // The observer is removed before it goes out of scope with the stack, because the default
    // centre is not local to this test.
    center.removeObserver(&observer);
    EXPECT_EQ(seen, std::vector<std::u16string>{u"Y4ThreadUnregisteredNotification"});
}

}  // namespace
}  // namespace Zorv
