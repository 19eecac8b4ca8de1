// The searchable list of scanned plug-ins, 280 x 360: a search field over one
// of three states — scan progress while a scan runs, the (filtered) list with
// its count and "Rescan", or the empty view. It observes the client's
// availablePlugins, isScanning and scanStatus only, fetches the list when shown
// with none known, and reports a clicked plug-in through onSelect (closing is
// the caller's business). Main thread only.
#pragma once

#include "engine/EngineRecords.h"
#include "kit/LWKeyedRows.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

class ApiClient;
class QLineEdit;
class LWText;
class LWPlainButton;

// One plug-in of the picker: symbol, name over manufacturer, format badge, and
// the divider below. The whole row is the button.
class PickerRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit PickerRow(AvailablePlugin plugin, QWidget* parent = nullptr);
    void setPlugin(const AvailablePlugin& plugin);
    const AvailablePlugin& plugin() const { return m_plugin; }
    QString symbolName() const;
    QString badgeText() const { return m_plugin.format.toUpper(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    AvailablePlugin m_plugin;
};

// The scan's progress: a copper fill over a rounded track, 6 points high.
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

class PluginPickerView : public QWidget {
    Q_OBJECT
public:
    PluginPickerView(ApiClient& client, std::function<void(const AvailablePlugin&)> onSelect,
                     QWidget* parent = nullptr);

    enum class Content { Scanning, List, Empty };
    Content content() const;

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);
    // The plug-ins whose name, or else manufacturer, contains `search` ignoring
    // case in the user's locale; all of them for an empty search. Engine order.
    static QList<AvailablePlugin> filter(const QList<AvailablePlugin>& plugins, const QString& search);

    // For tests and the screenshot renderer.
    QLineEdit* searchField() const { return m_searchField; }
    QList<PickerRow*> rows() const { return m_rows.rows(); }
    LWText* countText() const { return m_count; }
    LWPlainButton* listRescanButton() const { return m_listRescan; }
    LWPlainButton* emptyRescanButton() const { return m_emptyRescan; }
    LWText* scanTitle() const { return m_scanTitle; }
    LWText* foundText() const { return m_found; }
    LWText* retryText() const { return m_retry; }
    LWText* percentText() const { return m_percent; }
    ScanProgressBar* progressBar() const { return m_bar; }
    QWidget* startingView() const { return m_starting; }
    QWidget* progressView() const { return m_progress; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent* event) override;

private:
    void showContent();
    void showList();
    void showScan();
    void rescan();

    ApiClient& m_client;
    std::function<void(const AvailablePlugin&)> m_onSelect;
    QString m_searchText;

    QLineEdit* m_searchField;
    QWidget* m_scanningView;
    QWidget* m_listView;
    QWidget* m_emptyView;
    LWKeyedRows<PickerRow> m_rows;
    LWText* m_count;
    LWPlainButton* m_listRescan;
    LWPlainButton* m_emptyRescan;
    QWidget* m_starting;
    QWidget* m_progress;
    LWText* m_scanTitle;
    ScanProgressBar* m_bar;
    LWText* m_found;
    LWText* m_retry;
    LWText* m_percent;
};
