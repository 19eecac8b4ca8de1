/*
 * Gives the kit's self-painted views a meaning for assistive technology. When Qt asks kitInterface
 * about a view, it picks an interface by the view's type. The lw* functions store role, selection,
 * toggle and caption as dynamic properties on the view; the interfaces read them back each time
 * they are asked, and storeAndAnnounce reports changes. An open pop-up is linked in both
 * directions: it appears as the last child of its anchor, and the anchor is its parent.
 */
#include "kit/LWAccessible.h"

#include "kit/LWPlainButton.h"
#include "kit/LWPopover.h"
#include "kit/LWSymbols.h"
#include "kit/LWText.h"
#include "kit/StatusDot.h"
#include "kit/WrappingText.h"

#include <QAbstractSlider>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QVariant>

#include <optional>

namespace {

// Names of the dynamic properties: a property that was never set reads as invalid, which the code
// treats differently from false.
constexpr const char* kRole = "lwAccessibleRole";
constexpr const char* kSelected = "lwAccessibleSelected";
constexpr const char* kCaption = "lwAccessibleCaption";
constexpr const char* kOn = "lwAccessibleOn";

// A check mark shown in a button's label: the button is the checked one.
bool showsCheckMark(const QWidget* button)
{
    // isVisibleTo skips a check mark that exists but is hidden inside the label.
    for (LWSymbol* symbol : button->findChildren<LWSymbol*>())
        if (symbol->name() == QLatin1String("checkmark") && symbol->isVisibleTo(button))
            return true;
    return false;
}

std::optional<QAccessible::Role> roleOverride(const QWidget* view)
{
    const QVariant role = view->property(kRole);
    if (!role.isValid())
        return std::nullopt;
    // Stored as an int by lwSetAccessibleRole, and cast back here.
    return QAccessible::Role(role.toInt());
}

QWidget* captionOf(const QWidget* control)
{
    // The property is cleared when the caption is destroyed, so this yields null rather than a
    // dead widget.
    return qobject_cast<QWidget*>(control->property(kCaption).value<QObject*>());
}

// The text a view shows, whole: what a caption of it reads.
QString shownText(const QWidget* view)
{
    // An explicit accessible name wins over the drawn text.
    if (!view->accessibleName().isEmpty())
        return view->accessibleName();
    if (auto* text = qobject_cast<const LWText*>(view))
        return text->text();
    if (auto* text = qobject_cast<const WrappingText*>(view))
        return text->fullText();
    return {};
}

// The texts a button's label shows, in reading order (the layout's order).
void collectCaption(const QWidget* view, QStringList& parts)
{
    // A hidden subtree contributes nothing, even if its children are visible.
    if (view->isHidden())
        return;
    const QString text = shownText(view);
    // A view that has its own text ends the descent, so its children are not read a second time.
    if (!text.isEmpty()) {
        parts << text;
        return;
    }
    for (QObject* child : view->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        if (widget && !widget->isWindow() && !widget->isHidden())
            collectCaption(widget, parts);
    }
}

// Example: a button whose label holds an unnamed symbol and the texts "Output" and "Speakers"
// reads as "Output Speakers"; if no text is found, the linked caption is tried, then the tooltip.
QString nameOf(const QWidget* control, bool ownCaption)
{
    if (!control->accessibleName().isEmpty())
        return control->accessibleName();
    QStringList parts;
    // Sliders pass false: their child widgets are handles and grooves, not captions.
    if (ownCaption) {
        for (QObject* child : control->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (widget && !widget->isWindow() && !widget->isHidden())
                collectCaption(widget, parts);
        }
    }
    if (parts.isEmpty()) {
        if (QWidget* caption = captionOf(control))
            collectCaption(caption, parts);
    }
    if (!parts.isEmpty())
        return parts.join(QLatin1Char(' '));
    return control->toolTip();
}

bool isControl(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
        return true;
    default:
        return false;
    }
}

// The pop-up open on a control, if any. Qt leaves pop-up windows out of the
// application's windows, so the reader enters one through its control, as
// it enters a combo box's list.
LWPopover* openPopover(const QWidget* anchor)
{
    const QWidget* window = anchor->window();
    // Only direct children of the anchor's window are searched, and only a visible pop-up hanging
    // from this anchor counts.
    for (LWPopover* popover : window->findChildren<LWPopover*>(Qt::FindDirectChildrenOnly)) {
        if (popover->anchor() == anchor && popover->isVisible())
            return popover;
    }
    return nullptr;
}

// A view whose role may be set by its owner, everything else as Qt reads a
// widget; a pop-up open on it is its last child.
class ViewAccessible : public QAccessibleWidget {
public:
    explicit ViewAccessible(QWidget* view, QAccessible::Role role = QAccessible::Client) : QAccessibleWidget(view, role)
    {}

    // When a pop-up is open, it is counted after the view's own children.
    int childCount() const override { return ownChildCount() + (openPopover(widget()) ? 1 : 0); }

    QAccessibleInterface* child(int index) const override
    {
        const int own = ownChildCount();
        // With three own children, index 3 is the pop-up and index 4 gives null.
        if (index < own)
            return QAccessibleWidget::child(index);
        if (index == own)
            if (LWPopover* popover = openPopover(widget()))
                return QAccessible::queryAccessibleInterface(popover);
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (child && child->object() && child->object() == openPopover(widget()))
            return ownChildCount();
        // Views that hide their inner widgets report -1 for any child except the pop-up.
        return hasOwnChildren() ? QAccessibleWidget::indexOfChild(child) : -1;
    }

    // A role stored with lwSetAccessibleRole replaces the role given at construction.
    QAccessible::Role role() const override { return roleOverride(widget()).value_or(QAccessibleWidget::role()); }

    // A view given a control's role is named like a control.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name && isControl(role()))
            return nameOf(widget(), true);
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        // A view counts as selectable once the property has been set at all, so a tab stored as
        // unselected is still read as selectable.
        if (widget()->property(kSelected).isValid()) {
            state.selectable = true;
            state.selected = lwAccessibleSelected(widget());
        }
        return state;
    }

protected:
    // Texts, pictures and buttons are read as one item: their inner widgets
    // are their look.
    virtual bool hasOwnChildren() const { return true; }

private:
    // Zero when the inner widgets are the view's look, so the reader sees a single item.
    int ownChildCount() const { return hasOwnChildren() ? QAccessibleWidget::childCount() : 0; }
};

class TextAccessible : public ViewAccessible {
public:
    explicit TextAccessible(QWidget* view) : ViewAccessible(view, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return shownText(widget());
        return ViewAccessible::text(t);
    }

protected:
    bool hasOwnChildren() const override { return false; }
};

// Symbols and dots read as what their accessible name says, nothing else.
class PictureAccessible : public ViewAccessible {
public:
    PictureAccessible(QWidget* view, QAccessible::Role role) : ViewAccessible(view, role) {}

protected:
    bool hasOwnChildren() const override { return false; }
};

class ButtonAccessible : public ViewAccessible {
public:
    explicit ButtonAccessible(LWPlainButton* button) : ViewAccessible(button, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return nameOf(widget(), true);
        return ViewAccessible::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = ViewAccessible::state();
        const auto* b = button();
        if (b->isCheckable()) {
            state.checkable = true;
            state.checked = b->isChecked();
        }
        // A checked checkable button also reads as pressed, just like one held down.
        state.pressed = b->isDown() || (b->isCheckable() && b->isChecked());
        // A stored toggle state takes precedence over the check-mark test; a button that has one
        // is read as checkable even if it is not.
        if (const QVariant on = b->property(kOn); on.isValid()) {
            state.checkable = true;
            state.checked = on.toBool();
            state.pressed = state.pressed || on.toBool();
        } else if (showsCheckMark(b)) {
            state.checkable = true;
            state.checked = true;
        }
        return state;
    }

    QStringList actionNames() const override
    {
        // A disabled button offers no actions, and doAction below ignores requests on it.
        if (!widget()->isEnabled())
            return {};
        return {button()->isCheckable() ? toggleAction() : pressAction()};
    }

    void doAction(const QString& action) override
    {
        if (!widget()->isEnabled())
            return;
        // Both action names go through click(), so the button's clicked handlers run just as they
        // do for a mouse click.
        if (action == pressAction() || action == toggleAction())
            button()->click();
    }

    // No key bindings are reported for these actions.
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

protected:
    bool hasOwnChildren() const override { return false; }

private:
    LWPlainButton* button() const { return static_cast<LWPlainButton*>(widget()); }
};

class SliderAccessible : public ViewAccessible, public QAccessibleValueInterface {
public:
    explicit SliderAccessible(QAbstractSlider* slider) : ViewAccessible(slider, QAccessible::Slider) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return nameOf(widget(), false);
        if (t == QAccessible::Value)
            return QString::number(slider()->value());
        return ViewAccessible::text(t);
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Only this class exposes the value interface; the others keep the base lookup.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return ViewAccessible::interface_cast(type);
    }

    QVariant currentValue() const override { return slider()->value(); }
    // QAbstractSlider::setValue clamps to the slider's range, so values outside the range are not
    // stored.
    void setCurrentValue(const QVariant& value) override { slider()->setValue(value.toInt()); }
    QVariant maximumValue() const override { return slider()->maximum(); }
    QVariant minimumValue() const override { return slider()->minimum(); }
    QVariant minimumStepSize() const override { return slider()->singleStep(); }

private:
    QAbstractSlider* slider() const { return static_cast<QAbstractSlider*>(widget()); }
};

class PopoverAccessible : public ViewAccessible {
public:
    explicit PopoverAccessible(LWPopover* popover) : ViewAccessible(popover, QAccessible::Window) {}

    QString text(QAccessible::Text t) const override
    {
        // An explicit accessible name on the pop-up is kept; otherwise it takes the name of the
        // control it opened from.
        if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
            if (QWidget* anchor = static_cast<LWPopover*>(widget())->anchor())
                return lwAccessibleName(anchor);
        }
        return ViewAccessible::text(t);
    }

    QAccessibleInterface* parent() const override
    {
        // Pointing back to the anchor matches ViewAccessible::child, so the reader can move both
        // up and down between the control and its pop-up.
        if (QWidget* anchor = static_cast<LWPopover*>(widget())->anchor())
            return QAccessible::queryAccessibleInterface(anchor);
        return ViewAccessible::parent();
    }
};

// Qt asks once per class of the view's ancestry, the view's own class first;
// only that first question is answered here, so Qt's own classes keep their
// own interfaces.
QAccessibleInterface* kitInterface(const QString& key, QObject* object)
{
    auto* view = qobject_cast<QWidget*>(object);
    // Example: a CopperSlider is first asked with key "CopperSlider" and matches; later questions
    // for "QSlider" and the other base classes return null here.
    if (!view || key != QLatin1String(object->metaObject()->className()))
        return nullptr;
    // Buttons are tested first, so a button subclass is always read as a button, even if it has a
    // stored role.
    if (auto* button = qobject_cast<LWPlainButton*>(view))
        return new ButtonAccessible(button);
    if (qobject_cast<LWText*>(view) || qobject_cast<WrappingText*>(view))
        return new TextAccessible(view);
    if (qobject_cast<LWSymbol*>(view))
        return new PictureAccessible(view, QAccessible::Graphic);
    if (qobject_cast<StatusDot*>(view))
        return new PictureAccessible(view, QAccessible::StaticText);
    if (auto* popover = qobject_cast<LWPopover*>(view))
        return new PopoverAccessible(popover);
    // Qt reads its own sliders; ours are read the same way.
    if (auto* slider = qobject_cast<QAbstractSlider*>(view); slider && !key.startsWith(QLatin1Char('Q')))
        return new SliderAccessible(slider);
    // Any other view that was given a role or a selection state is read through those properties.
    if (roleOverride(view) || view->property(kSelected).isValid())
        return new ViewAccessible(view);
    // Our own plain views: containers, or controls that draw themselves, that
    // may carry a pop-up; our own windows read as windows.
    if (!key.startsWith(QLatin1Char('Q')) && view->metaObject()->superClass() == &QWidget::staticMetaObject)
        return new ViewAccessible(view, view->isWindow() ? QAccessible::Window : QAccessible::Client);
    return nullptr;
}

// Stores a state a view reads out and tells assistive technology which of
// its states changed; setting the value it already holds tells nothing.
void storeAndAnnounce(QWidget* view, const char* property, bool value, QAccessible::State changed)
{
    const QVariant old = view->property(property);
    // The first call always stores and announces, even with false, because nothing was stored
    // before.
    if (old.isValid() && old.toBool() == value)
        return;
    view->setProperty(property, value);
    QAccessibleStateChangeEvent event(view, changed);
    QAccessible::updateAccessibility(&event);
}

}  // namespace

void lwInstallAccessibility()
{
    // Guards against a second installation when the function is also called by hand.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(kitInterface);
}

// Before any view exists, so no view is first read without it.
Q_COREAPP_STARTUP_FUNCTION(lwInstallAccessibility)

void lwSetAccessibleRole(QWidget* view, QAccessible::Role role)
{
    // Only stored; nothing is announced, so the role must already be set before a reader first
    // queries the view.
    view->setProperty(kRole, int(role));
}

void lwSetAccessibleSelected(QWidget* view, bool selected)
{
    // Only the selected flag is reported as changed.
    QAccessible::State changed;
    changed.selected = true;
    storeAndAnnounce(view, kSelected, selected, changed);
}

bool lwAccessibleSelected(const QWidget* view)
{
    return view->property(kSelected).toBool();
}

void lwSetAccessibleToggle(QWidget* button, bool on)
{
    QAccessible::State changed;
    changed.checked = true;
    changed.pressed = true;
    storeAndAnnounce(button, kOn, on, changed);
}

void lwSetAccessibleCaption(QWidget* control, QWidget* caption)
{
    // The connection's context is the control, so the cleanup ends when the control is destroyed
    // first.
    control->setProperty(kCaption, QVariant::fromValue(static_cast<QObject*>(caption)));
    if (caption) {
        QObject::connect(caption, &QObject::destroyed, control,
                         [control] { control->setProperty(kCaption, QVariant()); });
    }
}

QString lwAccessibleName(const QWidget* control)
{
    // Only buttons are named from their own label; any other control is named by its accessible
    // name, its linked caption, or its tooltip.
    return nameOf(control, qobject_cast<const LWPlainButton*>(control) != nullptr);
}

void lwAnnounceNameChange(QWidget* view)
{
    // Only the event is sent; readers then ask the view's interface for its name again.
    QAccessibleEvent event(view, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}
