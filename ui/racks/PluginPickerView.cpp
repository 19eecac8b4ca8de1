#include "racks/PluginPickerView.h"

#include "engine/ApiClient.h"
#include "kit/LW.h"
#include "kit/LWFonts.h"
#include "kit/LWPlainButton.h"
#include "kit/LWStacks.h"
#include "kit/LWScrollArea.h"
#include "kit/LWSymbols.h"
#include "kit/LWText.h"

#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QTimer>

#include <cmath>

namespace {

constexpr int kWidth = 280;
constexpr int kHeight = 360;

void start(QCoro::Task<> operation)
{
    Q_UNUSED(operation);  // runs to completion on its own
}

// A rounded background (and optional hairline) behind a stack.
class RoundedBox : public QWidget {
public:
    RoundedBox(QColor fill, qreal radius, QColor stroke = Qt::transparent)
        : m_fill(fill), m_stroke(stroke), m_radius(radius)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        p.fillPath(shape, m_fill);
        if (m_stroke.alpha() > 0) {
            QPainterPath inner;
            inner.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius - 0.5, m_radius - 0.5);
            p.strokePath(inner, QPen(m_stroke, 1));
        }
    }

private:
    QColor m_fill, m_stroke;
    qreal m_radius;
};

// The gear of the scanning view: its colour pulses for as long as it is shown.
class PulsingSymbol : public LWSymbol {
public:
    PulsingSymbol(const QString& name, qreal size, QColor color) : LWSymbol(name, size, color), m_base(color)
    {
        m_timer.setInterval(70);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_phase = std::fmod(m_phase + 0.07, 1.0);
            setColor(LW::withOpacity(m_base, 0.45 + 0.55 * (0.5 + 0.5 * std::cos(m_phase * 2 * M_PI))));
        });
    }

protected:
    void showEvent(QShowEvent*) override { m_timer.start(); }
    void hideEvent(QHideEvent*) override { m_timer.stop(); }

private:
    QColor m_base;
    QTimer m_timer;
    double m_phase = 0;
};

// A small indeterminate spinner.
class Spinner : public QWidget {
public:
    Spinner()
    {
        setFixedSize(14, 14);
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_angle = (m_angle + 30) % 360;
            update();
        });
    }

protected:
    void showEvent(QShowEvent*) override { m_timer.start(); }
    void hideEvent(QHideEvent*) override { m_timer.stop(); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(LW::textSecondary, 1.6, Qt::SolidLine, Qt::RoundCap));
        p.drawArc(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), -m_angle * 16, 270 * 16);
    }

private:
    QTimer m_timer;
    int m_angle = 0;
};

QWidget* rescanLabel(qreal iconSize, qreal textSize, int spacing)
{
    auto* label = new QWidget;
    auto* stack = lwHStack(label, spacing);
    stack->addWidget(new LWSymbol(QStringLiteral("arrow.clockwise"), iconSize, LW::copperBright), 0, Qt::AlignVCenter);
    stack->addWidget(new LWText(QObject::tr("Rescan"), lwSystemFont(textSize, QFont::Medium), LW::copperBright), 0,
                     Qt::AlignVCenter);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return label;
}

QFont monoFont(qreal size, QFont::Weight weight = QFont::Normal)
{
    return lwSystemFont(size, weight, LWFontDesign::Monospaced);
}

}  // namespace

// ---------------------------------------------------------------- PickerRow

PickerRow::PickerRow(AvailablePlugin plugin, QWidget* parent) : QAbstractButton(parent), m_plugin(std::move(plugin))
{
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setToolTip(m_plugin.name);
}

void PickerRow::setPlugin(const AvailablePlugin& plugin)
{
    if (plugin == m_plugin)
        return;
    m_plugin = plugin;
    setToolTip(m_plugin.name);
    update();
}

QString PickerRow::symbolName() const
{
    return m_plugin.isInstrument ? QStringLiteral("pianokeys") : QStringLiteral("waveform");
}

QSize PickerRow::sizeHint() const
{
    const QFontMetricsF name(lwSystemFont(11, QFont::Medium));
    const QFontMetricsF maker(lwSystemFont(8));
    return {kWidth, int(std::ceil(7 + name.height() + 1 + maker.height() + 7))};
}

void PickerRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown())
        p.fillRect(rect(), LW::withOpacity(LW::textPrimary, 0.04));
    const QFont nameFont = lwSystemFont(11, QFont::Medium);
    const QFont makerFont = lwSystemFont(8);
    const QFont badgeFont = monoFont(7, QFont::Bold);
    const QFontMetricsF nameMetrics(nameFont), makerMetrics(makerFont), badgeMetrics(badgeFont);

    // Badge at the trailing edge.
    const QString badge = badgeText();
    const qreal badgeW = badgeMetrics.horizontalAdvance(badge) + 8;
    const qreal badgeH = badgeMetrics.height() + 2;
    const QRectF badgeRect(width() - 10 - badgeW, (height() - badgeH) / 2, badgeW, badgeH);
    QPainterPath badgeShape;
    badgeShape.addRoundedRect(badgeRect, 2, 2);
    p.fillPath(badgeShape, LW::bgRow);
    p.setFont(badgeFont);
    p.setPen(LW::textTertiary);
    p.drawText(badgeRect, Qt::AlignCenter, badge);

    // Symbol in a 16-point box.
    lwPaintSymbol(p, QRectF(10, (height() - 10) / 2.0, 16, 10), symbolName(), LW::copper);

    // Name over manufacturer, each on one line.
    const qreal textX = 10 + 16 + 8;
    const qreal textW = std::max<qreal>(0, badgeRect.left() - 8 - textX);
    const qreal top = 7;
    p.setFont(nameFont);
    p.setPen(LW::textPrimary);
    p.drawText(QRectF(textX, top, textW, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               nameMetrics.elidedText(m_plugin.name, Qt::ElideRight, textW));
    p.setFont(makerFont);
    p.setPen(LW::textTertiary);
    p.drawText(QRectF(textX, top + nameMetrics.height() + 1, textW, makerMetrics.height()),
               Qt::AlignLeft | Qt::AlignVCenter, makerMetrics.elidedText(m_plugin.manufacturer, Qt::ElideRight, textW));

    // Divider, indented from the leading edge.
    p.fillRect(QRectF(34, height() - 1, width() - 34, 1), LW::withOpacity(LW::textPrimary, 0.1 * 0.6));
}

// ---------------------------------------------------------- ScanProgressBar

ScanProgressBar::ScanProgressBar(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ScanProgressBar::setProgress(double progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    update();
}

qreal ScanProgressBar::fillWidth(qreal width, double progress)
{
    // The engine sends 0..1; anything else is held to the track.
    const double kept = std::isnan(progress) ? 0.0 : std::clamp(progress, 0.0, 1.0);
    return width * kept;
}

void ScanProgressBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), 3, 3);
    p.fillPath(track, LW::bgRow);
    const qreal w = fillWidth(width(), m_progress);
    if (w > 0) {
        QPainterPath fill;
        fill.addRoundedRect(QRectF(0, 0, w, height()), std::min<qreal>(3, w / 2), 3);
        p.fillPath(fill, LW::copper);
    }
}

// --------------------------------------------------------- PluginPickerView

PluginPickerView::PluginPickerView(ApiClient& client, std::function<void(const AvailablePlugin&)> onSelect,
                                   QWidget* parent)
    : QWidget(parent), m_client(client), m_onSelect(std::move(onSelect)), m_rows(new QVBoxLayout)
{
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(false);
    auto* stack = lwVStack(this, 0);
    stack->addStretch(1);

    // Search row.
    auto* searchBox = new RoundedBox(LW::bgRow, 6, LW::border);
    auto* search = lwHStack(searchBox, 6, QMargins(10, 7, 10, 7));
    search->addWidget(new LWSymbol(QStringLiteral("magnifyingglass"), 10, LW::textTertiary), 0, Qt::AlignVCenter);
    m_searchField = new QLineEdit;
    m_searchField->setFrame(false);
    m_searchField->setPlaceholderText(tr("Search plugins..."));
    m_searchField->setFont(lwSystemFont(11));
    m_searchField->setTextMargins(0, 0, 0, 0);
    QPalette fieldPalette = m_searchField->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    fieldPalette.setColor(QPalette::Text, LW::textPrimary);
    fieldPalette.setColor(QPalette::PlaceholderText, LW::textTertiary);
    fieldPalette.setColor(QPalette::Highlight, LW::withOpacity(LW::copper, 0.5));
    m_searchField->setPalette(fieldPalette);
    m_searchField->setAttribute(Qt::WA_MacShowFocusRect, false);
    connect(m_searchField, &QLineEdit::textChanged, this, &PluginPickerView::setSearchText);
    search->addWidget(m_searchField, 1, Qt::AlignVCenter);
    auto* searchRow = new QWidget;
    lwVStack(searchRow, 0, QMargins(10, 10, 10, 8))->addWidget(searchBox);
    stack->addWidget(searchRow);

    // Scanning view.
    m_scanningView = new QWidget;
    auto* scanning = lwVStack(m_scanningView, 12, QMargins(16, 30, 16, 30));
    scanning->addWidget(new PulsingSymbol(QStringLiteral("gearshape.2.fill"), 20, LW::copper), 0, Qt::AlignHCenter);
    m_starting = new QWidget;
    auto* starting = lwHStack(m_starting, 6);
    starting->addStretch(1);
    starting->addWidget(new Spinner, 0, Qt::AlignVCenter);
    starting->addWidget(new LWText(tr("Starting scan..."), lwSystemFont(11), LW::textSecondary), 0, Qt::AlignVCenter);
    starting->addStretch(1);
    scanning->addWidget(m_starting);
    m_progress = new QWidget;
    auto* progress = lwVStack(m_progress, 12);
    m_scanTitle = new LWText(QString(), lwSystemFont(11, QFont::Medium), LW::textPrimary);
    progress->addWidget(m_scanTitle, 0, Qt::AlignHCenter);
    m_bar = new ScanProgressBar;
    progress->addWidget(m_bar);
    auto* counts = lwHStack(nullptr, 6);
    m_found = new LWText(QString(), monoFont(9), LW::textSecondary);
    m_retry = new LWText(QString(), monoFont(9), LW::recRed);
    m_percent = new LWText(QString(), monoFont(9), LW::textTertiary);
    counts->addWidget(m_found);
    counts->addWidget(m_retry);
    counts->addStretch(1);
    counts->addWidget(m_percent);
    progress->addLayout(counts);
    scanning->addWidget(m_progress);
    stack->addWidget(m_scanningView);

    // List with its footer.
    m_listView = new QWidget;
    auto* list = lwVStack(m_listView, 0);
    auto* rowsHolder = new QWidget;
    auto* rowsStack = lwVStack(rowsHolder, 0);
    m_rows.layout()->setSpacing(0);
    m_rows.layout()->setContentsMargins(0, 0, 0, 0);
    rowsStack->addLayout(m_rows.layout());
    rowsStack->addStretch(1);
    auto* scroll = lwScrollArea(rowsHolder);
    // The scroll area would paint the platform's window colour behind the rows.
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    rowsHolder->setAutoFillBackground(false);
    list->addWidget(scroll, 1);
    auto* footer = lwHStack(nullptr, 0, QMargins(10, 6, 10, 6));
    m_count = new LWText(QString(), monoFont(8), LW::textTertiary);
    footer->addWidget(m_count, 0, Qt::AlignVCenter);
    footer->addStretch(1);
    m_listRescan = new LWPlainButton(rescanLabel(8, 9, 3));
    connect(m_listRescan, &QAbstractButton::clicked, this, &PluginPickerView::rescan);
    footer->addWidget(m_listRescan, 0, Qt::AlignVCenter);
    list->addLayout(footer);
    stack->addWidget(m_listView, 1);

    // Empty view.
    m_emptyView = new QWidget;
    auto* empty = lwVStack(m_emptyView, 8, QMargins(0, 24, 0, 24));
    empty->addWidget(new LWSymbol(QStringLiteral("puzzlepiece.extension"), 20, LW::textTertiary), 0, Qt::AlignHCenter);
    empty->addWidget(new LWText(tr("No plugins found"), lwSystemFont(11), LW::textSecondary), 0, Qt::AlignHCenter);
    auto* hint = new QLabel(tr("Run a plugin scan to find your VST3, AU, CLAP and LV2 plugins."));
    hint->setFont(lwSystemFont(9));
    hint->setAlignment(Qt::AlignHCenter);
    hint->setWordWrap(true);
    QPalette hintPalette = hint->palette();
    hintPalette.setColor(QPalette::WindowText, LW::textTertiary);
    hint->setPalette(hintPalette);
    empty->addWidget(hint);
    auto* emptyRescanBox = new RoundedBox(LW::withOpacity(LW::copper, 0.1), 6);
    lwHStack(emptyRescanBox, 0, QMargins(12, 6, 12, 6))->addWidget(rescanLabel(9, 10, 4));
    emptyRescanBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_emptyRescan = new LWPlainButton(emptyRescanBox);
    connect(m_emptyRescan, &QAbstractButton::clicked, this, &PluginPickerView::rescan);
    empty->addWidget(m_emptyRescan, 0, Qt::AlignHCenter);
    stack->addWidget(m_emptyView);
    stack->addStretch(1);

    connect(&m_client, &ApiClient::availablePluginsChanged, this, &PluginPickerView::showContent);
    connect(&m_client, &ApiClient::isScanningChanged, this, &PluginPickerView::showContent);
    connect(&m_client, &ApiClient::scanStatusChanged, this, &PluginPickerView::showScan);
    showContent();
}

PluginPickerView::Content PluginPickerView::content() const
{
    if (m_client.isScanning())
        return Content::Scanning;
    return m_client.availablePlugins().isEmpty() ? Content::Empty : Content::List;
}

void PluginPickerView::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    if (m_searchField->text() != text)
        m_searchField->setText(text);
    showList();
}

QList<AvailablePlugin> PluginPickerView::filter(const QList<AvailablePlugin>& plugins, const QString& search)
{
    if (search.isEmpty())
        return plugins;
    const QLocale locale;
    const QString needle = locale.toLower(search);
    QList<AvailablePlugin> matches;
    for (const AvailablePlugin& p : plugins)
        if (locale.toLower(p.name).contains(needle) || locale.toLower(p.manufacturer).contains(needle))
            matches << p;
    return matches;
}

void PluginPickerView::showContent()
{
    const Content shown = content();
    auto* stack = static_cast<QVBoxLayout*>(layout());
    m_scanningView->setVisible(shown == Content::Scanning);
    m_listView->setVisible(shown == Content::List);
    m_emptyView->setVisible(shown == Content::Empty);
    // The list fills the picker; the other states sit centred in it.
    const bool fill = shown == Content::List;
    stack->setStretch(0, fill ? 0 : 1);
    stack->setStretch(stack->count() - 1, fill ? 0 : 1);
    showList();
    showScan();
}

void PluginPickerView::showList()
{
    const QList<AvailablePlugin>& all = m_client.availablePlugins();
    m_count->setText(QString::number(all.size()) + tr(" found"));
    m_rows.sync(
        filter(all, m_searchText), [](const AvailablePlugin& p) { return p.id(); },
        [this](const AvailablePlugin& p) {
            auto* row = new PickerRow(p);
            connect(row, &QAbstractButton::clicked, this, [this, row] {
                if (m_onSelect)
                    m_onSelect(row->plugin());
            });
            return row;
        },
        [](PickerRow* row, const AvailablePlugin& p, int) { row->setPlugin(p); });
}

void PluginPickerView::showScan()
{
    const std::optional<ScanStatus>& status = m_client.scanStatus();
    m_starting->setVisible(!status);
    m_progress->setVisible(bool(status));
    if (!status)
        return;
    m_scanTitle->setText(status->format.isEmpty() ? tr("Starting...") : tr("Scanning ") + status->format);
    m_bar->setProgress(status->progress);
    m_found->setText(QString::number(status->found) + tr(" found"));
    m_retry->setText(tr("retry ") + QString::number(status->attempts));
    m_retry->setVisible(status->attempts >= 2);
    const double shown = std::isnan(status->progress) ? 0.0 : std::clamp(status->progress, 0.0, 1.0);
    m_percent->setText(QString::number(std::int64_t(std::trunc(shown * 100))) + QStringLiteral("%"));
}

void PluginPickerView::rescan()
{
    m_client.scanPlugins();
}

void PluginPickerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_client.availablePlugins().isEmpty())
        start(m_client.fetchAvailablePlugins());
}

void PluginPickerView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), LW::bgDeep);
}
