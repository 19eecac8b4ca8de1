/*
 * A QAbstractButton whose look is a child label laid out edge to edge. The button's size follows
 * the label, and its whole rectangle takes the clicks while it paints nothing itself. Enabling and
 * disabling fade the label through an opacity effect. Key presses are filtered so that Enter
 * clicks and arrows pass to the parent.
 */
#include "kit/LWPlainButton.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>

LWPlainButton::LWPlainButton(QWidget* label, QWidget* parent) : QAbstractButton(parent), m_label(label)
{
    auto* stack = new QHBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(label);
    // Mouse events pass through the label to the button, so a press on the label still clicks the
    // button.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::StrongFocus);
    // The button stretches or stays fixed in its parent layout as the label would.
    setSizePolicy(label->sizePolicy());
}

void LWPlainButton::setDisabledOpacity(qreal opacity)
{
    m_disabledOpacity = opacity;
    applyOpacity();
}

QSize LWPlainButton::sizeHint() const
{
    return layout()->sizeHint();
}

QSize LWPlainButton::minimumSizeHint() const
{
    return layout()->minimumSize();
}

// Left empty: the label draws everything, and the button adds no frame or focus mark.
void LWPlainButton::paintEvent(QPaintEvent*)
{}

void LWPlainButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange)
        applyOpacity();
    QAbstractButton::changeEvent(event);
}

void LWPlainButton::keyPressEvent(QKeyEvent* event)
{
    // Space is the button's own key; Enter presses it too, as in GNOME and KDE.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & ~Qt::KeypadModifier)) {
        // Holding Enter clicks once, not once per auto-repeat.
        if (!event->isAutoRepeat())
            click();
        event->accept();
        return;
    }
    // Arrows belong to what holds the button (a list, the tab row); Qt's own
    // answer would move the focus along its creation order.
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        event->ignore();
        return;
    default:
        QAbstractButton::keyPressEvent(event);
    }
}

void LWPlainButton::applyOpacity()
{
    const qreal opacity = isEnabled() ? 1.0 : m_disabledOpacity;
    if (opacity >= 1.0) {
        // At full opacity the effect is removed rather than kept at 1, so the label draws without
        // one.
        m_label->setGraphicsEffect(nullptr);
        return;
    }
    // An opacity effect already on the label is reused; setGraphicsEffect deletes any other effect
    // it replaces.
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(m_label->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(m_label);
        m_label->setGraphicsEffect(effect);
    }
    effect->setOpacity(opacity);
}
