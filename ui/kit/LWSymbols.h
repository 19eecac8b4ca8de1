// Symbol images by name ("plus", "chevron.down", "mic.fill", ...): one table
// from every symbol name the panel uses to an Adwaita symbolic icon, or to one
// of our own small SVGs (resources under :/lw-symbols) where Adwaita has no
// good picture. Drawn tinted in the requested colour, in a square of the
// requested size in points. An unknown name draws nothing. Main thread only.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QWidget>

class QPainter;

// Every name in the table.
QStringList lwSymbolNames();
// True when the name is in the table and its picture loads.
bool lwHasSymbol(const QString& name);
// Paints the symbol centred in `box`, as large as fits, tinted `color`.
void lwPaintSymbol(QPainter& painter, const QRectF& box, const QString& name, const QColor& color);
// Device pixels per point where `painter` really draws: the target's ratio (a
// 2x image the widget is rendered into, a HiDPI backing store), not the
// widget's, times any scaling the painter applies.
qreal lwTargetPixelRatio(const QPainter& painter);
// The symbol as a pixmap of `size` points at the device pixel ratio `dpr`.
QPixmap lwSymbolPixmap(const QString& name, qreal size, const QColor& color, qreal dpr = 1.0);

// A symbol as a widget: `size` x `size` points unless given a fixed size.
class LWSymbol : public QWidget {
    Q_OBJECT
public:
    LWSymbol(QString name, qreal size, QColor color, QWidget* parent = nullptr);
    void setName(const QString& name);
    void setColor(const QColor& color);
    QString name() const { return m_name; }
    QColor color() const { return m_color; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_name;
    qreal m_size;
    QColor m_color;
};
