// The picker's content while a plug-in scan runs: the pulsing gear over either
// a spinner with "Starting scan..." (no progress read yet) or the scan's
// title, progress bar, found count, retry mark and percentage.
// Main thread only.
#pragma once

#include "engine/EngineRecords.h"

#include <QWidget>

#include <optional>

class LWText;
class ScanProgressBar;

class PluginScanView : public QWidget {
    Q_OBJECT
public:
    explicit PluginScanView(QWidget* parent = nullptr);

    // Absent: the scan was asked for and no progress has been read yet.
    void setStatus(const std::optional<ScanStatus>& status);

private:
    QWidget* m_starting;
    QWidget* m_progress;
    LWText* m_title;
    ScanProgressBar* m_bar;
    LWText* m_found;
    LWText* m_retry;
    LWText* m_percent;
};
