// The value a slider view shows: the engine's value, except while the user
// drags, when the drag's own value is shown and engine updates wait. The view
// writes every value the slider reports and, when the edit ends, reports the
// last one once. A plain value type; main thread only, like its views.
#pragma once

struct LWDragValue {
    double value;
    double dragValue = 0;
    bool hasLocalValue = false;

    double shown() const { return hasLocalValue ? dragValue : value; }
    void write(double written)
    {
        dragValue = written;
        hasLocalValue = true;
    }
    // The edit is over: the engine's value is shown again; the drag's last
    // value is what the view reports.
    double end()
    {
        hasLocalValue = false;
        return dragValue;
    }
};
