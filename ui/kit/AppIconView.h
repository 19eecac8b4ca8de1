// An application's icon stretched to a square box, or the generic "app.dashed"
// symbol when the application has none. Main thread only.
#pragma once

#include <QIcon>
#include <QWidget>

class AppIconView : public QWidget {
    Q_OBJECT
public:
    // box: the square's side; symbolSize: the fallback symbol's size.
    AppIconView(QIcon icon, int box, qreal symbolSize, QWidget* parent = nullptr);
    void setIcon(const QIcon& icon);
    bool showsSymbol() const { return m_icon.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QIcon m_icon;
    qreal m_symbolSize;
};
