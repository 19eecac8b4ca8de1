// The words the panel shows are this platform's: the texts that name the
// computer, its system and its keys read as a Linux user knows them, and no
// text anywhere on a screen names another platform, its keys or its system.
#include "support/ViewTesting.h"

#include "kit/LWText.h"
#include "menus/SettingsMenu.h"
#include "panel/MainTab.h"
#include "panel/MixerView.h"

#include <QLabel>
#include <QRegularExpression>

#include <functional>
#include <memory>

namespace {

// Every text a user or a screen reader meets in the view: shown texts,
// tooltips and accessible names and descriptions.
QStringList textsOf(QWidget* view)
{
    QStringList texts;
    const auto add = [&](const QString& text) {
        if (!text.isEmpty())
            texts << text;
    };
    QList<QWidget*> widgets = view->findChildren<QWidget*>();
    widgets << view;
    for (QWidget* widget : widgets) {
        if (auto* text = qobject_cast<LWText*>(widget))
            add(text->text());
        if (auto* label = qobject_cast<QLabel*>(widget))
            add(label->text());
        add(widget->toolTip());
        add(widget->accessibleName());
        add(widget->accessibleDescription());
    }
    return texts;
}

struct Wording {
    const char* where;
    std::function<QWidget*(ApiClient&)> build;
    QString text;  // shown whole, as one text
};

const Wording kWordings[] = {
    {"the System rack's subtitle", [](ApiClient& c) -> QWidget* { return new MixerView(c, MainTab::effects); },
     QStringLiteral("Everything this computer plays")},
    {"the app mixer's key hint", [](ApiClient& c) -> QWidget* { return new MixerView(c, MainTab::mixer); },
     QStringLiteral("Ctrl+Alt+Up/Down adjusts the front app")},
    {"the mute-all button's tooltip", [](ApiClient& c) -> QWidget* { return new MixerView(c, MainTab::mixer); },
     QStringLiteral("Mute or unmute all routed apps with Ctrl+Alt+M")},
    {"the virtual microphone's explanation", [](ApiClient& c) -> QWidget* { return new SettingsMenu(c, 120); },
     QStringLiteral("Other apps can pick \"Harmova Mic\" as their microphone and get your Mic FX rack. The package "
                    "has installed its audio driver, and the mic host publishes it without asking for your password.")},
};

void PrintTo(const Wording& wording, std::ostream* out)
{
    *out << wording.where;
}

class PanelTexts : public ViewTest, public ::testing::WithParamInterface<Wording> {
protected:
    PanelTexts() : ViewTest(true) {}
    void SetUp() override { readAll(); }
};

TEST_P(PanelTexts, ReadInThisPlatformsWordsAndNameNoOther)
{
    const Wording& wording = GetParam();
    std::unique_ptr<QWidget> view(wording.build(client));
    present(*view);
    EXPECT_EVENTUALLY_TRUE(textsOf(view.get()).contains(wording.text))
        << wording.where << " does not read " << wording.text.toStdString() << "; the view's texts:\n"
        << textsOf(view.get()).join(u'\n').toStdString();

    // Another platform's machine, system or modifier keys, anywhere on the screen.
    static const QRegularExpression foreign(QStringLiteral("\\bMac\\b|macOS|\\bControl\\+|\\bOption\\b|\\bCommand\\b"));
    for (const QString& text : textsOf(view.get()))
        EXPECT_FALSE(foreign.match(text).hasMatch()) << "names another platform: " << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Texts, PanelTexts, ::testing::ValuesIn(kWordings), [](const auto& info) {
    QString name = QString::fromLatin1(info.param.where);
    name.remove(QRegularExpression(QStringLiteral("[^A-Za-z]")));
    return name.toStdString();
});

}  // namespace
