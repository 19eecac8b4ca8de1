/*
 * Builds the scanning view once and switches between its two parts through setStatus. The
 * constructor stacks the pulsing gear over a "starting" row and a progress block, and keeps
 * pointers to the block's labels and bar. It ends with setStatus(nullopt), so a new view shows the
 * starting row. Each later status hides that row and rewrites the title, bar, counts and
 * percentage together.
 */
#include "racks/PluginScanView.h"

#include "kit/LW.h"
#include "kit/LWFonts.h"
#include "kit/LWStacks.h"
#include "kit/LWText.h"
#include "racks/PulsingSymbol.h"
#include "racks/ScanProgressBar.h"
#include "racks/ScanSpinner.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

QFont monoFont(qreal size)
{
    return lwSystemFont(size, QFont::Normal, LWFontDesign::Monospaced);
}

LWText* namedText(const char* name, const QFont& font, const QColor& color)
{
    // The label starts empty, and setStatus fills it in. The object name makes the widget findable
    // by name.
    auto* text = new LWText(QString(), font, color);
    text->setObjectName(QLatin1String(name));
    return text;
}

// The percentage for a progress value: truncated, held within 0..100.
QString percentText(double progress)
{
    // NaN counts as 0, and values are clamped before scaling: 0.999 gives "99%", 1.7 gives "100%"
    // and -0.2 gives "0%". Because of the truncation, 100% shows only once progress reaches 1.
    const double kept = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
    return QString::number(std::int64_t(std::trunc(kept * 100))) + QStringLiteral("%");
}

}  // namespace

PluginScanView::PluginScanView(QWidget* parent) : QWidget(parent)
{
    auto* stack = lwVStack(this, 12, QMargins(16, 30, 16, 30));
    stack->addWidget(new PulsingSymbol(QStringLiteral("gearshape.2.fill"), 20, LW::copper), 0, Qt::AlignHCenter);

    // No progress yet: a spinner and "Starting scan...".
    m_starting = new QWidget;
    m_starting->setObjectName(QStringLiteral("scanStarting"));
    auto* starting = lwHStack(m_starting, 6);
    starting->addStretch(1);
    starting->addWidget(new ScanSpinner, 0, Qt::AlignVCenter);
    starting->addWidget(new LWText(tr("Starting scan..."), lwSystemFont(11), LW::textSecondary), 0, Qt::AlignVCenter);
    starting->addStretch(1);
    stack->addWidget(m_starting);

    // Progress: title, bar, then found / retry / percentage on one line.
    m_progress = new QWidget;
    m_progress->setObjectName(QStringLiteral("scanProgress"));
    auto* progress = lwVStack(m_progress, 12);
    m_title = namedText("scanTitle", lwSystemFont(11, QFont::Medium), LW::textPrimary);
    progress->addWidget(m_title, 0, Qt::AlignHCenter);
    m_bar = new ScanProgressBar;
    m_bar->setObjectName(QStringLiteral("scanProgressBar"));
    progress->addWidget(m_bar);
    auto* counts = lwHStack(nullptr, 6);
    m_found = namedText("scanFound", monoFont(9), LW::textSecondary);
    m_retry = namedText("scanRetry", monoFont(9), LW::recRed);
    m_percent = namedText("scanPercent", monoFont(9), LW::textTertiary);
    counts->addWidget(m_found);
    counts->addWidget(m_retry);
    counts->addStretch(1);
    counts->addWidget(m_percent);
    progress->addLayout(counts);
    stack->addWidget(m_progress);

    // Without this call, both the starting row and the progress block would be visible until the
    // first status arrives.
    setStatus(std::nullopt);
}

void PluginScanView::setStatus(const std::optional<ScanStatus>& status)
{
    m_starting->setVisible(!status);
    m_progress->setVisible(bool(status));
    if (!status)
        return;
    // An empty format means the scan has not named a format yet, so the title falls back to
    // "Starting...".
    m_title->setText(status->format.isEmpty() ? tr("Starting...") : tr("Scanning ") + status->format);
    // The bar is given the raw progress; only the percentage text is clamped here.
    m_bar->setProgress(status->progress);
    m_found->setText(QString::number(status->found) + tr(" found"));
    m_retry->setText(tr("retry ") + QString::number(status->attempts));
    // The retry mark appears from the second attempt on; with one attempt its text is still set
    // but hidden.
    m_retry->setVisible(status->attempts >= 2);
    m_percent->setText(percentText(status->progress));
}
