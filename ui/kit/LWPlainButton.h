// A plain, borderless button around a label widget: the label draws
// everything, the button's whole rectangle takes the clicks. Disabled, it can
// draw its label at a reduced opacity. Reached with Tab like any control;
// Space and Enter press it; arrows go to whatever holds it.
// Main thread only.
#pragma once

#include <QAbstractButton>

class LWPlainButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit LWPlainButton(QWidget* label, QWidget* parent = nullptr);
    QWidget* label() const { return m_label; }
    // Opacity of the label while the button is disabled (1 = unchanged).
    void setDisabledOpacity(qreal opacity);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyOpacity();
    QWidget* m_label;
    qreal m_disabledOpacity = 1.0;
};
