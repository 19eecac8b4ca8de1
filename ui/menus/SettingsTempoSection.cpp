/*
 * Builds the tempo slider, 40 to 300 in steps of 1 with pages of 10, and a BPM readout beside it.
 * Moving the slider changes only m_bpm and the readout; editEnded sends m_bpm to the engine.
 * setBpm shows an outside value without setting off either handler.
 */
#include "menus/SettingsTempoSection.h"

#include "engine/ApiClient.h"
#include "kit/LW.h"
#include "kit/LWAccessible.h"
#include "kit/LWFonts.h"
#include "kit/LWReadoutText.h"
#include "kit/LWSlider.h"
#include "kit/LWStacks.h"
#include "kit/LWText.h"
#include "kit/WrappingText.h"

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
    m_slider = new LWSlider;
    m_slider->setObjectName(QStringLiteral("tempoSlider"));
    lwSetAccessibleCaption(m_slider, title);
    m_slider->setRange(40, 300);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(10);
    tempoRow->addWidget(m_slider, 1);
    m_readout = lwReadout(10, LW::textPrimary, 60);
    m_readout->setObjectName(QStringLiteral("tempoReadout"));
    tempoRow->addWidget(m_readout);
    tempo->addLayout(tempoRow);
    // Stores the slider's integer as the tempo, so a fractional tempo set by setBpm becomes whole
    // once the user moves the slider.
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        m_bpm = value;
        m_readout->setText(readoutText(m_bpm));
    });
    // Letting go of the slider (after a drag, a click or a key) sends the tempo.
    connect(m_slider, &LWSlider::editEnded, this, [this] { sendTempo(m_bpm); });
    setBpm(bpm);
}

QString SettingsTempoSection::readoutText(double bpm)
{
    return tr("%1 BPM").arg(lwWholeNumber(bpm));
}

void SettingsTempoSection::setBpm(double bpm)
{
    m_bpm = bpm;
    // Blocks valueChanged so the handler above does not replace m_bpm with the rounded slider
    // value; the readout shows bpm itself instead.
    const QSignalBlocker quiet(m_slider);
    // A tempo outside the slider's range draws the knob at the nearest end.
    m_slider->setValue(std::isfinite(bpm) ? int(std::clamp(std::round(bpm), 40.0, 300.0)) : 120);
    m_readout->setText(readoutText(bpm));
}

QCoro::Task<> SettingsTempoSection::sendTempo(double bpm)
{
    co_await m_api.setHostTempo(bpm);
}
