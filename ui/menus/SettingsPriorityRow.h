// One row of the settings menu's preferred-output list: the device's name and
// buttons to move it up or down or remove it. The row only reports presses
// with the position it was drawn at; the menu decides what to send.
// Main thread only.
#pragma once

#include <QWidget>

#include <functional>

class LWPlainButton;
class LWText;

class SettingsPriorityRow : public QWidget {
    Q_OBJECT
public:
    SettingsPriorityRow(QString name, int position, int count, QWidget* parent = nullptr);
    void setEntry(const QString& name, int position, int count);

    int position() const { return m_position; }

signals:
    void upPressed(int position);
    void downPressed(int position);
    void removePressed(int position);

private:
    int m_position = 0;
    LWText* m_name;
    LWPlainButton* m_up;
    LWPlainButton* m_down;
    LWPlainButton* m_remove;
};
