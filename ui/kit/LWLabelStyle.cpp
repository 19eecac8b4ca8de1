/*
 * Builds the caption font and applies it to a widget, with the colour in all three text roles that
 * labels, text views and buttons read.
 */
#include "kit/LWLabelStyle.h"

#include "kit/LWFonts.h"

QFont LWLabelStyle::font() const
{
    QFont f = lwMono(size, QFont::Medium);
    f.setCapitalization(QFont::AllUppercase);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.16 * size);
    return f;
}

void LWLabelStyle::apply(QWidget* view) const
{
    view->setFont(font());
    QPalette p = view->palette();
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(role, color);
    view->setPalette(p);
}
