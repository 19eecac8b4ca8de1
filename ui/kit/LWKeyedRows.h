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
#pragma once

#include <QBoxLayout>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <utility>
#include <vector>

template <class Row>
class LWKeyedRows {
public:
    explicit LWKeyedRows(QBoxLayout* layout) : m_layout(layout) {}

    // make(item) -> Row* builds a row for a new key; update(row, item, position)
    // runs for every listed item, new or kept, with its position in `items`.
    template <class Item, class KeyOf, class Make, class Update>
    void sync(const QList<Item>& items, KeyOf keyOf, Make make, Update update)
    {
        QHash<QString, QPointer<Row>> old;
        for (auto& [key, row] : m_rows)
            if (row)
                old.insert(key, row);
        std::vector<std::pair<QString, QPointer<Row>>> rows;
        rows.reserve(size_t(items.size()));
        QHash<QString, int> seen;
        for (int i = 0; i < items.size(); ++i) {
            QString key = keyOf(items[i]);
            if (const int n = ++seen[key]; n > 1)
                key += QStringLiteral("\x1f#%1").arg(n);
            QPointer<Row> row = old.take(key);
            if (!row)
                row = make(items[i]);
            update(row.data(), items[i], i);
            rows.emplace_back(key, row);
        }
        for (const QPointer<Row>& gone : std::as_const(old)) {
            if (!gone)
                continue;
            m_layout->removeWidget(gone);
            gone->hide();
            gone->deleteLater();
        }
        for (int i = 0; i < int(rows.size()); ++i) {
            Row* row = rows[size_t(i)].second;
            if (m_layout->indexOf(row) != i) {
                m_layout->removeWidget(row);
                m_layout->insertWidget(i, row);
            }
            row->show();
        }
        m_rows = std::move(rows);
    }

    QBoxLayout* layout() const { return m_layout; }
    int count() const { return int(m_rows.size()); }
    Row* at(int position) const { return m_rows[size_t(position)].second; }
    Row* row(const QString& key) const
    {
        for (auto& [k, row] : m_rows)
            if (k == key)
                return row;
        return nullptr;
    }
    QList<Row*> rows() const
    {
        QList<Row*> list;
        for (auto& entry : m_rows)
            list << entry.second.data();
        return list;
    }

private:
    QBoxLayout* m_layout;
    std::vector<std::pair<QString, QPointer<Row>>> m_rows;
};
