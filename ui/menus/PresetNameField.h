// The presets menu's name field: a frameless single-line field on a rounded
// row-coloured background, its outline red while the last save failed.
// Main thread only.
#pragma once

#include "kit/RoundedBox.h"

class QLineEdit;

class PresetNameField : public RoundedBox {
    Q_OBJECT
public:
    explicit PresetNameField(QWidget* parent = nullptr);
    QLineEdit* edit() const { return m_edit; }
    void setError(bool error);
    bool error() const { return m_error; }
    // The outline as drawn: red at 0.6 opacity after a failed save, else the hairline.
    QColor strokeColor() const;

private:
    QLineEdit* m_edit;
    bool m_error = false;
};
