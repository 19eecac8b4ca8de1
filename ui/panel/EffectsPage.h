// The Effects tab's page: the tab headings with the subtitle, the toolbar row,
// a divider and, in a scroll area, the System FX and Mic FX rack cards, each
// only while the engine reports that rack. Cards keep their widgets (and their
// open picker) while their rack stays listed; new racks, plug-ins and meter
// readings are handed to them as the client publishes them. Main thread only.
#pragma once

#include "panel/MainTab.h"

#include <QWidget>

#include <functional>

class ApiClient;
class EffectsToolbar;
class QScrollArea;
class QVBoxLayout;
class RackCard;
class TabHeading;

class EffectsPage : public QWidget {
    Q_OBJECT
public:
    EffectsPage(ApiClient& client, MainTab tab, std::function<void(MainTab)> onSelect, QWidget* parent = nullptr);

    TabHeading* heading() const { return m_heading; }

private:
    void refreshCards();
    void refreshMeters();

    ApiClient& m_api;
    TabHeading* m_heading = nullptr;
    EffectsToolbar* m_toolbar = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_cards = nullptr;
    RackCard* m_systemCard = nullptr;
    RackCard* m_micCard = nullptr;
};
