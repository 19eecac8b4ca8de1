// What the view tests share: an in-process fake engine with a client that does
// not poll (each test reads what it needs), waits for the engine's requests
// and their bodies, and real mouse clicks on widgets shown offscreen.
#pragma once

#include "FakeEngine.h"
#include "engine/ApiClient.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// A real left click in the middle of a widget.
inline void click(QWidget* widget)
{
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// Shows a top-level view on the offscreen screen, as the panel or a popover would.
inline void present(QWidget& view)
{
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
}

class ViewTest : public ::testing::Test {
protected:
    // `populated`: the demo engine's full state, or only devices, one
    // "default" preset and the plug-in list (tests add the rest).
    explicit ViewTest(bool populated) : engine(0, populated) {}

    FakeEngine engine;
    ApiClient client{engine.baseURL(), ApiClient::Polling::Off};

    DemoEngine& state() { return engine.state(); }

    template <typename T>
    static T await(QCoro::Task<T> task)
    {
        return QCoro::waitFor(std::move(task));
    }
    static void await(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }

    // Every resource the views read, as one full refresh would.
    void readAll()
    {
        bool done = false;
        QObject guard;
        QObject::connect(&client, &ApiClient::presetsChanged, &guard, [&] { done = true; });
        client.refreshAll();
        ASSERT_TRUE(FakeEngine::waitUntil([&] { return done; }, 5s));
    }

    // Waits until `count` requests reached `path`, then lets pending replies land.
    bool waitForRequests(const QString& path, int count = 1, std::chrono::milliseconds timeout = 3s)
    {
        const bool reached = FakeEngine::waitUntil([&] { return engine.count(path) >= count; }, timeout);
        settle();
        return reached;
    }
    // Lets in-flight requests and their follow-up reads arrive and be published.
    static void settle(std::chrono::milliseconds time = 150ms) { QTest::qWait(int(time.count())); }

    // Bodies of the requests to `path`, in arrival order.
    QList<QJsonObject> bodies(const QString& path) const
    {
        QList<QJsonObject> list;
        for (const FakeEngine::Request& request : engine.requests())
            if (request.path == path)
                list << QJsonDocument::fromJson(request.body).object();
        return list;
    }
    QJsonObject lastBody(const QString& path) const
    {
        const QList<QJsonObject> list = bodies(path);
        return list.isEmpty() ? QJsonObject() : list.last();
    }
};
