// What the menu tests add to the shared view-test fixture: an engine with
// devices, one "default" preset and the plug-in list, but no routes and empty
// racks (tests add what they need through state()), and the lists in bodies.
#pragma once

#include "support/ViewTesting.h"

#include <QJsonArray>

class MenuTest : public ViewTest {
protected:
    MenuTest() : ViewTest(false) {}

    // Every resource the menus read, the routes and priorities awaited too.
    void readAll()
    {
        ViewTest::readAll();
        await(client.fetchAppRoutes());
        await(client.fetchOutputPriority());
    }

    static QList<qint64> intList(const QJsonValue& value)
    {
        QList<qint64> list;
        for (const QJsonValue& item : value.toArray())
            list << item.toInteger();
        return list;
    }
    static QStringList stringList(const QJsonValue& value)
    {
        QStringList list;
        for (const QJsonValue& item : value.toArray())
            list << item.toString();
        return list;
    }
};
