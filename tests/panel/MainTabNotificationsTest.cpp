// The in-process notification centre that carries the tab requests and changes.
#include "panel/NotificationCenter.h"

#include <QObject>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Posting "A" reaches both A observers synchronously and in the order they were added, with or
// without a context object, and never reaches the B observer.
TEST(MainTabNotificationsTest, DeliversSynchronouslyInRegistrationOrderToTheNamedObserversOnly)
{
    NotificationCenter center;
    QStringList log;
    QObject context;
    center.addObserver("A", &context, [&](const QVariant& o) { log << "first:" + o.toString(); });
    center.addObserver("B", &context, [&](const QVariant&) { log << "other name"; });
    center.addObserver("A", nullptr, [&](const QVariant& o) { log << "second:" + o.toString(); });

    center.post("A", QString("effects"));
    EXPECT_EQ(log, (QStringList{"first:effects", "second:effects"}));
}

TEST(MainTabNotificationsTest, ObjectsOfAnyTypeAndNoObjectArePassedThroughUnchanged)
{
    NotificationCenter center;
    QList<QVariant> seen;
    center.addObserver("A", nullptr, [&](const QVariant& o) { seen << o; });
    // A post with no object delivers an invalid QVariant; the int and QString posts keep their
    // types.
    center.post("A");
    center.post("A", 42);
    center.post("A", QString("mixer"));
    ASSERT_EQ(seen.size(), 3);
    EXPECT_FALSE(seen[0].isValid());
    EXPECT_EQ(seen[1].typeId(), QMetaType::Int);
    EXPECT_EQ(seen[2].typeId(), QMetaType::QString);
}

TEST(MainTabNotificationsTest, ObserverEndsWithItsContextOrOnRemoval)
{
    NotificationCenter center;
    int calls = 0;
    auto context = std::make_unique<QObject>();
    center.addObserver("A", context.get(), [&](const QVariant&) { ++calls; });
    // The returned token is what removeObserver takes to drop this observer.
    const auto token = center.addObserver("A", nullptr, [&](const QVariant&) { calls += 100; });
    center.post("A");
    EXPECT_EQ(calls, 101);

    // Destroying the context drops the first observer and the token removes the second, so calls
    // stays at 101.
    context.reset();
    center.removeObserver(token);
    center.post("A");
    EXPECT_EQ(calls, 101);
}

TEST(MainTabNotificationsTest, AnObserverDestroyedByAnEarlierOneInTheSameDeliveryIsNotCalled)
{
    NotificationCenter center;
    auto victim = std::make_unique<QObject>();
    int victimCalls = 0;
    int lateCalls = 0;
    // The first observer destroys the second one's context during delivery and adds a third
    // observer. The second must then be skipped, and the third waits for the next post.
    center.addObserver("A", nullptr, [&](const QVariant&) {
        victim.reset();
        // Registered during a delivery: only sees later posts.
        center.addObserver("A", nullptr, [&](const QVariant&) { ++lateCalls; });
    });
    center.addObserver("A", victim.get(), [&](const QVariant&) { ++victimCalls; });

    center.post("A");
    EXPECT_EQ(victimCalls, 0);
    EXPECT_EQ(lateCalls, 0);
    center.post("A");
    EXPECT_EQ(lateCalls, 1);
}

TEST(MainTabNotificationsTest, AnObserverMayRemoveItselfWhileBeingCalled)
{
    NotificationCenter center;
    int calls = 0;
    // Declared before the lambda captures it by reference, so the lambda sees the returned token
    // when it runs.
    NotificationCenter::Token token = 0;
    token = center.addObserver("A", nullptr, [&](const QVariant&) {
        ++calls;
        center.removeObserver(token);
    });
    center.post("A");
    center.post("A");
    // The observer removed itself during the first post, so the second post finds no observer and
    // calls stays at 1.
    EXPECT_EQ(calls, 1);
}

TEST(MainTabNotificationsTest, DefaultCenterIsOneForTheProcess)
{
    // Each call returns the same object.
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}

}  // namespace
