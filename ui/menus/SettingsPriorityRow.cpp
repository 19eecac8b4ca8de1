/*
 * Builds one row of the priority list: a name that takes the spare width and elides on the right,
 * then up, down and remove symbol buttons. Each press emits the row's current m_position, which
 * setEntry keeps up to date, so a reused row reports where it stands now rather than where it was
 * created.
 */
#include "menus/SettingsPriorityRow.h"

#include "kit/LW.h"
#include "kit/LWFonts.h"
#include "kit/LWPlainButton.h"
#include "kit/LWStacks.h"
#include "kit/LWSymbols.h"
#include "kit/LWText.h"

namespace {
LWPlainButton* symbolButton(const QString& symbol, const char* objectName, const QString& accessibleName)
{
    // The row's 8-point tertiary style, which the symbols take.
    auto* button = new LWPlainButton(new LWSymbol(symbol, 8, LW::textTertiary));
    button->setObjectName(QLatin1String(objectName));
    button->setAccessibleName(accessibleName);
    // Disabled buttons, up on the first row and down on the last, fade to this opacity.
    button->setDisabledOpacity(0.35);
    return button;
}
}  // namespace

SettingsPriorityRow::SettingsPriorityRow(QString name, int position, int count, QWidget* parent) : QWidget(parent)
{
    auto* row = lwHStack(this, 6);
    m_name = new LWText(name, lwSystemFont(9), LW::textPrimary);
    m_name->setObjectName(QStringLiteral("deviceName"));
    m_name->setElideMode(Qt::ElideRight);
    row->addWidget(m_name, 1);
    m_up = symbolButton(QStringLiteral("arrow.up"), "moveUp", tr("Move up"));
    m_down = symbolButton(QStringLiteral("arrow.down"), "moveDown", tr("Move down"));
    m_remove = symbolButton(QStringLiteral("xmark"), "remove", tr("Remove"));
    row->addWidget(m_up);
    row->addWidget(m_down);
    row->addWidget(m_remove);
    // m_position is read when the click happens, not when the connection is made.
    connect(m_up, &QAbstractButton::clicked, this, [this] { emit upPressed(m_position); });
    connect(m_down, &QAbstractButton::clicked, this, [this] { emit downPressed(m_position); });
    connect(m_remove, &QAbstractButton::clicked, this, [this] { emit removePressed(m_position); });
    setEntry(name, position, count);
}

void SettingsPriorityRow::setEntry(const QString& name, int position, int count)
{
    m_position = position;
    m_name->setText(name);
    // Example: with count 3, position 0 disables up and position 2 disables down; with count 1
    // both are disabled, and remove always stays enabled.
    m_up->setEnabled(position != 0);
    m_down->setEnabled(position + 1 != count);
}
