// The label of a button that adds something: a plus, the title and a
// downward chevron, all in the primary text colour. A label, not a button: put
// it in an LWPlainButton. Main thread only.
#pragma once

#include <QWidget>

class LWText;

class LWAddLabel : public QWidget {
    Q_OBJECT
public:
    explicit LWAddLabel(QString title, QWidget* parent = nullptr);
    void setTitle(const QString& title);
    QString title() const;

private:
    LWText* m_title;
};
