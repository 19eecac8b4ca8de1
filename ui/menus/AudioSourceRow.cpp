/*
 * Builds a clickable row holding an app's icon, elided name and a check mark, and keeps it in step
 * with a RunningApp record. The constructor lays the widgets into the button's label and then
 * calls setApp, so the pid, icon, name and accessible name are all set in one place. setMarked and
 * isMarked use the check's visibility as the row's only mark state.
 */
#include "menus/AudioSourceRow.h"

#include "kit/AppIconView.h"
#include "kit/LW.h"
#include "kit/LWFonts.h"
#include "kit/LWStacks.h"
#include "kit/LWSymbols.h"
#include "kit/LWText.h"

AudioSourceRow::AudioSourceRow(const RunningApp& app, QWidget* parent) : LWPlainButton(new QWidget, parent)
{
    auto* row = lwHStack(label(), 8, QMargins(8, 5, 8, 5));
    m_icon = new AppIconView(app.icon, 16, 11);
    m_icon->setObjectName(QStringLiteral("appIcon"));
    row->addWidget(m_icon);
    m_name = new LWText(app.name, lwSystemFont(11), LW::textPrimary);
    m_name->setObjectName(QStringLiteral("appName"));
    m_name->setElideMode(Qt::ElideRight);
    row->addWidget(m_name, 1);
    m_check = new LWSymbol(QStringLiteral("checkmark"), 9, LW::copperBright);
    m_check->setObjectName(QStringLiteral("checkmark"));
    // With size retention off, the hidden check gives its width back to the name, which stretches
    // with factor 1.
    QSizePolicy keep = m_check->sizePolicy();
    keep.setRetainSizeWhenHidden(false);
    m_check->setSizePolicy(keep);
    m_check->hide();
    row->addWidget(m_check);
    label()->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setApp(app);
}

void AudioSourceRow::setApp(const RunningApp& app)
{
    m_pid = app.pid;
    m_icon->setIcon(app.icon);
    m_name->setText(app.name);
    setAccessibleName(app.name);
}

void AudioSourceRow::setMarked(bool marked)
{
    m_check->setVisible(marked);
}

bool AudioSourceRow::isMarked() const
{
    // isHidden rather than isVisible, so the answer holds even while the row itself is not yet
    // shown.
    return !m_check->isHidden();
}
