/*
 * Builds the preset name field, a frameless QLineEdit inside a rounded box, and switches the box's
 * outline between the normal border and red after a failed save. setError repaints the outline
 * only when the state actually changes, and strokeColor alone decides the colour.
 */
#include "menus/PresetNameField.h"

#include "kit/LW.h"
#include "kit/LWFonts.h"
#include "kit/LWPanelLook.h"

#include <QHBoxLayout>
#include <QLineEdit>

PresetNameField::PresetNameField(QWidget* parent)
    : RoundedBox(LW::bgRow, 5, LW::border, 0.5, parent), m_edit(new QLineEdit)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 5, 8, 5);
    row->addWidget(m_edit);
    m_edit->setFrame(false);
    m_edit->setPlaceholderText(tr("Name"));
    m_edit->setAccessibleName(m_edit->placeholderText());
    m_edit->setFont(lwSystemFont(11));
    m_edit->setTextMargins(0, 0, 0, 0);
    lwStyleTextField(m_edit, LW::withOpacity(LW::textPrimary, 0.3));
    // The macOS focus rectangle is turned off, leaving the rounded box as the field's only frame.
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PresetNameField::setError(bool error)
{
    if (m_error == error)
        return;
    m_error = error;
    setStroke(strokeColor());
}

QColor PresetNameField::strokeColor() const
{
    return m_error ? LW::withOpacity(LW::recRed, 0.6) : LW::border;
}
