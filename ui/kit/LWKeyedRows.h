// Rows of a list keyed by a record identity: each row widget (and its local
// state) lives for as long as its key stays listed; rows of keys that left are
// deleted, new keys get new rows, and the rows follow the list's order.
// A key listed twice gets a second row of its own instead of sharing one.
// The helper owns every item of the box layout it is given. Main thread only.
//
//   LWKeyedRows<RackPluginLine> lines{linesLayout};
//   lines.sync(plugins, [](const PluginInfo& p) { return p.id(); },
//              [&](const PluginInfo& p) { return new RackPluginLine(p, ...); },
//              [&](RackPluginLine* line, const PluginInfo& p, int position) { ... });
//
// A sync is one pass: rows are found by key through a map, and the layout is
// changed only where the order changed, with its relayout held until the pass
// ends (showing each new row in a visible list would otherwise lay the whole
// list out again, once per row). A pass over the same keys in the same order
// touches no layout and shows or hides nothing.
#pragma once

#include <QBoxLayout>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

template<class Row> class LWKeyedRows {
public:
    explicit LWKeyedRows(QBoxLayout* layout) : m_layout(layout) {}

    // make(item) -> Row* builds a row for a new key; update(row, item, position)
    // runs for every listed item, new or kept, with its position in `items`.
    template<class Item, class KeyOf, class Make, class Update>
    void sync(const QList<Item>& items, KeyOf keyOf, Make make, Update update)
    {
        QHash<QString, QPointer<Row>> old = std::move(m_byKey);
        m_byKey.clear();
        m_byKey.reserve(items.size());
        std::vector<QPointer<Row>> order;
        order.reserve(size_t(items.size()));
        std::vector<Row*> made;
        QHash<QString, int> seen;
        for (int i = 0; i < items.size(); ++i) {
            QString key = keyOf(items[i]);
            if (const int n = ++seen[key]; n > 1)
                key += QStringLiteral("\x1f#%1").arg(n);
            QPointer<Row> row = old.take(key);
            if (!row) {
                row = make(items[i]);
                made.push_back(row);
            }
            update(row.data(), items[i], i);
            m_byKey.insert(key, row);
            order.push_back(row);
        }
        m_order = std::move(order);
        if (made.empty() && old.isEmpty() && layoutMatchesOrder())
            return;
        relayout(old, made);
    }

    QBoxLayout* layout() const { return m_layout; }
    int count() const { return int(m_order.size()); }
    Row* at(int position) const { return m_order[size_t(position)]; }
    Row* row(const QString& key) const { return m_byKey.value(key); }
    QList<Row*> rows() const
    {
        QList<Row*> list;
        list.reserve(qsizetype(m_order.size()));
        for (const QPointer<Row>& row : m_order)
            list << row.data();
        return list;
    }

private:
    bool layoutMatchesOrder() const
    {
        if (m_layout->count() != int(m_order.size()))
            return false;
        for (int i = 0; i < m_layout->count(); ++i)
            if (m_layout->itemAt(i)->widget() != m_order[size_t(i)].data())
                return false;
        return true;
    }

    // Gone rows leave, the layout keeps its longest prefix that is already in
    // order and takes the rest again in order, all while its relayout is held.
    void relayout(const QHash<QString, QPointer<Row>>& gone, const std::vector<Row*>& made)
    {
        QWidget* host = m_layout->parentWidget();
        QLayout* top = host ? host->layout() : nullptr;
        const bool held = top && top->isEnabled();
        if (held)
            top->setEnabled(false);

        int keep = 0;
        while (keep < m_layout->count() && keep < int(m_order.size()) &&
               m_layout->itemAt(keep)->widget() == m_order[size_t(keep)].data())
            ++keep;
        while (m_layout->count() > keep) {
            QLayoutItem* item = m_layout->takeAt(m_layout->count() - 1);
            // Out of every layout now: let the next add skip Qt's search for an old one.
            if (QWidget* widget = item->widget())
                widget->setAttribute(Qt::WA_LaidOut, false);
            delete item;
        }
        for (const QPointer<Row>& row : gone) {
            if (!row)
                continue;
            row->hide();
            row->deleteLater();
        }
        for (size_t i = size_t(keep); i < m_order.size(); ++i)
            if (m_order[i])
                m_layout->addWidget(m_order[i]);
        // New rows become visible now, while the relayout is held, instead of
        // one by one later.
        for (Row* row : made)
            if (row->parentWidget() && !(row->isHidden() && row->testAttribute(Qt::WA_WState_ExplicitShowHide)))
                row->show();

        if (held) {
            top->setEnabled(true);
            top->invalidate();
            if (host->isVisible())
                top->activate();
        }
    }

    QBoxLayout* m_layout;
    std::vector<QPointer<Row>> m_order;
    QHash<QString, QPointer<Row>> m_byKey;
};
