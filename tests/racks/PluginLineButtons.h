// The buttons of a rack's plug-in line, found by object name: the line's own
// tests and the rack card's tests, which reach them through the card, press
// the same ones. Main thread only.
#pragma once

#include "kit/LWPlainButton.h"
#include "support/FindChild.h"

template<class V> LWPlainButton* bypassButton(const V& view)
{
    return child<LWPlainButton>(&*view, "bypass");
}
template<class V> LWPlainButton* nameButton(const V& view)
{
    return child<LWPlainButton>(&*view, "pluginName");
}
template<class V> LWPlainButton* editButton(const V& view)
{
    return child<LWPlainButton>(&*view, "openEditor");
}
template<class V> LWPlainButton* moveUpButton(const V& view)
{
    return child<LWPlainButton>(&*view, "moveUp");
}
template<class V> LWPlainButton* moveDownButton(const V& view)
{
    return child<LWPlainButton>(&*view, "moveDown");
}
template<class V> LWPlainButton* removeButton(const V& view)
{
    return child<LWPlainButton>(&*view, "remove");
}
