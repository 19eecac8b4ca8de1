/*
 * Builds the permission notice: a yellow shield, a wrapping line of text that takes the spare
 * width, and a "Settings" text button that settingsButton exposes for the caller to connect. The
 * notice stretches horizontally and keeps a fixed height.
 */
#include "menus/MixerPermissionNotice.h"

#include "kit/LW.h"
#include "kit/LWFonts.h"
#include "kit/LWPlainButton.h"
#include "kit/LWStacks.h"
#include "kit/LWSymbols.h"
#include "kit/LWText.h"
#include "kit/WrappingText.h"

MixerPermissionNotice::MixerPermissionNotice(QWidget* parent)
    : RoundedBox(LW::withOpacity(LW::meterYellow, 0.08), 5, QColor(), 1, parent)
{
    auto* row = lwHStack(this, 7, QMargins(7, 7, 7, 7));
    row->addWidget(new LWSymbol(QStringLiteral("exclamationmark.shield.fill"), 11, LW::meterYellow));
    auto* text =
        new WrappingText(tr("Allow System Audio Recording to route apps."), lwSystemFont(8), LW::textSecondary);
    // Stretch 1 gives the text all the width the button leaves, so it wraps there.
    row->addWidget(text, 1);
    m_settings = new LWPlainButton(new LWText(tr("Settings"), lwSystemFont(8, QFont::Medium), LW::copperBright));
    m_settings->setObjectName(QStringLiteral("permissionSettings"));
    row->addWidget(m_settings);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}
