#include "panel/MixerView.h"

#include "engine/ApiClient.h"
#include "kit/LW.h"
#include "kit/LWPanelLook.h"
#include "kit/LWPlainButton.h"
#include "kit/LWStacks.h"
#include "menus/AppMixerMenu.h"
#include "panel/EffectsPage.h"
#include "panel/NotificationCenter.h"
#include "panel/PermissionBanner.h"
#include "panel/StatusBar.h"
#include "panel/TabHeading.h"
#include "panel/TopBar.h"

#include <QApplication>
#include <QPainter>

MixerView::MixerView(std::optional<MainTab> initialTab, QWidget* parent)
    : MixerView(ApiClient::shared(), initialTab, parent)
{}

MixerView::MixerView(ApiClient& client, std::optional<MainTab> initialTab, QWidget* parent)
    : LWSurface(parent), m_api(client),
      // The remembered tab is read only when no tab is given.
      m_tab(initialTab ? *initialTab : MainTab::stored()), m_remembersTab(!initialTab.has_value())
{
    setMinimumSize(kMinimumSize);
    // The dark scheme for the stock Qt widgets the tree holds (scroll areas,
    // labels, fields) and for the tooltips they show.
    lwUsePanelLook(this);
    setAutoFillBackground(false);

    m_stack = lwVStack(this, 0);
    m_topBar = new TopBar(m_api);
    m_statusBar = new StatusBar(m_api, m_tab);
    m_topBar->setObjectName(QStringLiteral("topBar"));
    m_statusBar->setObjectName(QStringLiteral("statusBar"));
    m_stack->addWidget(m_topBar);
    m_stack->addWidget(m_statusBar);
    buildTabContent();

    connect(&m_api, &ApiClient::isConnectedChanged, this, &MixerView::refreshBanner);
    connect(&m_api, &ApiClient::statusChanged, this, &MixerView::refreshBanner);

    // Requests for a tab from elsewhere in the program (the engine's "show tab").
    m_selectObserver =
        NotificationCenter::defaultCenter().addObserver(MainTab::select, this, [this](const QVariant& object) {
            if (object.typeId() != QMetaType::QString)
                return;
            if (const auto tab = MainTab::fromRawValue(object.toString()))
                select(*tab);
        });
}

MixerView::~MixerView()
{
    NotificationCenter::defaultCenter().removeObserver(m_selectObserver);
}

bool MixerView::permissionBannerDue(bool isConnected, const std::optional<EngineStatus>& status)
{
    return isConnected && (!status || !status->running);
}

void MixerView::select(MainTab tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    // Keys that switched the tab stay on the tab row of the new page.
    const bool onHeading = m_heading && m_heading->isAncestorOf(QApplication::focusWidget());
    buildTabContent();
    if (onHeading)
        m_heading->button(tab)->setFocus(Qt::OtherFocusReason);
    m_statusBar->setTab(tab);
    if (!m_remembersTab)
        return;
    MainTab::store(tab);
    NotificationCenter::defaultCenter().post(MainTab::changed, tab.rawValue());
}

void MixerView::buildTabContent()
{
    // The old page may be the sender of this change (its heading was pressed):
    // take it out of the tree now and delete it once its handler has returned.
    if (m_content) {
        m_content->hide();
        m_stack->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_banner = nullptr;
    m_effects = nullptr;
    m_mixer = nullptr;

    auto onSelect = [this](MainTab tab) { select(tab); };
    if (m_tab == MainTab::mixer) {
        m_heading = new TabHeading(m_tab, onSelect);
        m_heading->setObjectName(QStringLiteral("tabHeading"));
        m_mixer = new AppMixerMenu(m_api, m_heading, QList<RunningApp>{}, false);
        m_mixer->setObjectName(QStringLiteral("appMixer"));
        m_content = m_mixer;
    } else {
        auto* page = new QWidget;
        auto* column = lwVStack(page, 0);
        m_banner = new PermissionBanner(m_api, QString());
        m_banner->setObjectName(QStringLiteral("permissionBanner"));
        m_effects = new EffectsPage(m_api, m_tab, onSelect);
        m_effects->setObjectName(QStringLiteral("effectsPage"));
        m_heading = m_effects->heading();
        column->addWidget(m_banner);
        column->addWidget(m_effects, 1);
        page->setObjectName(QStringLiteral("tabContent"));
        m_content = page;
        refreshBanner();
    }
    m_stack->insertWidget(1, m_content, 1);
}

void MixerView::refreshBanner()
{
    if (!m_banner)
        return;
    const auto& status = m_api.status();
    const bool due = permissionBannerDue(m_api.isConnected(), status);
    m_banner->setVisible(due);
    if (due)
        m_banner->setMessage(status ? status->status : tr("Engine not running"));
}
