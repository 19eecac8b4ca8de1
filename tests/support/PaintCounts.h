// Which widgets a change makes Qt repaint: counts the paint events every widget
// of the application receives, for checks that a poll repaints only what it
// changed on screen. Main thread only.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <string>

class PaintCounts : public QObject {
public:
    PaintCounts() { QCoreApplication::instance()->installEventFilter(this); }
    ~PaintCounts() override { QCoreApplication::instance()->removeEventFilter(this); }

    // Lets the repaints already asked for happen, then starts counting afresh.
    void settleAndReset()
    {
        flush();
        m_counts.clear();
    }

    // Lets the repaints asked for since the last reset happen.
    static void flush()
    {
        QCoreApplication::sendPostedEvents();
        QTest::qWait(20);
        QCoreApplication::sendPostedEvents();
    }

    int of(const QWidget* widget) const { return m_counts.value(widget); }

    // The painted widgets by object name (class name when unnamed), sorted
    // and joined by blanks; empty when nothing was painted.
    std::string painted() const
    {
        QStringList names;
        for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it)
            names << (it.key()->objectName().isEmpty() ? QString::fromLatin1(it.key()->metaObject()->className())
                                                       : it.key()->objectName());
        names.sort();
        return names.join(u' ').toStdString();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_counts[watched];
        return false;
    }

private:
    QHash<const QObject*, int> m_counts;
};
