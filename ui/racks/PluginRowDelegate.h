// Paints one row of the plug-in picker from its model roles: the symbol in a
// 16-point box, the name over the maker, the format badge at the trailing edge
// and the indented divider below. Rows are painted, not built, so a list of
// any length costs only what is in view. Main thread only.
#pragma once

#include <QStyledItemDelegate>

class PluginRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit PluginRowDelegate(QObject* parent = nullptr);

    // Every row's natural size: 280 wide, the insets around the two text lines.
    static QSize rowSize();

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
