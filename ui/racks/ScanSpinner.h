// A small indeterminate spinner, turning only while it is on screen.
// Main thread only.
#pragma once

#include <QTimer>
#include <QWidget>

class ScanSpinner : public QWidget {
    Q_OBJECT
public:
    explicit ScanSpinner(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    QTimer m_timer;
    int m_angle = 0;
};
