// The plug-in scan's progress: a copper fill over a rounded track, 6 points
// high, as wide as it is laid out. Main thread only.
#pragma once

#include <QWidget>

class ScanProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit ScanProgressBar(QWidget* parent = nullptr);
    void setProgress(double progress);
    double progress() const { return m_progress; }
    // The filled width for a track `width` wide (progress kept within 0..1).
    static qreal fillWidth(qreal width, double progress);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double m_progress = 0;
};
