// What the menu tests add to the shared view-test fixture: an engine with
// devices, one "default" preset and the plug-in list, but no routes and empty
// racks (tests add what they need through state()), and the lists in bodies.
#pragma once

#include "support/FindChild.h"
#include "support/ViewTesting.h"

#include "kit/DeviceMenuItem.h"
#include "kit/LWChoiceList.h"

#include <QJsonArray>

class MenuTest : public ViewTest {
protected:
    explicit MenuTest(ApiClient::Pauses pauses = {}) : ViewTest(false, pauses) {}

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
    // The entries of the open list of choices named `name` that hangs from
    // `anchor`, in order; empty when no such list is open.
    static QList<DeviceMenuItem*> listEntries(const QWidget* anchor, const char* name)
    {
        LWChoiceList* list = childIfAny<LWChoiceList>(anchor->window(), name);
        return list ? childrenInLayoutOrder<DeviceMenuItem>(list) : QList<DeviceMenuItem*>();
    }
    static QStringList titles(const QList<DeviceMenuItem*>& entries)
    {
        QStringList shown;
        for (const DeviceMenuItem* entry : entries)
            shown << entry->title();
        return shown;
    }

    static QStringList stringList(const QJsonValue& value)
    {
        QStringList list;
        for (const QJsonValue& item : value.toArray())
            list << item.toString();
        return list;
    }
};
