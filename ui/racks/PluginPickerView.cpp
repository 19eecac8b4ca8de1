/*
 * Builds the plug-in picker: a search field over three stacked states, which are scan progress,
 * the list with its count and Rescan footer, and an empty view with its own Rescan. showContent
 * makes exactly one of them visible and is driven by the client's plug-in and scanning signals.
 * The field's text feeds the model's filter, and a row chosen by click or Enter hands its plug-in
 * to onSelect. Key presses on the field and the list are filtered so that focus and typing pass
 * between them, and showing the picker while no plug-ins are known starts a fetch.
 */
#include "racks/PluginPickerView.h"

#include "engine/ApiClient.h"
#include "kit/LW.h"
#include "kit/LWFonts.h"
#include "kit/LWPanelLook.h"
#include "kit/LWPlainButton.h"
#include "kit/LWStacks.h"
#include "kit/LWSymbols.h"
#include "kit/LWText.h"
#include "kit/RoundedBox.h"
#include "kit/WrappingText.h"
#include "racks/PluginListModel.h"
#include "racks/PluginRowDelegate.h"
#include "racks/PluginScanView.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPainter>

namespace {

constexpr int kWidth = 280;
constexpr int kHeight = 360;

// Lets showEvent start a fetch without awaiting it; nothing here reads the task's result.
void start(QCoro::Task<> operation)
{
    Q_UNUSED(operation);  // runs to completion on its own
}

// Builds the arrow and "Rescan" label used by both Rescan buttons, at the sizes each one passes
// in; the fixed size policy keeps it from stretching across its row.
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

}  // namespace

PluginPickerView::PluginPickerView(ApiClient& client, std::function<void(const AvailablePlugin&)> onSelect,
                                   QWidget* parent)
    : QWidget(parent), m_client(client), m_onSelect(std::move(onSelect)), m_model(new PluginListModel(this))
{
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(false);
    // The order matters: the first and the last items are the stretches that showContent retunes,
    // with the search row, scanning view, list and empty view between them.
    auto* stack = lwVStack(this, 0);
    stack->addStretch(1);
    stack->addWidget(makeSearchRow());
    m_scanningView = new PluginScanView;
    m_scanningView->setObjectName(QStringLiteral("scanningView"));
    stack->addWidget(m_scanningView);
    stack->addWidget(makeListView(), 1);
    stack->addWidget(makeEmptyView());
    stack->addStretch(1);

    connect(&m_client, &ApiClient::availablePluginsChanged, this, &PluginPickerView::showContent);
    connect(&m_client, &ApiClient::isScanningChanged, this, &PluginPickerView::showContent);
    // A status change only updates the scan text; it never changes which state is visible.
    connect(&m_client, &ApiClient::scanStatusChanged, this,
            [this] { m_scanningView->setStatus(m_client.scanStatus()); });
    showContent();
}

// The search field on its rounded, outlined row.
QWidget* PluginPickerView::makeSearchRow()
{
    auto* box = new RoundedBox(LW::bgRow, 6, LW::border);
    auto* line = lwHStack(box, 6, QMargins(10, 7, 10, 7));
    line->addWidget(new LWSymbol(QStringLiteral("magnifyingglass"), 10, LW::textTertiary), 0, Qt::AlignVCenter);
    auto* field = new QLineEdit;
    field->setObjectName(QStringLiteral("searchField"));
    field->setFrame(false);
    field->setPlaceholderText(tr("Search plugins..."));
    field->setAccessibleName(field->placeholderText());
    field->setFont(lwSystemFont(11));
    field->setTextMargins(0, 0, 0, 0);
    lwStyleTextField(field, LW::textTertiary);
    // Every edit reaches the model directly, and the model resets and refilters on each change.
    connect(field, &QLineEdit::textChanged, m_model, &PluginListModel::setSearchText);
    // Filtered so that Enter and Down are handled before the line edit acts on them.
    field->installEventFilter(this);
    m_search = field;
    line->addWidget(field, 1, Qt::AlignVCenter);

    auto* row = new QWidget;
    lwVStack(row, 0, QMargins(10, 10, 10, 8))->addWidget(box);
    return row;
}

// The rows, painted only where they are in view, over the footer with the
// count of every available plug-in and "Rescan".
QWidget* PluginPickerView::makeListView()
{
    m_listView = new QWidget;
    m_listView->setObjectName(QStringLiteral("listView"));
    auto* stack = lwVStack(m_listView, 0);

    auto* list = new QListView;
    list->setObjectName(QStringLiteral("pluginList"));
    list->setModel(m_model);
    list->setItemDelegate(new PluginRowDelegate(list));
    // One row height for all: the view never measures 5,000 rows to lay them out.
    list->setUniformItemSizes(true);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // There is no selection; Enter acts on the list's current index instead.
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Filtered so that Enter, Up on the top row, and typed characters are handled before the
    // list's own key handling.
    list->installEventFilter(this);
    m_list = list;
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Mouse tracking together with hover on the viewport lets hover state reach the painting of
    // the row under the pointer.
    list->setMouseTracking(true);
    list->viewport()->setAttribute(Qt::WA_Hover);
    lwMakeTransparent(list);
    lwMakeTransparent(list->viewport());
    connect(list, &QAbstractItemView::clicked, this, &PluginPickerView::choose);
    stack->addWidget(list, 1);

    auto* footer = lwHStack(nullptr, 0, QMargins(10, 6, 10, 6));
    m_count = new LWText(QString(), lwSystemFont(8, QFont::Normal, LWFontDesign::Monospaced), LW::textTertiary);
    m_count->setObjectName(QStringLiteral("pluginCount"));
    footer->addWidget(m_count, 0, Qt::AlignVCenter);
    footer->addStretch(1);
    auto* rescanButton = new LWPlainButton(rescanLabel(8, 9, 3));
    rescanButton->setObjectName(QStringLiteral("listRescan"));
    connect(rescanButton, &QAbstractButton::clicked, this, &PluginPickerView::rescan);
    footer->addWidget(rescanButton, 0, Qt::AlignVCenter);
    stack->addLayout(footer);
    return m_listView;
}

// No plug-ins known: what to do about it, and "Rescan" on a copper tint.
QWidget* PluginPickerView::makeEmptyView()
{
    m_emptyView = new QWidget;
    m_emptyView->setObjectName(QStringLiteral("emptyView"));
    auto* stack = lwVStack(m_emptyView, 8, QMargins(0, 24, 0, 24));
    stack->addWidget(new LWSymbol(QStringLiteral("puzzlepiece.extension"), 20, LW::textTertiary), 0, Qt::AlignHCenter);
    stack->addWidget(new LWText(tr("No plugins found"), lwSystemFont(11), LW::textSecondary), 0, Qt::AlignHCenter);
    auto* hint = new WrappingText(tr("Run a plugin scan to find your VST3, AU, CLAP and LV2 plugins."), lwSystemFont(9),
                                  LW::textTertiary);
    hint->setAlignment(Qt::AlignHCenter);
    stack->addWidget(hint);

    auto* tint = new RoundedBox(LW::withOpacity(LW::copper, 0.1), 6);
    lwHStack(tint, 0, QMargins(12, 6, 12, 6))->addWidget(rescanLabel(9, 10, 4));
    tint->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* rescanButton = new LWPlainButton(tint);
    rescanButton->setObjectName(QStringLiteral("emptyRescan"));
    connect(rescanButton, &QAbstractButton::clicked, this, &PluginPickerView::rescan);
    stack->addWidget(rescanButton, 0, Qt::AlignHCenter);
    return m_emptyView;
}

// Scanning first, then the list when there is one, else the empty view.
void PluginPickerView::showContent()
{
    const bool scanning = m_client.isScanning();
    const bool list = !scanning && !m_client.availablePlugins().isEmpty();
    m_scanningView->setVisible(scanning);
    m_listView->setVisible(list);
    m_emptyView->setVisible(!scanning && !list);
    // The list fills the picker; the other states sit centred in it.
    auto* stack = static_cast<QVBoxLayout*>(layout());
    // With the list shown, both stretches drop to 0 and the list's own stretch of 1 takes all
    // spare height; otherwise the two stretches split that height and centre the visible view.
    stack->setStretch(0, list ? 0 : 1);
    stack->setStretch(stack->count() - 1, list ? 0 : 1);
    m_scanningView->setStatus(m_client.scanStatus());
    showPlugins();
}

void PluginPickerView::showPlugins()
{
    const QList<AvailablePlugin>& all = m_client.availablePlugins();
    // Counts every available plug-in, not just the rows the search leaves.
    m_count->setText(QString::number(all.size()) + tr(" found"));
    // Runs on every change signal; the model ignores a list equal to the one it already holds.
    m_model->setPlugins(all);
}

void PluginPickerView::choose(const QModelIndex& index)
{
    // The row belongs to the filtered list, and plugin maps it back to its record.
    if (index.isValid() && m_onSelect)
        m_onSelect(m_model->plugin(index.row()));
}

bool PluginPickerView::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses on the search field or the list are handled here; everything else goes to
    // the default filter.
    if (event->type() != QEvent::KeyPress || (watched != m_search && watched != m_list))
        return QWidget::eventFilter(watched, event);
    auto* press = static_cast<QKeyEvent*>(event);
    const int key = press->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (watched == m_search) {
        // Only Enter chooses: Down is how a user moves into a list, and must
        // never add a plug-in they have not picked.
        if (enter) {
            // Enter picks only when the search leaves exactly one row; with no rows or several it
            // is swallowed and nothing is added.
            if (m_model->rowCount() == 1)
                choose(m_model->index(0));
            return true;
        }
        if (key == Qt::Key_Down) {
            // Down moves into the list only when the list is the visible state and has rows, and
            // it is swallowed either way.
            if (m_model->rowCount() > 0 && m_list->isVisible()) {
                m_list->setCurrentIndex(m_model->index(0));
                m_list->setFocus(Qt::OtherFocusReason);
            }
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (enter) {
        // An invalid current index, as when no row has been made current, makes choose do nothing.
        choose(m_list->currentIndex());
        return true;
    }
    // Up from the first row, or with no current row (row -1), returns focus to the search field.
    if (key == Qt::Key_Up && m_list->currentIndex().row() <= 0) {
        m_search->setFocus(Qt::OtherFocusReason);
        return true;
    }
    // Typing in the list goes on searching, where the list's own letter
    // search would jump to a row the search field does not show.
    const Qt::KeyboardModifiers commands = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    const QString text = press->text();
    // Printable text without Control, Alt or Meta counts as typing; Shift alone still counts, so
    // capitals go through.
    const bool typed = !text.isEmpty() && text.front().isPrint() && !(press->modifiers() & commands);
    if (typed || key == Qt::Key_Backspace) {
        m_search->setFocus(Qt::OtherFocusReason);
        // The same press is passed on to the field, so the character lands there and the list
        // refilters.
        QCoreApplication::sendEvent(m_search, event);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void PluginPickerView::rescan()
{
    // Only asks the client to scan; this view changes state through the signals connected in the
    // constructor.
    m_client.scanPlugins();
}

void PluginPickerView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Fetched only while nothing is known; a list that is already held is shown as it is.
    if (m_client.availablePlugins().isEmpty())
        start(m_client.fetchAvailablePlugins());
}

void PluginPickerView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Fills the whole rect with the deep background, because auto-fill is off and the list and its
    // viewport are transparent.
    p.fillRect(rect(), LW::bgDeep);
}
