// The plug-in picker's rows as a user meets them: read through its list view's
// model, clicked where the view draws them. Main thread only.
#pragma once

#include "racks/PluginListModel.h"
#include "support/FindChild.h"

#include <QListView>
#include <QStringList>
#include <QTest>

inline QListView* pickerList(const QWidget* picker)
{
    return childIfAny<QListView>(picker, "pluginList");
}

// One role of every row shown, top to bottom (the name by default).
inline QStringList pickerRows(const QWidget* picker, int role = Qt::DisplayRole)
{
    QStringList values;
    const QListView* list = pickerList(picker);
    if (!list)
        return values;
    const QAbstractItemModel* model = list->model();
    for (int row = 0; row < model->rowCount(); ++row)
        values << model->index(row, 0).data(role).toString();
    return values;
}

// Scrolls the row into view and clicks it.
inline void clickPickerRow(const QWidget* picker, int row)
{
    QListView* list = pickerList(picker);
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}
