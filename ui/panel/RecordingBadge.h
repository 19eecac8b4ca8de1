// The top bar's recording badge: a glowing red dot and "Rec" on a faint red
// capsule. Shown by its owner only while the engine reports recording.
// Main thread only.
#pragma once

#include <QWidget>

class StatusDot;
class LWText;

class RecordingBadge : public QWidget {
    Q_OBJECT
public:
    explicit RecordingBadge(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    StatusDot* m_dot;
    LWText* m_caption;
};
