/*
 * Builds a fixed-size horizontal row, 5 apart, of a plus symbol, the title text and a downward
 * chevron, each centred vertically. Only the title text changes later: setTitle writes it and
 * title() reads it back.
 */
#include "kit/LWAddLabel.h"

#include "kit/LW.h"
#include "kit/LWFonts.h"
#include "kit/LWStacks.h"
#include "kit/LWSymbols.h"
#include "kit/LWText.h"

LWAddLabel::LWAddLabel(QString title, QWidget* parent) : QWidget(parent)
{
    auto* stack = lwHStack(this, 5);
    m_title = new LWText(std::move(title), lwSystemFont(10.5, QFont::DemiBold), LW::textPrimary);
    stack->addWidget(new LWSymbol(QStringLiteral("plus"), 9, LW::textPrimary), 0, Qt::AlignVCenter);
    stack->addWidget(m_title, 0, Qt::AlignVCenter);
    stack->addWidget(new LWSymbol(QStringLiteral("chevron.down"), 7, LW::textPrimary), 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LWAddLabel::setTitle(const QString& title)
{
    m_title->setText(title);
}
QString LWAddLabel::title() const
{
    return m_title->text();
}
