/*
 * Resolves each symbol name through kSymbols to an SVG file: a system Adwaita symbolic icon where
 * the table names one and it is installed, else a bundled resource. The path is cached per name.
 * lwPaintSymbol renders the file into an image sized in the painter's real device pixels,
 * recolours it with tinted, and draws it centred. lwSymbolPixmap and the LWSymbol widget both draw
 * through lwPaintSymbol; the widget repaints only when its name or colour changes.
 */
#include "kit/LWSymbols.h"

#include "kit/LWRepaint.h"

#include <QPaintEngine>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QSvgRenderer>

#include <cmath>

namespace {

// name → Adwaita symbolic icon (without "-symbolic"), or "" for our own SVG.
struct SymbolEntry {
    const char* name;
    const char* adwaita;
};

const SymbolEntry kSymbols[] = {
    {"app.dashed", ""},
    {"arrow.clockwise", "view-refresh"},
    {"arrow.down", ""},
    {"arrow.up", ""},
    {"checkmark", "object-select"},
    {"chevron.down", "go-down"},
    {"chevron.up", "go-up"},
    {"circle.fill", "media-record"},
    {"clock.arrow.circlepath", ""},
    {"exclamationmark.shield.fill", ""},
    {"exclamationmark.triangle", "dialog-warning"},
    {"gearshape", "emblem-system"},
    {"gearshape.2.fill", "emblem-system"},
    {"magnifyingglass", "system-search"},
    {"mic.fill", "audio-input-microphone"},
    {"pianokeys", ""},
    {"plus", "list-add"},
    {"puzzlepiece.extension", "application-x-addon"},
    {"puzzlepiece.extension.fill", "application-x-addon"},
    {"slider.horizontal.3", ""},
    {"speaker.fill", ""},
    {"speaker.slash.fill", "audio-volume-muted"},
    {"speaker.wave.2.fill", "audio-volume-high"},
    {"speaker.wave.3.fill", ""},
    {"square.grid.2x2.fill", "view-grid"},
    {"square.stack.3d.up", ""},
    {"square.stack.3d.up.fill", ""},
    {"star.fill", "starred"},
    {"stop.fill", "media-playback-stop"},
    {"waveform", ""},
    {"xmark", "window-close"},
    {"xmark.circle.fill", "edit-delete"},
};

QString adwaitaFile(const QString& icon)
{
    // Under the offscreen platform Qt's theme search path is only ":/icons", so
    // look in the system's icon folders ourselves.
    static const QStringList contexts = {"actions", "status", "devices", "emblems",    "mimetypes",
                                         "ui",      "apps",   "places",  "categories", "legacy"};
    // User and system data folders first, then /usr/share/icons. The first context folder that
    // holds the icon wins, and none gives an empty path.
    const QStringList roots = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                                        QStandardPaths::LocateDirectory) +
        QStringList{QStringLiteral("/usr/share/icons")};
    for (const QString& root : roots)
        for (const QString& context : contexts) {
            const QString path = QStringLiteral("%1/Adwaita/scalable/%2/%3-symbolic.svg").arg(root, context, icon);
            if (QFile::exists(path))
                return path;
        }
    return {};
}

// The SVG file of a symbol, looked up once per name; "" when unknown.
QString symbolFile(const QString& name)
{
    // Function-local and unlocked. Empty results are cached too, so an unknown name or a missing
    // file costs one search only.
    static QHash<QString, QString> cache;
    auto it = cache.constFind(name);
    if (it != cache.constEnd())
        return *it;
    QString path;
    // Only the first entry with a matching name counts.
    for (const SymbolEntry& entry : kSymbols) {
        if (name != QLatin1String(entry.name))
            continue;
        // An empty adwaita entry skips the system search and goes straight to the bundled file.
        if (*entry.adwaita)
            path = adwaitaFile(QString::fromLatin1(entry.adwaita));
        if (path.isEmpty()) {
            const QString own = QStringLiteral(":/lw-symbols/%1.svg").arg(name);
            if (QFile::exists(own))
                path = own;
        }
        break;
    }
    cache.insert(name, path);
    return path;
}

QImage tinted(const QString& file, QSize pixels, const QColor& color)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer(file);
    // An unreadable SVG yields a null image, which lwPaintSymbol treats as nothing to draw.
    if (!renderer.isValid())
        return {};
    renderer.setAspectRatioMode(Qt::KeepAspectRatio);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(pixels)));
    // SourceIn keeps each pixel's coverage and replaces its colour, so antialiased edges keep
    // their softness in the new tint.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(image.rect(), color);
    return image;
}

}  // namespace

QStringList lwSymbolNames()
{
    QStringList names;
    for (const SymbolEntry& entry : kSymbols)
        names << QString::fromLatin1(entry.name);
    return names;
}

bool lwHasSymbol(const QString& name)
{
    const QString file = symbolFile(name);
    // Parses the SVG on each call; only the path is cached.
    return !file.isEmpty() && QSvgRenderer(file).isValid();
}

qreal lwTargetPixelRatio(const QPainter& painter)
{
    // When a widget is rendered into an image, device() is the widget; the
    // engine paints into the image.
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* target = engine && engine->paintDevice() ? engine->paintDevice() : painter.device();
    const qreal ratio = target ? target->devicePixelRatioF() : 1.0;
    // The determinant scales area, so its root is the linear scale: a 2x transform gives det 4,
    // hence 2, and on a 2x target the ratio is 4. A shrinking transform counts as 1, and a
    // degenerate one (det 0) does too.
    const qreal scale = std::sqrt(std::abs(painter.worldTransform().determinant()));
    return ratio * (scale > 0 ? std::max<qreal>(scale, 1.0) : 1.0);
}

void lwPaintSymbol(QPainter& painter, const QRectF& box, const QString& name, const QColor& color)
{
    const QString file = symbolFile(name);
    if (file.isEmpty() || box.isEmpty())
        return;
    // A 20x16 box at ratio 2 gives side 16, a 32-pixel image, drawn in the centred 16x16 square.
    const qreal side = std::min(box.width(), box.height());
    const qreal dpr = lwTargetPixelRatio(painter);
    const int pixels = std::max(1, int(std::ceil(side * dpr)));
    QImage image = tinted(file, QSize(pixels, pixels), color);
    if (image.isNull())
        return;
    image.setDevicePixelRatio(dpr);
    const QRectF target(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    painter.restore();
}

QPixmap lwSymbolPixmap(const QString& name, qreal size, const QColor& color, qreal dpr)
{
    // A size of 16 at dpr 1.5 gives 24 pixels. Because the pixmap carries dpr, lwTargetPixelRatio
    // finds the same ratio inside, and the image matches the pixmap pixel for pixel.
    const int pixels = std::max(1, int(std::ceil(size * dpr)));
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    pixmap.setDevicePixelRatio(dpr);
    QPainter p(&pixmap);
    lwPaintSymbol(p, QRectF(0, 0, size, size), name, color);
    return pixmap;
}

LWSymbol::LWSymbol(QString name, qreal size, QColor color, QWidget* parent)
    : QWidget(parent), m_name(std::move(name)), m_size(size), m_color(color)
{
    // The widget paints only the symbol; whatever lies behind it shows through around it.
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LWSymbol::setName(const QString& name)
{
    lwSetAndRepaint(this, m_name, name);
}

void LWSymbol::setColor(const QColor& color)
{
    lwSetAndRepaint(this, m_color, color);
}

QSize LWSymbol::sizeHint() const
{
    // Rounded up, so a fractional size such as 13.5 still gets a 14-point box.
    const int side = int(std::ceil(m_size));
    return {side, side};
}

void LWSymbol::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Never drawn larger than m_size; a smaller widget gets a smaller symbol, centred.
    const qreal side = std::min<qreal>(m_size, std::min(width(), height()));
    const QRectF box(QPointF(0, 0), QSizeF(width(), height()));
    lwPaintSymbol(p, QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side), m_name, m_color);
}
