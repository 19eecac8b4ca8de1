/*
 * Checks a notification centre that works over the D-Bus session bus. Observers register a name
 * and receive an optional string for each matching signal, and post() sends a signal that any
 * listener, the poster included, can hear. A second named bus connection acts as the engine, so
 * signals really cross the bus rather than staying inside one connection. spinUntil pumps the Qt
 * event loop until delivery happens or a timeout passes. Tests that need the session bus skip when
 * it is not connected; the last test shows that, without a bus, every call returns false and an
 * error text is kept.
 */
#include "platform/DistributedNotificationCenter.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// A second connection plays the engine: its signals reach the centre through the bus.
QDBusConnection senderBus()
{
    // Opening the connection under a fixed name makes it separate from sessionBus(), and the same
    // name is what disconnectFromBus uses at the end of the test.
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("test-sender"));
}

void spinUntil(const std::function<bool()>& done, int ms = 3000)
{
    // It pumps events in 20 ms slices until done() holds or ms milliseconds have passed, and it
    // returns in both cases, so the caller must check the outcome itself.
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

TEST(DistributedNotificationCenter, HearsAnySenderAndReadsOnlyStringObjects)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    DistributedNotificationCenter center(QDBusConnection::sessionBus());
    std::vector<std::optional<QString>> heard;
    // The callback gets nullopt when a matching signal carries no string as its object.
    ASSERT_TRUE(center.addObserver(QStringLiteral("com.orvane.harmova.showTab"),
                                   [&](const std::optional<QString>& object) { heard.push_back(object); }));

    QDBusConnection bus = senderBus();
    ASSERT_TRUE(bus.isConnected());
    // Each signal uses the same interface with the given path and member; a failing ASSERT_TRUE
    // here only returns from the lambda, so the sends after it still run.
    const auto send = [&](const QString& path, const QString& member, const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createSignal(path, QStringLiteral("com.orvane.harmova"), member);
        message.setArguments(arguments);
        ASSERT_TRUE(bus.send(message));
    };
    // Five signals go out, and four are expected: a different path is still heard, the integer and
    // the missing argument arrive as nullopt, and the hideUI member is not observed at all.
    send(QStringLiteral("/com/orvane/harmova"), QStringLiteral("showTab"), {QStringLiteral("effects")});
    send(QStringLiteral("/some/other/path"), QStringLiteral("showTab"), {QStringLiteral("mixer")});
    send(QStringLiteral("/com/orvane/harmova"), QStringLiteral("showTab"), {42});
    send(QStringLiteral("/com/orvane/harmova"), QStringLiteral("showTab"), {});
    send(QStringLiteral("/com/orvane/harmova"), QStringLiteral("hideUI"), {QStringLiteral("effects")});
    // The first wait ends as soon as four signals have arrived; the second always waits its full
    // 200 ms, so that a fifth, unexpected signal would be counted too.
    spinUntil([&] { return heard.size() >= 4; });
    spinUntil([] { return false; }, 200);  // anything unexpected would arrive by now

    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[0], QStringLiteral("effects"));
    EXPECT_EQ(heard[1], QStringLiteral("mixer"));
    EXPECT_EQ(heard[2], std::nullopt);
    EXPECT_EQ(heard[3], std::nullopt);
    // The named sender connection is dropped so the name can be opened again by a later test.
    QDBusConnection::disconnectFromBus(QStringLiteral("test-sender"));
}

TEST(DistributedNotificationCenter, PostsTheObjectAsOneStringArgument)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus";
    DistributedNotificationCenter center(QDBusConnection::sessionBus());
    std::vector<std::optional<QString>> heard;
    // The poster hears its own signal, as any listener on the bus would.
    ASSERT_TRUE(center.addObserver(QStringLiteral("com.orvane.harmova.addAppEffectResult"),
                                   [&](const std::optional<QString>& object) { heard.push_back(object); }));
    // post() returns true once the signal has been handed to the bus.
    ASSERT_TRUE(center.post(QStringLiteral("com.orvane.harmova.addAppEffectResult"), QStringLiteral("added")));
    spinUntil([&] { return !heard.empty(); });
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], QStringLiteral("added"));
}

TEST(DistributedNotificationCenter, WithoutABusNothingIsHeardAndTheReasonIsKnown)
{
    DistributedNotificationCenter center(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("nowhere")));
    EXPECT_FALSE(center.isConnected());
    // The centre keeps a non-empty reason for the failed connection.
    EXPECT_FALSE(center.errorText().isEmpty());
    // With no bus, both registering an observer and posting return false.
    EXPECT_FALSE(center.addObserver(QStringLiteral("com.orvane.harmova.showUI"), [](const auto&) {}));
    EXPECT_FALSE(center.post(QStringLiteral("com.orvane.harmova.addAppEffectResult"), QStringLiteral("added")));
}
