#include "menus/SettingsTempoSection.h"

#include "engine/ApiClient.h"
#include "kit/CopperSlider.h"
#include "kit/LW.h"
#include "kit/LWAccessible.h"
#include "kit/LWFonts.h"
#include "kit/LWStacks.h"
#include "kit/LWText.h"
#include "kit/WrappingText.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <cmath>

SettingsTempoSection::SettingsTempoSection(ApiClient& client, double bpm, QWidget* parent)
    : QWidget(parent), m_api(client), m_bpm(bpm)
{
    auto* tempo = lwVStack(this, 6);
    auto* title = new LWText(tr("Host tempo"), lwSystemFont(10, QFont::Medium), LW::textSecondary);
    tempo->addWidget(title);
    tempo->addWidget(new WrappingText(tr("Sent to tempo-synced plugins (delay sync, LFO sync)."), lwSystemFont(9),
                                      LW::textTertiary));
    auto* tempoRow = lwHStack(nullptr, 8);
    m_slider = new CopperSlider;
    m_slider->setObjectName(QStringLiteral("tempoSlider"));
    lwSetAccessibleCaption(m_slider, title);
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
}

QString SettingsTempoSection::readoutText(double bpm)
{
    // Whole-number part, cut toward zero; a value with no such part in range reads "--".
    const double whole = std::trunc(bpm);
    if (!std::isfinite(whole) || whole >= 9223372036854775808.0 || whole < -9223372036854775808.0)
        return tr("-- BPM");
    return tr("%1 BPM").arg(static_cast<qlonglong>(whole));
}

void SettingsTempoSection::setBpm(double bpm)
{
    m_bpm = bpm;
    const QSignalBlocker quiet(m_slider);
    // A tempo outside the slider's range draws the knob at the nearest end.
    m_slider->setValue(std::isfinite(bpm) ? int(std::clamp(std::round(bpm), 40.0, 300.0)) : 120);
    m_readout->setText(readoutText(bpm));
}

bool SettingsTempoSection::eventFilter(QObject* watched, QEvent* event)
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

QCoro::Task<> SettingsTempoSection::sendTempo(double bpm)
{
    co_await m_api.setHostTempo(bpm);
}
