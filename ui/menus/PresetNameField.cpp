#include "menus/PresetNameField.h"

#include "kit/LW.h"
#include "kit/LWFonts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

PresetNameField::PresetNameField(QWidget* parent) : QWidget(parent), m_edit(new QLineEdit)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 5, 8, 5);
    row->addWidget(m_edit);
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(tr("Name"));
    m_edit->setAccessibleName(m_edit->placeholderText());
    m_edit->setFont(lwSystemFont(11));
    m_edit->setTextMargins(0, 0, 0, 0);
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, LW::textPrimary);
    palette.setColor(QPalette::PlaceholderText, LW::withOpacity(LW::textPrimary, 0.3));
    m_edit->setPalette(palette);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PresetNameField::setError(bool error)
{
    if (m_error == error)
        return;
    m_error = error;
    update();
}

QColor PresetNameField::strokeColor() const
{
    return m_error ? LW::withOpacity(LW::recRed, 0.6) : LW::border;
}

void PresetNameField::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 5, 5);
    p.fillPath(shape, LW::bgRow);
    // A 0.5-point line drawn inside the shape's edge.
    QPainterPath inner;
    inner.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 4.75, 4.75);
    p.setPen(QPen(strokeColor(), 0.5));
    p.drawPath(inner);
}
