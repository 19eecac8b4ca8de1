#include "menus/SettingsMenu.h"

#include "engine/ApiClient.h"
#include "kit/CopperSlider.h"
#include "kit/MenuDivider.h"
#include "menus/SettingsPriorityRow.h"
#include "menus/VirtualMicSetting.h"
#include "kit/WrappingText.h"
#include "kit/LW.h"
#include "kit/LWPanelLook.h"
#include "kit/LWFonts.h"
#include "kit/LWKeyedRows.h"
#include "kit/LWPlainButton.h"
#include "kit/LWStacks.h"
#include "kit/LWSymbols.h"
#include "kit/LWText.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QToolButton>

#include <cmath>

namespace {
constexpr double kDefaultTempo = 120;

WrappingText* note(const QString& text, qreal size)
{
    return new WrappingText(text, lwSystemFont(size), LW::textTertiary);
}

QVBoxLayout* section(QVBoxLayout* menu)
{
    auto* stack = lwVStack(nullptr, 6);
    menu->addLayout(stack);
    return stack;
}

// The shown name of a priority entry: the first device with that uid, else the uid.
QString entryName(const ApiClient& api, const QString& uid)
{
    if (const auto& devices = api.devices())
        for (const DeviceList::Device& device : devices->devices)
            if (device.uid == uid)
                return device.name;
    return uid;
}
}  // namespace

struct SettingsMenuRows {
    explicit SettingsMenuRows(QBoxLayout* layout) : rows(layout) {}
    LWKeyedRows<SettingsPriorityRow> rows;
};

SettingsMenu::SettingsMenu(ApiClient& client, double bpm, QWidget* parent)
    : LWSurface(parent), m_api(client), m_bpm(bpm)
{
    setFixedWidth(240);
    setAutoFillBackground(false);
    auto* menu = lwVStack(this, 12, QMargins(14, 14, 14, 14));

    auto* title = new LWText(tr("Settings"), lwSerif(), LW::textPrimary);
    menu->addWidget(title);

    // Tempo.
    auto* tempo = section(menu);
    tempo->addWidget(new LWText(tr("Host tempo"), lwSystemFont(10, QFont::Medium), LW::textSecondary));
    tempo->addWidget(note(tr("Sent to tempo-synced plugins (delay sync, LFO sync)."), 9));
    auto* tempoRow = lwHStack(nullptr, 8);
    m_slider = new CopperSlider;
    m_slider->setObjectName(QStringLiteral("tempoSlider"));
    m_slider->setRange(40, 300);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(10);
    m_slider->installEventFilter(this);
    tempoRow->addWidget(m_slider, 1);
    m_readout = new LWText(QString(), lwSystemFont(10, QFont::Normal, LWFontDesign::Monospaced), LW::textPrimary);
    m_readout->setObjectName(QStringLiteral("tempoReadout"));
    m_readout->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_readout->setFixedWidth(60);
    tempoRow->addWidget(m_readout);
    tempo->addLayout(tempoRow);
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        m_bpm = value;
        m_readout->setText(readoutText(m_bpm));
    });
    setBpm(bpm);

    menu->addWidget(new MenuDivider(0.2));

    // Preferred outputs.
    auto* outputs = section(menu);
    auto* header = lwHStack(nullptr, 8);
    header->addWidget(new LWText(tr("Preferred outputs"), lwSystemFont(10, QFont::Medium), LW::textSecondary));
    lwFlexibleSpace(header);
    m_add = new QToolButton;
    m_add->setObjectName(QStringLiteral("priorityAdd"));
    m_add->setText(tr("Add"));
    m_add->setFont(lwSystemFont(9));
    m_add->setAutoRaise(true);
    m_add->setPopupMode(QToolButton::InstantPopup);
    m_add->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_add->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: none; padding: 0 2px; }"
                                        "QToolButton::menu-indicator { image: none; width: 0; }")
                             .arg(LW::copperBright.name()));
    m_addMenu = new QMenu(m_add);
    lwStyleMenu(m_addMenu);
    m_add->setMenu(m_addMenu);
    connect(m_addMenu, &QMenu::aboutToShow, this, &SettingsMenu::rebuildAddMenu);
    header->addWidget(m_add);
    outputs->addLayout(header);
    outputs->addWidget(note(tr("Apps on Priority use the first connected device here."), 8));
    m_rows = lwVStack(nullptr, 4);
    outputs->addLayout(m_rows);
    m_rowList = std::make_unique<SettingsMenuRows>(m_rows);

    menu->addWidget(new MenuDivider(0.2));
    m_virtualMic = new VirtualMicSetting(m_api);
    menu->addWidget(m_virtualMic);
    menu->addWidget(new MenuDivider(0.2));

    // Rescan.
    auto* rescanLabel = new QWidget;
    auto* rescanRow = lwHStack(rescanLabel, 5);
    rescanRow->addWidget(new LWSymbol(QStringLiteral("arrow.clockwise"), 10, LW::copperBright));
    rescanRow->addWidget(new LWText(tr("Rescan plugins"), lwSystemFont(10, QFont::Medium), LW::copperBright));
    m_rescan = new LWPlainButton(rescanLabel);
    m_rescan->setObjectName(QStringLiteral("rescanPlugins"));
    connect(m_rescan, &QAbstractButton::clicked, this, [this] { m_api.scanPlugins(); });
    menu->addWidget(m_rescan, 0, Qt::AlignLeft);

    connect(&m_api, &ApiClient::outputPriorityChanged, this, &SettingsMenu::rebuildPriorityRows);
    connect(&m_api, &ApiClient::devicesChanged, this, &SettingsMenu::rebuildPriorityRows);
    connect(&m_api, &ApiClient::devicesChanged, this, &SettingsMenu::rebuildAddMenu);
    connect(&m_api, &ApiClient::outputPriorityChanged, this, &SettingsMenu::rebuildAddMenu);
    rebuildPriorityRows();
    rebuildAddMenu();
}

SettingsMenu::~SettingsMenu() = default;

QString SettingsMenu::readoutText(double bpm)
{
    // Whole-number part, cut toward zero; a value with no such part in range reads "--".
    const double whole = std::trunc(bpm);
    if (!std::isfinite(whole) || whole >= 9223372036854775808.0 || whole < -9223372036854775808.0)
        return tr("-- BPM");
    return tr("%1 BPM").arg(static_cast<qlonglong>(whole));
}

std::optional<QList<QString>> SettingsMenu::movedUp(QList<QString> list, int position)
{
    if (position <= 0 || position >= list.size())
        return std::nullopt;
    list.swapItemsAt(position, position - 1);
    return list;
}

std::optional<QList<QString>> SettingsMenu::movedDown(QList<QString> list, int position)
{
    if (position < 0 || position + 1 >= list.size())
        return std::nullopt;
    list.swapItemsAt(position, position + 1);
    return list;
}

std::optional<QList<QString>> SettingsMenu::removed(QList<QString> list, int position)
{
    if (position < 0 || position >= list.size())
        return std::nullopt;
    list.removeAt(position);
    return list;
}

QList<SettingsPriorityRow*> SettingsMenu::priorityRows() const
{
    return m_rowList->rows.rows();
}

void SettingsMenu::setBpm(double bpm)
{
    m_bpm = bpm;
    const QSignalBlocker quiet(m_slider);
    // A tempo outside the slider's range draws the knob at the nearest end.
    m_slider->setValue(std::isfinite(bpm) ? int(std::clamp(std::round(bpm), 40.0, 300.0)) : 120);
    m_readout->setText(readoutText(bpm));
}

void SettingsMenu::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous())
        readOnShow();
}

bool SettingsMenu::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_slider) {
        // Letting go of the slider (after a drag, a click or a key) sends the tempo.
        bool released = false;
        if (event->type() == QEvent::MouseButtonRelease)
            released = static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        else if (event->type() == QEvent::KeyRelease)
            released = !static_cast<QKeyEvent*>(event)->isAutoRepeat();
        if (released && m_slider->isEnabled())
            sendTempo(m_bpm);
    }
    return QWidget::eventFilter(watched, event);
}


void SettingsMenu::rebuildPriorityRows()
{
    const QList<QString> uids = m_api.outputPriority();
    const int count = int(uids.size());
    m_rowList->rows.sync(
        uids, [](const QString& uid) { return uid; },
        [this](const QString& uid) {
            auto* row = new SettingsPriorityRow(entryName(m_api, uid), 0, 1);
            connect(row, &SettingsPriorityRow::upPressed, this, &SettingsMenu::moveUp);
            connect(row, &SettingsPriorityRow::downPressed, this, &SettingsMenu::moveDown);
            connect(row, &SettingsPriorityRow::removePressed, this, &SettingsMenu::remove);
            return row;
        },
        [this, count](SettingsPriorityRow* row, const QString& uid, int position) {
            row->setEntry(entryName(m_api, uid), position, count);
        });
}

void SettingsMenu::rebuildAddMenu()
{
    // The client re-reads every second; an open menu keeps its items (and the
    // user's highlighted one) and is rebuilt the next time it opens.
    if (m_addMenu->isVisible())
        return;
    m_addMenu->clear();
    const auto& devices = m_api.devices();
    if (!devices)
        return;
    const QList<QString>& priority = m_api.outputPriority();
    for (const DeviceList::Device& device : devices->devices) {
        if (priority.contains(device.uid))
            continue;
        // Device names are literal: an ampersand is not a mnemonic mark.
        QAction* action = m_addMenu->addAction(QString(device.name).replace(QLatin1Char('&'), QLatin1String("&&")));
        const QString uid = device.uid;
        connect(action, &QAction::triggered, this, [this, uid] {
            QList<QString> uids = m_api.outputPriority();
            uids.append(uid);
            sendPriority(uids);
        });
    }
}

void SettingsMenu::moveUp(int position)
{
    if (auto uids = movedUp(m_api.outputPriority(), position))
        sendPriority(*uids);
}

void SettingsMenu::moveDown(int position)
{
    if (auto uids = movedDown(m_api.outputPriority(), position))
        sendPriority(*uids);
}

void SettingsMenu::remove(int position)
{
    if (auto uids = removed(m_api.outputPriority(), position))
        sendPriority(*uids);
}

QCoro::Task<> SettingsMenu::readOnShow()
{
    const auto& status = m_api.status();
    setBpm(status ? status->tempoBpm : kDefaultTempo);
    co_await m_api.fetchOutputPriority();
}

QCoro::Task<> SettingsMenu::sendTempo(double bpm)
{
    co_await m_api.setHostTempo(bpm);
}

QCoro::Task<> SettingsMenu::sendPriority(QList<QString> uids)
{
    co_await m_api.setOutputPriority(std::move(uids));
}
