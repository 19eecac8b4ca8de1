/*
 * Builds the settings popover as a fixed-width vertical stack of four sections separated by
 * dividers, and each section talks to the shared client itself. The menu keeps only the tempo
 * section's pointer: bpm() reads its value through it, and readOnShow pushes the engine's tempo
 * back into it. readOnShow runs on every show the program asks for, not on spontaneous
 * window-system shows, and then awaits a fresh fetch of the output priority, which the priority
 * section redraws from.
 */
#include "menus/SettingsMenu.h"

#include "engine/ApiClient.h"
#include "kit/LW.h"
#include "kit/LWFonts.h"
#include "kit/LWPanelLook.h"
#include "kit/LWPlainButton.h"
#include "kit/LWStacks.h"
#include "kit/LWSymbols.h"
#include "kit/LWText.h"
#include "kit/MenuDivider.h"
#include "menus/SettingsPrioritySection.h"
#include "menus/SettingsTempoSection.h"
#include "menus/VirtualMicSetting.h"

#include <QPainter>
#include <QShowEvent>

namespace {
// Tempo shown when the client has no status yet.
constexpr double kDefaultTempo = 120;

// "Rescan plugins": asks the engine for a new plug-in scan.
LWPlainButton* rescanButton(ApiClient& api, const QString& text)
{
    auto* label = new QWidget;
    auto* row = lwHStack(label, 5);
    row->addWidget(new LWSymbol(QStringLiteral("arrow.clockwise"), 10, LW::copperBright));
    row->addWidget(new LWText(text, lwSystemFont(10, QFont::Medium), LW::copperBright));
    auto* button = new LWPlainButton(label);
    button->setObjectName(QStringLiteral("rescanPlugins"));
    // The lambda holds the client by reference, so the client must outlive the button; the scan's
    // result is not awaited here.
    QObject::connect(button, &QAbstractButton::clicked, button, [&api] { api.scanPlugins(); });
    return button;
}
}  // namespace

SettingsMenu::SettingsMenu(ApiClient& client, double bpm, QWidget* parent) : LWSurface(parent), m_api(client)
{
    setFixedWidth(240);
    setAutoFillBackground(false);
    auto* menu = lwVStack(this, 12, QMargins(14, 14, 14, 14));
    menu->addWidget(new LWText(tr("Settings"), lwSerif(), LW::textPrimary));
    m_tempo = new SettingsTempoSection(m_api, bpm);
    menu->addWidget(m_tempo);
    menu->addWidget(new MenuDivider(0.2));
    menu->addWidget(new SettingsPrioritySection(m_api));
    menu->addWidget(new MenuDivider(0.2));
    menu->addWidget(new VirtualMicSetting(m_api));
    menu->addWidget(new MenuDivider(0.2));
    menu->addWidget(rescanButton(m_api, tr("Rescan plugins")), 0, Qt::AlignLeft);
}

SettingsMenu::~SettingsMenu() = default;

double SettingsMenu::bpm() const
{
    return m_tempo->bpm();
}

void SettingsMenu::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example on un-minimising; only
    // shows the program requests re-read the engine.
    if (!event->spontaneous())
        readOnShow();
}

QCoro::Task<> SettingsMenu::readOnShow()
{
    const auto& status = m_api.status();
    // setBpm only draws the value and sends nothing, so opening the menu never changes the
    // engine's tempo.
    m_tempo->setBpm(status ? status->tempoBpm : kDefaultTempo);
    co_await m_api.fetchOutputPriority();
}
