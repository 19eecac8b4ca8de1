// The list of choices a control's pop-up shows (LWChoiceMenu): one
// DeviceMenuItem per choice, in order, each followed by a divider when asked.
// The highlight is the keyboard's place in the list: shown, the list puts it
// and the focus on the selected entry (else the first), the arrow keys move
// both, and Tab or a click on an entry takes the highlight with the focus. A
// click on an entry, or Return or Space on the highlighted one, hands its
// position to the owner.
// Main thread only.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;

// One entry: its title, whether it is the selected one, what choosing it does.
struct LWChoice {
    QString title;  // shown as it is: names from the engine stay literal
    bool selected = false;
    std::function<void()> action;
};

// The content of the pop-up: the entries and the keyboard highlight.
class LWChoiceList : public QWidget {
    Q_OBJECT
public:
    struct Look {
        int width = 0;  // 0: as wide as the longest entry
        bool dividers = false;
    };

    LWChoiceList(QList<LWChoice> choices, Look look, std::function<void(int)> onChoose, QWidget* parent = nullptr);

    void setChoices(QList<LWChoice> choices);
    const QList<LWChoice>& choices() const { return m_choices; }
    int highlighted() const { return m_highlight; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    void rebuild();
    void highlight(int index);

    QList<LWChoice> m_choices;
    Look m_look;
    std::function<void(int)> m_onChoose;
    QVBoxLayout* m_stack;
    QList<QWidget*> m_items;
    int m_highlight = -1;
};
