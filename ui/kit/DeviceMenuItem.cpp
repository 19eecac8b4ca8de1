/*
 * Builds one choice row on an empty widget that LWPlainButton uses as its label. The title and the
 * optional check mark are laid out on that label. The selection state is fixed at construction:
 * the colour, the check mark and isSelected do not change afterwards.
 */
#include "kit/DeviceMenuItem.h"

#include "kit/LW.h"
#include "kit/LWFonts.h"
#include "kit/LWStacks.h"
#include "kit/LWSymbols.h"
#include "kit/LWText.h"

DeviceMenuItem::DeviceMenuItem(QString title, bool isSelected, std::function<void()> action, QWidget* parent)
    : LWPlainButton(new QWidget, parent), m_isSelected(isSelected)
{
    // The row is laid out on the label, so the whole button area, including the margins, takes the
    // click.
    auto* row = lwHStack(label(), 8, QMargins(12, 6, 12, 6));
    m_title = new LWText(std::move(title), lwSystemFont(11), isSelected ? LW::copperBright : LW::textPrimary);
    m_title->setObjectName(QStringLiteral("deviceTitle"));
    m_title->setElideMode(Qt::ElideRight);
    row->addWidget(m_title, 1);
    if (isSelected) {
        // The symbol is named "checkmark", which the accessibility layer looks for to read this
        // entry as checked.
        m_check = new LWSymbol(QStringLiteral("checkmark"), 9, LW::copperBright);
        m_check->setObjectName(QStringLiteral("checkmark"));
        row->addWidget(m_check);
    }
    label()->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The full title is used, so screen readers get it even when the row cuts it off with an
    // ellipsis.
    setAccessibleName(m_title->text());
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        // An empty action is allowed; clicking the entry then does nothing.
        if (action)
            action();
    });
}

QString DeviceMenuItem::title() const
{
    return m_title->text();
}

bool DeviceMenuItem::hasCheckmark() const
{
    // m_check is only created for the selected entry and stays null otherwise.
    return m_check != nullptr;
}
