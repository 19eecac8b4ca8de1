/*
 * Turns panel sizes into Qt point sizes through the primary screen's logical DPI, and finds fonts
 * by exact PostScript name through fontconfig. The bundled font files are registered once with
 * Qt's font database before the first lookup. lwMono and lwSerif try their named face and fall
 * back to the system fonts that lwSystemFont builds. lwFontSize undoes the size conversion.
 */
#include "kit/LWFonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include <fontconfig/fontconfig.h>

namespace {

qreal logicalDpi()
{
    if (auto* screen = QGuiApplication::primaryScreen())
        return screen->logicalDotsPerInchY();
    // Without a screen, the conversion assumes 96 DPI.
    return 96.0;
}

void setSize(QFont& font, qreal size)
{
    // Example: size 12 at 96 DPI gives 12 * 72 / 96 = 9 Qt points, which Qt draws 12 pixels high.
    font.setPointSizeF(size * 72.0 / logicalDpi());
}

const char* const kFontFiles[] = {
    "IBMPlexMono_400Regular.ttf",
    "IBMPlexMono_500Medium.ttf",
    "InstrumentSerif_400Regular.ttf",
};

// The installed panel keeps its fonts in the data folder beside its binary
// folder, so the lookup is relative to the program and works under any prefix
// or DESTDIR; the build lays its fetched fonts out the same way beside the
// built panel. Programs that live elsewhere in the build (tests, benchmarks)
// are pointed at them with $HARMOVA_FONT_DIR.
QStringList fontFolders()
{
    QStringList folders;
    // The program's folder is asked for only once an application object exists. Before that, only
    // the environment variable counts.
    if (QCoreApplication::instance())
        folders << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(HARMOVA_FONT_DIR_FROM_PROGRAM));
    const QString fromEnvironment = qEnvironmentVariable("HARMOVA_FONT_DIR");
    if (!fromEnvironment.isEmpty())
        folders << fromEnvironment;
    return folders;
}

}  // namespace

void lwRegisterBundledFonts()
{
    static bool done = false;
    // Registration needs a GUI application. A call made before one exists does nothing and leaves
    // a later call free to register.
    if (done || !QGuiApplication::instance())
        return;
    done = true;
    for (const char* file : kFontFiles) {
        for (const QString& folder : fontFolders()) {
            const QString path = QDir(folder).filePath(QString::fromLatin1(file));
            // Each file is registered from the first folder that has it and that Qt accepts it
            // from. A file found in no folder is skipped.
            if (QFile::exists(path) && QFontDatabase::addApplicationFont(path) >= 0)
                break;
        }
    }
}

QFont lwSystemFont(qreal size, QFont::Weight weight, LWFontDesign design)
{
    QFont font;
    switch (design) {
    case LWFontDesign::Default:
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        break;
    case LWFontDesign::Monospaced:
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setStyleHint(QFont::Monospace);
        font.setFixedPitch(true);
        break;
    case LWFontDesign::Serif:
        // The generic family name leaves the choice of the actual serif face to Qt's font
        // matching.
        font = QFont(QStringLiteral("serif"));
        font.setStyleHint(QFont::Serif);
        break;
    }
    font.setWeight(weight);
    font.setStyle(QFont::StyleNormal);
    setSize(font, size);
    return font;
}

std::optional<QFont> firstAvailable(const QStringList& postScriptNames, qreal size)
{
    lwRegisterBundledFonts();
    // If fontconfig cannot start, no name is looked up and the callers fall back to system fonts.
    if (!FcInit())
        return std::nullopt;
    for (const QString& name : postScriptNames) {
        const QByteArray utf8 = name.toUtf8();
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(utf8.constData()));
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_POSTSCRIPT_NAME, nullptr);
        FcFontSet* found = FcFontList(nullptr, pattern, objects);
        std::optional<QFont> font;
        // fontconfig compares names ignoring case and blanks; we want the name itself.
        for (int i = 0; found && i < found->nfont && !font; ++i) {
            FcChar8* postScript = nullptr;
            FcChar8* family = nullptr;
            FcChar8* style = nullptr;
            if (FcPatternGetString(found->fonts[i], FC_POSTSCRIPT_NAME, 0, &postScript) != FcResultMatch ||
                QByteArray(reinterpret_cast<const char*>(postScript)) != utf8)
                continue;
            if (FcPatternGetString(found->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch &&
                FcPatternGetString(found->fonts[i], FC_STYLE, 0, &style) == FcResultMatch) {
                QFont f = QFontDatabase::font(QString::fromUtf8(reinterpret_cast<const char*>(family)),
                                              QString::fromUtf8(reinterpret_cast<const char*>(style)), 12);
                setSize(f, size);
                font = f;
            }
        }
        // Every fontconfig object made for this name is freed before the next name is tried,
        // whether or not a font was found.
        if (found)
            FcFontSetDestroy(found);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        if (font)
            return font;
    }
    return std::nullopt;
}

QFont lwMono(qreal size, QFont::Weight weight)
{
    const QString name =
        weight == QFont::Normal ? QStringLiteral("IBMPlexMono-Regular") : QStringLiteral("IBMPlexMono-Medium");
    if (auto font = firstAvailable({name}, size))
        return *font;
    return lwSystemFont(size, weight, LWFontDesign::Monospaced);
}

QFont lwSerif()
{
    if (auto font = firstAvailable({QStringLiteral("InstrumentSerif-Regular")}, 19))
        return *font;
    return lwSystemFont(19 * 0.92, QFont::Normal, LWFontDesign::Serif);
}

qreal lwFontSize(const QFont& font)
{
    // Example: 9 Qt points at 96 DPI give 9 * 96 / 72 = 12 panel points.
    return font.pointSizeF() * logicalDpi() / 72.0;
}
