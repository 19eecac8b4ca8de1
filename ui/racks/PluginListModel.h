// The picker's rows as data: the engine's available plug-ins, narrowed by the
// search text, in the engine's order. Filtering runs over the records (their
// lower-cased names and makers are kept per list), never over widgets, and a
// list equal to the one held changes nothing. Main thread only.
#pragma once

#include "engine/EngineRecords.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

class PluginListModel : public QAbstractListModel {
    Q_OBJECT
public:
    // What a row shows, beyond Qt::DisplayRole (the name).
    enum Role {
        ManufacturerRole = Qt::UserRole + 1,
        FormatRole,  // as the engine sent it
        BadgeRole,  // the format upper-cased
        SymbolRole,  // "pianokeys" for an instrument, else "waveform"
        IdentityRole,  // name, "-", format
    };

    explicit PluginListModel(QObject* parent = nullptr);

    void setPlugins(const QList<AvailablePlugin>& plugins);
    void setSearchText(const QString& text);

    // The plug-in shown at `row` of the filtered list.
    const AvailablePlugin& plugin(int row) const;

    // Whether a plug-in with this lower-cased name and maker matches the
    // lower-cased search: containment in either; an empty search matches all.
    static bool matches(const QString& loweredName, const QString& loweredMaker, const QString& loweredSearch);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void refilter();

    QList<AvailablePlugin> m_plugins;
    QStringList m_loweredNames;
    QStringList m_loweredMakers;
    QString m_search;
    QList<int> m_shown;  // indices into m_plugins; unused while the search is empty
};
