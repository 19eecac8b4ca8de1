// The program's key watch: an event filter on the whole application that sees
// every key the program receives (the panel, its pop-ups, their text fields;
// never other programs' keys). Escape, or Control+W without Shift, calls the
// hide action and is swallowed; every other key passes on unchanged. While a
// pop-up is open both pass on too: Escape closes the innermost pop-up, and
// only with none open does a key hide the panel.
// Main thread only.
#pragma once

#include <QObject>

#include <functional>

class QKeyEvent;

class KeyMonitor : public QObject {
    Q_OBJECT
public:
    explicit KeyMonitor(std::function<void()> hidePanel, QObject* parent = nullptr);

    // Watches every key of the application from now on (never removed).
    void install();

    static bool isHideKey(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_hidePanel;
};
