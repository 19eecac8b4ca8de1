// The screenshot switches of the panel's command line. Read before the
// application object exists (main picks the display platform from it) and
// again by the delegate, so both see the same decision. Pure function.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

struct RenderRequest {
    QString outputDir;
    std::int64_t frames = 1;
    double fps = 1.0;

    // "--render-screenshots <dir>" (the first such switch, when it is not the
    // last argument), else "--render-frames <dir> <frames> <fps>" (the first
    // such switch, with a count of at least 1 and a rate above 0). Anything
    // else means the normal start.
    static std::optional<RenderRequest> parse(const QStringList& arguments);
};
