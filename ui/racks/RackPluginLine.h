// One plug-in of a rack's chain on one line: bypass switch, name (opens the
// plug-in's window), format badge, and buttons to open, move earlier, move
// later and remove. It only calls its callbacks; the card decides what they
// send. No state of its own. Main thread only.
#pragma once

#include "engine/EngineRecords.h"

#include <QWidget>

#include <functional>

class LWPlainButton;
class LWSymbol;
class LWText;

class RackPluginLine : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onBypass, onEdit, onMoveUp, onMoveDown, onRemove;
    };

    RackPluginLine(PluginInfo plugin, bool isFirst, bool isLast, Callbacks callbacks, QWidget* parent = nullptr);

    void setPlugin(const PluginInfo& plugin);
    void setEdges(bool isFirst, bool isLast);
    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }

    const PluginInfo& plugin() const { return m_plugin; }
    // "AU" for "AudioUnit", else the format as given.
    static QString badgeText(const QString& format);

private:
    using Callback = std::function<void()> Callbacks::*;
    LWPlainButton* lineButton(const QString& symbol, const QString& help, bool disabled, Callback callback);
    // Every click of `button` calls `callback`, when set, as the line holds it then.
    void callOnClick(LWPlainButton* button, Callback callback);
    void restyle();

    PluginInfo m_plugin;
    Callbacks m_callbacks;
    LWPlainButton* m_bypass;
    LWSymbol* m_bypassIcon;
    LWPlainButton* m_name;
    LWText* m_nameText;
    LWText* m_badge;
    LWPlainButton* m_edit;
    LWPlainButton* m_up;
    LWPlainButton* m_down;
    LWPlainButton* m_remove;
};
