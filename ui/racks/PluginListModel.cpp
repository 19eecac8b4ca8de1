/*
 * Holds the plug-in list with lower-cased copies of each name and maker at the same indices, plus
 * a list of matching indices that is rebuilt whenever the list or the search changes. While the
 * search is empty, rows map straight onto the list; otherwise row r shows m_plugins[m_shown[r]].
 * Both setters reset the whole model around the rebuild.
 */
#include "racks/PluginListModel.h"

#include <QLocale>

PluginListModel::PluginListModel(QObject* parent) : QAbstractListModel(parent)
{}

void PluginListModel::setPlugins(const QList<AvailablePlugin>& plugins)
{
    // The client hands over the same list every second; sharing or equality
    // means nothing changed and the view is left alone.
    if (plugins.constData() == m_plugins.constData() || plugins == m_plugins) {
        // Assigned even when equal so the held list shares the caller's data, which lets the next
        // handover of that same list pass the cheap pointer check.
        m_plugins = plugins;
        return;
    }
    beginResetModel();
    m_plugins = plugins;
    // The default locale lowers the records here and the search in refilter, so both sides follow
    // the same case rules.
    const QLocale locale;
    m_loweredNames.clear();
    m_loweredMakers.clear();
    m_loweredNames.reserve(plugins.size());
    m_loweredMakers.reserve(plugins.size());
    for (const AvailablePlugin& p : plugins) {
        m_loweredNames << locale.toLower(p.name);
        m_loweredMakers << locale.toLower(p.manufacturer);
    }
    refilter();
    endResetModel();
}

void PluginListModel::setSearchText(const QString& text)
{
    if (text == m_search)
        return;
    beginResetModel();
    m_search = text;
    refilter();
    endResetModel();
}

bool PluginListModel::matches(const QString& loweredName, const QString& loweredMaker, const QString& loweredSearch)
{
    return loweredSearch.isEmpty() || loweredName.contains(loweredSearch) || loweredMaker.contains(loweredSearch);
}

void PluginListModel::refilter()
{
    m_shown.clear();
    // An empty search leaves m_shown empty, and rowCount and plugin then read m_plugins directly.
    if (m_search.isEmpty())
        return;
    // For example, the search "EQ" becomes "eq" and matches a plug-in whose lowered name is "pro
    // eq 3".
    const QString needle = QLocale().toLower(m_search);
    for (int i = 0; i < m_plugins.size(); ++i)
        if (matches(m_loweredNames[i], m_loweredMakers[i], needle))
            m_shown << i;
}

const AvailablePlugin& PluginListModel::plugin(int row) const
{
    return m_search.isEmpty() ? m_plugins[row] : m_plugins[m_shown[row]];
}

int PluginListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return int(m_search.isEmpty() ? m_plugins.size() : m_shown.size());
}

QVariant PluginListModel::data(const QModelIndex& index, int role) const
{
    // A row at or past the current count gets an empty value instead of an out-of-range read of
    // the lists.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const AvailablePlugin& p = plugin(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return p.name;
    case ManufacturerRole:
        return p.manufacturer;
    case FormatRole:
        return p.format;
    case BadgeRole:
        return p.format.toUpper();
    case SymbolRole:
        return p.isInstrument ? QStringLiteral("pianokeys") : QStringLiteral("waveform");
    case IdentityRole:
        return p.id();
    case Qt::AccessibleTextRole:
        // The row is read as one item: everything it shows.
        return QStringList{p.name, p.manufacturer, p.format.toUpper()}.join(QStringLiteral(", "));
    default:
        return {};
    }
}

QHash<int, QByteArray> PluginListModel::roleNames() const
{
    // Starts from the base roles so the display and tooltip names stay available next to the
    // custom ones.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(ManufacturerRole, "manufacturer");
    names.insert(FormatRole, "format");
    names.insert(BadgeRole, "badge");
    names.insert(SymbolRole, "symbol");
    names.insert(IdentityRole, "identity");
    return names;
}
