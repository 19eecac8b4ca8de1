/*
 * Builds the presets popover: a list of the client's saved presets, a name field with a Save
 * button, and a footer line. Rows are rebuilt from ApiClient::presets on each presetsChanged and
 * keyed by name; a click loads that preset and asks the popover to close. Saving trims the typed
 * name and awaits the client's savePreset through guard(this). A successful save clears the field;
 * a failed one turns the field outline and the footer red. The Save button is enabled only while
 * the trimmed name is non-empty.
 */
#include "menus/PresetsMenu.h"

#include "engine/ApiClient.h"
#include "engine/CoroutineGuard.h"
#include "kit/LW.h"
#include "kit/LWFonts.h"
#include "kit/LWKeyedRows.h"
#include "kit/LWPlainButton.h"
#include "kit/LWStacks.h"
#include "kit/LWSymbols.h"
#include "kit/LWText.h"
#include "kit/MenuDivider.h"
#include "kit/PrimaryButtonLabel.h"
#include "kit/WrappingText.h"
#include "menus/PresetNameField.h"

#include <QLineEdit>
#include <QPainter>
#include <QPointer>

namespace {
// The preset name that gets the star icon and the copper colour in its row.
const QString kDefaultPreset = QStringLiteral("default");

bool isTrimmed(QChar c)
{
    // Only tab and Unicode space separators count as trimmable; unlike QString::trimmed, newlines
    // and other control characters are kept.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// One preset row: its symbol and name; the button's whole rectangle takes the click.
LWPlainButton* makePresetRow(const QString& name)
{
    auto* label = new QWidget;
    auto* row = lwHStack(label, 8, QMargins(8, 5, 8, 5));
    const bool isDefault = name == kDefaultPreset;
    row->addWidget(new LWSymbol(PresetsMenu::iconName(name), 9, isDefault ? LW::copperBright : LW::textSecondary));
    auto* text = new LWText(name, lwSystemFont(11), LW::textPrimary);
    text->setObjectName(QStringLiteral("presetName"));
    text->setElideMode(Qt::ElideRight);
    row->addWidget(text, 1);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* button = new LWPlainButton(label);
    button->setObjectName(QStringLiteral("presetRow"));
    button->setAccessibleName(name);
    return button;
}
}  // namespace

PresetsMenu::PresetsMenu(ApiClient& client, PresentedBinding isPresented, QWidget* parent)
    : LWSurface(parent), m_api(client), m_isPresented(std::move(isPresented))
{
    setFixedWidth(240);
    auto* menu = lwVStack(this, 10, QMargins(14, 14, 14, 14));

    menu->addWidget(new LWText(tr("Presets"), lwSerif(), LW::textPrimary));

    m_empty = new LWText(tr("No presets saved yet."), lwSystemFont(10), LW::textTertiary);
    m_empty->setObjectName(QStringLiteral("noPresets"));
    auto* emptyBox = new QWidget;
    emptyBox->setObjectName(QStringLiteral("presetsEmpty"));
    lwVStack(emptyBox, 0, QMargins(0, 4, 0, 4))->addWidget(m_empty);
    menu->addWidget(emptyBox);
    m_rowsLayout = lwVStack(nullptr, 2);
    // The rows get their own layout, so LWKeyedRows can add and remove rows without disturbing the
    // menu's other widgets.
    menu->addLayout(m_rowsLayout);
    m_rows = std::make_unique<LWKeyedRows<LWPlainButton>>(m_rowsLayout);

    menu->addWidget(new MenuDivider(0.2));

    auto* saveRow = lwHStack(nullptr, 6);
    m_field = new PresetNameField;
    m_field->setObjectName(QStringLiteral("presetNameField"));
    saveRow->addWidget(m_field, 1);
    m_save = new LWPlainButton(primaryButtonLabel(tr("Save"), 6));
    m_save->setObjectName(QStringLiteral("presetSave"));
    m_save->setDisabledOpacity(0.5);
    saveRow->addWidget(m_save);
    menu->addLayout(saveRow);

    m_footer = new WrappingText(QString(), lwSystemFont(9), LW::textTertiary);
    m_footer->setObjectName(QStringLiteral("presetsFooter"));
    menu->addWidget(m_footer);

    connect(m_field->edit(), &QLineEdit::textChanged, this, &PresetsMenu::refreshSave);
    connect(m_save, &QAbstractButton::clicked, this, &PresetsMenu::save);
    // Enter in the name field is the Save button's press, when it can be pressed.
    connect(m_field->edit(), &QLineEdit::returnPressed, m_save, &QAbstractButton::click);
    connect(&m_api, &ApiClient::presetsChanged, this, &PresetsMenu::rebuildRows);
    // Initial state: rows from the presets the client already holds, Save disabled for the empty
    // field, and the normal footer.
    rebuildRows();
    refreshSave();
    setSaveError(false);
    m_footer->setText(tr("A preset named \"default\" loads automatically on launch."));
}

PresetsMenu::~PresetsMenu() = default;

QString PresetsMenu::trimmedName(const QString& name)
{
    // Example: "\t my preset  " becomes "my preset"; a name made only of spaces becomes empty.
    qsizetype start = 0, end = name.size();
    while (start < end && isTrimmed(name[start]))
        ++start;
    while (end > start && isTrimmed(name[end - 1]))
        --end;
    return name.mid(start, end - start);
}

QString PresetsMenu::iconName(const QString& preset)
{
    return preset == kDefaultPreset ? QStringLiteral("star.fill") : QStringLiteral("square.stack.3d.up");
}

QString PresetsMenu::newName() const
{
    return m_field->edit()->text();
}

void PresetsMenu::rebuildRows()
{
    const QList<QString>& presets = m_api.presets();
    // The "No presets" box is shown exactly when the list is empty.
    m_empty->parentWidget()->setVisible(presets.isEmpty());
    m_rows->sync(
        presets, [](const QString& name) { return name; },
        [this](const QString& name) {
            LWPlainButton* row = makePresetRow(name);
            connect(row, &QAbstractButton::clicked, this, [this, name] { choose(name); });
            return row;
        },
        [](LWPlainButton*, const QString&, int) {});
}

void PresetsMenu::refreshSave()
{
    // This uses the same trim as save, so whenever Save is enabled, save has a name to send.
    m_save->setEnabled(!trimmedName(newName()).isEmpty());
}

void PresetsMenu::setSaveError(bool error)
{
    m_saveError = error;
    m_field->setError(error);
    m_footer->setText(error ? tr("Could not save. Avoid slashes and dots in the name.")
                            : tr("A preset named \"default\" loads automatically on launch."));
    m_footer->setColor(error ? LW::recRed : LW::textTertiary);
}

void PresetsMenu::choose(const QString& name)
{
    m_api.loadPreset(name);
    // Close at once; the load goes on without the popover (which may delete us).
    QPointer<PresetsMenu> self(this);
    emit dismissRequested();
    // m_isPresented may be empty. It is told false only if the menu still exists after the
    // dismissRequested handlers have run.
    if (self && m_isPresented)
        m_isPresented(false);
}

void PresetsMenu::save()
{
    const QString name = trimmedName(newName());
    // Return with a blank name never reaches here, because click() does nothing on the disabled
    // Save button; this check covers direct calls.
    if (name.isEmpty())
        return;
    runSave(name);
}

QCoro::Task<> PresetsMenu::runSave(QString name)
{
    // The save is awaited through guard(this); the field and footer are touched only after the
    // client answers with its success flag.
    const bool saved = co_await guard(this)(m_api.savePreset(std::move(name)));
    if (saved)
        m_field->edit()->clear();
    // Every attempt resets the error state. A success clears an earlier red outline and footer; a
    // failure sets them and keeps the typed text so it can be corrected.
    setSaveError(!saved);
}
