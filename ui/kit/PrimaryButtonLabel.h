// The copper label of a primary button: the title in white 10-point semibold
// on a copper rounded rectangle, 10 points of padding left and right and the
// given padding above and below. Wrap it in an LWPlainButton. Main thread only.
#pragma once

#include "kit/RoundedBox.h"

class LWText;

class PrimaryButtonLabel : public RoundedBox {
    Q_OBJECT
public:
    PrimaryButtonLabel(QString title, qreal verticalPadding, QWidget* parent = nullptr);
    void setTitle(const QString& title);

private:
    LWText* m_title;
};

inline PrimaryButtonLabel* primaryButtonLabel(QString title, qreal verticalPadding, QWidget* parent = nullptr)
{
    return new PrimaryButtonLabel(std::move(title), verticalPadding, parent);
}
