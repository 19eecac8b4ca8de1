// What assistive technology reads on each screen the renderer knows, walked
// in-process through the same accessibility interfaces the AT-SPI bridge
// exports: no shown control without a name, the panel's labels with their
// roles and states, and every shown text readable somewhere in the tree.
#include "support/ViewTesting.h"

#include "kit/LWText.h"
#include "menus/AppMixerMenu.h"
#include "menus/AudioSourcesMenu.h"
#include "menus/PresetsMenu.h"
#include "menus/SettingsMenu.h"
#include "panel/MainTab.h"
#include "panel/MixerView.h"
#include "racks/PluginPickerView.h"
#include "support/TestPaths.h"

#include <QAccessible>
#include <QLabel>
#include <QListView>

#include <functional>
#include <memory>

namespace {

// Snapshot of one accessible interface taken during the walk; value stays invalid unless the
// interface offers a value interface.
struct Node {
    QAccessible::Role role;
    QString name;
    QString description;
    QAccessible::State state;
    QVariant value;
};

void walk(QAccessibleInterface* iface, QList<Node>& nodes, int depth = 0)
{
    // The depth limit stops the walk on a tree that loops back or nests too deep.
    if (!iface || !iface->isValid() || depth > 60)
        return;
    const QAccessible::State state = iface->state();
    // An invisible node is dropped with its whole subtree, so hidden controls are neither checked
    // for names nor counted as readable.
    if (state.invisible)
        return;
    Node node{iface->role(), iface->text(QAccessible::Name), iface->text(QAccessible::Description), state, {}};
    if (QAccessibleValueInterface* value = iface->valueInterface())
        node.value = value->currentValue();
    // Nodes are recorded parent first, then children in order.
    nodes << node;
    for (int i = 0; i < iface->childCount(); ++i)
        walk(iface->child(i), nodes, depth + 1);
}

QList<Node> treeOf(QWidget* view)
{
    QList<Node> nodes;
    walk(QAccessible::queryAccessibleInterface(view), nodes);
    return nodes;
}

// Roles a user can act on; only these must carry a name, while static text and containers need
// not.
bool isControl(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::Slider:
    case QAccessible::PageTab:
    case QAccessible::ComboBox:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::SpinBox:
    case QAccessible::EditableText:
    case QAccessible::ListItem:
    case QAccessible::MenuItem:
        return true;
    default:
        return false;
    }
}

std::string describe(const Node& node)
{
    // Role in hex, then name and description, for failure messages.
    return QStringLiteral("role 0x%1 \"%2\" (%3)")
        .arg(int(node.role), 0, 16)
        .arg(node.name, node.description)
        .toStdString();
}

std::string dump(const QList<Node>& nodes)
{
    std::string out;
    for (const Node& node : nodes)
        out += "  " + describe(node) + "\n";
    return out;
}

// One label of the screen as the reader must find it.
struct Label {
    QAccessible::Role role;
    QString name;
    // Checks a node's further properties. A label written with {} in this slot gets an empty
    // function rather than this default, which the test also treats as passing.
    std::function<bool(const Node&)> holds = [](const Node&) { return true; };
    // Names the label in a failure message.
    const char* what = "";
};

bool selected(const Node& n)
{
    // Requires selectable as well, so a node that is merely flagged selected does not count.
    return n.state.selected && n.state.selectable;
}
bool notSelected(const Node& n)
{
    // Asks nothing about selectable, so an unselectable tab passes.
    return !n.state.selected;
}
std::function<bool(const Node&)> describedAs(const QString& description)
{
    return [description](const Node& n) { return n.description == description; };
}
std::function<bool(const Node&)> valued(double value)
{
    // Exact comparison of the node's current value as a double; valued(120) needs a value of
    // exactly 120.0.
    return [value](const Node& n) { return n.value.isValid() && n.value.toDouble() == value; };
}
std::function<bool(const Node&)> nameHolds(QStringList parts)
{
    // Every part must appear somewhere in the name, in any order.
    return [parts](const Node& n) {
        for (const QString& part : parts)
            if (!n.name.contains(part))
                return false;
        return true;
    };
}

struct Screen {
    const char* name;
    // Builds the view on the test's client; the test takes ownership of it.
    std::function<QWidget*(ApiClient&)> build;
    QList<Label> labels;
    QStringList waitFor;  // texts the screen shows once its data has arrived
};

QList<Label> kTabs(MainTab shown)
{
    // Decides which page tab must be selected: the mixer screen expects App Mixer selected and
    // Effects not, and the effects screen expects the reverse.
    const bool mixer = shown == MainTab::mixer;
    return {
        {QAccessible::PageTabList, QString(), {}, "the tab headings"},
        {QAccessible::PageTab, QStringLiteral("App Mixer"), mixer ? selected : notSelected, "App Mixer tab"},
        {QAccessible::PageTab, QStringLiteral("Effects"), mixer ? notSelected : selected, "Effects tab"},
        {QAccessible::StaticText, QStringLiteral("Connected"),
         describedAs(QStringLiteral("Connected to the audio engine"))},
        {QAccessible::Button, QStringLiteral("Settings"), describedAs(QStringLiteral("Settings"))},
    };
}

// Shared by the main screen and the app mixer menu, which show the same rows.
const QList<Label> kMixerRows = {
    {QAccessible::Button, QStringLiteral("Mute all"),
     describedAs(QStringLiteral("Mute or unmute all routed apps with Ctrl+Alt+M"))},
    {QAccessible::StaticText, QStringLiteral("Harbor Music")},
    {QAccessible::StaticText, QStringLiteral("Wavefront Browser")},
    {QAccessible::StaticText, QStringLiteral("Parlance")},
    {QAccessible::StaticText, QStringLiteral("80%")},
    {QAccessible::Slider, QStringLiteral("Harbor Music"), {}, "Harbor Music's volume"},
    {QAccessible::Button, QStringLiteral("Priority"), {}, "an app's output button"},
    {QAccessible::Button, QStringLiteral("Unmute")},
};

// One test instance per entry, named by its first field. All of a screen's labels are checked
// against a single tree, and its waitFor texts must appear before that tree is walked.
const Screen kScreens[] = {
    {"main",
     [](ApiClient& c) -> QWidget* { return new MixerView(c, MainTab::mixer); },
     kTabs(MainTab::mixer) + kMixerRows,
     {QStringLiteral("Harbor Music")}},
    {"effects",
     [](ApiClient& c) -> QWidget* { return new MixerView(c, MainTab::effects); },
     kTabs(MainTab::effects) +
         QList<Label>{
             {QAccessible::StaticText, QStringLiteral("System FX")},
             {QAccessible::StaticText, QStringLiteral("Mic FX")},
             {QAccessible::Button, QStringLiteral("Active"), describedAs(QStringLiteral("Bypass this rack")),
              "a rack's bypass button"},
             {QAccessible::Slider, QStringLiteral("In"), {}, "a rack's input gain"},
             {QAccessible::Slider, QStringLiteral("Out"), {}, "a rack's output gain"},
             {QAccessible::Button, QStringLiteral("Add effect")},
             {QAccessible::Button, QStringLiteral("Monitor"), [](const Node& n) { return n.state.checkable; },
              "the monitor toggle"},
             {QAccessible::StaticText, QStringLiteral("Could not load Velvet Tape Echo")},
             {QAccessible::Button, QStringLiteral("Remove"),
              describedAs(QStringLiteral("Drop these plugins from the saved chain"))},
             {QAccessible::Button, QStringLiteral("Bypass this plugin")},
             {QAccessible::Button, QStringLiteral("System Default"), {}, "the output device capsule"},
         },
     {QStringLiteral("Mic FX")}},
    {"apps",
     [](ApiClient& c) -> QWidget* { return new AppMixerMenu(c, nullptr, {}, false); },
     QList<Label>{{QAccessible::StaticText, QStringLiteral("App Mixer")}} + kMixerRows,
     {QStringLiteral("Harbor Music")}},
    {"settings",
     [](ApiClient& c) -> QWidget* { return new SettingsMenu(c, 120); },
     {
         {QAccessible::StaticText, QStringLiteral("Settings")},
         {QAccessible::StaticText, QStringLiteral("120 BPM")},
         {QAccessible::StaticText, QStringLiteral("Preferred outputs")},
         // A button that opens a menu may say so.
         {QAccessible::Button, QStringLiteral("Add")},
         {QAccessible::Slider, QStringLiteral("Host tempo"), valued(120)},
         {QAccessible::Button, QStringLiteral("Rescan plugins")},
     },
     {QStringLiteral("Preferred outputs")}},
    {"presets",
     [](ApiClient& c) -> QWidget* { return new PresetsMenu(c, [](bool) {}); },
     {
         {QAccessible::StaticText, QStringLiteral("Presets")},
         {QAccessible::Button, QStringLiteral("default")},
         {QAccessible::EditableText, QStringLiteral("Name")},
         {QAccessible::Button, QStringLiteral("Save"), [](const Node& n) { return n.state.disabled; }},
     },
     {QStringLiteral("default")}},
    {"sources",
     [](ApiClient& c) -> QWidget* { return new AudioSourcesMenu(c, {}); },
     {
         {QAccessible::StaticText, QStringLiteral("Audio Sources")},
         {QAccessible::StaticText, QStringLiteral("Choose which apps run through the System rack.")},
         {QAccessible::Button, QStringLiteral("All apps"), [](const Node& n) { return n.state.checked; },
          "the checked \"All apps\" row"},
         {QAccessible::Button, QStringLiteral("Parlance"), [](const Node& n) { return !n.state.checked; }},
     },
     {QStringLiteral("Parlance")}},
    {"picker",
     [](ApiClient& c) -> QWidget* { return new PluginPickerView(c, [](const AvailablePlugin&) {}); },
     {
         {QAccessible::EditableText, QStringLiteral("Search plugins...")},
         {QAccessible::ListItem, QString(),
          nameHolds({QStringLiteral("Glasswing EQ"), QStringLiteral("Kestrel Audio"), QStringLiteral("VST3")}),
          "a plug-in row with its name, maker and format"},
         {QAccessible::StaticText, QStringLiteral("10 found")},
         {QAccessible::Button, QStringLiteral("Rescan")},
     },
     {QStringLiteral("10 found")}},
};

// Lets GoogleTest print a parameter by its name rather than as raw bytes.
void PrintTo(const Screen& screen, std::ostream* out)
{
    *out << screen.name;
}

// Every text the view shows through the kit or a label, whole.
QStringList shownTexts(QWidget* view)
{
    // Only visible, non-empty QLabel and LWText texts are collected; text shown by other widgets
    // is not.
    QStringList texts;
    for (QLabel* label : view->findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty())
            texts << label->text();
    for (LWText* text : view->findChildren<LWText*>())
        if (text->isVisible() && !text->text().isEmpty())
            texts << text->text();
    return texts;
}

class AccessibilityTree : public ViewTest, public ::testing::WithParamInterface<Screen> {
protected:
    AccessibilityTree() : ViewTest(true) {}

    void SetUp() override
    {
        // Puts the demo apps folder ahead of the usual system data folders.
        qputenv("XDG_DATA_DIRS", QByteArray(testPaths::demoAppsDir) + ":/usr/local/share:/usr/share");
        qputenv("LUDWELL_DEMO_APPS", "com.harborlight.music,org.wavefront.browser,com.parlance.voicechat");
        // The environment is set before readAll, and the test waits for the available-plugin fetch
        // before any view is built.
        readAll();
        await(client.fetchAvailablePlugins());
    }
};

TEST_P(AccessibilityTree, EveryShownControlHasANameTheLabelsAreThereAndEveryTextIsReadable)
{
    const Screen& screen = GetParam();
    // The unique_ptr owns the built view and deletes it when the test ends.
    std::unique_ptr<QWidget> view(screen.build(client));
    present(*view);
    // A screen's data arrives asynchronously. Each waitFor text must show up, whole or inside a
    // longer text, before the tree is read; otherwise the test stops here.
    for (const QString& text : screen.waitFor) {
        ASSERT_TRUE(eventually([&] {
            const QStringList texts = shownTexts(view.get());
            return texts.contains(text) ||
                std::any_of(texts.begin(), texts.end(), [&](const QString& t) { return t.contains(text); });
        })) << "the screen never showed "
            << text.toStdString();
    }
    // A short wait lets queued events run after the last awaited text appeared, before the tree is
    // snapshotted.
    QTest::qWait(50);
    const QList<Node> nodes = treeOf(view.get());

    // Names are trimmed, so a control named only with spaces counts as nameless.
    for (const Node& node : nodes) {
        if (isControl(node.role))
            EXPECT_FALSE(node.name.trimmed().isEmpty()) << "a nameless control: " << describe(node);
    }

    for (const Label& label : screen.labels) {
        const bool found = std::any_of(nodes.begin(), nodes.end(), [&](const Node& n) {
            // A Button label also matches a ButtonMenu node, as a button that opens a menu may
            // report that role.
            const bool role =
                n.role == label.role || (label.role == QAccessible::Button && n.role == QAccessible::ButtonMenu);
            // An empty label name matches any name, and an empty holds passes.
            return role && (label.name.isEmpty() || n.name == label.name) && (!label.holds || label.holds(n));
        });
        // The whole tree is dumped with each miss, so the nearest node can be found by eye.
        EXPECT_TRUE(found) << "missing " << label.what << " role 0x" << std::hex << int(label.role) << std::dec << " \""
                           << label.name.toStdString() << "\"\n"
                           << dump(nodes);
    }

    // Uses containment rather than equality: a shown text counts as read when it is part of any
    // node's name or description, such as a list row whose name joins several texts.
    for (const QString& text : shownTexts(view.get())) {
        const bool readable = std::any_of(nodes.begin(), nodes.end(), [&](const Node& n) {
            return n.name.contains(text) || n.description.contains(text);
        });
        EXPECT_TRUE(readable) << "the shown text \"" << text.toStdString() << "\" is read nowhere";
    }
}

// Each instance is named after Screen::name, so a failure names its screen.
INSTANTIATE_TEST_SUITE_P(Screens, AccessibilityTree, ::testing::ValuesIn(kScreens),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
